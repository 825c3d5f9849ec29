// Window descriptions: options, draw options, templates, tooltips, and a GUI
// file from the archive building its tree.

#include "GUITestUtil.h"

#include "graphics2d/Texture.h"
#include "gui/GUILayoutManager.h"
#include "gui/GUITooltipParam.h"
#include "gui/GUIWindowDrawer.h"
#include "gui/GUIWindowMover.h"

using namespace Ostrel;

namespace {

// The fixture adds nothing to GuiTest; it only gives these tests a suite name. TemplateFlags stays
// a plain TEST because parsing words into bits needs no GUI system.
class Description : public guitest::GuiTest {};

// A template in the GUI system's list (it holds the reference).
GUIWindow* addTemplate(const std::wstring& text) {
    // The caller gets a borrowed pointer and must not release it, unlike a window that comes
    // straight from build.
    GUIWindow* t = guitest::build(text);
    GUISystem::getInstance()->addTemplate(t);
    return t;
}

} // namespace

// The words are applied from left to right on a value that starts at 0: a plain word sets its
// bits, a word with an exclamation mark clears them.
TEST(TemplateFlags, LaterWordsOverrideEarlierOnes) {
    auto flags = [](std::vector<std::wstring> w) { return parseTemplateFlags(w, 0); };
    // ALL must cover the full 32 bits for this to hold, since the result is compared with the
    // complement of a single group.
    EXPECT_EQ(flags({L"ALL", L"!TEXTURES"}), ~uint32_t(TEMPLATE_TEXTURES));
    // Clearing TEXTURES on an empty value changes nothing, and ALL then sets that bit along with
    // the rest.
    EXPECT_EQ(flags({L"!TEXTURES", L"ALL"}), uint32_t(TEMPLATE_ALL));
    // An unknown word is passed over without stopping the parse, so DRAWTYPES after it still
    // counts: 1 + 2 + 512 = 515.
    EXPECT_EQ(flags({L"POSITION", L"SIZE", L"nonsense", L"DRAWTYPES"}), 1u | 2u | 512u);
    EXPECT_EQ(flags({}), 0u);
    // A start index past the last word, here 5 in a list of two, gives 0 instead of reading beyond
    // the list.
    EXPECT_EQ(parseTemplateFlags({L"T", L"ALL"}, 5), 0u);
    // The third argument is an exclusive end, not a count: from 1 up to 2 reads COLORS alone and
    // leaves OPTIONS out.
    EXPECT_EQ(parseTemplateFlags({L"T", L"COLORS", L"OPTIONS"}, 1, 2), uint32_t(TEMPLATE_COLORS));
}

TEST_F(Description, OptionsAndDrawOptions) {
    GUIWindow* w = guitest::build(
        L"<WINDOW NAME=\"W\"><WINDOW_PARAMS>"
        L"<OPTIONS VISIBLE=\"0\" INPUT_IGNORE=\"3\" TEXTURE_CHECK_VALUE=\"256\" LAYOUT_PARAM=\"TOP\" "
        L"MOUSE_MOVE=\"true\" DRAW_IN_CLIENT_ONLY=\"1\"/>"
        L"<DRAWOPTIONS ALPHA=\"0.25\" EBENE=\"-3\" MODULATE_COLOR=\"80FF0000\" CROSSBLEND=\"1\">"
        L"<DRAW_TYPE X=\"REPEAT ALIGN_FRONT\"/><BACK_DRAW_TYPE Y=\"CLAMP\"/></DRAWOPTIONS>"
        L"</WINDOW_PARAMS></WINDOW>");
    const WindowOptions& o = w->getOptions();
    EXPECT_FALSE(o.m_visible);
    EXPECT_EQ(o.m_inputIgnore, 3u);
    // 256 is 0x100, and its low 8 bits are 0.
    EXPECT_EQ(o.m_textureCheckValue, 0) << "kept in 8 bits";
    EXPECT_EQ(o.m_layoutParam, L"TOP");
    EXPECT_FALSE(o.m_mouseMove) << "a bool is an integer: \"true\" reads false";
    EXPECT_TRUE(o.m_drawInClientOnly);
    const DrawOptions& d = w->getDrawOptions();
    EXPECT_DOUBLE_EQ(d.m_alpha, 0.25);
    EXPECT_EQ(d.m_layer, -3);
    EXPECT_FLOAT_EQ(d.m_modulateColor.r, 1.0f);
    // The colour is written as hex in the order alpha, red, green, blue, so the leading 80 is the
    // alpha: 0x80 = 128 of 255.
    EXPECT_FLOAT_EQ(d.m_modulateColor.a, 128.0f / 255.0f);
    // Two words in one attribute are combined into a single value for the X axis.
    EXPECT_EQ(d.m_drawType[0], 10u);
    // The Y attribute is absent here. A missing axis falls back to SCALE for the normal picture
    // but to STRETCH for the back picture, as the next check shows.
    EXPECT_EQ(d.m_drawType[1], SDP_SCALE);
    EXPECT_EQ(d.m_backDrawType[0], SDP_STRETCH);
    EXPECT_EQ(d.m_backDrawType[1], SDP_CLAMP);
    EXPECT_TRUE(d.m_crossBlend);
    w->release();
}

