// The shipped mini-games in the running game, on its own settings object and
// frame sheet: the building game's grid drawn cell by cell (read back from a
// headless frame), and at 1024 x 768 and 1280 x 1024 every game's title
// plate left free by its timer bar and, once the time is up, by the skip
// button that takes the bar's place.

#include "core/text/Language.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/EngineParams.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/InputState.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/fonts/FontInterface.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "minigames/Bauen.h"
#include "minigames/MausMinispiel.h"
#include "minigames/Punkteverbinden.h"
#include "minigames/Sequenz.h"
#include "minigames/MinispielManager.h"
#include "progress/Profil.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/minigames/WindowTree.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gametest::gui;
using gametest::menus;
using gametest::narrow;
using Solitaire::Minispiel;
using Solitaire::MinispielManager;

MinispielManager& minigames() {
    return *MinispielManager::getInstance();
}

// The whole game at 1024 x 768, loaded once per process, with a returning
// player; its mini-games are started straight from the manager.
class MinigameScreens : public ::testing::Test {
protected:
    static void startGame() {
        if (s_start.game)
            return;
        ASSERT_NO_FATAL_FAILURE(s_start.start({
            .scratch = "minigamescreens",
            .userDataInScratch = true,
            .settings = gametest::GameSettingsAt::engineStart,
            .leaveEffectCache = true,
        }));
        ASSERT_TRUE(s_start.game->isLoaded());
        Ostrel::D3DXFontInterface::getInstance()->createAllFonts();
        // An engine an earlier suite of the process started gives the settings
        // object no start of its own: its frame sheet is loaded here then.
        ASSERT_NE(s_start.globals, nullptr);
        if (!s_start.globals->getFrameTexture()) {
            Ostrel::EngineParams params(nullptr);
            s_start.globals->loadFrameRects(params);
        }
        ASSERT_NE(s_start.globals->getFrameTexture(), nullptr) << "the shipped frame sheet";
        // A returning player: no new-player dialog over the screens.
        Solitaire::ProfilManager::instance()->clear();
        auto* profil = new Solitaire::Profil(L"Anna");
        profil->setShowTutorials(false);
        Solitaire::ProfilManager::instance()->addProfil(profil);
        Solitaire::ProfilManager::instance()->setActiveProfil(profil);
    }
    static void TearDownTestSuite() { s_start.stop(); }

    void SetUp() override {
        startGame();
        ASSERT_NE(s_start.game, nullptr);
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(1024, 768));
        menus().activateMenu(L"HAUPTMENU", 0.0);
        settle();
    }
    void TearDown() override { minigames().setActiveGame(nullptr); }

    static void settle(int frames = 12) {
        for (int i = 0; i < frames; ++i) {
            menus().update(0.25);
            gui().update(0.25);
        }
        gui().updateAllLayouts();
    }

    // The game's screen over the mini-game menu, its help closed.
    static void play(Minispiel& game) {
        // As a story scene starts it: the game, then its menu.
        minigames().setActiveGame(&game);
        menus().activateMenu(L"MINIGAMEMENU", 0.0);
        minigames().showHelp(false, 0.0f);
        minigames().update(0.0);
        settle();
        ASSERT_EQ(narrow(gametest::currentMenu()), "MINIGAMEMENU");
    }

    // The shipped game of kind T: the kinds share campaign numbers with
    // other kinds, so they are told apart by kind.
    template <class T> static T* shipped() {
        for (Minispiel* game : minigames().getGames())
            if (auto* found = dynamic_cast<T*>(game))
                return found;
        return nullptr;
    }

    static testsupport::Image drawScreen() {
        IDirect3DDevice9* device = Ostrel::D3DInterface::getInstance()->getDevice();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0);
        device->BeginScene();
        gui().draw();
        device->EndScene();
        return testsupport::readBackBuffer(device);
    }

    static inline gametest::GameTestStart<> s_start;
};

bool overlap(const FRECT& a, const FRECT& b) {
    return std::min(a.right, b.right) > std::max(a.left, b.left) &&
           std::min(a.bottom, b.bottom) > std::max(a.top, b.top);
}

