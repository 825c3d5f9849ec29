// Labels: the parameter block, texts and text ids, styles by state, the
// measure, drawing (text, cursor) read back, copies and template groups.

#include "ControlTestUtil.h"

#include "gui/controls/GUILabel.h"
#include "gui/fonts/FontInterface.h"

#include <string>
#include <vector>

using namespace Ostrel;
using namespace controltest;

namespace {

class Label : public ControlTest {};

// The label is built without becoming a root, so the caller has to release it. The params are a
// whole LABEL_PARAMS element, while the options are bare attributes.
GUILabel* buildLabel(const std::wstring& params, const std::wstring& options = L"") {
    GUIWindow* w = guitest::build(L"<WINDOW TYPE=\"LABEL\" NAME=\"L\"><WINDOW_PARAMS>" + rect(0, 0, 200, 40) +
                                  L"<OPTIONS " + options + L"/></WINDOW_PARAMS>" + params + L"</WINDOW>");
    auto* label = dynamic_cast<GUILabel*>(w);
    EXPECT_NE(label, nullptr);
    return label;
}

// Counts emissions and ignores the text, so setting the same text twice can be told from setting
// it once.
struct Changes : sigslot::has_slots {
    int count = 0;
    void changed(GUILabel&) { ++count; }
};

} // namespace

TEST_F(Label, ParameterBlock) {
    struct Case {
        const wchar_t* what;
        const wchar_t* params;
        // The slots are normal, mark and disabled. FONT_STYLENAME alone fills the three of them;
        // FONT_STYLENAME_DISABLED then replaces slot 2.
        const wchar_t* styles[3];
        // RIGHT is 0x02 and BOTTOM 0x08, which makes 0x0A; the lower-case "left" adds nothing. A
        // missing attribute keeps the default 0x15, while an empty one clears it to 0.
        uint32_t flags;
        const wchar_t* shown;
    } cases[] = {
        {L"defaults", L"", {L"default", L"default", L"default"}, 0x15, L""},
        {L"one style for all", L"FONT_STYLENAME=\"mark\"", {L"mark", L"mark", L"mark"}, 0x15, L""},
        {L"disabled on its own", L"FONT_STYLENAME=\"mark\" FONT_STYLENAME_DISABLED=\"disabled\"",
         {L"mark", L"mark", L"disabled"}, 0x15, L""},
        {L"flags attribute", L"FLAGS=\"RIGHT BOTTOM left\"", {L"default", L"default", L"default"}, 0x0A, L""},
        {L"empty flags", L"FLAGS=\"\"", {L"default", L"default", L"default"}, 0, L""},
        {L"literal", L"TEXT=\"Hallo\"", {L"default", L"default", L"default"}, 0x15, L"Hallo"},
        {L"text id wins", L"TEXT=\"Hallo\" TEXT_ID=\"NO_SUCH_TEXT_ID\"", {L"default", L"default", L"default"},
         0x15, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what, c.what + std::wcslen(c.what)));
        GUILabel* l = buildLabel(std::wstring(L"<LABEL_PARAMS ") + c.params + L"/>");
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_EQ(l->getStyleName(i), c.styles[i]);
            EXPECT_TRUE(l->isStyleResolved(i));
        }
        EXPECT_EQ(l->getFlags(), c.flags);
        // An unknown TEXT_ID shows an empty text. The literal TEXT is not a fallback once an id is
        // given.
        EXPECT_EQ(l->getText(), c.shown);
        EXPECT_NE(l->getFont(), nullptr) << "the font \"default\" is found";
        l->release();
    }
    // A FLAGS child wins over the attribute.
    GUILabel* l = buildLabel(L"<LABEL_PARAMS FLAGS=\"RIGHT BOTTOM\"><FLAGS>\"|CENTER|\" \"|VCENTER|\"</FLAGS>"
                             L"</LABEL_PARAMS>");
    // The result is 0x05, CENTER and VCENTER, and not 0x0F: the child replaces the attribute's
    // flags instead of adding to them. The quotes and bars around the names do no harm.
    EXPECT_EQ(l->getFlags(), 0x05u);
    l->release();
}

TEST_F(Label, ActivateParentAndInputIgnore) {
    GUILabel* l = buildLabel(L"", L"ACTIVATE_PARENT=\"0\"");
    // The "0" in the general OPTIONS has no effect on a label. The switch that counts is the one
    // in LABEL_PARAMS, as the second label shows.
    EXPECT_TRUE(l->getOptions().m_activateParent) << "a label passes focus and hover to its parent";
    l->release();
    l = buildLabel(L"<LABEL_PARAMS ACTIVATE_PARENT=\"0\" INPUT_IGNORE=\"5\"/>");
    EXPECT_FALSE(l->getOptions().m_activateParent);
    EXPECT_EQ(l->getOptions().m_inputIgnore, 1u) << "INPUT_IGNORE is read as a bool";
    l->release();
}