TEST_F(Description, LayoutManagerKindsAreCopiedNotShared) {
    WindowOptions a;
    a.setLayoutManager(L"DEFAULT");
    ASSERT_NE(dynamic_cast<GUILayoutFILL*>(a.getLayoutManager()), nullptr);
    // The copy lives on the heap so that it can be destroyed while the original is still in use.
    auto b = std::make_unique<WindowOptions>(a);
    EXPECT_NE(b->getLayoutManager(), a.getLayoutManager());
    // If the two options shared one manager, it would be gone with the copy and the original would
    // be left pointing at freed memory.
    b.reset();
    ASSERT_NE(a.getLayoutManager(), nullptr);
    a.setLayoutManager(L"DEFAULT_USEOFFEST");
    WindowOptions c;
    // Assignment is a separate path from the copy constructor used above, and it has to preserve
    // the manager's concrete type as well.
    c = a;
    EXPECT_NE(dynamic_cast<GUILayoutFILL_WOffset*>(c.getLayoutManager()), nullptr);
    // The name NULL removes a manager that was set before, rather than leaving the old one in
    // place.
    a.setLayoutManager(L"NULL");
    EXPECT_EQ(a.getLayoutManager(), nullptr);
}

// What a window takes from its template is the overlap of two sets: the groups the template offers
// in IS_VORLAGE_FOR and the groups the window asks for after the template's name in VORLAGE_PRE.
// The window's own XML is then read on top.
TEST_F(Description, PreTemplateGroupsAndOwnKeys) {
    // The template has a size of 70 x 80 but does not list SIZE among its groups, so the size
    // stays behind even for a window that asks for ALL.
    addTemplate(L"<WINDOW NAME=\"T\" IS_VORLAGE_FOR=\"POSITION COLORS OPTIONS\"><WINDOW_PARAMS>" +
                guitest::rectXml(5, 6, 70, 80) +
                L"<OPTIONS MOUSE_MOVE=\"1\"/><DRAWOPTIONS ALPHA=\"0.5\"/><TOOLTIP NAME=\"TT\" TEXT=\"t\"/>"
                L"</WINDOW_PARAMS></WINDOW>");
    GUIWindow* all = guitest::build(L"<WINDOW NAME=\"A\" VORLAGE_PRE=\"T ALL\"/>");
    EXPECT_EQ(all->getGUIRect().m_pos.m_off.x, 5.0f);
    EXPECT_EQ(all->getGUIRect().m_size.m_off.x, 0.0f) << "the template hands on no size";
    EXPECT_DOUBLE_EQ(all->getDrawOptions().m_alpha, 0.5);
    EXPECT_TRUE(all->getOptions().m_mouseMove);
    ASSERT_NE(all->findTooltipParam(L"TT"), nullptr);
    // The tooltip is a copy that belongs to the new window; an owner still pointing at the
    // template would tie it to the wrong window.
    EXPECT_EQ(all->findTooltipParam(L"TT")->m_owner, all);

    GUIWindow* nameOnly = guitest::build(L"<WINDOW NAME=\"B\" VORLAGE_PRE=\"T\"/>");
    EXPECT_EQ(nameOnly->getGUIRect().m_pos.m_off.x, 0.0f) << "a name alone copies nothing";

    // COLORS is taken out of ALL again, so alpha keeps its default of 1.0 and not the template's
    // 0.5, while the position still comes over.
    GUIWindow* own = guitest::build(L"<WINDOW NAME=\"C\" VORLAGE_PRE=\"T ALL !COLORS\"><WINDOW_PARAMS>"
                                    L"<DRAWOPTIONS EBENE=\"2\"/></WINDOW_PARAMS></WINDOW>");
    EXPECT_DOUBLE_EQ(own->getDrawOptions().m_alpha, 1.0);
    // C has WINDOW_PARAMS but writes no GUIRECT in them, so reading its own parameters leaves the
    // template's position standing.
    EXPECT_EQ(own->getGUIRect().m_pos.m_off.x, 5.0f) << "the own GUIRECT is read over the template's";
    EXPECT_EQ(own->getDrawOptions().m_layer, 2);

    // A template name that is not in the list is no error: the window is built with its defaults.
    GUIWindow* unknown = guitest::build(L"<WINDOW NAME=\"D\" VORLAGE_PRE=\"NOPE ALL\"/>");
    EXPECT_EQ(unknown->getGUIRect().m_pos.m_off.x, 0.0f);
    // Only the built windows are released here; the template belongs to the GUI system's list.
    for (GUIWindow* w : {all, nameOnly, own, unknown})
        w->release();
}

