// A card dragged across a dealt Klondike table, and one sent home by a double
// click, run by the engine's own main loop on the test clock at 1024 x 768
// and 1280 x 1024. Every frame of the drag or the flight redraws and sends
// only the places that the moving cards (with their shadows), the marked drop
// target, the cursor and the sparks the cards leave behind covered before the
// step and cover after it; and the back buffer each frame leaves is, pixel
// for pixel, what a whole frame draws.

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "cards/table/CardDrawing.h"
#include "cards/table/SolitaireTable.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "engine/input/DirectInputInterface.h"
#include "game/SolitaireGame2.h"
#include "game/TableMouseAdapter.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"
#include "progress/story/StoryManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/game/TimedActions.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Solitaire::Karte;
using Solitaire::Kartenstapel;
using Solitaire::SolitaireGame2;

// The game with the player's first input of a game at hand: it sends the
// game's name and help away, as a first key does.
class MotionGame : public SolitaireGame2 {
public:
    using SolitaireGame2::endStartDisplays;
    using SolitaireGame2::releaseHeldBackTutorials;
};

struct MotionScreenSize {
    UINT width, height;
};

void offerMotionTestModes() {
    win32::TestDisplay display;
    display.desktop = {1280, 1024, 60, 32};
    display.workAreaWidth = 1280;
    display.workAreaHeight = 1024;
    display.modes = {{1024, 768, 60, 32}, {1280, 1024, 60, 32}};
    win32::setTestDisplay(display);
}

// What a card or pile showed, as far as the test can tell from the outside:
// the screen rectangle it stands in (turned, with room for its shadow, which
// reaches up to 9 pixels away and is blurred by up to 5) and what it looks like.
struct ObjectSeen {
    RECT place{0, 0, 0, 0};
    FRECT exact{0.0f, 0.0f, 0.0f, 0.0f};
    float rotation = 0.0f, alpha = 0.0f, flip = 0.0f;
    int32_t lift = 0, highlight = 0;
    // Where it comes in the drawing order.
    float depth = 0.0f;
    D3DXCOLOR highlightColour{0.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const ObjectSeen& o) const {
        return exact.left == o.exact.left && exact.top == o.exact.top && exact.right == o.exact.right &&
               exact.bottom == o.exact.bottom && rotation == o.rotation && alpha == o.alpha && flip == o.flip &&
               lift == o.lift && highlight == o.highlight && highlightColour == o.highlightColour &&
               depth == o.depth;
    }
};

constexpr LONG kShadowRoom = 16;

RECT turnedPlace(const FRECT& r, float degrees, LONG margin) {
    const float a = std::fabs(degrees) * 3.14159265f / 180.0f;
    const float hw = (r.right - r.left) * 0.5f, hh = (r.bottom - r.top) * 0.5f;
    const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
    const float ex = hw * std::cos(a) + hh * std::sin(a), ey = hw * std::sin(a) + hh * std::cos(a);
    return RECT{LONG(std::floor(cx - ex)) - margin, LONG(std::floor(cy - ey)) - margin,
                LONG(std::ceil(cx + ex)) + margin, LONG(std::ceil(cy + ey)) + margin};
}

// Every card and pile of the table, and the sparks of its layer, as seen now.
struct TableSeen {
    std::vector<ObjectSeen> cards, piles;
    std::vector<RECT> sparks;
    D3DXVECTOR2 pointer{0.0f, 0.0f};

    static TableSeen take(SolitaireGame2& game, const D3DXVECTOR2& pointer) {
        TableSeen seen;
        seen.pointer = pointer;
        Solitaire::SolitaireCamera& camera = game.getTableCamera();
        for (Karte* c : gametest::cards().getCards()) {
            ObjectSeen o;
            o.depth = c->getSortDepth(crt::getTickCount());
            o.rotation = c->getDrawnRotation();
            o.exact = Solitaire::cardScreenRect(*c, &camera, true);
            o.place = turnedPlace(o.exact, o.rotation, kShadowRoom);
            o.alpha = c->getAlpha(true);
            o.flip = c->getFlip(true);
            o.lift = c->getLift();
            o.highlight = c->getHighlightMode();
            o.highlightColour = c->getHighlightColour();
            seen.cards.push_back(o);
        }
        for (const Kartenstapel* p : gametest::cards().getPiles()) {
            ObjectSeen o;
            o.exact = Solitaire::pileScreenRect(*p, &camera);
            o.place = turnedPlace(o.exact, 0.0f, 2);
            o.highlight = p->getHighlightMode();
            o.highlightColour = p->getHighlightColour();
            seen.piles.push_back(o);
        }
        const D3DXVECTOR2 pan = camera.getPan();
        const float zoom = camera.getZoom();
        for (const Solitaire::SolPartikel* p : Solitaire::PartikelManager::instance().getLiveParticles()) {
            // The screen's layer over the table (the hint's sparkle) in pixels.
            FRECT onScreen;
            if (p->getLayer() == 1 && p->getScreenBounds(D3DXVECTOR2(0.0f, 0.0f), onScreen))
                seen.sparks.push_back(RECT{LONG(onScreen.left) - 3, LONG(onScreen.top) - 3,
                                           LONG(onScreen.right) + 3, LONG(onScreen.bottom) + 3});
            if (p->getLayer() != 0)
                continue;
            const D3DXVECTOR2 at = p->getPosition() + pan;
            const D3DXVECTOR2 size = p->getCurrentSize() * zoom;
            const float reach = std::max(size.x, size.y) + 2.0f;
            seen.sparks.push_back(RECT{LONG(at.x - reach), LONG(at.y - reach), LONG(at.x + reach) + 1,
                                       LONG(at.y + reach) + 1});
        }
        return seen;
    }
};

