// The free-play panels built from the catalogue and the screen's templates:
// entries for the shown items only, marking that cascades from category to
// game to variant, the preview beside the variant list or alone in its full
// goal, the panels scrolled to the marked entries, and the screen drawn
// headlessly and read back.

#include "ProgressTestSupport.h"

#include "engine/display/D3DInterface.h"
#include "engine/input/InputState.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "progress/SolCatalogue.h"
#include "tests/gui/GUITestUtil.h"
#include "tests/support/Image.h"

#include <algorithm>
#include <map>
#include <memory>

using namespace Solitaire;
using Ostrel::GUIWindow;
using Ostrel::XMLNode;
using progresstest::parse;

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF0000;
constexpr D3DCOLOR kGreen = 0xFF00FF00;
constexpr D3DCOLOR kBlue = 0xFF0000FF;
constexpr D3DCOLOR kYellow = 0xFFFFFF00;
constexpr D3DCOLOR kCyan = 0xFF00FFFF;
constexpr D3DCOLOR kMagenta = 0xFFFF00FF;

Ostrel::Texture2D* solidTexture(D3DCOLOR colour) {
    auto* t = new Ostrel::Texture2D();
    EXPECT_TRUE(t->create(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->getD3DTextureRef()->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x)
            reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(lr.pBits) + size_t(y) * lr.Pitch)[x] = colour;
    t->getD3DTextureRef()->UnlockRect(0);
    return t;
}

// Entry templates of one colour per panel; the texture manager holds them by name.
void addNamedTexture(const std::wstring& name, D3DCOLOR colour) {
    Ostrel::TextureManager* manager = Ostrel::D3DInterface::getInstance()->getTextureManager();
    if (manager->getTexture2D(name))
        return;
    Ostrel::Texture2D* t = solidTexture(colour);
    t->setName(name);
    manager->addTexture(t, true);
}

// Preview pictures: a solid texture per file name.
class PreviewServices : public progresstest::RecordingServices {
public:
    Ostrel::Texture2D* loadPreviewTexture(const std::wstring& file) override {
        static const std::map<std::wstring, D3DCOLOR> colours{
            {L"gelb.png", kYellow}, {L"cyan.png", kCyan}, {L"magenta.png", kMagenta}};
        const auto it = colours.find(file);
        if (it == colours.end())
            return nullptr;
        addNamedTexture(L"FP_" + file, it->second);
        Ostrel::Texture2D* t = Ostrel::D3DInterface::getInstance()->getTextureManager()->getTexture2D(L"FP_" + file);
        t->addRef();
        return t;
    }
};

std::wstring entryTemplate(const std::wstring& name, const std::wstring& texture, float w, float h,
                           const std::wstring& layout) {
    return L"<WINDOW TYPE=\"BUTTON\" NAME=\"" + name + L"\"><WINDOW_PARAMS><GUIRECT><POS_TL/><SIZE X_OFF=\"" +
           std::to_wstring(w) + L"\" Y_OFF=\"" + std::to_wstring(h) + L"\"/></GUIRECT><OPTIONS LAYOUT_PARAM=\"" +
           layout + L"\"/><DRAWOPTIONS TEX_NORMAL=\"" + texture +
           L"\"/></WINDOW_PARAMS><BUTTON_PARAMS><LABEL_PARAMS FONT_NAME=\"default\"/></BUTTON_PARAMS></WINDOW>";
}

std::wstring scrollPanel(const std::wstring& name, float x, float y, float w, float h, const std::wstring& goals = L"") {
    const std::wstring rect = L"<GUIRECT><POS_TL X_OFF=\"" + std::to_wstring(x) + L"\" Y_OFF=\"" + std::to_wstring(y) +
                              L"\"/><SIZE X_OFF=\"" + std::to_wstring(w) + L"\" Y_OFF=\"" + std::to_wstring(h) +
                              L"\"/></GUIRECT>";
    return L"<WINDOW TYPE=\"SCROLL_PANEL\" NAME=\"" + name + L"\"><WINDOW_PARAMS>" + rect + goals +
           L"</WINDOW_PARAMS><SCROLL_PANEL_PARAMS VERTICAL_SCROLL=\"1\" SIZE_ABSOLUT=\"12\"/></WINDOW>";
}