// VORLAGE_POST is the counterpart of VORLAGE_PRE: building leaves it unapplied, and
// reapplyTemplates puts the template's groups over the window's own values, so here the template
// wins.
TEST_F(Description, PostTemplateAppliesWhenReapplied) {
    // Without IS_VORLAGE_FOR the template does not hold back the groups asked for below.
    addTemplate(L"<WINDOW NAME=\"T\"><WINDOW_PARAMS><DRAWOPTIONS ALPHA=\"0.5\"/>"
                L"<ANIMATION_GOAL NAME=\"AN\"/></WINDOW_PARAMS></WINDOW>");
    GUIWindow* w = guitest::build(L"<WINDOW NAME=\"W\" VORLAGE_POST=\"T COLORS ANIMATION_GOALS\"><WINDOW_PARAMS>"
                                  L"<DRAWOPTIONS ALPHA=\"0.75\"/></WINDOW_PARAMS></WINDOW>");
    EXPECT_DOUBLE_EQ(w->getDrawOptions().m_alpha, 0.75);
    EXPECT_FALSE(w->hasAnimationGoal(L"AN"));
    w->reapplyTemplates();
    EXPECT_DOUBLE_EQ(w->getDrawOptions().m_alpha, 0.5);
    EXPECT_TRUE(w->hasAnimationGoal(L"AN"));
    w->release();
}

TEST_F(Description, TooltipsAndGoals) {
    GUIWindow* w = guitest::build(
        L"<WINDOW NAME=\"W\"><WINDOW_PARAMS ANIMATION_GOAL=\"AUS\">"
        L"<TOOLTIP NAME=\"A\" TEXT_ID=\"ID\" TEXT=\"literal\" TOOLTIP_ID=\"4\" TIMER=\"0.5\"/>"
        L"<TOOLTIP NAME=\"B\" TEXT_ID=\"ID\"/>"
        L"<ANIMATION_GOAL NAME=\"DEFAULT\"><DRAWOPTIONS ALPHA=\"0.5\"/></ANIMATION_GOAL>"
        L"<ANIMATION_GOAL NAME=\"AUS\"><OPTIONS VISIBLE=\"0\"/></ANIMATION_GOAL>"
        L"</WINDOW_PARAMS></WINDOW>");
    // The lookup goes by TOOLTIP_ID, independent of the NAME that findTooltipParam uses.
    GUITooltipParam* a = w->findTooltipParamById(4);
    ASSERT_NE(a, nullptr);
    std::wstring text;
    a->getText(text);
    EXPECT_EQ(text, L"literal") << "TEXT after TEXT_ID wins";
    // Writing TIMER is what gives a tooltip its own timer; B leaves it out.
    EXPECT_TRUE(a->hasOwnTimer());
    EXPECT_FALSE(w->findTooltipParam(L"B")->hasOwnTimer());
    // The goal called DEFAULT is kept apart from the current goal, which the ANIMATION_GOAL
    // attribute chose as AUS.
    EXPECT_EQ(w->getDefaultGoal().getName(), L"DEFAULT");
    EXPECT_FALSE(w->getOptions().m_visible) << "built already in the state of AUS";
    EXPECT_EQ(w->getCurrentGoal().getName(), L"AUS");
    w->release();
}