// The places a frame may draw again. Places near each other are drawn as
// one rectangle around them: a rectangle drawn may reach as far as the box
// around the places it touches, and no further.
struct AllowedPlaces {
    std::vector<RECT> places;
    void allow(const RECT& r) {
        if (r.right > r.left && r.bottom > r.top)
            places.push_back(r);
    }
    // The pixels of the rectangle beyond the box around the places it touches.
    int64_t outside(const RECT& r) const {
        RECT box{0, 0, 0, 0};
        bool any = false;
        for (const RECT& p : places) {
            if (p.right <= r.left || r.right <= p.left || p.bottom <= r.top || r.bottom <= p.top)
                continue;
            box = any ? RECT{std::min(box.left, p.left), std::min(box.top, p.top), std::max(box.right, p.right),
                             std::max(box.bottom, p.bottom)}
                      : p;
            any = true;
        }
        const int64_t all = int64_t(r.right - r.left) * (r.bottom - r.top);
        if (!any)
            return all;
        const int64_t w = std::max<LONG>(0, std::min(r.right, box.right) - std::max(r.left, box.left));
        const int64_t h = std::max<LONG>(0, std::min(r.bottom, box.bottom) - std::max(r.top, box.top));
        return all - w * h;
    }
};

// The pixels of the rectangles drawn that lie in an allowed place, and those
// that lie in none: a place drawn around changes far apart is mostly the
// latter.
struct DrawnCover {
    int64_t covered = 0, wasted = 0;
    void count(const AllowedPlaces& allowed, const std::vector<RECT>& drawn, UINT width, UINT height) {
        std::vector<uint8_t> mask(size_t(width) * height, 0);
        const auto each = [&](const RECT& r, auto&& f) {
            for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, LONG(height)); ++y)
                for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, LONG(width)); ++x)
                    f(mask[size_t(y) * width + size_t(x)]);
        };
        for (const RECT& r : allowed.places)
            each(r, [](uint8_t& m) { m = 1; });
        for (const RECT& r : drawn)
            each(r, [this](uint8_t& m) {
                // A pixel drawn twice counts once.
                if (m == 1)
                    ++covered;
                else if (m == 0)
                    ++wasted;
                m = 2;
            });
    }
};

// The places a step of the drag may change: each card and pile whose look
// changed, where it was and where it is; the sparks of both moments; the
// cursor at both; and the header's own small changes (the clock, the
// points, the hint bar and its sparkle).
void allowStep(AllowedPlaces& allowed, const TableSeen& before, const TableSeen& now,
               const std::vector<RECT>& header) {
    for (size_t i = 0; i < now.cards.size() && i < before.cards.size(); ++i)
        if (!(now.cards[i] == before.cards[i])) {
            allowed.allow(before.cards[i].place);
            allowed.allow(now.cards[i].place);
        }
    for (size_t i = 0; i < now.piles.size() && i < before.piles.size(); ++i)
        if (!(now.piles[i] == before.piles[i])) {
            allowed.allow(before.piles[i].place);
            allowed.allow(now.piles[i].place);
        }
    for (const TableSeen* seen : {&before, &now}) {
        for (const RECT& r : seen->sparks)
            allowed.allow(r);
        // The cursor's picture and the arrow beside it.
        const LONG x = LONG(seen->pointer.x), y = LONG(seen->pointer.y);
        allowed.allow(RECT{x - 2, y - 2, x + 96, y + 96});
    }
    for (const RECT& r : header)
        allowed.allow(r);
}