TEST_F(Label, TextsAndTheirSignal) {
    GUILabel* l = buildLabel(L"<LABEL_PARAMS TEXT_ID=\"VERSION\"/>");
    Changes changes;
    // Connected after loading, so the text set from the parameter block is not in the count.
    l->sigLabelChanged.connect(&changes, &Changes::changed);
    EXPECT_TRUE(l->usesTextId());
    EXPECT_EQ(l->getText(), OstrelEngine::getInstance()->getLanguageManager()->getString(L"VERSION"));
    // Without this check the comparison above would also hold if the id were unknown and both
    // sides were empty.
    EXPECT_FALSE(l->getText().empty());
    l->setText(L"frei");
    EXPECT_EQ(l->getText(), L"frei");
    // A free text drops the id, and setTextId below brings it back. The two sources replace each
    // other, so the last call decides.
    EXPECT_FALSE(l->usesTextId());
    l->setText(L"frei");
    EXPECT_EQ(changes.count, 2) << "emitted also when nothing changed";
    l->setTextId(L"VERSION");
    EXPECT_TRUE(l->usesTextId());
    EXPECT_EQ(changes.count, 3);
    l->release();
}

TEST_F(Label, StyleFollowsHoverOfTheParentAndDisabling) {
    GUIWindow* root = guitest::addRoot(
        L"<WINDOW NAME=\"P\"><WINDOW_PARAMS>" + rect(0, 0, 200, 40) +
        L"<DRAWOPTIONS ACTIVE_BLEND=\"0\" INACTIVE_BLEND=\"0\"/></WINDOW_PARAMS>"
        L"<WINDOW TYPE=\"LABEL\" NAME=\"L\"><WINDOW_PARAMS>" + rect(0, 0, 200, 40) +
        L"</WINDOW_PARAMS><LABEL_PARAMS FONT_STYLENAME=\"default\" FONT_STYLENAME_MARK=\"mark\" "
        L"FONT_STYLENAME_DISABLED=\"disabled\"/></WINDOW></WINDOW>");
    auto* l = dynamic_cast<GUILabel*>(root->findChild(L"L"));
    ASSERT_NE(l, nullptr);
    const FontStyle normal = *D3DXFontInterface::getInstance()->findFontStyle(L"default");
    const FontStyle mark = *D3DXFontInterface::getInstance()->findFontStyle(L"mark");
    const FontStyle disabled = *D3DXFontInterface::getInstance()->findFontStyle(L"disabled");
    EXPECT_NEAR(l->chooseStyle().m_colorVG.b, normal.m_colorVG.b, 1e-5);
    // The blend is set by hand, so no mouse or update is needed. At 0.5 both styles weigh the
    // same, hence the mean of the two blue values.
    root->getInputTimes().m_hoverBlend = 0.5;
    EXPECT_NEAR(l->chooseStyle().m_colorVG.b, (normal.m_colorVG.b + mark.m_colorVG.b) / 2, 1e-5)
        << "the parent's hover counts with ACTIVATE_PARENT";
    // The parent's blend is still 0.5, but the label now looks at its own, which has stayed at 0,
    // so the normal style returns undiluted.
    l->getOptions().m_activateParent = false;
    EXPECT_NEAR(l->chooseStyle().m_colorVG.b, normal.m_colorVG.b, 1e-5) << "only its own hover counts";
    // ACTIVATE_PARENT is off at this point, so disabling reaches the label through its parent
    // regardless of that option.
    root->getOptions().m_enabled = false;
    EXPECT_NEAR(l->chooseStyle().m_colorVG.r, disabled.m_colorVG.r, 1e-5) << "a disabled parent disables";
}