TEST_F(Description, GuiFileFromTheArchiveBuildsItsTree) {
    // The archive has to be open first, because the path below is loaded from it.
    guitest::openArchive();
    XMLNode file;
    ASSERT_TRUE(file.load(L"data\\GUI\\showcase.gui"));
    GUISystem* gui = GUISystem::getInstance();
    gui->loadGui(file);
    // Loading sorts the file's top windows into two lists: one goes to the templates and one to
    // the roots.
    ASSERT_EQ(gui->getTemplates().size(), 1u);
    ASSERT_EQ(gui->getRoots().size(), 1u);
    GUIWindow* root = gui->findWindow(L"SHOWCASE");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getUserId(), L"SHOWCASE_ROOT");
    EXPECT_EQ(gui->findWindow(L"SHOWCASE_TITLE")->getParent(), root);
    EXPECT_EQ(root->getChildren().size(), 3u);
    // Centred half of the 1024 x 768 screen; the template gave alpha, goals and size.
    EXPECT_RECT(root->getRect(), 256, 192, 768, 576);
    EXPECT_DOUBLE_EQ(root->getDrawOptions().m_alpha, 0.9);
    EXPECT_TRUE(root->hasAnimationGoal(L"AN"));
    EXPECT_TRUE(root->getOptions().m_drawInClientOnly);
    // The title keeps 10 pixels from the root's left, top and right edges (256 + 10, 192 + 10, 768
    // - 10) and is 40 high.
    EXPECT_RECT(gui->findWindow(L"SHOWCASE_TITLE")->getRect(), 266, 202, 758, 242);
    // The footer hangs on the opposite corner: 10 pixels in from 768 and 576, 100 wide and 30
    // high.
    EXPECT_RECT(gui->findWindow(L"SHOWCASE_FOOTER")->getRect(), 658, 536, 758, 566);
    GUIWindow* picture = gui->findWindow(L"SHOWCASE_PICTURE");
    // Being hidden does not keep a window from getting its drawer and movers at load time.
    EXPECT_FALSE(picture->getOptions().m_visible);
    EXPECT_NE(dynamic_cast<GUIWindowDrawerRotation*>(picture->getDrawer()), nullptr);
    EXPECT_EQ(picture->getMovers().size(), 1u);
    ASSERT_NE(gui->findWindow(L"SHOWCASE_TITLE")->getDrawOptions().m_texNormal, nullptr);
    EXPECT_EQ(gui->findWindow(L"SHOWCASE_TITLE")->getDrawOptions().m_texNormal->getWidth(), 16u);
    // POSITION is not in the mask, so a window using V_PANEL has to bring its own place.
    EXPECT_EQ(gui->findTemplate(L"V_PANEL")->getTemplateForMask(),
              uint32_t(TEMPLATE_SIZE | TEMPLATE_COLORS | TEMPLATE_TIMES | TEMPLATE_ANIMATION_GOALS));
}

TEST_F(Description, FactoryBuildsRegisteredTypes) {
    struct Special : GUIWindow {
        explicit Special(XMLNode& n) : GUIWindow(n) {}
    };
    // The registration is made on the class and outlives this test. That works because the creator
    // captures nothing, and the name is one that only this test uses.
    GUISystem::registerWindowType(L"SPECIAL_TEST", [](XMLNode& n) -> GUIWindow* { return new Special(n); });
    GUIWindow* s = guitest::build(L"<WINDOW TYPE=\"SPECIAL_TEST\" NAME=\"S\"><WINDOW TYPE=\"special_test\"/></WINDOW>");
    EXPECT_NE(dynamic_cast<Special*>(s), nullptr);
    ASSERT_EQ(s->getChildren().size(), 1u);
    // An unknown type still yields a window, a plain GUIWindow, so the child count above is 1.
    EXPECT_EQ(dynamic_cast<Special*>(s->getChildren()[0]), nullptr) << "types compare exactly";
    s->release();
}

