// The game's secondary screens as shipped: every screen file reads, holds
// the windows, goals and templates the game looks up by name, and the free
// play, evaluation and campaign screens draw as the painted art shows them.

#include "ControlTestUtil.h"

#include "graphics2d/AnimationLibrary.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/controls/GUIScrollPanel.h"

#include "graphics2d/TextureManager.h"
#include "gui/GUITooltipParam.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace Ostrel;
using namespace controltest;

namespace {

// Same narrowing as for any ASCII name: one char for each wide character, for use in failure
// messages.
std::string screenText(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// One row for each screen file. Windows and templates are kept apart because they are found
// through different lookups, findWindow and findTemplate; a goal is checked on the window named
// beside it.
struct ScreenFile {
    const wchar_t* file;
    std::vector<std::wstring> windows;   // looked up by name
    std::vector<std::wstring> templates; // looked up as templates
    std::vector<std::pair<std::wstring, std::wstring>> goals; // window, goal
};

// Built on the first call and then shared by the test that looks up the names and the test that
// checks the positions. A file added here is covered by both.
const std::vector<ScreenFile>& screenFiles() {
    static const std::vector<ScreenFile> files = {
        {L"data\\GUI\\freiesspiel.gui",
         {L"FG_FreiesSpielFrame", L"FG_KategoriePanel", L"FG_GamePanel", L"FG_VariantenPanel", L"FG_Preview",
          L"FG_StartButton", L"FG_SEED"},
         {L"FG_KategorieVorlage", L"FG_KategorieBannerVorlage", L"FG_GameVorlage", L"FG_GameBannerVorlage",
          L"FG_GameVorlage2", L"FG_GameBannerVorlage2", L"FG_VarianteVorlage", L"FG_VarianteBannerVorlage"},
         {{L"FG_FreiesSpielFrame", L"AN"}, {L"FG_FreiesSpielFrame", L"AUS"}, {L"FG_Preview", L"NORMAL"},
          {L"FG_Preview", L"FULL"}, {L"FG_VariantenPanel", L"NORMAL"}, {L"FG_VariantenPanel", L"AUS"}}},
        {L"data\\GUI\\auswertung.gui",
         {L"A_STORY", L"A_FREIES_SPIEL", L"A_ST_Zeit", L"A_ST_Points", L"A_ST_Points_Lose", L"A_ST_Undos",
          L"A_ST_Combo", L"A_ST_Combo_Lose", L"A_ST_Combo2", L"A_ST_Multi", L"A_ST_Rohstoff", L"A_ST_Rohstoff_Lose",
          L"A_ST_Rohstoffbild", L"A_FG_Zeit", L"A_FG_Points", L"A_FG_Undos", L"A_FG_Mix", L"A_AUSWERTUNG_RESULT",
          L"A_BACK", L"A_NEXT", L"A_RESTART"},
         {},
         {{L"A_STORY", L"AN"}, {L"A_STORY", L"AUS"}, {L"A_FREIES_SPIEL", L"AN"}, {L"A_FREIES_SPIEL", L"AUS"},
          {L"A_ST_Points", L"AN"}, {L"A_ST_Points_Lose", L"AUS"}, {L"A_ST_Combo", L"AUS"},
          {L"A_ST_Combo_Lose", L"AN"}, {L"A_ST_Rohstoff", L"AN"}, {L"A_ST_Rohstoff_Lose", L"AUS"},
          {L"A_AUSWERTUNG_RESULT", L"NEUTRAL"}, {L"A_AUSWERTUNG_RESULT", L"BRONZE"},
          {L"A_AUSWERTUNG_RESULT", L"SILBER"}, {L"A_AUSWERTUNG_RESULT", L"GOLD"}, {L"A_BACK", L"AN"},
          {L"A_BACK", L"AN_C"}, {L"A_BACK", L"AUS"}, {L"A_NEXT", L"AN"}, {L"A_NEXT", L"AUS"},
          {L"A_RESTART", L"AN"}, {L"A_RESTART", L"AUS"}}},
        {L"data\\GUI\\levelauswahl.gui",
         {L"LA_LEVELAUSWAHL", L"LA_AuswahlFrame", L"LA_LEVELAUSWAHL_SCORE", L"LA_INFO", L"LA_PARTIKEL_EBENE",
          L"LA_CLOSE", L"BUILDING_0_MUEHLE", L"BUILDING_1_BURG", L"LA_ANI_OBJ_FAEHRE"},
         {},
         {{L"LA_LEVELAUSWAHL", L"AN"}, {L"LA_LEVELAUSWAHL", L"AUS"}, {L"BUILDING_0_MUEHLE", L"AN"},
          {L"BUILDING_1_BURG", L"AUS"}, {L"LA_LEVELAUSWAHL_SCORE", L"NEUTRAL"}, {L"LA_LEVELAUSWAHL_SCORE", L"GOLD"},
          {L"LA_ANI_OBJ_FAEHRE", L"AN"}, {L"LA_ANI_OBJ_FAEHRE", L"AUS"}}},
        {L"data\\GUI\\statistik.gui",
         {L"ST_STATISTIKEN", L"ST_RESET", L"STG_StatistikenGameFrame", L"STG_HIGHSCORE_SCROLL", L"STG_GAMESTATISTIKEN",
          L"STG_RESET", L"HSE_COPYSEED", L"HSE_DELETE", L"HSE_SPIELEN", L"ST_ResetFrage", L"STG_ResetFrage"},
         {L"STG_HighscoreVorlage"},
         {{L"ST_StatistikenFrame", L"AN"}, {L"STG_StatistikenGameFrame", L"AN"}, {L"HSE_HighscoreEditFrame", L"AUS"}}},
        {L"data\\GUI\\shop.gui",
         {L"S_WILDCARD", L"S_WILDCARD_NEXT", L"S_WILDCARD_PREV", L"S_JOKER", L"S_MONEY", L"S_PRICE_JOKER",
          L"S_PRICE_WILDCARD"},
         {},
         {{L"S_ShopFrame", L"AN"}, {L"S_ShopFrame", L"AUS"}}},
        {L"data\\GUI\\minigame.gui", {L"MG_MinigameFrame"}, {}, {{L"MG_MinigameFrame", L"AN"}, {L"MG_MinigameFrame", L"AUS"}}},
        {L"data\\GUI\\erfolge.gui",
         {L"ACHIVE_TEXT_BOX", L"ACH_CUP_GESAMT", L"SOLITAIRE_ACHIVEMENT", L"SOLITAIRE_ACHIVEMENT_PIC",
          L"SOLITAIRE_ACHIVEMENT_PARTIKEL"},
         {},
         {{L"ACH_AchivementsFrame", L"AN"}, {L"SOLITAIRE_ACHIVEMENT", L"AN"}, {L"SOLITAIRE_ACHIVEMENT", L"AUS"}}},
        {L"data\\GUI\\extras.gui",
         {L"EXTRAS_WALLPAPER_1", L"EXTRAS_WALLPAPER_2", L"EWS_STATUS"},
         {},
         {{L"EW_Extras", L"AN"}, {L"EWS_ExtrasSavedFrame", L"AN"}}},
    };
    return files;
}

class GameScreens : public ControlTest {
protected:
    // Adds the file's windows to whatever the GUI already holds, so a test that goes through
    // several files clears the GUI before each one. A failed ASSERT ends this helper, not the test
    // that called it.
    void load(const wchar_t* file) {
        XMLNode root;
        ASSERT_TRUE(root.load(file)) << screenText(file);
        gui().loadGui(root);
    }
    // Starts the goal AN on the root and returns at once; the caller has to run some time before
    // the window has reached it. The check is an EXPECT because ASSERT can't be used in a function
    // that returns a value.
    GUIWindow* show(const wchar_t* root) {
        GUIWindow* w = gui().findWindow(root);
        EXPECT_NE(w, nullptr) << screenText(root);
        if (w)
            w->setAnimationGoal(L"AN");
        return w;
    }
    static FRECT rectOf(const wchar_t* name) {
        GUIWindow* w = gui().findWindow(name);
        EXPECT_NE(w, nullptr) << screenText(name);
        // A missing window is reported above and then stands as an empty rectangle, so the test
        // goes on to its other checks instead of dereferencing null.
        return w ? w->getRect() : FRECT{0, 0, 0, 0};
    }
    static uint32_t centre(const testsupport::Image& img, const FRECT& r) {
        return img.at(int((r.left + r.right) / 2), int((r.top + r.bottom) / 2));
    }
};

// Pixels are laid out as 0xAARRGGBB. For 0xFF1F6B35 the three helpers give red 31, green 107 and
// blue 53, as signed ints so that the tests can subtract them without wrapping.
int red(uint32_t c) {
    return int((c >> 16) & 0xFF);
}
int green(uint32_t c) {
    return int((c >> 8) & 0xFF);
}
int blue(uint32_t c) {
    return int(c & 0xFF);
}
// A clear hue, unlike the grey a frame is cleared to.
bool coloured(uint32_t c) {
    // The spread between the strongest and the weakest channel: 0xFF808080 has a spread of 0 and
    // fails, while 0xFF1F6B35 has 107 - 31 = 76 and passes.
    return std::max({red(c), green(c), blue(c)}) - std::min({red(c), green(c), blue(c)}) > 15;
}
// Bright in red, fairly bright in green, and blue well below green. 212, 175, 55 passes, as 55 is
// below 135; a cream of 240, 230, 200 fails because 200 is not below 190.
bool goldish(uint32_t c) {
    return red(c) > 170 && green(c) > 120 && blue(c) < green(c) - 40;
}

} // namespace

TEST_F(GameScreens, EveryScreenFileHoldsTheNamesTheGameLooksUp) {
    for (const ScreenFile& f : screenFiles()) {
        SCOPED_TRACE(screenText(f.file));
        // Without this, a name left over from the file before could satisfy a lookup that the
        // current file should answer.
        gui().clear();
        load(f.file);
        for (const std::wstring& name : f.windows)
            EXPECT_NE(gui().findWindow(name), nullptr) << screenText(name);
        for (const std::wstring& name : f.templates) {
            GUIWindow* t = gui().findTemplate(name);
            EXPECT_NE(t, nullptr) << screenText(name);
            // The entry templates must be buttons because the lists copy them as GUIButton;
            // FG_GameVorlage2 is checked, FG_GameBannerVorlage2 is passed over by its name. The
            // test for t keeps a missing template from failing twice.
            if (t && name.find(L"Banner") == std::wstring::npos) {
                EXPECT_NE(dynamic_cast<GUIButton*>(t), nullptr) << screenText(name) << " must be a button";
            }
        }
        for (const auto& [window, goal] : f.goals) {
            GUIWindow* w = gui().findWindow(window);
            // An ASSERT here, since the next line uses the window. A missing one ends the whole
            // test, so the files after it go unchecked in that run.
            ASSERT_NE(w, nullptr) << screenText(window);
            EXPECT_TRUE(w->hasAnimationGoal(goal)) << screenText(window) << " goal " << screenText(goal);
        }
        // Every label that keeps a text id has its text.
        std::vector<GUIWindow*> all;
        gui().collectAllWindows(all);
        for (GUIWindow* w : all) {
            auto* l = dynamic_cast<GUILabel*>(w);
            // A label without a text id has nothing to look up and is passed over. For the others
            // a null from the language manager means the id has no text.
            if (l && !l->getTextId().empty()) {
                EXPECT_NE(OstrelEngine::getInstance()->getLanguageManager()->getText(l->getTextId()), nullptr)
                    << screenText(w->getName()) << " text " << screenText(l->getTextId());
            }
        }
    }
}

TEST_F(GameScreens, TheScrollListsOfFreePlayAreScrollPanels) {
    load(L"data\\GUI\\freiesspiel.gui");
    // The cast gives null both for a missing window and for one of another type, so a single check
    // covers the two.
    for (const wchar_t* name : {L"FG_KategoriePanel", L"FG_GamePanel", L"FG_VariantenPanel"})
        EXPECT_NE(dynamic_cast<GUIScrollPanel*>(gui().findWindow(name)), nullptr) << screenText(name);
    EXPECT_NE(dynamic_cast<GUILabel*>(gui().findWindow(L"FG_SEED")), nullptr);
}

TEST_F(GameScreens, CampaignLevelsAndBuildingsCarryTheirGoalsTooltipsAndFlags) {
    load(L"data\\GUI\\levelauswahl.gui");
    // Two chapters of four levels each, as the catalogue ships them.
    for (int c = 0; c < 2; ++c)
        for (int l = 0; l < 4; ++l) {
            // Chapter and level count from 0, so the names run from LA_KAP_0_LEVEL_0 to
            // LA_KAP_1_LEVEL_3.
            const std::wstring name = L"LA_KAP_" + std::to_wstring(c) + L"_LEVEL_" + std::to_wstring(l);
            GUIWindow* w = gui().findWindow(name);
            ASSERT_NE(w, nullptr) << screenText(name);
            for (const wchar_t* goal : {L"AUS", L"LOCKED", L"UNLOCKED", L"BRONZE", L"SILBER", L"GOLD"})
                EXPECT_TRUE(w->hasAnimationGoal(goal)) << screenText(name) << " " << screenText(goal);
            // The parameter is looked up by its name, so it is not enough for the level to have
            // some other tooltip.
            EXPECT_NE(w->findTooltipParam(L"LEVEL_TOOLTIP"), nullptr) << screenText(name);
        }
    for (const wchar_t* name : {L"BUILDING_0_MUEHLE", L"BUILDING_1_BURG"}) {
        GUIWindow* b = gui().findWindow(name);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b->findTooltipParam(L"KAPITEL_TOOLTIP"), nullptr);
        // The flag is searched for under its building: both buildings use the same name for it,
        // and a search through the whole GUI could not tell them apart.
        GUIWindow* flag = b->findChild(L"LA_FLAGGE");
        ASSERT_NE(flag, nullptr) << screenText(name);
        for (const wchar_t* goal : {L"AUS", L"UNLOCKED", L"BRONZE", L"SILBER", L"GOLD"})
            EXPECT_TRUE(flag->hasAnimationGoal(goal)) << screenText(goal);
    }
    // The ferry plays the animation of its own name.
    EXPECT_NE(AnimationLibrary::instance().findAnimation(L"LA_ANI_OBJ_FAEHRE"), nullptr);
    // The chapter's medal in the info band answers the pointer with the chapter's tooltip.
    GUIWindow* medal = gui().findWindow(L"LA_LEVELAUSWAHL_SCORE");
    ASSERT_NE(medal, nullptr);
    EXPECT_NE(medal->findTooltipParam(L"KAPITEL_TOOLTIP"), nullptr);
    // Having the tooltip is not enough; the medal must also not be set to ignore input, or the
    // pointer could pass it by.
    EXPECT_EQ(medal->getOptions().m_inputIgnore, 0u);
}