TEST_F(Label, MeasureAndDrawWithCursor) {
    GUIWindow* root = guitest::addRoot(L"<WINDOW TYPE=\"LABEL\" NAME=\"L\"><WINDOW_PARAMS>" + rect(100, 100, 200, 40) +
                                       L"</WINDOW_PARAMS><LABEL_PARAMS FONT_NAME=\"Fixed\" TEXT=\"abcd\" "
                                       L"FLAGS=\"LEFT TOP\"/></WINDOW>");
    auto* l = dynamic_cast<GUILabel*>(root);
    RECT r;
    // LEFT TOP puts the text in the window's corner: 100 + 4 * 6 = 124 to the right and one line
    // of 10 pixels down to 110. The window's own size of 200 by 40 does not enter.
    l->calcTextRect(r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 124) << "four letters of 6 pixels";
    EXPECT_EQ(r.bottom, 110);
    testsupport::Image img = drawFrame();
    EXPECT_PIXEL(img, 102, 105, testsupport::colours::kWhite);
    EXPECT_PIXEL(img, 121, 105, testsupport::colours::kWhite);
    // The letter cells are 6 pixels wide: 121 is in the fourth (118..124), 127 would be in a fifth
    // (124..130) and 133 in a sixth.
    EXPECT_PIXEL(img, 127, 105, testsupport::colours::kBlack);
    // The cursor after the end sits right of the text, not clipped.
    l->setCursorVisible(true);
    l->setCursorChar(L'w');
    // A position of -1 stands for the end of the text. The cursor then fills the cell 124..130,
    // just outside the measured rectangle.
    l->setCursorPos(-1);
    img = drawFrame();
    EXPECT_PIXEL(img, 127, 105, testsupport::colours::kWhite);
    EXPECT_PIXEL(img, 133, 105, testsupport::colours::kBlack);
    // Inside the text it is inserted: five letters.
    l->setCursorPos(2);
    img = drawFrame();
    EXPECT_PIXEL(img, 127, 105, testsupport::colours::kWhite);
    EXPECT_PIXEL(img, 133, 105, testsupport::colours::kBlack);
}

TEST_F(Label, UnknownFontDrawsOnlyTextures) {
    GUIWindow* root = guitest::addRoot(L"<WINDOW TYPE=\"LABEL\" NAME=\"L\"><WINDOW_PARAMS>" + rect(0, 0, 100, 20) +
                                       L"<DRAWOPTIONS TEX_NORMAL=\"T_BLUE\"/></WINDOW_PARAMS>"
                                       L"<LABEL_PARAMS FONT_NAME=\"Nowhere\" TEXT=\"aaaa\"/></WINDOW>");
    auto* l = dynamic_cast<GUILabel*>(root);
    EXPECT_EQ(l->getFont(), nullptr);
    RECT r;
    l->calcTextRect(r);
    // Without a font there is nothing to measure. Callers get the window's width of 100, not an
    // empty rectangle.
    EXPECT_EQ(r.right, 100) << "the window rectangle comes back";
    const testsupport::Image img = drawFrame();
    EXPECT_PIXEL(img, 50, 10, testsupport::colours::kBlue);
}

TEST_F(Label, CopiesAndTemplates) {
    GUILabel* l = buildLabel(L"<LABEL_PARAMS FONT_NAME=\"Fixed\" TEXT=\"x\" FLAGS=\"RIGHT\"/>");
    Font* font = l->getFont();
    ASSERT_NE(font, nullptr);
    // Others may hold the font too, so the count is compared with this starting value and not with
    // a fixed number.
    const uint32_t refs = font->getRefCount();
    GUIWindow* copy = l->clone();
    auto* c = dynamic_cast<GUILabel*>(copy);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getFont(), font) << "a copy shares the font";
    EXPECT_EQ(font->getRefCount(), refs + 1);
    EXPECT_EQ(c->getText(), L"x");
    EXPECT_EQ(c->getFlags(), 0x02u);
    copy->release();
    // The copy took one reference and gives back exactly that one, so the first label's font stays
    // valid after the copy is gone.
    EXPECT_EQ(font->getRefCount(), refs);
    l->release();

    // The windows ask for ALL groups, but the template offers TEXTIDS and FONTSTYLES alone. What
    // is taken over is what both name: text, styles and font, but not the flags.
    XMLNode file = guitest::parse(
        L"<GUI><VORLAGEN><WINDOW TYPE=\"LABEL\" NAME=\"V_L\" IS_VORLAGE_FOR=\"TEXTIDS FONTSTYLES\">"
        L"<LABEL_PARAMS TEXT=\"from template\" FONT_STYLENAME=\"mark\" FONT_NAME=\"small\" FLAGS=\"RIGHT\"/>"
        L"</WINDOW></VORLAGEN>"
        L"<WINDOW TYPE=\"LABEL\" NAME=\"A\" VORLAGE_PRE=\"V_L ALL\"/>"
        L"<WINDOW TYPE=\"LABEL\" NAME=\"B\" VORLAGE_PRE=\"V_L ALL\"><LABEL_PARAMS TEXT=\"own\"/></WINDOW></GUI>");
    gui().loadGui(file);
    auto* a = dynamic_cast<GUILabel*>(gui().findWindow(L"A"));
    auto* b = dynamic_cast<GUILabel*>(gui().findWindow(L"B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getText(), L"from template");
    // The template's one FONT_STYLENAME has filled the disabled slot as well, just as when a label
    // reads it directly.
    EXPECT_EQ(a->getStyleName(2), L"mark");
    EXPECT_EQ(a->getFontName(), L"small");
    EXPECT_EQ(a->getFlags(), 0x15u) << "OPTIONS is not in the template's groups";
    EXPECT_EQ(b->getText(), L"own") << "the own block is read after the template";
}