RECT aroundWindow(const wchar_t* name, LONG margin) {
    Ostrel::GUIWindow* w = gametest::gui().findWindow(name);
    if (auto* button = dynamic_cast<Ostrel::GUIButton*>(w); button && button->getLabel())
        w = button->getLabel();
    if (!w)
        return RECT{0, 0, 0, 0};
    const FRECT r = w->getRect();
    RECT out{LONG(r.left) - margin, LONG(r.top) - margin, LONG(r.right) + margin, LONG(r.bottom) + margin};
    if (auto* label = dynamic_cast<Ostrel::GUILabel*>(w)) {
        RECT text{};
        label->calcTextRect(text);
        out = RECT{std::min(out.left, text.left - margin), std::min(out.top, text.top - margin),
                   std::max(out.right, text.right + margin), std::max(out.bottom, text.bottom + margin)};
    }
    return out;
}

// Runs the main loop and acts at given times of the test clock.
struct MotionLoop : sigslot::has_slots, gametest::TimedActions {
    std::function<void()> onFrame;

    void onUpdate() { runDue(); }
    void onRender() {
        if (onFrame)
            onFrame();
    }
};

class MotionFrameTest : public ::testing::TestWithParam<MotionScreenSize>, protected gametest::GameTestRun {
protected:
    MotionFrameTest() : GameTestRun("motionframe") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    void SetUp() override {
        const MotionScreenSize size = GetParam();
        ASSERT_NO_FATAL_FAILURE(
            startRun(gametest::startEngineAt(size.width, size.height, offerMotionTestModes), true));
        engine->getTimer()->setPause(1, false);
        // The pointer as the program takes it: from the window's messages.
        engine->getParams().m_dinput.m_mouseFromWindowMessages = true;
        game = std::make_unique<MotionGame>();
        ASSERT_TRUE(game->isLoaded());
        Solitaire::StoryManager::instance().clear();
        gametest::addActivePlayer(*game, L"Ruth");
        gametest::menus().activateMenu(L"HAUPTMENU", -1.0);
        ASSERT_NO_FATAL_FAILURE(dealFreeGame(*game, L"KLONDIKE", L"KLONDIKE_1"));
        game->releaseHeldBackTutorials();
        game->endStartDisplays();
        loop.clock = &clock;
        loop.engine = engine;
        engine->sigUpdatePhase.connect(&loop, &MotionLoop::onUpdate);
        engine->sigRenderPhase.connect(&loop, &MotionLoop::onRender);
    }

    void TearDown() override {
        if (engine) {
            engine->sigUpdatePhase.disconnect(&loop);
            engine->sigRenderPhase.disconnect(&loop);
            engine->setResting(false);
            engine->setRunState(0);
            engine->getParams().m_dinput.m_mouseFromWindowMessages = false;
        }
        game.reset();
        stopRun();
        gametest::clearGameSingletons();
    }

    void runLoop(uint64_t ms) {
        loop.start = clock.micros();
        loop.endMs = ms;
        EXPECT_EQ(engine->run(), 0);
    }

    void post(UINT message, WPARAM flags, const D3DXVECTOR2& at) {
        PostMessageW(engine->getMainWindow()->getHandle(), message, flags,
                     MAKELPARAM(int(std::lround(at.x)), int(std::lround(at.y))));
    }

    // A point on the screen where the table picks the card.
    bool pointOn(const Karte& card, D3DXVECTOR2& out) {
        const FRECT r = Solitaire::cardScreenRect(card, &game->getTableCamera(), true);
        for (float fy : {0.12f, 0.06f, 0.5f, 0.8f})
            for (float fx : {0.5f, 0.35f, 0.65f}) {
                const D3DXVECTOR2 view(r.left + (r.right - r.left) * fx, r.top + (r.bottom - r.top) * fy);
                const D3DXVECTOR2 screen = game->getTableRenderer().tableToScreen(view);
                Karte* hit = nullptr;
                Kartenstapel* pile = nullptr;
                game->getGameTable()->table().pickCards(game->getTableRenderer().screenToTable(screen), {}, hit,
                                                        pile);
                if (hit == &card) {
                    out = screen;
                    return true;
                }
            }
        return false;
    }