TEST_F(Description, RootsKeepLayerOrder) {
    // The file lists the higher layer first, so the order checked below can only come from sorting
    // by layer.
    XMLNode file = guitest::parse(L"<GUI><WINDOW NAME=\"THREE\"><WINDOW_PARAMS><DRAWOPTIONS EBENE=\"3\"/>"
                                  L"</WINDOW_PARAMS></WINDOW><WINDOW NAME=\"ONE\"><WINDOW_PARAMS>"
                                  L"<DRAWOPTIONS EBENE=\"1\"/></WINDOW_PARAMS></WINDOW></GUI>");
    GUISystem* gui = GUISystem::getInstance();
    gui->loadGui(file);
    ASSERT_EQ(gui->getRoots().size(), 2u);
    EXPECT_EQ(gui->getRoots()[0]->getName(), L"ONE");
    // Raising moves a root only among roots of its own layer: ONE on layer 1 stays below THREE on
    // layer 3.
    gui->bringRootToFront(gui->getRoots()[0]);
    EXPECT_EQ(gui->getRoots()[0]->getName(), L"ONE") << "a root never rises above a higher layer";
}

// A root that takes another layer from a goal (a tip box hidden on layer 0
// and shown on 15) is drawn and hit over the layers below it once the GUI
// has stepped, however the list was ordered while it was hidden.
TEST_F(Description, RootsFollowALayerTheirGoalGives) {
    // BOX starts in AUS, whose draw options name no EBENE. That puts it on layer 0 although the
    // window itself says 15. DIM covers the whole screen on layer 10, between the two.
    XMLNode file = guitest::parse(
        L"<GUI><WINDOW NAME=\"BOX\"><WINDOW_PARAMS ANIMATION_GOAL=\"AUS\">"
        L"<GUIRECT><POS_TL X_OFF=\"0\" Y_OFF=\"0\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/></GUIRECT>"
        L"<DRAWOPTIONS EBENE=\"15\"/>"
        L"<ANIMATION_GOAL NAME=\"AN\" SPEED=\"4\">"
        L"<GUIRECT><POS_TL X_OFF=\"0\" Y_OFF=\"0\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/></GUIRECT>"
        L"<DRAWOPTIONS ALPHA=\"1\" EBENE=\"15\"/></ANIMATION_GOAL>"
        L"<ANIMATION_GOAL NAME=\"AUS\" SPEED=\"4\"><OPTIONS VISIBLE=\"0\"/><DRAWOPTIONS ALPHA=\"0\"/></ANIMATION_GOAL>"
        L"</WINDOW_PARAMS></WINDOW>"
        L"<WINDOW NAME=\"DIM\"><WINDOW_PARAMS>"
        L"<GUIRECT><POS_TL X_OFF=\"0\" Y_OFF=\"0\"/><SIZE X_REL=\"1\" Y_REL=\"1\"/></GUIRECT>"
        L"<DRAWOPTIONS EBENE=\"10\"/></WINDOW_PARAMS></WINDOW></GUI>");
    GUISystem* gui = GUISystem::getInstance();
    gui->loadGui(file);
    GUIWindow* box = gui->findWindow(L"BOX");
    GUIWindow* dim = gui->findWindow(L"DIM");
    ASSERT_TRUE(box && dim);
    ASSERT_EQ(gui->getRoots().front(), box) << "hidden, the box lies on layer 0 under the dimmer";
    // The point lies in both windows, so only the order of the roots decides which of them is hit.
    const D3DXVECTOR2 inBox(50.0f, 50.0f);

    // Both ways into a goal are tried, since each changes the layer by a different route: a blend
    // over several updates and a jump at once.
    for (const bool blend : {true, false}) {
        SCOPED_TRACE(blend ? "blended in" : "jumped in");
        if (blend) {
            // Eight steps of 0.125 make one second, enough for a goal of SPEED 4 to finish.
            box->blendToAnimationGoal(L"AN", 1.0, false);
            for (int i = 0; i < 8; ++i)
                gui->update(0.125);
        } else {
            box->setAnimationGoal(L"AN");
            // No time passes, but the update is still needed: it is the step in which the roots
            // are put in order again after the jump.
            gui->update(0.0);
        }
        ASSERT_EQ(box->getDrawOptions().m_layer, 15);
        EXPECT_EQ(gui->getRoots().back(), box) << "drawn last, over the dimmer";
        EXPECT_EQ(gui->windowAt(inBox, HITTEST_INPUT), box) << "a click on the box reaches it " << box->getOptions().m_visible << " " << box->getRect().right << " " << box->getRect().bottom << " " << box->getOptions().m_inputIgnore;

        // Hidden again, and the dimmer raised meanwhile.
        box->setAnimationGoal(L"AUS");
        // This leaves the box below DIM in the list, so the next round starts from the same
        // unfavourable order.
        gui->bringRootToFront(dim);
        EXPECT_EQ(gui->getRoots().back(), dim);
    }
}