std::string text(const FRECT& r) {
    return "(" + std::to_string(int(r.left)) + ", " + std::to_string(int(r.top)) + ", " +
           std::to_string(int(r.right)) + ", " + std::to_string(int(r.bottom)) + ")";
}

int channel(uint32_t argb, int shift) {
    return int((argb >> shift) & 0xFF);
}

// The building game's slab: every cell of its grid is framed with the
// sheet's grid cell, a grey plate over the slab and a black line along the
// cell's edges; nothing is drawn beside the grid.
TEST_F(MinigameScreens, TheBuildingGridIsFramedCellByCell) {
    Solitaire::Bauen* building = shipped<Solitaire::Bauen>();
    ASSERT_NE(building, nullptr);
    ASSERT_NO_FATAL_FAILURE(play(*building));
    // The stones lie in the field's top-left corner, off the slab.
    for (Solitaire::BauenTeil* stone : building->getTeile())
        stone->m_position = D3DXVECTOR2(0.0f, 0.0f);
    const testsupport::Image framed = drawScreen();
    framed.savePng("minigame-building-grid.png");
    // The same screen without the frames: the settings object stands aside.
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    Ostrel::UserGlobals* settings = engine->getUserGlobals();
    engine->setUserGlobals(nullptr);
    const testsupport::Image bare = drawScreen();
    engine->setUserGlobals(settings);

    const int columns = building->getGridWidth(), rows = building->getGridHeight();
    ASSERT_GT(columns * rows, 0);
    // The plate's weight in the middle of a cell: its alpha 0x40 times the sheet's 0.6.
    const float plate = float(0x40) / 255.0f * 0.6f;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            SCOPED_TRACE(testing::Message() << "cell " << i << ", " << j);
            const FRECT b = building->getPlacement(building->gridCellCorner(i, j), 1.0f, 1.0f).getBoundingRect();
            const int left = int(b.left), top = int(b.top), right = int(b.right), bottom = int(b.bottom);
            const int mx = (left + right) / 2, my = (top + bottom) / 2;
            ASSERT_GT(right - left, 40);
            // The middle: the slab under the grey plate.
            const uint32_t under = bare.at(mx, my);
            for (int shift : {16, 8, 0}) {
                const float expected = float(channel(under, shift)) * (1.0f - plate) + 128.0f * plate;
                EXPECT_NEAR(float(channel(framed.at(mx, my), shift)), expected, 4.0f) << "the plate";
            }
            // The black line just inside each edge, across its middle.
            const std::pair<int, int> edges[] = {{mx, top + 1}, {mx, bottom - 2}, {left + 1, my}, {right - 2, my}};
            for (const auto& [x, y] : edges) {
                const uint32_t p = framed.at(x, y);
                EXPECT_LT(channel(p, 16) + channel(p, 8) + channel(p, 0), 3 * 70)
                    << "no dark line at " << x << "," << y << ": " << std::hex << p;
            }
        }
    // Beside the grid the slab is as it was.
    const FRECT first = building->getPlacement(building->gridCellCorner(0, 0), 1.0f, 1.0f).getBoundingRect();
    const FRECT last =
        building->getPlacement(building->gridCellCorner(columns - 1, rows - 1), 1.0f, 1.0f).getBoundingRect();
    const int mid = int((first.top + last.bottom) / 2);
    for (int x : {int(first.left) - 4, int(last.right) + 3})
        EXPECT_EQ(framed.at(x, mid), bare.at(x, mid)) << "at " << x << "," << mid;
}