    // Compares what the frame left in the back buffer with a whole frame of
    // the same moment: a level apart at most; the header's and a tooltip's
    // texts, drawn again as one picture of their layers, and the undo button
    // lighting up under the pointer (in whole frames too), may round a few
    // levels apart.
    // Reports the first few that differ; true when it is a whole one.
    bool equalsWholeFrame(const char* phase, uint64_t at, bool partial, const std::vector<RECT>& looser) {
        IDirect3DDevice9* device = testsupport::engineDevice();
        const MotionScreenSize size = GetParam();
        const testsupport::Image shown = testsupport::readBackBuffer(device);
        game->drawFrame();
        const testsupport::Image whole = testsupport::readBackBuffer(device);
        // A tooltip shown (the pointer resting on the undo button) draws
        // its text as the header does.
        std::vector<RECT> loose = looser;
        for (Ostrel::GUIWindow* tip : gametest::gui().getTooltips())
            if (tip && tip->isShownOnScreen()) {
                const FRECT r = tip->getRect();
                loose.push_back(RECT{LONG(r.left) - 8, LONG(r.top) - 8, LONG(r.right) + 8, LONG(r.bottom) + 8});
            }
        int differing = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < int(whole.height); ++y)
            for (int x = 0; x < int(whole.width); ++x) {
                if (testsupport::near(shown.at(x, y), whole.at(x, y), 1))
                    continue;
                bool inHeader = false;
                for (const RECT& r : loose)
                    inHeader = inHeader || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                if (inHeader && testsupport::near(shown.at(x, y), whole.at(x, y), 4))
                    continue;
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        if (differing > 0 && mismatches++ < 3) {
            const std::string name = std::string("motion_") + phase + "_" + std::to_string(size.width) + "_" +
                                     std::to_string(at);
            ADD_FAILURE() << "the " << phase << " frame at " << at << " ms (" << (partial ? "partial" : "whole")
                          << ") differs from a whole one in " << differing << " pixels, first at " << firstX << ","
                          << firstY << " (" << testsupport::hex(shown.at(firstX, firstY)) << ", whole "
                          << testsupport::hex(whole.at(firstX, firstY)) << "; saved "
                          << testsupport::saveFailedFrame(shown, name) << ", "
                          << testsupport::saveFailedFrame(whole, name + "-whole") << ")";
        }
        return differing == 0;
    }

    // From now on each frame presented is looked at.
    void startWatching() {
        const auto& stats = testsupport::engineDevice()->stats();
        presents = stats.presents;
        partials = stats.partialPresents;
        seen = TableSeen::take(*game, D3DXVECTOR2(0.0f, 0.0f));
    }
    // After a render step: whether a frame was presented, whether it was
    // partial, and the table as the frame before showed it and as it is now.
    bool presented(bool& partial, TableSeen& before, TableSeen& now) {
        const auto& stats = testsupport::engineDevice()->stats();
        const bool any = stats.presents != presents;
        partial = stats.partialPresents != partials;
        presents = stats.presents;
        partials = stats.partialPresents;
        if (!any)
            return false;
        const Ostrel::MouseState& mouse = engine->getDirectInput()->getInputState()->m_mouseState;
        now = TableSeen::take(*game, D3DXVECTOR2(mouse.m_pixelX, mouse.m_pixelY));
        before = seen;
        seen = now;
        return true;
    }
    // Counts the pixels of the places the partial frame drew that lie away
    // from what moved, and reports the first such place.
    void countStray(const AllowedPlaces& allowed, const char* phase, uint64_t at) {
        for (const RECT& r : testsupport::engineDevice()->stats().lastPartialAreas) {
            const int64_t stray = allowed.outside(r);
            if (stray > 0 && strayPixels == 0)
                ADD_FAILURE() << "the " << phase << " frame at " << at << " ms draws " << r.left << "," << r.top
                              << " - " << r.right << "," << r.bottom << " again, " << stray
                              << " pixels away from what moved";
            strayPixels += stray;
        }
    }

    std::unique_ptr<MotionGame> game;
    MotionLoop loop;
    // Frames that differed from a whole one, and pixels drawn away from what moved.
    int mismatches = 0;
    int64_t strayPixels = 0;
    uint64_t presents = 0, partials = 0;
    TableSeen seen;
};