const std::wstring kVariantRect =
    L"<GUIRECT><POS_TL X_OFF=\"200\" Y_OFF=\"80\"/><SIZE X_OFF=\"160\" Y_OFF=\"100\"/></GUIRECT>";

// The free-play screen (on a 1024 x 768 screen): categories side by side at the top, the
// games below on the left, the variants in the middle and the preview on the
// right, or the preview over both when it is alone.
const std::wstring& screenFile() {
    static const std::wstring text =
        L"<GUI USE_QUALITY_STENCIL=\"0\"><VORLAGEN>" + entryTemplate(L"FG_KategorieVorlage", L"FP_RED", 140, 40, L"NULL") +
        entryTemplate(L"FG_GameVorlage", L"FP_GREEN", 160, 40, L"TOP") +
        entryTemplate(L"FG_VarianteVorlage", L"FP_BLUE", 160, 40, L"TOP") +
        L"<WINDOW NAME=\"FG_VarianteBannerVorlage\"><WINDOW_PARAMS><GUIRECT><POS_TL/><SIZE X_OFF=\"10\" Y_OFF=\"10\"/>"
        L"</GUIRECT></WINDOW_PARAMS></WINDOW>"
        L"</VORLAGEN>"
        L"<WINDOW NAME=\"FG_FreiesSpielFrame\"><WINDOW_PARAMS><GUIRECT><POS_TL/><SIZE X_REL=\"1\" Y_REL=\"1\"/></GUIRECT>"
        L"<ANIMATION_GOAL NAME=\"AN\"><GUIRECT><POS_TL/><SIZE X_REL=\"1\" Y_REL=\"1\"/></GUIRECT></ANIMATION_GOAL>"
        L"</WINDOW_PARAMS>" +
        scrollPanel(L"FG_KategoriePanel", 20, 20, 300, 40) + scrollPanel(L"FG_GamePanel", 20, 80, 160, 100) +
        scrollPanel(L"FG_VariantenPanel", 200, 80, 160, 100,
                    L"<ANIMATION_GOAL NAME=\"NORMAL\">" + kVariantRect + L"<OPTIONS VISIBLE=\"1\"/></ANIMATION_GOAL>"
                    L"<ANIMATION_GOAL NAME=\"AUS\">" + kVariantRect + L"<OPTIONS VISIBLE=\"0\"/></ANIMATION_GOAL>") +
        L"<WINDOW NAME=\"FG_Preview\"><WINDOW_PARAMS>"
        L"<GUIRECT><POS_TL X_OFF=\"380\" Y_OFF=\"80\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/></GUIRECT>"
        L"<ANIMATION_GOAL NAME=\"NORMAL\"><GUIRECT><POS_TL X_OFF=\"380\" Y_OFF=\"80\"/><SIZE X_OFF=\"200\" Y_OFF=\"100\"/>"
        L"</GUIRECT></ANIMATION_GOAL>"
        L"<ANIMATION_GOAL NAME=\"FULL\"><GUIRECT><POS_TL X_OFF=\"200\" Y_OFF=\"80\"/><SIZE X_OFF=\"380\" Y_OFF=\"100\"/>"
        L"</GUIRECT></ANIMATION_GOAL>"
        L"</WINDOW_PARAMS></WINDOW>"
        L"</WINDOW></GUI>";
    return text;
}

