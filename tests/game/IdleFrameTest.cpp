// The game at rest, run by the engine's own main loop on the test clock:
// with nothing moving no frame is presented for a minute, the logic still
// steps, and a click, a blend or a particle brings frames back at once.

#include "cards/particles/PartikelManager.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/ScreenChanges.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Texture.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUISlider.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "platform/win32/Window.h"
#include "progress/story/StoryManager.h"
#include "tests/game/GameTestAccess.h"
#include "tests/game/GameTestStart.h"
#include "tests/game/TimedActions.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Solitaire::SolitaireGame2;

// Counts what the main loop does with the game, second by second of the
// test clock, and lets a test act at a given time.
struct LoopWatch : sigslot::has_slots, gametest::TimedActions {
    int updates = 0;
    // Render steps that drew and presented, with the time they came at (ms).
    std::vector<uint64_t> presents;

    void onUpdate() {
        ++updates;
        runDue();
    }
    // Connected after the game: the device counts what the game presented.
    uint64_t devicePresents = 0;
    void onRender() {
        const uint64_t now = Ostrel::D3DInterface::getInstance()->getDevice()->stats().presents;
        if (now != devicePresents)
            presents.push_back(nowMs());
        devicePresents = now;
    }
    int presentsBetween(uint64_t fromMs, uint64_t toMs) const {
        int n = 0;
        for (uint64_t t : presents)
            n += t >= fromMs && t < toMs ? 1 : 0;
        return n;
    }
    // The first present at or after a time; ~0 when none came.
    uint64_t firstPresentFrom(uint64_t fromMs) const {
        for (uint64_t t : presents)
            if (t >= fromMs)
                return t;
        return ~uint64_t(0);
    }
};

class IdleFrameTest : public ::testing::Test, protected gametest::GameTestRun {
protected:
    IdleFrameTest() : GameTestRun("idleframe") {}
    static void SetUpTestSuite() { gametest::installEngineServices(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startRun(testsupport::startEngine(), true));
        engine->getTimer()->setPause(1, false);
        game = std::make_unique<SolitaireGame2>();
        ASSERT_TRUE(game->isLoaded());
        Solitaire::StoryManager::instance().clear();
        gametest::addActivePlayer(*game, L"Ruth");
        Ostrel::GUIMenuManagerN::getInstance()->activateMenu(L"HAUPTMENU", -1.0);
        watch.clock = &clock;
        watch.engine = engine;
        watch.devicePresents = Ostrel::D3DInterface::getInstance()->getDevice()->stats().presents;
        engine->sigUpdatePhase.connect(&watch, &LoopWatch::onUpdate);
        engine->sigRenderPhase.connect(&watch, &LoopWatch::onRender);
    }

    void TearDown() override {
        if (engine) {
            engine->sigUpdatePhase.disconnect(&watch);
            engine->sigRenderPhase.disconnect(&watch);
            engine->setResting(false);
            engine->setRunState(0);
        }
        game.reset();
        stopRun();
        gametest::clearGameSingletons();
    }

    // The main loop for `ms` of the test clock.
    void runLoop(uint64_t ms) {
        watch.start = clock.micros();
        watch.endMs = ms;
        EXPECT_EQ(engine->run(), 0);
    }

    HWND mainWindow() { return engine->getMainWindow()->getHandle(); }

    std::unique_ptr<SolitaireGame2> game;
    LoopWatch watch;
};