// The pointer comes to a card, drags it the long way to a pile that takes
// it and lets go; the card settles there, and the undo button sends it
// flying back. Each frame of it is checked: what it draws again and sends,
// and its pixels against a whole frame's.
TEST_P(MotionFrameTest, ADraggedCardRedrawsOnlyWhereItsCardsWereAndAreAndEachFrameIsAWholeOne) {
    const MotionScreenSize size = GetParam();
    Solitaire::Kartenmanager& rules = gametest::cards();
    rules.collectHints();
    const Solitaire::MoveHint* move = nullptr;
    D3DXVECTOR2 from, to;
    for (const Solitaire::MoveHint& hint : rules.getHints())
        if (!move && hint.move && hint.card && hint.target && !hint.target->getCards().empty() &&
            pointOn(*hint.card, from) && pointOn(*hint.target->getCards().back(), to))
            move = &hint;
    ASSERT_NE(move, nullptr) << "the dealt table offers no move onto a card";
    Karte* const card = move->card;
    Kartenstapel* const source = card->getOwnerPile();
    Kartenstapel* const target = move->target;
    Ostrel::GUIWindow* undo = gametest::gui().findWindow(L"I_Undo_Step");
    ASSERT_NE(undo, nullptr);
    const FRECT undoRect = undo->getRect();
    const D3DXVECTOR2 undoAt((undoRect.left + undoRect.right) * 0.5f, (undoRect.top + undoRect.bottom) * 0.5f);

    // The pointer comes over the table to the card in steps, presses, and
    // goes the long way to the target: down past the piles, across, and up
    // onto it, a step every 20 ms. It lets go on the target. A second later
    // it comes over the undo button, which is pressed.
    constexpr uint64_t kApproach = 11'000, kPress = 12'000;
    std::vector<D3DXVECTOR2> path;
    const float low = std::min(float(size.height) * 0.8f, std::max(from.y, to.y) + 160.0f);
    const D3DXVECTOR2 corners[] = {from, D3DXVECTOR2(from.x, low), D3DXVECTOR2(to.x, low), to};
    for (int leg = 0; leg < 3; ++leg)
        for (int i = 1; i <= 24; ++i)
            path.push_back(corners[leg] + (corners[leg + 1] - corners[leg]) * (float(i) / 24.0f));
    const D3DXVECTOR2 approachFrom(from.x + 150.0f, low);
    for (int i = 0; i <= 10; ++i) {
        const D3DXVECTOR2 at = approachFrom + (from - approachFrom) * (float(i) / 10.0f);
        loop.actions.push_back({kApproach + 60 * uint64_t(i), [this, at] { post(WM_MOUSEMOVE, 0, at); }});
    }
    loop.actions.push_back({kPress, [&] { post(WM_LBUTTONDOWN, MK_LBUTTON, from); }});
    for (size_t i = 0; i < path.size(); ++i) {
        const D3DXVECTOR2 at = path[i];
        loop.actions.push_back({kPress + 200 + 20 * i, [this, at] { post(WM_MOUSEMOVE, MK_LBUTTON, at); }});
    }
    const uint64_t release = kPress + 200 + 20 * path.size() + 300;
    const uint64_t undoClick = release + 1'000, end = undoClick + 1'000;
    loop.actions.push_back({release, [&] { post(WM_LBUTTONUP, 0, to); }});
    // Where the drop left the card, and how often the drag drew over the held table.
    Kartenstapel* ownerAfterDrop = nullptr;
    uint64_t overHeld = 0, overLow = 0;
    const uint64_t overHeldBefore = game->getTableRenderer().getPlacesOverHeld();
    const uint64_t overLowBefore = game->getTableRenderer().getPlacesOverLow();
    loop.actions.push_back({undoClick, [&] {
                                ownerAfterDrop = card->getOwnerPile();
                                overHeld = game->getTableRenderer().getPlacesOverHeld() - overHeldBefore;
                                overLow = game->getTableRenderer().getPlacesOverLow() - overLowBefore;
                                post(WM_MOUSEMOVE, 0, undoAt);
                            }});
    loop.actions.push_back({undoClick + 100, [&] { game->onButtonClicked(*undo); }});

    const std::vector<RECT> header = {aroundWindow(L"I_TIPP", 80), aroundWindow(L"I_Time", 16),
                                      aroundWindow(L"I_Points", 16)};
    // The undo button's own looks (hovered, pressed) besides.
    std::vector<RECT> headerAndUndo = header;
    headerAndUndo.push_back(aroundWindow(L"I_Undo_Step", 24));
    IDirect3DDevice9* device = testsupport::engineDevice();
    startWatching();
    // The pointer coming over the table, the drag (from the press to the
    // release), the card settling after it, and its flight back.
    enum Phase { Approach, Drag, Drop, Flight, kPhases };
    static const char* const kPhaseNames[kPhases] = {"approach", "drag", "drop", "flight"};
    // The pointer's first move over the table changes the window under it,
    // which is answered whole; the approach is the moves after it.
    const auto phaseAt = [&](uint64_t at) {
        return at < kApproach + 60 ? kPhases
               : at < kPress  ? Approach
               : at < release ? Drag
               : at < undoClick ? Drop
               : at < end ? Flight
                          : kPhases;
    };
    struct PhaseFrames {
        int frames = 0, partial = 0, whole = 0, taking = 0;
        int64_t drawnPixels = 0;
    };
    PhaseFrames phases[kPhases];
    int markedTargets = 0, sparkFrames = 0;
    uint64_t takes = game->getTableRenderer().getHeldTakes();
    loop.onFrame = [&] {
        // A whole frame that the table took its held picture from.
        const uint64_t takesNow = game->getTableRenderer().getHeldTakes();
        const bool taking = takesNow != takes;
        takes = takesNow;
        bool partial = false;
        TableSeen before, now;
        if (!presented(partial, before, now))
            return;
        const uint64_t at = loop.nowMs();
        const Phase phase = phaseAt(at);
        if (phase == kPhases)
            return;
        PhaseFrames& counts = phases[phase];
        ++counts.frames;
        if (!partial) {
            // Once the card keeps moving, one whole frame gives the table
            // beneath it to hold; a click on a button is answered whole.
            ++(taking ? counts.taking : counts.whole);
        } else {
            AllowedPlaces allowed;
            allowStep(allowed, before, now, phase == Flight ? headerAndUndo : header);
            countStray(allowed, kPhaseNames[phase], at);
            for (const RECT& r : device->stats().lastPartialAreas)
                counts.drawnPixels += int64_t(r.right - r.left) * (r.bottom - r.top);
            ++counts.partial;
        }
        if (phase == Drag && rules.m_dropPile)
            ++markedTargets;
        if (phase == Drag)
            for (const Solitaire::SolPartikel* p : Solitaire::PartikelManager::instance().getLiveParticles())
                if (p->getLayer() == 0) {
                    ++sparkFrames;
                    break;
                }
        // What the frame left in the back buffer, against a whole frame of
        // the same moment.
        equalsWholeFrame(kPhaseNames[phase], at, partial, headerAndUndo);
    };
    runLoop(end);
    loop.onFrame = nullptr;
    // The cards went where the rules let them, and the undo sent them back.
    EXPECT_EQ(ownerAfterDrop, target);
    EXPECT_EQ(card->getOwnerPile(), source) << "the undo button did not take the move back";

    const PhaseFrames& drag = phases[Drag];
    EXPECT_GE(drag.frames, int(path.size()) / 2) << "the drag was drawn at the pace of the pointer";
    EXPECT_EQ(drag.whole, 0) << "whole frames in the drag";
    EXPECT_LE(drag.taking, 1) << "the table beneath the held card was taken more than once";
    // The pointer over the table is drawn in parts, the card settling needs
    // no whole frame.
    EXPECT_GT(phases[Approach].partial, 0);
    EXPECT_GT(phases[Approach].partial, 0) << "the pointer coming over the table was drawn whole";
    EXPECT_GT(phases[Drop].partial, 0);
    EXPECT_EQ(phases[Drop].whole, 0) << "whole frames as the card settled";
    // The click on the button is answered whole, the flight after it in parts.
    EXPECT_GT(phases[Flight].partial, 0) << "the flight back was drawn whole";
    EXPECT_EQ(mismatches, 0) << "frames that differ from a whole one";
    EXPECT_EQ(strayPixels, 0) << "pixels drawn again away from what moved";
    // Little of the screen is drawn again: a few cards' places a step.
    EXPECT_LT(drag.drawnPixels / std::max(drag.partial, 1), int64_t(size.width) * size.height / 6);
    EXPECT_GT(markedTargets, 0) << "the drop target was never marked";
    // The table beneath the held cards was drawn once and copied back where
    // they had been, in most places of the drag.
    EXPECT_GT(overHeld, uint64_t(drag.frames) / 2);
    EXPECT_GT(sparkFrames, 0) << "the held card left no sparks";
    // How often the marked target swinging beneath the held card started
    // from the table held beneath it (where the sparks the card leaves lie
    // beneath the target in the drawing order, it swings over the held
    // table instead).
    std::printf("drag: %llu places over the held table, %llu over the table held beneath the target\n",
                static_cast<unsigned long long>(overHeld), static_cast<unsigned long long>(overLow));
    for (int p = 0; p < kPhases; ++p)
        std::printf("%s: %d frames, %d partial, %d whole, %d taking the table, %lld pixels drawn a partial frame\n",
                    kPhaseNames[p], phases[p].frames, phases[p].partial, phases[p].whole, phases[p].taking,
                    static_cast<long long>(phases[p].drawnPixels / std::max(phases[p].partial, 1)));
}