// Every game's preview keeps its cards inside the opening of the gold frame
// the screens lay over it (its rim hides the outer 11 of 256 x 192 pixels),
// and shows cards there.
TEST_F(GameScreens, PreviewsKeepTheirCardsInsideTheFrame) {
    TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
    for (const wchar_t* game : {L"KLONDIKE_1", L"KLONDIKE_3", L"FREECELL", L"SPIDER_1", L"SPIDER_2", L"PYRAMIDE",
                                L"GOLF", L"TRIPEAKS", L"YUKON",
                                L"CANFIELD", L"FORTYTHIEVES", L"SCORPION", L"BAKERSDOZEN", L"BELEAGUEREDCASTLE",
                                L"SIRTOMMY", L"GRANDFATHERSCLOCK", L"NESTOR", L"LABELLELUCIE", L"STRATEGY",
                                L"KAMPAGNE"}) {
        SCOPED_TRACE(screenText(game));
        // Each game gets a texture name of its own, so the lookup below can't hand back the
        // picture of a game loaded earlier in the loop.
        const std::wstring name = std::wstring(L"TEST_PREVIEW_") + game;
        XMLNode list;
        // The string is the XML itself and not a path; the 1 as second argument goes with that
        // form, while the calls that read a file leave it out.
        ASSERT_TRUE(list.load(L"<TEXTURES><TEXTUR2D NAME=\"" + name + L"\"><FILE FILENAME=\"data\\Level\\Vorschau\\" +
                                  game + L".png\"/></TEXTUR2D></TEXTURES>",
                              1));
        textures->load(list, TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
        Texture2D* preview = textures->getTexture2D(name);
        ASSERT_NE(preview, nullptr);
        // The loops below run over a fixed 256 by 192, so the size has to be settled before any
        // pixel is read.
        ASSERT_EQ(preview->getWidth(), 256u);
        ASSERT_EQ(preview->getHeight(), 192u);
        // Card faces and the white rims of the backs; no felt is that light.
        auto cardAt = [&](uint32_t x, uint32_t y) {
            D3DXCOLOR c;
            // The weakest channel decides, and it must exceed 0.7, about 179 of 255. A strong
            // colour fails however bright it is, since one of its channels is low; a pixel that
            // can't be read counts as no card.
            return preview->getPixel(c, x, y) && std::min({c.r, c.g, c.b}) > 0.7f;
        };
        int hidden = 0, shown = 0;
        for (uint32_t y = 0; y < 192; ++y)
            for (uint32_t x = 0; x < 256; ++x) {
                // The band is 12 pixels wide on each side, columns 0 to 11 and 244 to 255 and
                // likewise for the rows, one more than the rim covers. That leaves an opening of
                // 232 by 168 pixels.
                const bool underRim = x < 12 || x >= 244 || y < 12 || y >= 180;
                (underRim ? hidden : shown) += cardAt(x, y) ? 1 : 0;
            }
        EXPECT_EQ(hidden, 0) << "card pixels under the frame's rim";
        // The opening has 38976 pixels, so this asks for less than 3 percent of it. It catches a
        // picture without cards, which would pass the check on the rim with no trouble.
        EXPECT_GT(shown, 1000) << "the table's cards";
    }
}

TEST_F(GameScreens, FreePlayDrawsItsPanelsPreviewAndButtons) {
    load(L"data\\GUI\\freiesspiel.gui");
    show(L"FG_FreiesSpielFrame");
    run(0.5);
    // The clear colour is a pure grey on purpose: its channels are equal, so a spot nothing was
    // drawn on fails coloured().
    const testsupport::Image img = drawFrame(0xFF808080);
    // Written before the checks, so the picture is there to look at when one of them fails.
    img.savePng("screen-freeplay.png");
    // The menus' backdrop, not the grey clear colour.
    EXPECT_TRUE(coloured(img.at(4, 4))) << testsupport::hex(img.at(4, 4));
    // The preview's gold frame at its left edge, the start button's lacquer.
    const FRECT p = rectOf(L"FG_PreviewRahmen");
    // Three pixels in from the left edge at half height lies on the rim, away from the corners and
    // from the picture in the middle.
    const uint32_t rim = img.at(int(p.left) + 3, int((p.top + p.bottom) / 2));
    EXPECT_TRUE(goldish(rim)) << testsupport::hex(rim);
    const FRECT s = rectOf(L"FG_StartButton");
    const uint32_t lacquer = img.at(int(s.left) + 12, int(s.top) + 8);
    // Green must lead red by more than 10. Neither the grey clear colour, where the two are equal,
    // nor gold, where red leads, can meet that.
    EXPECT_GT(green(lacquer), red(lacquer) + 10) << testsupport::hex(lacquer);
    // The preview alone (FULL) is wider than beside the variants (NORMAL).
    gui().findWindow(L"FG_Preview")->setAnimationGoal(L"FULL");
    run(0.5);
    // p is a copy taken before the goal changed, so it still has the old width. If that was 300
    // pixels, the preview alone must now be wider than 450.
    EXPECT_GT(rectOf(L"FG_Preview").right - rectOf(L"FG_Preview").left, (p.right - p.left) * 1.5f);
}

TEST_F(GameScreens, EvaluationShowsItsMedal) {
    load(L"data\\GUI\\auswertung.gui");
    show(L"A_Auswertung");
    // The medal has a goal for each result; the test sets one directly, without playing a game to
    // earn it.
    gui().findWindow(L"A_AUSWERTUNG_RESULT")->setAnimationGoal(L"GOLD");
    run(0.5);
    const uint32_t table = 0xFF808080;
    const testsupport::Image img = drawFrame(table);
    img.savePng("screen-evaluation.png");
    // The menus' backdrop, not the clear colour.
    EXPECT_TRUE(coloured(img.at(6, 6))) << testsupport::hex(img.at(6, 6));
    const uint32_t medal = centre(img, rectOf(L"A_AUSWERTUNG_RESULT"));
    EXPECT_TRUE(goldish(medal)) << testsupport::hex(medal);
    // A bronze medal is redder and darker than gold.
    gui().findWindow(L"A_AUSWERTUNG_RESULT")->setAnimationGoal(L"BRONZE");
    run(0.5);
    // The medal is measured and drawn again, since the earlier image and its pixel belong to the
    // gold look.
    const uint32_t bronze = centre(drawFrame(table), rectOf(L"A_AUSWERTUNG_RESULT"));
    // The margin of 20 keeps a slight change of shade from passing as another medal: with a green
    // of 175 in gold, bronze must be below 155.
    EXPECT_LT(green(bronze), green(medal) - 20) << testsupport::hex(bronze);
}

TEST_F(GameScreens, CampaignMapShowsLevelStatesBuildingsAndTheCountry) {
    load(L"data\\GUI\\levelauswahl.gui");
    show(L"LA_LEVELAUSWAHL");
    // Only these states are set. Level 3 of chapter 1 and the mill are left as the file has them,
    // which makes them the samples for a locked level and a hidden building further down.
    gui().findWindow(L"LA_KAP_0_LEVEL_0")->setAnimationGoal(L"GOLD");
    gui().findWindow(L"LA_KAP_0_LEVEL_1")->setAnimationGoal(L"UNLOCKED");
    gui().findWindow(L"BUILDING_1_BURG")->setAnimationGoal(L"AN");
    gui().findWindow(L"BUILDING_1_BURG")->findChild(L"LA_FLAGGE")->setAnimationGoal(L"GOLD");
    // Three times the half second the other screens get, so that the levels, the castle and its
    // flag have all had time to reach the goals just set.
    run(1.5);
    const testsupport::Image img = drawFrame(0xFF808080);
    img.savePng("screen-campaign.png");
    const FRECT gold = rectOf(L"LA_KAP_0_LEVEL_0");
    // The same offset, 14 right and 30 down, is used for the three levels, so a difference in
    // colour comes from their state and not from the spot sampled.
    const uint32_t g = img.at(int(gold.left) + 14, int(gold.top) + 30);
    EXPECT_TRUE(goldish(g)) << testsupport::hex(g);
    // An open level is cream paper; a locked one grey stone.
    const FRECT open = rectOf(L"LA_KAP_0_LEVEL_1");
    const uint32_t o = img.at(int(open.left) + 14, int(open.top) + 30);
    EXPECT_GT(red(o), 220) << testsupport::hex(o);
    const FRECT locked = rectOf(L"LA_KAP_1_LEVEL_3");
    const uint32_t l = img.at(int(locked.left) + 14, int(locked.top) + 30);
    EXPECT_LT(std::abs(red(l) - blue(l)), 30) << testsupport::hex(l);
    // The limit of 190 lies below the 220 asked of the open level, so no pixel can pass for both.
    // The check above it asks for grey, with red and blue less than 30 apart.
    EXPECT_LT(red(l), 190) << testsupport::hex(l);
    // Meadow between the levels; the castle's stone where it was unlocked.
    const FRECT map = rectOf(L"LA_KARTE");
    // The point is given relative to the map window, so it moves along if the map is placed
    // elsewhere on the screen.
    const uint32_t meadow = img.at(int(map.left) + 700, int(map.top) + 560);
    EXPECT_GT(green(meadow), red(meadow) + 20) << testsupport::hex(meadow);
    const FRECT castle = rectOf(L"BUILDING_1_BURG");
    const uint32_t stone = img.at(int(castle.left) + 60, int(castle.top) + 110);
    EXPECT_LT(std::abs(red(stone) - green(stone)), 25) << testsupport::hex(stone);
    // A hidden building draws nothing over the map.
    const FRECT mill = rectOf(L"BUILDING_0_MUEHLE");
    const uint32_t under = img.at(int(mill.left) + 64, int(mill.top) + 100);
    // Fails for a light pixel, with red and green both above 200. Plain meadow passes, and so does
    // any darker part of the map.
    EXPECT_FALSE(red(under) > 200 && green(under) > 200) << testsupport::hex(under);
}

TEST_F(GameScreens, EveryShippedAchievementHasItsEntryProgressLineTooltipAndMedals) {
    load(L"data\\GUI\\erfolge.gui");
    XMLNode list;
    // The names come from the game's own achievement list, so an achievement added there is
    // checked without a change here.
    ASSERT_TRUE(list.load(L"data\\achivement.acv"));
    int count = 0;
    for (XMLNode* a : list.getChildren()) {
        // The list may hold other elements between the achievements; those are passed over and not
        // counted.
        if (a->getName() != L"ACHIVEMENT")
            continue;
        const XMLAttribute* nameAttr = a->findAttribute(L"NAME");
        ASSERT_NE(nameAttr, nullptr);
        const std::wstring name = nameAttr->getValue();
        SCOPED_TRACE(screenText(name));
        ++count;
        GUIWindow* entry = gui().findWindow(name);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->findChild(L"PARTIKEL_MASK"), nullptr);
        EXPECT_NE(dynamic_cast<GUILabel*>(gui().findWindow(L"TEXT_" + name)), nullptr);
        // The animation's name is the medal's prefix in front of the achievement's name, so four
        // animations have to exist for each achievement.
        for (const wchar_t* medal : {L"NIX_", L"BRONZE_", L"SILBER_", L"GOLD_"})
            EXPECT_NE(AnimationLibrary::instance().findAnimation(medal + name), nullptr) << screenText(medal);
        // The tooltip's text id followed by each medal's post text names a text.
        GUITooltipParam* tip = entry->getFirstTooltipParam();
        ASSERT_NE(tip, nullptr);
        const XMLNode* posts = a->findChild(L"POST_TEXT_ID");
        ASSERT_NE(posts, nullptr);
        // The full text id is put together from two files: the start from the tooltip in the
        // screen file, the end from the achievement list. Renaming either one alone breaks the
        // lookup.
        for (const XMLProperty* post : posts->getProperties())
            EXPECT_NE(OstrelEngine::getInstance()->getLanguageManager()->getText(tip->getTextId() + post->getValue()),
                      nullptr)
                << screenText(tip->getTextId() + post->getValue());
    }
    // Without this, a list with no achievements in it would skip the loop's body and the test
    // would pass without checking a thing.
    EXPECT_GT(count, 0);
}