// EINS: one shown variant without its own picture (the game's magenta);
// ZWEI: six variants, the first yellow, the last cyan, one with a banner;
// a hidden game, a category whose only game is hidden, a hidden category.
const wchar_t* kCatalogue =
    L"<LEVELS>"
    L"<KATEGORIE NAME=\"FG\">"
    L" <GAME NAME=\"EINS\" PREVIEW_FILE=\"magenta.png\"><VARIANTE NAME=\"E1\"/>"
    L"  <VARIANTE NAME=\"E_VERSTECKT\" SHOW_IN_AUSWAHL=\"0\"/></GAME>"
    L" <GAME NAME=\"VERSTECKT\" SHOW_IN_AUSWAHL=\"0\"><VARIANTE NAME=\"V\"/></GAME>"
    L" <GAME NAME=\"ZWEI\"><VARIANTE NAME=\"Z1\" PREVIEW_FILE=\"gelb.png\"/><VARIANTE NAME=\"Z2\" SHOW_EXTRA_BANNER=\"1\"/>"
    L"  <VARIANTE NAME=\"Z3\"/><VARIANTE NAME=\"Z4\"/><VARIANTE NAME=\"Z5\"/>"
    L"  <VARIANTE NAME=\"Z6\" PREVIEW_FILE=\"cyan.png\"/></GAME>"
    L"</KATEGORIE>"
    L"<KATEGORIE NAME=\"ZWEITE\"><GAME NAME=\"NIE\" SHOW_IN_AUSWAHL=\"0\"/></KATEGORIE>"
    L"<KATEGORIE NAME=\"KAMPAGNE\" SHOW_IN_AUSWAHL=\"0\"><GAME NAME=\"KAPITEL_0\"/></KATEGORIE>"
    L"</LEVELS>";

GUIWindow* window(const wchar_t* name) {
    return Ostrel::GUISystem::getInstance()->findWindow(name);
}

std::wstring goalOf(const wchar_t* name) {
    GUIWindow* w = window(name);
    return w ? w->getLastGoal().m_name : L"<no window>";
}

GUIWindow* entryFor(const std::vector<GUIWindow*>& entries, const void* item) {
    for (GUIWindow* e : entries)
        if (e->getUserData() == item)
            return e;
    return nullptr;
}

// On the GUI tests' device (its back buffer has the stencil that clipping
// scroll panels draw with).
class FreePlayPanelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::startDevice();
        guitest::openArchive();
        guitest::useShippedSpriteEffect();
        Ostrel::guiQualityStencil() = false;
        CatalogueServices::install(&services);
        resetStores();
        addNamedTexture(L"FP_RED", kRed);
        addNamedTexture(L"FP_GREEN", kGreen);
        addNamedTexture(L"FP_BLUE", kBlue);
        XMLNode gui = parse(screenFile());
        Ostrel::GUISystem::getInstance()->loadGui(gui);
        window(L"FG_FreiesSpielFrame")->updateLayout();
        XMLNode catalogue = parse(kCatalogue);
        manager().load(catalogue);
        manager().buildFreePlayFrame();
        fg = manager().findCategory(L"FG");
        eins = fg->findGame(L"EINS");
        zwei = fg->findGame(L"ZWEI");
    }
    void TearDown() override {
        resetStores();
        CatalogueServices::install(nullptr);
    }
    static void resetStores() {
        manager().clear();
        Ostrel::GUISystem::getInstance()->clear();
    }
    static SolitaireManager& manager() { return *SolitaireManager::instance(); }
    static void click(GUIWindow* entry) {
        ASSERT_NE(entry, nullptr);
        entry->sigClicked.emit(*entry);
    }
    testsupport::Image draw() {
        settle();
        IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, kBlack, 1.0f, 0);
        device->BeginScene();
        Ostrel::GUISystem::getInstance()->draw();
        device->EndScene();
        return testsupport::readBackBuffer(device);
    }
    // Two seconds of frames: scrolling into view is smooth.
    static void settle() {
        for (int i = 0; i < 120; ++i)
            Ostrel::GUISystem::getInstance()->update(1.0 / 60.0);
    }
    Ostrel::Texture2D* previewTexture() const { return window(L"FG_Preview")->getDrawOptions().m_texBackground; }

    PreviewServices services;
    SolCategorie* fg = nullptr;
    SolSolitaire* eins = nullptr;
    SolSolitaire* zwei = nullptr;
};

} // namespace