TEST_F(IdleFrameTest, NothingMovingPresentsNothingForAMinuteWhileTheLogicSteps) {
    // The main menu blends in during the first seconds, then stands still.
    runLoop(65'000);
    EXPECT_GT(watch.presentsBetween(0, 1'000), 0) << "the menu blending in is drawn";
    EXPECT_EQ(watch.presentsBetween(5'000, 65'000), 0);
    // Resting, the loop still steps the logic, at least every 100 ms.
    EXPECT_GE(watch.updates, 600);
    EXPECT_EQ(gametest::currentMenu(), L"HAUPTMENU");
}

// A screen at rest still shows what its last whole frame drew: no texture is
// given back while it rests, so the frame that ends the rest loads nothing
// again. Once whole frames are drawn, a texture none of them uses is given
// back after its idle time.
TEST_F(IdleFrameTest, AScreenAtRestKeepsItsTextures) {
    struct Release {
        void operator()(Ostrel::NamedObject* object) const { object->release(); }
    };
    std::unique_ptr<Ostrel::Texture2D, Release> idle(new Ostrel::Texture2D());
    ASSERT_TRUE(idle->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    idle->setAutoSuspend(true, 2000);
    bool suspendedAtRest = true;
    watch.actions.push_back({30'000, [&] {
                                 suspendedAtRest = idle->isSuspended();
                                 PostMessageW(mainWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
                             }});
    // The menu's blend-in, then rest; after the pointer moves, whole frames
    // while it keeps moving (a change each step).
    struct Mover : sigslot::has_slots {
        LoopWatch* watch;
        void onUpdate() {
            if (watch->nowMs() >= 30'000)
                Ostrel::noteScreenChange();
        }
    } mover;
    mover.watch = &watch;
    engine->sigUpdatePhase.connect(&mover, &Mover::onUpdate);
    runLoop(34'000);
    engine->sigUpdatePhase.disconnect(&mover);
    EXPECT_EQ(watch.presentsBetween(5'000, 30'000), 0) << "the menu rested";
    EXPECT_FALSE(suspendedAtRest) << "given back while the screen rested";
    EXPECT_TRUE(idle->isSuspended()) << "kept through four seconds of whole frames that never drew it";
}

TEST_F(IdleFrameTest, AClickABlendAndAParticleBringFramesBackAtOnce) {
    Ostrel::GUIWindow* panel = gametest::gui().findWindow(L"HM_Hauptmenue");
    ASSERT_NE(panel, nullptr);
    watch.actions.push_back({20'000, [this] {
                                 PostMessageW(mainWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
                                 PostMessageW(mainWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
                                 PostMessageW(mainWindow(), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
                             }});
    // The main menu blends out, with no input.
    watch.actions.push_back({30'000, [panel] { panel->blendToAnimationGoal(L"AUS", 1.0, false); }});
    // A campaign building's puff, a second long, on the menus' particle layer.
    watch.actions.push_back({40'000, [] {
                                 ASSERT_NE(Solitaire::PartikelManager::instance().spawn(
                                               L"BUILDING_0_MUEHLE", D3DXVECTOR2(200.0f, 200.0f)),
                                           nullptr);
                             }});
    runLoop(50'000);
    EXPECT_EQ(watch.presentsBetween(5'000, 20'000), 0);
    for (uint64_t at : {20'000u, 30'000u, 40'000u}) {
        // The action ran in an update at most 100 ms after its time; the
        // frame comes in the render step of that same pass or the next.
        const uint64_t first = watch.firstPresentFrom(at);
        EXPECT_LE(first, at + 200) << "after the action at " << at << " ms";
        // Nothing moves long after it: the loop rests again.
        EXPECT_EQ(watch.presentsBetween(at + 8'000, at + 10'000), 0) << "after the action at " << at << " ms";
    }
    // While the particle flies the frames follow the render rate, no faster.
    const int flying = watch.presentsBetween(40'000, 40'500);
    EXPECT_GE(flying, 10);
    EXPECT_LE(flying, 31);
    // The frame that ends a rest is drawn once: the rest is not caught up
    // with by frames back to back.
    for (uint64_t at : {20'000u, 30'000u, 40'000u}) {
        const uint64_t first = watch.firstPresentFrom(at);
        EXPECT_EQ(watch.presentsBetween(first, first + 1), 1) << "after the action at " << at << " ms";
    }
}

// The first shown label with text away from the screen's corner, depth first
// (a button's caption counts).
Ostrel::GUILabel* firstShownLabel(Ostrel::GUIWindow* w) {
    if (!w || !w->getOptions().m_visible)
        return nullptr;
    auto* label = dynamic_cast<Ostrel::GUILabel*>(w);
    if (auto* button = dynamic_cast<Ostrel::GUIButton*>(w))
        label = button->getLabel();
    if (label && label->isShownOnScreen() && !label->getText().empty()) {
        const FRECT r = label->getRect();
        if (r.right > r.left && r.bottom > r.top && (r.left > 40.0f || r.top > 40.0f) && r.right < 1000.0f &&
            r.bottom < 700.0f)
            return label;
    }
    for (Ostrel::GUIWindow* child : w->getChildren())
        if (Ostrel::GUILabel* found = firstShownLabel(child))
            return found;
    return nullptr;
}

// A label's new text (a clock's tick) redraws only the label's place: the
// rest of the back buffer keeps the last frame, and what is drawn there is
// what a whole frame draws. A hidden label's new text presents nothing.
TEST_F(IdleFrameTest, ANewTextRedrawsOnlyTheLabelsPlace) {
    Ostrel::GUILabel* label = nullptr;
    IDirect3DDevice9* device = testsupport::engineDevice();
    const D3DRECT mark{4, 4, 12, 12};
    testsupport::Image partial, whole;
    bool markIsFarFromLabel = false;
    // A text of its own, no longer one looked up by name.
    watch.actions.push_back({8'000, [&] {
                                 // The main menu stands: a label it shows.
                                 for (Ostrel::GUIWindow* root : gametest::gui().getRoots())
                                     if (!label)
                                         label = firstShownLabel(root);
                                 if (label)
                                     label->setText(label->getText() + L"1");
                                 else
                                     engine->quit(0);
                             }});
    watch.actions.push_back({10'000, [&] {
                                 // A mark the game never draws, away from the label: a partial
                                 // frame leaves it in the back buffer.
                                 const FRECT r = label->getRect();
                                 markIsFarFromLabel = r.left > 40.0f || r.top > 40.0f;
                                 device->Clear(1, &mark, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
                                 label->setText(label->getText() + L"7");
                             }});
    watch.actions.push_back({12'000, [&] {
                                 partial = testsupport::readBackBuffer(device);
                                 Ostrel::noteScreenChange();
                             }});
    watch.actions.push_back({14'000, [&] { whole = testsupport::readBackBuffer(device); }});
    watch.actions.push_back({16'000, [&] {
                                 label->getOptions().m_visible = false;
                                 Ostrel::noteScreenChange();
                             }});
    watch.actions.push_back({20'000, [&] { label->setText(L"12:34"); }});
    runLoop(25'000);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(markIsFarFromLabel);
    EXPECT_LE(watch.firstPresentFrom(10'000), 10'200u) << "the new text is drawn at once";
    EXPECT_EQ(watch.presentsBetween(10'300, 12'000), 0);
    ASSERT_EQ(partial.width, whole.width);
    ASSERT_GT(partial.width, 0u);
    EXPECT_PIXEL(partial, 8, 8, 0xFFFF00FF) << "outside the label the last frame stays";
    EXPECT_FALSE(testsupport::pixelNear(whole, 8, 8, 0xFFFF00FF)) << "a whole frame draws everything";
    // Inside the label's place the partial frame shows what the whole one does.
    // The whole frame shows the text a second time, as one picture of its
    // layers: that blends on the processor and may round a few levels apart.
    const FRECT r = label->getRect();
    int differing = 0;
    for (int y = std::max(0, int(r.top)); y < std::min(int(whole.height), int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(int(whole.width), int(r.right)); ++x)
            differing += testsupport::pixelNear(partial, x, y, whole.at(x, y), 4) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(watch.presentsBetween(19'000, 25'000), 0) << "a hidden label's text shows nowhere";
}

} // namespace

namespace {

// The union of a label's box and its text's, as the screen shows it.
RECT labelPlace(Ostrel::GUILabel& label) {
    RECT text{};
    label.calcTextRect(text);
    const FRECT box = label.getRect();
    return RECT{std::min(LONG(box.left), text.left), std::min(LONG(box.top), text.top),
                std::max(LONG(box.right), text.right), std::max(LONG(box.bottom), text.bottom)};
}

bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Runs a test's look at each frame from the engine's render phase.
struct FrameRecorder : sigslot::has_slots {
    std::function<void()> run;
    void onRender() { run(); }
};

// Some particle or emitter is alive, on any layer.
bool particlesLive() {
    const Solitaire::PartikelManager& particles = Solitaire::PartikelManager::instance();
    return !particles.getLiveEmitters().empty() || !particles.getLiveParticles().empty();
}

// The frames the loop presents, as the device counts them: when, whether only
// a part was shown and which, and whether a sparkle flew (the frame after the
// last particle went still still shows where it was; left alone, the game
// draws such a frame a step later).
struct PresentedFrame {
    uint64_t atMs;
    bool partial;
    bool sparkle;
    std::vector<RECT> areas;
};
struct PresentLog {
    IDirect3DDevice9* device;
    std::vector<PresentedFrame> frames;
    uint64_t seen, partials;
    int sinceLive = 3;    // phases since particles were last alive
    bool sparkle = false; // the last phase shows a sparkle
    explicit PresentLog(IDirect3DDevice9* d)
        : device(d), seen(d->stats().presents), partials(d->stats().partialPresents) {}
    // Called once in each render phase; true when the phase presented.
    bool note(uint64_t nowMs) {
        const auto& stats = device->stats();
        sinceLive = particlesLive() ? 0 : std::min(sinceLive + 1, 3);
        sparkle = sinceLive <= 2;
        const bool presented = stats.presents != seen;
        if (presented)
            frames.push_back({nowMs, stats.partialPresents != partials, sparkle, stats.lastPartialAreas});
        seen = stats.presents;
        partials = stats.partialPresents;
        return presented;
    }
};

// The smallest rectangle that holds both, grown by a margin on every side.
RECT joined(const RECT& a, const RECT& b, LONG margin = 0) {
    return RECT{std::min(a.left, b.left) - margin, std::min(a.top, b.top) - margin,
                std::max(a.right, b.right) + margin, std::max(a.bottom, b.bottom) + margin};
}

// The pixels inside a rectangle (cut to the pictures) where two pictures differ.
int pixelsDifferingIn(const testsupport::Image& a, const testsupport::Image& b, const RECT& r) {
    int differing = 0;
    for (int y = std::max(0, int(r.top)); y < std::min(int(b.height), int(r.bottom)); ++y)
        for (int x = std::max(0, int(r.left)); x < std::min(int(b.width), int(r.right)); ++x)
            differing += testsupport::pixelNear(a, x, y, b.at(x, y)) ? 0 : 1;
    return differing;
}

// A label of the game's header: the window of that name or its button's label.
Ostrel::GUILabel* headerLabel(const wchar_t* name) {
    Ostrel::GUIWindow* w = gametest::gui().findWindow(name);
    auto* label = dynamic_cast<Ostrel::GUILabel*>(w);
    if (auto* button = dynamic_cast<Ostrel::GUIButton*>(w))
        label = button->getLabel();
    return label;
}

// The clock's and the points' places with room for their outlines.
RECT clockAndPointsPlace(Ostrel::GUILabel& clock, Ostrel::GUILabel& points) {
    return joined(labelPlace(clock), labelPlace(points), 16);
}

// Display-mode changes from the options screen with idle stretches between
// them: whole frames drawn long enough for textures no screen uses to be
// given back, and rests in which nothing is drawn. The player's path that
// once ended in a crash: full screen off, the question left to run out, full
// screen off again and back; then the question answered. The stretches are
// shifted by a fraction from round to round. Under the sanitizers a texture
// or a glyph touched after it was given back fails the run.
TEST_F(IdleFrameTest, ModeChangesBetweenIdleStretchesTouchNothingGivenBack) {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    const uint64_t resetsBefore = d3d->getDevice()->stats().resets;
    // The options screen's full-screen slider set and the screen left by its
    // back button, as a player leaves it.
    const auto chooseAndLeave = [this](bool fullscreen) {
        if (gametest::currentMenu() != L"OPTIONENMENU")
            Ostrel::GUIMenuManagerN::getInstance()->activateMenu(L"OPTIONENMENU", -1.0);
        auto* slider = dynamic_cast<Ostrel::GUISlider*>(gametest::gui().findWindow(L"FullscreenSlider"));
        Ostrel::GUIWindow* back = gametest::gui().findWindow(L"O_Back");
        ASSERT_TRUE(slider && back);
        slider->setValue(fullscreen ? 1.0f : 0.0f);
        game->onButtonClicked(*back);
    };
    // Whole frames between these times: a change on every update.
    struct Busy : sigslot::has_slots {
        LoopWatch* watch;
        std::vector<std::pair<uint64_t, uint64_t>> spans;
        void onUpdate() {
            for (const auto& [from, to] : spans)
                if (watch->nowMs() >= from && watch->nowMs() < to)
                    Ostrel::noteScreenChange();
        }
    } busy;
    busy.watch = &watch;
    int changes = 0;
    uint64_t t = 2'000;
    watch.actions.push_back({t, [] { Ostrel::GUIMenuManagerN::getInstance()->activateMenu(L"OPTIONENMENU", -1.0); }});
    for (int round = 0; round < 6; ++round) {
        const uint64_t shift = uint64_t(round) * 370;
        const bool fullscreen = round % 2 == 0;
        t += 1'000;
        watch.actions.push_back({t, [&, fullscreen] {
                                     chooseAndLeave(fullscreen);
                                     ++changes;
                                 }});
        // Through the question until it runs out and reverts.
        busy.spans.push_back({t, t + 11'000 + shift});
        t += 11'000 + shift;
        // Right after the revert the same change again, then a short wait.
        watch.actions.push_back({t, [&, fullscreen] {
                                     chooseAndLeave(fullscreen);
                                     ++changes;
                                 }});
        busy.spans.push_back({t, t + 2'500});
        t += 2'500;
        // Answered: kept on odd rounds, declined on even ones.
        watch.actions.push_back({t, [d3d, round] {
                                     if (d3d->getInitParams()->m_confirmPending)
                                         d3d->confirmDisplayMode(round % 2 == 1);
                                 }});
        // A rest, then whole frames long enough for what the screens left
        // behind to be given back.
        t += 6'000;
        busy.spans.push_back({t, t + 6'000 + shift});
        t += 6'000 + shift;
    }
    engine->sigUpdatePhase.connect(&busy, &Busy::onUpdate);
    runLoop(t + 2'000);
    engine->sigUpdatePhase.disconnect(&busy);
    EXPECT_EQ(changes, 12);
    EXPECT_GE(d3d->getDevice()->stats().resets, resetsBefore + 12);
    EXPECT_FALSE(d3d->getInitParams()->m_confirmPending);
    // The display as the suite's other tests find it: windowed.
    if (!d3d->getPresentParams()->Windowed)
        d3d->changeDisplayMode(d3d->getInitParams()->m_displayMode, 0, false);
}

} // namespace

// A dealt game left alone: its clock ticks once a second and its points
// drain. Each second one frame redraws the clock's place (the drained points
// beside it change in that same frame) and nothing else is presented, but
// for the charged hint's sparkle, which flies now and then. The hint's bar
// fills in the first ten seconds of the game.
TEST_F(IdleFrameTest, AnUntouchedGameRedrawsItsClocksPlaceOnceASecondAndNothingElse) {
    ASSERT_NO_FATAL_FAILURE(dealFreeGame(*game, L"KLONDIKE", L"KLONDIKE_1"));
    Ostrel::GUILabel* clock = headerLabel(L"I_Time");
    Ostrel::GUILabel* points = headerLabel(L"I_Points");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(points, nullptr);
    PresentLog log(testsupport::engineDevice());
    // The clock's and the points' texts each presented frame showed.
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    FrameRecorder recorder;
    recorder.run = [&] {
        if (log.note(watch.nowMs()))
            shown.emplace_back(clock->getText(), points->getText());
    };
    engine->sigRenderPhase.connect(&recorder, &FrameRecorder::onRender);
    runLoop(23'000);
    engine->sigRenderPhase.disconnect(&recorder);
    const RECT clockPlace = labelPlace(*clock);
    const RECT both = clockAndPointsPlace(*clock, *points);
    int stillFrames = 0;
    std::vector<std::wstring> clockTexts, pointTexts;
    for (size_t i = 0; i < log.frames.size(); ++i) {
        const PresentedFrame& f = log.frames[i];
        if (f.atMs < 8'000 || f.atMs >= 23'000)
            continue;
        if (clockTexts.empty() || clockTexts.back() != shown[i].first)
            clockTexts.push_back(shown[i].first);
        if (pointTexts.empty() || pointTexts.back() != shown[i].second)
            pointTexts.push_back(shown[i].second);
        if (f.sparkle)
            continue;
        ++stillFrames;
        EXPECT_TRUE(f.partial) << "a whole frame at " << f.atMs << " ms";
        bool clockShown = false;
        for (const RECT& a : f.areas) {
            EXPECT_TRUE(contains(both, a)) << "a frame at " << f.atMs << " ms redraws beyond the clock and points";
            clockShown = clockShown || contains(a, clockPlace);
        }
        EXPECT_TRUE(clockShown) << "a frame at " << f.atMs << " ms misses the clock";
    }
    // Fifteen seconds: fifteen ticks, give or take the edges, and no frame
    // between them.
    EXPECT_GE(clockTexts.size(), 14u);
    EXPECT_LE(stillFrames, 16);
    EXPECT_GE(pointTexts.size(), 2u) << "the points drained";
}

// The hint bar fills over the first ten seconds of a game: each of its steps
// redraws only the bar's place (beside the clock's ticks and the points), and
// the filled bar a frame drew in parts is the bar a whole frame draws.
TEST_F(IdleFrameTest, TheFillingHintBarRedrawsOnlyItsOwnPlace) {
    ASSERT_NO_FATAL_FAILURE(dealFreeGame(*game, L"KLONDIKE", L"KLONDIKE_1"));
    Ostrel::GUIWindow* bar = gametest::gui().findWindow(L"I_TIPP");
    Ostrel::GUILabel* clock = headerLabel(L"I_Time");
    Ostrel::GUILabel* points = headerLabel(L"I_Points");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(points, nullptr);
    IDirect3DDevice9* device = testsupport::engineDevice();
    PresentLog log(device);
    // Once the bar is full and nothing sparkles: the back buffer drawn in
    // parts, then the next frame drawn whole.
    testsupport::Image inParts, whole;
    FrameRecorder recorder;
    recorder.run = [&] {
        const bool presented = log.note(watch.nowMs());
        if (!whole.px.empty())
            return;
        if (watch.nowMs() < 11'000 || log.sparkle) {
            inParts = testsupport::Image{};
            return;
        }
        if (inParts.px.empty()) {
            inParts = testsupport::readBackBuffer(device);
            Ostrel::noteScreenChange();
        } else if (presented) {
            whole = testsupport::readBackBuffer(device);
        }
    };
    engine->sigRenderPhase.connect(&recorder, &FrameRecorder::onRender);
    runLoop(16'000);
    engine->sigRenderPhase.disconnect(&recorder);
    const FRECT b = bar->getRect();
    const RECT barPlace{LONG(b.left) - 2, LONG(b.top) - 2, LONG(b.right) + 2, LONG(b.bottom) + 2};
    const RECT labels = clockAndPointsPlace(*clock, *points);
    int filling = 0;
    for (const PresentedFrame& f : log.frames) {
        // The cards have landed after three seconds; the bar is full at ten.
        if (f.atMs < 3'000 || f.atMs >= 10'000 || f.sparkle)
            continue;
        ++filling;
        EXPECT_TRUE(f.partial) << "a whole frame at " << f.atMs << " ms";
        // A step of the bar and a tick of the clock in one frame are two
        // places: the screen between them is not drawn again.
        for (const RECT& a : f.areas)
            EXPECT_TRUE(contains(barPlace, a) || contains(labels, a))
                << "a frame at " << f.atMs << " ms redraws " << a.left << "," << a.top << " - " << a.right << ","
                << a.bottom;
    }
    // The bar steps many times a second while it fills.
    EXPECT_GT(filling, 20);
    ASSERT_FALSE(whole.px.empty()) << "no quiet moment after the bar filled";
    ASSERT_EQ(inParts.width, whole.width);
    EXPECT_EQ(pixelsDifferingIn(inParts, whole, barPlace), 0) << "the bar drawn in parts differs from the bar drawn whole";
}

// A sparkle while the player is away is drawn at a third of the render rate
// (a frame every three steps' time, the loop waking once for each); input brings
// the full rate back at once. The hint's reminder sparkle is set off at the
// bar twice: at 4 s, left alone since the deal, and at 6.1 s, with the
// pointer moving from 6 s on.
TEST_F(IdleFrameTest, LeftAloneASparkleIsDrawnAtAThirdOfTheRateAndInputBringsTheFullRateBack) {
    ASSERT_NO_FATAL_FAILURE(dealFreeGame(*game, L"KLONDIKE", L"KLONDIKE_1"));
    Ostrel::GUIWindow* bar = gametest::gui().findWindow(L"I_TIPP");
    ASSERT_NE(bar, nullptr);
    const FRECT b = bar->getRect();
    const D3DXVECTOR2 centre((b.left + b.right) * 0.5f, (b.top + b.bottom) * 0.5f);
    auto sparkle = [centre] {
        ASSERT_NE(Solitaire::PartikelManager::instance().spawnAlongPath(L"TIPP_READY_EMITTER_ERINNERN", centre,
                                                                       centre, 0.25f, 2),
                  nullptr);
    };
    watch.actions.push_back({4'000, sparkle});
    for (uint64_t t = 6'000; t < 7'000; t += 50)
        watch.actions.push_back({t, [this] { PostMessageW(mainWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); }});
    watch.actions.push_back({6'100, sparkle});
    IDirect3DDevice9* device = testsupport::engineDevice();
    uint64_t seen = device->stats().presents;
    struct Span {
        uint64_t from, to;
        int steps = 0, presents = 0;
        uint64_t firstPresent = 0, lastPresent = 0;
    } spans[] = {{4'000, 6'000}, {6'100, 7'000}};
    FrameRecorder recorder;
    recorder.run = [&] {
        const uint64_t presents = device->stats().presents;
        const uint64_t now = watch.nowMs();
        for (Span& s : spans)
            if (now >= s.from && now < s.to && particlesLive()) {
                ++s.steps;
                if (presents != seen) {
                    if (s.presents++ == 0)
                        s.firstPresent = now;
                    s.lastPresent = now;
                }
            }
        seen = presents;
    };
    engine->sigRenderPhase.connect(&recorder, &FrameRecorder::onRender);
    runLoop(7'500);
    engine->sigRenderPhase.disconnect(&recorder);
    const Span& alone = spans[0];
    const Span& moving = spans[1];
    ASSERT_GE(alone.presents, 10) << "the sparkle left alone flew";
    ASSERT_GE(moving.presents, 20) << "the sparkle with the pointer moving flew";
    // Every step the loop runs draws the sparkle; left alone the steps come
    // three render steps apart. With the pointer moving, a render step that
    // comes right after a message, before the next update, finds nothing new
    // to draw.
    EXPECT_GE(alone.presents, alone.steps - 1);
    EXPECT_GE(moving.presents, moving.steps * 9 / 10);
    const double renderStepMs = engine->getRenderStep() * 1000.0;
    const double aloneApart = double(alone.lastPresent - alone.firstPresent) / double(alone.presents - 1);
    const double movingApart = double(moving.lastPresent - moving.firstPresent) / double(moving.presents - 1);
    EXPECT_NEAR(aloneApart, 3.0 * renderStepMs, 0.15 * renderStepMs);
    EXPECT_NEAR(movingApart, renderStepMs, 0.15 * renderStepMs);
}

// The charged hint's sparkle, left alone: each of its frames redraws only
// around the hint bar (the clock's tick in the same frame is its own place),
// and once the sparkle is gone the screen there is what a whole frame draws.
// The bar is full after ten seconds; its reminder sparkles every 5-10 s.
TEST_F(IdleFrameTest, TheHintsSparkleRedrawsOnlyAroundTheHintBar) {
    ASSERT_NO_FATAL_FAILURE(dealFreeGame(*game, L"KLONDIKE", L"KLONDIKE_1"));
    Ostrel::GUIWindow* bar = gametest::gui().findWindow(L"I_TIPP");
    ASSERT_NE(bar, nullptr);
    IDirect3DDevice9* device = testsupport::engineDevice();
    struct Sparkle {
        int frames = 0, wholeFrames = 0, presents = 0;
        std::vector<RECT> areas;
    } sparkle;
    uint64_t seenPresents = device->stats().presents, seenPartials = device->stats().partialPresents;
    bool flying = false;
    int afterStep = -1; // steps since the first sparkle ended
    testsupport::Image afterSparkle, whole;
    FrameRecorder recorder;
    recorder.run = [&] {
        const auto& stats = device->stats();
        const bool live = particlesLive();
        const bool presented = stats.presents != seenPresents;
        // A frame while it flies, and the one after, which clears its last place.
        if (presented && (live || flying) && afterStep < 0 && watch.nowMs() >= 12'000) {
            ++sparkle.frames;
            sparkle.presents += int(stats.presents - seenPresents);
            if (stats.partialPresents == seenPartials) {
                ++sparkle.wholeFrames;
                ADD_FAILURE() << "a whole frame at " << watch.nowMs() << " ms";
            }
            else
                sparkle.areas.insert(sparkle.areas.end(), stats.lastPartialAreas.begin(),
                                     stats.lastPartialAreas.end());
        }
        if (flying && !live && sparkle.frames > 0 && afterStep < 0)
            afterStep = 0;
        flying = live;
        seenPresents = stats.presents;
        seenPartials = stats.partialPresents;
        if (afterStep < 0 || !whole.px.empty())
            return;
        ++afterStep;
        if (afterStep == 2) {
            afterSparkle = testsupport::readBackBuffer(device);
            // The next frame is a whole one.
            Ostrel::noteScreenChange();
        } else if (afterStep == 3 && presented) {
            whole = testsupport::readBackBuffer(device);
        }
    };
    engine->sigRenderPhase.connect(&recorder, &FrameRecorder::onRender);
    runLoop(30'000);
    engine->sigRenderPhase.disconnect(&recorder);
    ASSERT_GT(sparkle.frames, 10) << "the charged hint sparkled within 30 s";
    // Its particles drift a few pixels a second and are at most 40 across.
    const FRECT b = bar->getRect();
    const RECT near{LONG(b.left) - 80, LONG(b.top) - 80, LONG(b.right) + 80, LONG(b.bottom) + 80};
    Ostrel::GUILabel* clock = headerLabel(L"I_Time");
    Ostrel::GUILabel* points = headerLabel(L"I_Points");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(points, nullptr);
    const RECT labels = clockAndPointsPlace(*clock, *points);
    for (const RECT& a : sparkle.areas)
        EXPECT_TRUE(contains(near, a) || contains(labels, a))
            << "a sparkle frame redraws " << a.left << "," << a.top << " - " << a.right << "," << a.bottom;
    ASSERT_FALSE(whole.px.empty());
    ASSERT_EQ(afterSparkle.width, whole.width);
    EXPECT_EQ(pixelsDifferingIn(afterSparkle, whole, near), 0) << "the sparkle left a trace";
}