// A frame that draws no place (a spark just born, not yet anywhere) leaves
// the screen as it was, and with it the table held beneath a dragged card:
// the drag goes on over the held table, not from a whole frame taking it again.
TEST_P(MotionFrameTest, AFrameThatDrawsNoPlaceLeavesTheHeldTableAsItWas) {
    Solitaire::Kartenmanager& rules = gametest::cards();
    rules.collectHints();
    D3DXVECTOR2 from;
    const Karte* card = nullptr;
    for (const Solitaire::MoveHint& hint : rules.getHints())
        if (!card && hint.move && hint.card && pointOn(*hint.card, from))
            card = hint.card;
    ASSERT_NE(card, nullptr) << "the dealt table offers no card to drag";

    // The card is pressed and dragged down in steps of 20 ms; halfway a
    // frame ends that drew no place, as the game ends one.
    constexpr uint64_t kPress = 12'000, kNothing = kPress + 410, kRelease = kPress + 800, kEnd = kRelease + 100;
    loop.actions.push_back({kPress - 200, [&] { post(WM_MOUSEMOVE, 0, from); }});
    loop.actions.push_back({kPress, [&] { post(WM_LBUTTONDOWN, MK_LBUTTON, from); }});
    D3DXVECTOR2 at = from;
    for (uint64_t t = kPress + 20; t < kRelease; t += 20) {
        at.y += 4.0f;
        loop.actions.push_back({t, [this, at] { post(WM_MOUSEMOVE, MK_LBUTTON, at); }});
    }
    loop.actions.push_back({kRelease, [this, at] { post(WM_LBUTTONUP, 0, at); }});
    uint64_t takesBefore = 0;
    loop.actions.push_back({kNothing, [&] {
                                takesBefore = game->getTableRenderer().getHeldTakes();
                                game->getTableRenderer().placesDrawn();
                            }});

    int wholeAfter = 0, partialAfter = 0;
    const std::vector<RECT> header = {aroundWindow(L"I_TIPP", 80), aroundWindow(L"I_Time", 16),
                                      aroundWindow(L"I_Points", 16)};
    startWatching();
    loop.onFrame = [&] {
        const uint64_t now = loop.nowMs();
        bool partial = false;
        TableSeen before, seenNow;
        if (!presented(partial, before, seenNow) || now < kNothing || now >= kRelease)
            return;
        ++(partial ? partialAfter : wholeAfter);
        equalsWholeFrame("drag on", now, partial, header);
    };
    runLoop(kEnd);
    loop.onFrame = nullptr;
    EXPECT_GT(takesBefore, 0u) << "the table beneath the held card was never held";
    EXPECT_GT(partialAfter, 5) << "the drag on was not drawn in parts";
    EXPECT_EQ(wholeAfter, 0) << "whole frames after the frame that drew nothing";
    EXPECT_EQ(game->getTableRenderer().getHeldTakes(), takesBefore) << "the held table was taken again";
    EXPECT_EQ(mismatches, 0) << "frames that differ from a whole one";
}