TEST_F(GameScreens, EveryWallpaperWindowHasThePictureOfItsNameAndASafeFileName) {
    load(L"data\\GUI\\extras.gui");
    std::vector<GUIWindow*> all;
    gui().collectAllWindows(all);
    int wallpapers = 0;
    for (GUIWindow* w : all) {
        // The word may stand anywhere in the name, so EXTRAS_WALLPAPER_1 counts as well as a name
        // that begins with it.
        if (w->getName().find(L"WALLPAPER") == std::wstring::npos)
            continue;
        ++wallpapers;
        // The window's name doubles as the texture's name, so the two have to be renamed together.
        EXPECT_NE(D3DInterface::getInstance()->getTextureManager()->getTexture2D(w->getName()), nullptr)
            << screenText(w->getName());
        const std::wstring id = w->getUserId();
        // Has to be checked by itself, because all_of is true for an empty string.
        EXPECT_FALSE(id.empty());
        // Letters, digits and the underscore leave no room for a dot, a slash or a backslash, so
        // the id can't name another folder or bring an extension of its own.
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](wchar_t c) { return std::iswalnum(c) || c == L'_'; }))
            << screenText(id);
    }
    // An exact count, so a further wallpaper window needs this number raised.
    EXPECT_EQ(wallpapers, 2);
}