TEST_F(FreePlayPanelsTest, LoadingBuildsTheShownEntriesAndMarksTheFirstOfEachLevel) {
    ASSERT_EQ(manager().getCategoryEntries().size(), 2u) << "the hidden campaign gets no entry";
    ASSERT_EQ(manager().getGameEntries().size(), 2u);
    ASSERT_EQ(manager().getVariantEntries().size(), 1u);
    EXPECT_EQ(manager().getMarkedCategory(), fg);
    EXPECT_EQ(manager().getMarkedGame(), eins);
    EXPECT_EQ(manager().getMarkedVariant(), eins->findVariant(L"E1"));
    EXPECT_EQ(manager().getCurrentVariant(), eins->findVariant(L"E1"));
    EXPECT_EQ(manager().getCategoryEntries()[0]->getOptions().m_layoutParam, L"LEFT");
    EXPECT_EQ(manager().getGameEntries()[0]->getOptions().m_layoutParam, L"TOP") << "the template's own";

    // The marked entry has the active look, the others the inactive one.
    auto* marked = dynamic_cast<Ostrel::GUIButton*>(entryFor(manager().getGameEntries(), eins));
    auto* other = dynamic_cast<Ostrel::GUIButton*>(entryFor(manager().getGameEntries(), zwei));
    ASSERT_NE(marked, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(marked->getLabel()->getFontName(), L"ActiveSolGameFont");
    EXPECT_EQ(marked->getLabel()->getStyleName(0), L"ACTIVE_FG_NORMAL");
    EXPECT_EQ(marked->getLabel()->getStyleName(1), L"ACTIVE_FG_MARKED");
    EXPECT_EQ(other->getLabel()->getFontName(), L"SolGameFont");
    EXPECT_EQ(other->getLabel()->getStyleName(0), L"INACTIVE_FG_NORMAL");
    EXPECT_EQ(marked->getLabel()->getTextId(), L"GAME_EINS");

    // One shown variant: the preview alone in its full goal, with the game's picture.
    EXPECT_EQ(goalOf(L"FG_Preview"), L"FULL");
    EXPECT_EQ(goalOf(L"FG_VariantenPanel"), L"AUS");
    EXPECT_EQ(previewTexture(), eins->m_preview);
}

TEST_F(FreePlayPanelsTest, MarkingCascadesFromCategoryToGameToVariant) {
    click(entryFor(manager().getGameEntries(), zwei));
    EXPECT_EQ(manager().getMarkedGame(), zwei);
    EXPECT_EQ(manager().getCurrentGame(), zwei);
    ASSERT_EQ(manager().getVariantEntries().size(), 6u);
    EXPECT_EQ(manager().getMarkedVariant(), zwei->m_variants[0]);
    EXPECT_EQ(goalOf(L"FG_Preview"), L"NORMAL");
    EXPECT_EQ(goalOf(L"FG_VariantenPanel"), L"NORMAL");
    EXPECT_EQ(previewTexture(), zwei->m_variants[0]->m_preview);
    EXPECT_NE(manager().getVariantEntries()[1]->findChild(L"FG_VarianteBannerVorlage"), nullptr) << "Z2's banner";
    EXPECT_EQ(manager().getVariantEntries()[2]->findChild(L"FG_VarianteBannerVorlage"), nullptr);

    // A variant without its own picture shows the game's.
    SolVariant* z6 = zwei->findVariant(L"Z6");
    click(entryFor(manager().getVariantEntries(), zwei->findVariant(L"Z3")));
    EXPECT_EQ(previewTexture(), zwei->m_preview);
    click(entryFor(manager().getVariantEntries(), z6));
    EXPECT_EQ(manager().getCurrentVariant(), z6);
    EXPECT_EQ(previewTexture(), z6->m_preview);

    // The marked game clicked again marks its first variant again.
    click(entryFor(manager().getGameEntries(), zwei));
    EXPECT_EQ(manager().getMarkedVariant(), zwei->m_variants[0]);

    // A category whose games are all hidden: no game, the variants and the preview stay.
    click(entryFor(manager().getVariantEntries(), z6));
    click(entryFor(manager().getCategoryEntries(), manager().findCategory(L"ZWEITE")));
    EXPECT_EQ(manager().getMarkedCategory(), manager().findCategory(L"ZWEITE"));
    EXPECT_TRUE(manager().getGameEntries().empty());
    EXPECT_EQ(manager().getMarkedGame(), nullptr);
    EXPECT_EQ(manager().getCurrentGame(), nullptr);
    EXPECT_EQ(manager().getMarkedVariant(), z6);
    EXPECT_EQ(previewTexture(), z6->m_preview);
    EXPECT_FALSE(manager().startVariant()) << "nothing complete is selected";

    // Back to the first category: its first game and variant again.
    click(entryFor(manager().getCategoryEntries(), fg));
    EXPECT_EQ(manager().getMarkedGame(), eins);
    EXPECT_EQ(manager().getMarkedVariant(), eins->findVariant(L"E1"));
}

TEST_F(FreePlayPanelsTest, PanelsScrollToTheMarkedEntries) {
    click(entryFor(manager().getGameEntries(), zwei));
    SolVariant* z6 = zwei->findVariant(L"Z6");
    click(entryFor(manager().getVariantEntries(), z6));
    settle();
    auto* panel = dynamic_cast<Ostrel::GUIScrollPanel*>(window(L"FG_VariantenPanel"));
    ASSERT_NE(panel, nullptr);
    const FRECT view = panel->getPanel()->getRect();
    FRECT shown = entryFor(manager().getVariantEntries(), z6)->getRect();
    EXPECT_GE(shown.top, view.top - 0.5f);
    EXPECT_LE(shown.bottom, view.bottom + 0.5f);

    // Scrolled away by hand, the screen's next goal brings the entry back.
    panel->setScrollPosition(0.0f, 0.0f);
    Ostrel::GUISystem::getInstance()->update(0.0);
    shown = entryFor(manager().getVariantEntries(), z6)->getRect();
    ASSERT_GT(shown.bottom, view.bottom + 0.5f) << "Z6 is out of view";
    window(L"FG_FreiesSpielFrame")->setAnimationGoal(L"AN");
    settle();
    shown = entryFor(manager().getVariantEntries(), z6)->getRect();
    EXPECT_GE(shown.top, view.top - 0.5f);
    EXPECT_LE(shown.bottom, view.bottom + 0.5f);
}

TEST_F(FreePlayPanelsTest, AClickedEntryKeepsItsPlaceInTheList) {
    click(entryFor(manager().getGameEntries(), zwei));
    const std::vector<GUIWindow*> entries = manager().getVariantEntries();
    ASSERT_GE(entries.size(), 3u);
    settle();
    std::vector<float> tops;
    for (GUIWindow* entry : entries)
        tops.push_back(entry->getRect().top);
    // Pressed as a player presses it: the window under the pointer comes to
    // the front, which must not move it to the end of its panel's list.
    GUIWindow* first = entries.front();
    Ostrel::MouseState mouse;
    first->bringToFront();
    first->onLeftDown(mouse);
    first->onLeftUp(mouse);
    settle();
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_FLOAT_EQ(entries[i]->getRect().top, tops[i]) << "entry " << i;
    GUIWindow* parent = first->getParent();
    ASSERT_NE(parent, nullptr);
    const std::vector<GUIWindow*>& children = parent->getChildren();
    std::vector<GUIWindow*> inOrder;
    for (GUIWindow* child : children)
        if (std::find(entries.begin(), entries.end(), child) != entries.end())
            inOrder.push_back(child);
    EXPECT_EQ(inOrder, entries) << "the entries keep their order in the panel";
}