// The shipped stars joined as a player joins them, through the mouse the
// pointer games listen to: after the press that completes the picture its
// lines stay on the screen, green, blinking until the game gives way.
TEST_F(MinigameScreens, ConnectedStarsKeepTheirLinesAfterTheWin) {
    Solitaire::Punkteverbinden* stars = shipped<Solitaire::Punkteverbinden>();
    ASSERT_NE(stars, nullptr);
    // The mouse of the game's input, which the game's pointer games listen to.
    Ostrel::MouseState& mouse = Solitaire::MausMinispiel::mouse();
    ASSERT_NO_FATAL_FAILURE(play(*stars));
    const FRECT field = stars->getSpielfeld()->getRect();
    auto at = [&](const Solitaire::Punkteverbinden::Punkt& p) {
        return D3DXVECTOR2(field.left + p.m_position.x * (field.right - field.left),
                           field.top + p.m_position.y * (field.bottom - field.top));
    };
    auto press = [&](const D3DXVECTOR2& p, Ostrel::OstrelMouseButton button) {
        mouse.m_pixelX = p.x;
        mouse.m_pixelY = p.y;
        Ostrel::MouseState m = mouse;
        gui().onMouseMove(m, Ostrel::OstrelAchse(0));
        mouse.m_raw.rgbButtons[button] = 0x80;
        mouse.sigButtonDown.emit(mouse, button);
        mouse.m_raw.rgbButtons[button] = 0;
        mouse.sigButtonUp.emit(mouse, button);
    };
    // Every wanted line, each once: the first star chosen, the second joined.
    std::vector<std::pair<D3DXVECTOR2, D3DXVECTOR2>> lines;
    for (auto* p : stars->getPoints())
        for (int32_t id : p->m_goalConnections)
            for (auto* q : stars->getPoints())
                if (q->m_id == id && p->m_id < q->m_id)
                    lines.push_back({at(*p), at(*q)});
    ASSERT_FALSE(lines.empty());
    for (const auto& [a, b] : lines) {
        press(a, Ostrel::MOUSE_MIDDLE);
        press(b, Ostrel::MOUSE_LEFT);
    }
    ASSERT_TRUE(stars->isFinished(false)) << "the last line completes the picture";
    // A point half-way along each line, read over the blink's frames.
    auto greenOnLines = [&](const testsupport::Image& shot) {
        int lit = 0;
        for (const auto& [a, b] : lines) {
            const uint32_t p = shot.at(int((a.x + b.x) * 0.5f), int((a.y + b.y) * 0.5f));
            lit += channel(p, 8) > 200 && channel(p, 16) < 60 && channel(p, 0) < 60;
        }
        return lit;
    };
    int frames = 0, litFrames = 0;
    for (int i = 0; i < 12; ++i, ++frames) {
        const testsupport::Image shot = drawScreen();
        if (i == 0)
            shot.savePng("minigame-stars-solved.png");
        const int lit = greenOnLines(shot);
        EXPECT_TRUE(lit == 0 || lit == int(lines.size())) << "the lines blink together";
        litFrames += lit == int(lines.size());
        minigames().update(0.05);
        gui().update(0.05);
    }
    EXPECT_GE(litFrames, frames / 3) << "the lines are seen after the win";
}

// The singing stones in the running game: a stone shown starts its effect
// from the shipped particle file, and its ring and sparkles are drawn over
// the game's screen around the stone.
TEST_F(MinigameScreens, AShownStoneSparklesOverTheGame) {
    Solitaire::Sequenz* stones = shipped<Solitaire::Sequenz>();
    ASSERT_NE(stones, nullptr);
    ASSERT_NO_FATAL_FAILURE(play(*stones));
    const testsupport::Image quiet = drawScreen();
    for (int i = 0; i < 200 && stones->getShowPos() == Solitaire::Sequenz::kNone; ++i) {
        minigames().update(0.02);
        gui().update(0.02);
    }
    ASSERT_NE(stones->getShowPos(), Solitaire::Sequenz::kNone) << "a stone is shown";
    for (int i = 0; i < 15; ++i) {
        minigames().update(0.02);
        gui().update(0.02);
    }
    const testsupport::Image shown = drawScreen();
    shown.savePng("minigame-stones-sparkle.png");
    // Around the shown stone, outside its picture: the ring and the sparkles.
    const FRECT stone = stones->getShowWindows()[stones->getSequence()[stones->getShowPos()]]->getRect();
    const int mx = int((stone.left + stone.right) / 2), my = int((stone.top + stone.bottom) / 2);
    const int reach = int(stone.right - stone.left);
    int changed = 0;
    for (int y = my - reach; y <= my + reach; y += 2)
        for (int x = mx - reach; x <= mx + reach; x += 2) {
            const float dx = float(x - mx), dy = float(y - my);
            // The stone's disc (its picture's middle part) lights up itself.
            if (dx * dx + dy * dy < 0.16f * float(reach * reach))
                continue;
            const uint32_t a = quiet.at(x, y), b = shown.at(x, y);
            changed += std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
                           std::abs(channel(a, 0) - channel(b, 0)) >
                       30;
        }
    EXPECT_GT(changed, 20) << "sparkles round the stone";
}