TEST_F(GameScreens, FreePlayListsDrawTheEntriesTheCatalogueMakesFromTheTemplates) {
    load(L"data\\GUI\\freiesspiel.gui");
    show(L"FG_FreiesSpielFrame");
    // What the catalogue does: copies of the entry templates in the panels, the marked one in the active look.
    auto addEntry = [](const wchar_t* panel, const wchar_t* templ, const wchar_t* textId, bool marked,
                       const wchar_t* font) {
        // A missing template and one that is not a button both give null. The ASSERT then leaves
        // the lambda only, and the missing entry shows up later when the rows are counted.
        auto* t = dynamic_cast<GUIButton*>(gui().findTemplate(templ));
        ASSERT_NE(t, nullptr);
        // The entry is a copy, so the text, font and style set below leave the template as it was
        // for the next entry.
        auto* entry = new GUIButton(*t);
        entry->getLabel()->setTextId(textId);
        entry->getLabel()->setFont(font);
        entry->getLabel()->setFontStyle(marked ? L"ACTIVE_FG_NORMAL" : L"INACTIVE_FG_NORMAL", 0);
        GUIWindow* p = gui().findWindow(panel);
        // The panel takes the entry over, as it is not released here. The layout is brought up to
        // date at once so that the new row has its place before the next is added.
        p->addChild(entry, true, true);
        p->updateLayout();
    };
    addEntry(L"FG_KategoriePanel", L"FG_KategorieVorlage", L"CAT_FREIESSPIEL", true, L"ActiveSolKategorieFont");
    // The rows appear in the order of these calls, and the checks at the end rely on it: the
    // marked entry is first and an unmarked one last.
    addEntry(L"FG_GamePanel", L"FG_GameVorlage", L"GAME_KLONDIKE", true, L"ActiveSolGameFont");
    addEntry(L"FG_GamePanel", L"FG_GameVorlage", L"GAME_FREECELL", false, L"SolGameFont");
    addEntry(L"FG_GamePanel", L"FG_GameVorlage", L"GAME_SPIDER", false, L"SolGameFont");
    addEntry(L"FG_VariantenPanel", L"FG_VarianteVorlage", L"VAR_KLONDIKE_1", true, L"ActiveSolVariantFont");
    addEntry(L"FG_VariantenPanel", L"FG_VarianteVorlage", L"VAR_KLONDIKE_3", false, L"SolVariantFont");
    XMLNode previews;
    ASSERT_TRUE(previews.load(L"<TEXTURES><TEXTUR2D NAME=\"TEST_PREVIEW\"><FILE "
                              L"FILENAME=\"data\\Level\\Vorschau\\KLONDIKE_1.png\"/></TEXTUR2D></TEXTURES>",
                              1));
    TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
    textures->load(previews, TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    Texture2D* preview = textures->getTexture2D(L"TEST_PREVIEW");
    ASSERT_NE(preview, nullptr);
    // The picture is set straight on the preview window, before the frames run, so it is part of
    // the image drawn below.
    gui().findWindow(L"FG_Preview")->getDrawOptions().setTexBackground(preview);
    run(0.5);
    const testsupport::Image img = drawFrame(0xFF808080);
    img.savePng("screen-freeplay-filled.png");
    // Each entry is a lacquered button inside its list.
    for (const wchar_t* name : {L"FG_GamePanel", L"FG_VariantenPanel"}) {
        const FRECT list = rectOf(name);
        // Close to the list's top left corner, which is where the first entry lies, so the pixel
        // belongs to a button and not to the empty part of the list.
        const uint32_t first = img.at(int(list.left) + 16, int(list.top) + 12);
        EXPECT_GT(green(first), red(first) + 10) << screenText(name) << " " << testsupport::hex(first);
    }
    // The preview picture fills its frame, whose gold rim lies over it.
    const FRECT p = rectOf(L"FG_Preview");
    // One window gives both samples: the middle shows the picture's green felt, and 3 pixels in
    // from the left shows the rim drawn over it.
    const uint32_t felt = centre(img, p), rim = img.at(int(p.left) + 3, int((p.top + p.bottom) / 2));
    EXPECT_GT(green(felt), red(felt) + 30) << testsupport::hex(felt);
    EXPECT_TRUE(goldish(rim)) << testsupport::hex(rim);
    // Entries stack down their list, each below the one before.
    auto* games = dynamic_cast<GUIScrollPanel*>(gui().findWindow(L"FG_GamePanel"));
    ASSERT_NE(games, nullptr);
    // The entries were added to the scroll panel, but they are found among the children of the
    // panel inside it, which is the one that scrolls.
    const std::vector<GUIWindow*>& rows = games->getPanel()->getChildren();
    ASSERT_EQ(rows.size(), 3u);
    // Begins with the second row, as each one is compared with the row before it. Half a pixel of
    // overlap is let through for positions that are not whole numbers.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i]->getRect().top, rows[i - 1]->getRect().bottom - 0.5f) << i;
    // The last row is sampled at the same offset as the first, which shows that the unmarked look
    // is drawn as lacquer too and that the third row still lies in view.
    const FRECT last = rows.back()->getRect();
    const uint32_t lacquer = img.at(int(last.left) + 16, int(last.top) + 12);
    EXPECT_GT(green(lacquer), red(lacquer) + 10) << testsupport::hex(lacquer);
}

TEST_F(GameScreens, TheOtherScreensDrawTheirFramesAndButtons) {
    struct Case {
        const wchar_t* file;
        const wchar_t* root;
        const wchar_t* frame;
        const wchar_t* button;
        const char* png;
    };
    // A file with several screens appears once for each of them; statistik.gui has four. The image
    // names differ, so no case overwrites the picture of another.
    const Case cases[] = {
        {L"data\\GUI\\statistik.gui", L"ST_StatistikenFrame", L"ST_Rahmen", L"ST_RESET_FRAGEN", "screen-statistics.png"},
        {L"data\\GUI\\statistik.gui", L"ST_ResetFrage", L"ST_ResetFrage_Rahmen", L"ST_RESET", "screen-statistics-reset.png"},
        {L"data\\GUI\\statistik.gui", L"STG_StatistikenGameFrame", L"STG_Rahmen", L"STG_RESET_FRAGEN",
         "screen-highscores.png"},
        {L"data\\GUI\\statistik.gui", L"HSE_HighscoreEditFrame", L"HSE_Rahmen", L"HSE_SPIELEN", "screen-highscore-edit.png"},
        {L"data\\GUI\\shop.gui", L"S_ShopFrame", L"S_Rahmen", L"S_BACK", "screen-shop.png"},
        {L"data\\GUI\\erfolge.gui", L"ACH_AchivementsFrame", L"ACH_Rahmen", L"ACH_BACK", "screen-achievements.png"},
        {L"data\\GUI\\extras.gui", L"EW_Extras", L"EW_Rahmen", L"EW_BACK", "screen-wallpapers.png"},
        {L"data\\GUI\\extras.gui", L"EWS_ExtrasSavedFrame", L"EWS_Rahmen", L"EWS_OK", "screen-wallpaper-saved.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(screenText(c.root));
        // The file is loaded afresh for each case, even when the one before used the same file, so
        // the screen opened earlier is not still on.
        gui().clear();
        load(c.file);
        show(c.root);
        run(0.5);
        const testsupport::Image img = drawFrame(0xFF1F6B35);
        img.savePng(c.png);
        // Inside the frame, clear of its children: the skin's dark lacquer.
        const FRECT f = rectOf(c.frame);
        const uint32_t fill = img.at(int(f.left) + 24, int(f.bottom) - 90);
        EXPECT_GT(blue(fill), red(fill) + 8) << testsupport::hex(fill);
        const FRECT b = rectOf(c.button);
        const uint32_t lacquer = img.at(int(b.left) + 12, int(b.top) + 8);
        EXPECT_GT(green(lacquer), red(lacquer) + 10) << testsupport::hex(lacquer);
    }
}

TEST_F(GameScreens, TheAchievementCupFillsFromTheBottom) {
    load(L"data\\GUI\\erfolge.gui");
    show(L"ACH_AchivementsFrame");
    auto* cup = dynamic_cast<GUIProgressBar*>(gui().findWindow(L"ACH_CUP_GESAMT"));
    ASSERT_NE(cup, nullptr);
    // The two samples further down lie on either side of the middle of the cup, so the value has
    // to be near the half for both to hold.
    cup->setValue(50.0f);
    run(0.5);
    const testsupport::Image img = drawFrame();
    const FRECT r = cup->getRect();
    const int x = int((r.left + r.right) / 2);
    // Shares of the height count from the top. With a top of 100 and a height of 200 this reads
    // row 224, below the middle at 200, and the next line reads row 140 above it.
    const uint32_t low = img.at(x, int(r.top + (r.bottom - r.top) * 0.62f));
    const uint32_t high = img.at(x, int(r.top + (r.bottom - r.top) * 0.2f));
    EXPECT_TRUE(goldish(low)) << testsupport::hex(low);
    EXPECT_FALSE(goldish(high)) << testsupport::hex(high);
}

TEST_F(GameScreens, EveryButtonAndTextLiesOnTheScreenAt1024x768) {
    for (const ScreenFile& f : screenFiles()) {
        SCOPED_TRACE(screenText(f.file));
        gui().clear();
        load(f.file);
        // No goal is started here, so the windows are checked where the file puts them. The short
        // run only gives the layout time to place them.
        run(0.1);
        std::vector<GUIWindow*> all;
        gui().collectAllWindows(all);
        // Hidden windows are checked as well, since visibility is not asked for. Names that begin
        // with SOLITAIRE_ACHIVEMENT are left out, which also covers the parts of the pop-up that
        // share the prefix.
        for (GUIWindow* w : all) {
            // The pop-up waits above the screen until a medal is won.
            if (w->getName().rfind(L"SOLITAIRE_ACHIVEMENT", 0) == 0)
                continue;
            // Only what the player has to read or press is held to the screen; backdrops, panels
            // and other windows may reach beyond its edges.
            if (!dynamic_cast<GUIButton*>(w) && !dynamic_cast<GUILabel*>(w))
                continue;
            const FRECT r = w->getRect();
            // Half a pixel is allowed on every side for rounding: a right edge at 1024.5 passes,
            // one at 1025 does not.
            EXPECT_TRUE(r.left >= -0.5f && r.top >= -0.5f && r.right <= 1024.5f && r.bottom <= 768.5f)
                << screenText(w->getName()) << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
    }
}