// A double click sends a card that may go home flying to its goal pile, and
// the undo button brings it back. The frames of both flights draw only where
// the card was and is (with its shadow), where the sparks it sends off fly
// and what the header shows of it: a place drawn around things far apart is
// mostly what changed, not the table between them.
TEST_P(MotionFrameTest, ACardSentHomeAndBackRedrawsOnlyWhereItAndItsSparksFly) {
    const MotionScreenSize size = GetParam();
    Solitaire::Kartenmanager& rules = gametest::cards();
    rules.collectHints();
    Karte* card = nullptr;
    Kartenstapel* goal = nullptr;
    D3DXVECTOR2 at;
    for (const Solitaire::MoveHint& hint : rules.getHints())
        if (!card && hint.move && hint.card && hint.target && hint.goalClass > 0 && pointOn(*hint.card, at)) {
            card = hint.card;
            goal = hint.target;
        }
    ASSERT_NE(card, nullptr) << "the dealt table sends no card home";
    Kartenstapel* const source = card->getOwnerPile();
    Ostrel::GUIWindow* undo = gametest::gui().findWindow(L"I_Undo_Step");
    ASSERT_NE(undo, nullptr);
    const FRECT undoRect = undo->getRect();
    const D3DXVECTOR2 undoAt((undoRect.left + undoRect.right) * 0.5f, (undoRect.top + undoRect.bottom) * 0.5f);

    // The pointer comes to the card and double-clicks it; a second and a
    // half later it comes over the undo button, which is pressed, and goes
    // back over the table before the button's tip shows.
    constexpr uint64_t kApproach = 11'000, kClick = 12'000;
    constexpr uint64_t kUndo = kClick + 1'500, kEnd = kUndo + 1'000;
    const D3DXVECTOR2 approachFrom(at.x + 150.0f, at.y + 200.0f);
    for (int i = 0; i <= 10; ++i) {
        const D3DXVECTOR2 step = approachFrom + (at - approachFrom) * (float(i) / 10.0f);
        loop.actions.push_back({kApproach + 60 * uint64_t(i), [this, step] { post(WM_MOUSEMOVE, 0, step); }});
    }
    loop.actions.push_back({kClick, [&] { post(WM_LBUTTONDOWN, MK_LBUTTON, at); }});
    loop.actions.push_back({kClick + 40, [&] { post(WM_LBUTTONUP, 0, at); }});
    loop.actions.push_back({kClick + 80, [&] { post(WM_LBUTTONDBLCLK, MK_LBUTTON, at); }});
    loop.actions.push_back({kClick + 120, [&] { post(WM_LBUTTONUP, 0, at); }});
    Kartenstapel* ownerAtHome = nullptr;
    loop.actions.push_back({kUndo, [&] {
                                ownerAtHome = card->getOwnerPile();
                                post(WM_MOUSEMOVE, 0, undoAt);
                            }});
    loop.actions.push_back({kUndo + 100, [&] { game->onButtonClicked(*undo); }});
    loop.actions.push_back({kUndo + 200, [&] { post(WM_MOUSEMOVE, 0, approachFrom); }});

    // A card home counts: the points, the multiplier and the combo beside the clock.
    std::vector<RECT> header = {aroundWindow(L"I_TIPP", 80),       aroundWindow(L"I_Time", 16),
                                aroundWindow(L"I_Points", 16),     aroundWindow(L"I_Points2", 16),
                                aroundWindow(L"I_Multiplier", 16), aroundWindow(L"I_Combo", 16),
                                aroundWindow(L"I_Item", 16),       aroundWindow(L"I_Undo_Step", 24)};
    IDirect3DDevice9* device = testsupport::engineDevice();
    startWatching();
    enum Phase { Home, Back, kPhases };
    static const char* const kPhaseNames[kPhases] = {"flight home", "flight back"};
    const auto phaseAt = [](uint64_t ms) {
        return ms < kClick + 80 ? kPhases : ms < kUndo ? Home : ms < kEnd ? Back : kPhases;
    };
    struct PhaseFrames {
        int partial = 0, whole = 0;
        DrawnCover drawn;
    };
    PhaseFrames phases[kPhases];
    loop.onFrame = [&] {
        bool partial = false;
        TableSeen before, now;
        if (!presented(partial, before, now))
            return;
        const uint64_t ms = loop.nowMs();
        const Phase phase = phaseAt(ms);
        if (phase == kPhases)
            return;
        PhaseFrames& counts = phases[phase];
        if (partial) {
            ++counts.partial;
            AllowedPlaces allowed;
            allowStep(allowed, before, now, header);
            countStray(allowed, kPhaseNames[phase], ms);
            counts.drawn.count(allowed, device->stats().lastPartialAreas, size.width, size.height);
        } else {
            ++counts.whole;
        }
        equalsWholeFrame(kPhaseNames[phase], ms, partial, header);
    };
    runLoop(kEnd);
    loop.onFrame = nullptr;
    EXPECT_EQ(ownerAtHome, goal) << "the double click did not send the card home";
    EXPECT_EQ(card->getOwnerPile(), source) << "the undo button did not bring the card back";
    EXPECT_EQ(mismatches, 0) << "frames that differ from a whole one";
    EXPECT_EQ(strayPixels, 0) << "pixels drawn again away from what moved";
    // The click and the pointer leaving the button are answered whole, the
    // button's fading light is drawn in parts.
    EXPECT_LE(phases[Back].whole, 8) << "the flight back was drawn whole";
    for (int p = 0; p < kPhases; ++p) {
        const PhaseFrames& f = phases[p];
        EXPECT_GT(f.partial, 10) << "the " << kPhaseNames[p] << " was not drawn in parts";
        // Much of what is drawn again changed: places far apart are not
        // drawn as one rectangle around them (which draws four times as
        // much where nothing changed as where something did).
        EXPECT_LE(f.drawn.wasted, f.drawn.covered * 3 / 2)
            << "the " << kPhaseNames[p] << " drew " << f.drawn.wasted << " pixels where nothing changed beside "
            << f.drawn.covered << " where something did";
        std::printf("%s: %d partial frames, %d whole, %lld pixels drawn a partial frame where something changed, "
                    "%lld where nothing did\n",
                    kPhaseNames[p], f.partial, f.whole,
                    static_cast<long long>(f.drawn.covered / std::max(f.partial, 1)),
                    static_cast<long long>(f.drawn.wasted / std::max(f.partial, 1)));
    }
}

// One suite a screen size, each within its own time limit.
std::string motionScreenName(const ::testing::TestParamInfo<MotionScreenSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}
INSTANTIATE_TEST_SUITE_P(Screen1024, MotionFrameTest, ::testing::Values(MotionScreenSize{1024, 768}), motionScreenName);
INSTANTIATE_TEST_SUITE_P(Screen1280, MotionFrameTest, ::testing::Values(MotionScreenSize{1280, 1024}), motionScreenName);

} // namespace