// Every shipped game, at both sizes: the title's text stays on its plate in
// both languages, and the plate lies clear of the running timer bar and,
// once the time is up, of the second skip button at the bar's place.
TEST_F(MinigameScreens, TimerBarsAndTheSkipButtonLeaveTheTitlePlateFree) {
    for (const auto& [width, height] : {std::pair<UINT, UINT>{1024, 768}, {1280, 1024}}) {
        ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(width, height));
        Ostrel::D3DXFontInterface::getInstance()->createAllFonts();
        const FRECT screen(0.0f, 0.0f, float(width), float(height));
        Ostrel::LanguageManager* languages = Ostrel::OstrelEngine::getInstance()->getLanguageManager();
        for (Minispiel* game : minigames().getGames()) {
            SCOPED_TRACE(testing::Message() << width << "x" << height << " " << narrow(game->getPrefix())
                                            << narrow(game->getWindowWord()));
            ASSERT_NE(game->getWindow(), nullptr);
            ASSERT_NO_FATAL_FAILURE(play(*game));
            auto* title = dynamic_cast<Ostrel::GUILabel*>(minitest::findEnding(game->getWindow(), L"_TITEL"));
            ASSERT_NE(title, nullptr) << "every game has its title plate";
            const FRECT plate = title->getRect();
            // The title stays on its plate in either language: one line, inside.
            const std::wstring shown = title->getText();
            for (const wchar_t* code : {L"DE", L"EN"}) {
                const Ostrel::Text* words = languages->getOrCreateLanguage(code).findText(title->getTextId());
                ASSERT_NE(words, nullptr) << narrow(code);
                title->setText(words->getText());
                RECT r{};
                title->calcTextRect(r);
                EXPECT_TRUE(float(r.left) >= plate.left - 1.0f && float(r.right) <= plate.right + 1.0f &&
                            float(r.top) >= plate.top - 1.0f && float(r.bottom) <= plate.bottom + 1.0f)
                    << narrow(code) << " \"" << narrow(words->getText()) << "\" " << text(FRECT(r)) << " off its plate "
                    << text(plate);
            }
            title->setText(shown);
            const std::vector<Ostrel::GUIProgressBar*> bars = game->getTimerBars();
            ASSERT_FALSE(bars.empty());
            for (Ostrel::GUIProgressBar* bar : bars)
                EXPECT_FALSE(overlap(bar->getRect(), plate))
                    << "bar " << text(bar->getRect()) << ", plate " << text(plate);
            // The time runs out.
            minigames().update(game->getSolutionTime() + 1.0);
            settle();
            Ostrel::GUIButton* skip = minigames().getSkipButton2();
            ASSERT_NE(skip, nullptr);
            ASSERT_TRUE(skip->getOptions().m_visible);
            ASSERT_NE(skip->getParent(), nullptr);
            const FRECT button = skip->getRect();
            EXPECT_FALSE(overlap(button, plate)) << "skip button " << text(button) << ", plate " << text(plate);
            EXPECT_TRUE(button.left >= screen.left && button.top >= screen.top && button.right <= screen.right &&
                        button.bottom <= screen.bottom)
                << "skip button " << text(button) << " off the screen";
            minigames().setActiveGame(nullptr);
        }
    }
    ASSERT_NO_FATAL_FAILURE(gametest::switchToMode(1024, 768));
}

} // namespace
