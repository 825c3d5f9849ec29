/*
 * Runs the display code against a made-up desktop and an offscreen device. The first tests need no
 * device: a test display supplies the modes, the start-up settings filter them, and the list, the
 * mode texts and the nearest-mode choice are compared with worked results. The device tests go
 * through the whole start-up, with a recorder noting the signals in the order they arrive, so that
 * a reset or a mode change is checked as one sequence. The last tests write the parameters to XML,
 * read them back and check the defaults. Test display and engine parameters are shared by the
 * process, so tests that change them set them back.
 */
#include "engine/display/D3DInterface.h"
#include "core/ConsoleCommand.h"
#include "core/data/XMLNode.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Display.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Ostrel;

D3DDISPLAYMODE mode(UINT w, UINT h, UINT hz, D3DFORMAT f) {
    D3DDISPLAYMODE m;
    m.Width = w;
    m.Height = h;
    m.RefreshRate = hz;
    m.Format = f;
    return m;
}

// The work area is 63 rows lower than the desktop (1080 - 1017), so a mode can fit the screen and
// still be too high for a window. Beside the common sizes at 32 and 16 bits there is one size with
// a second rate, one 30 bit mode and one size larger than the desktop, which gives the filters
// something to drop or to order.
win32::TestDisplay testDisplay() {
    win32::TestDisplay d;
    d.desktop = {1920, 1080, 60, 32};
    d.workAreaWidth = 1920;
    d.workAreaHeight = 1017;
    // The first entry names its type; the bare braces after it give the compiler nothing to deduce
    // one from.
    for (auto s : {std::pair{800, 600},
                   {1024, 768},
                   {1280, 720},
                   {1280, 1024},
                   {1680, 1050},
                   {1920, 1080},
                   {2560, 1440}}) {
        d.modes.push_back({s.first, s.second, 60, 32});
        d.modes.push_back({s.first, s.second, 60, 16});
    }
    d.modes.push_back({1024, 768, 75, 32});
    d.modes.push_back({1920, 1080, 60, 30});
    return d;
}

// The fixed start-up settings of the game.
void gameSettings(D3DInitParams& p) {
    p.m_autoDegrade = true;
    p.m_reapplyOnChange = true;
    p.m_allowLargerThanDesktop = false;
    p.m_useIncludeList = true;
    p.m_includeList = {{1024, 768}, {1280, 720}, {1680, 1050}, {1920, 1080}};
}

// Turns the signals into text in a single list, so their order across different signals can be
// compared at once. The seconds left and the final answer of a confirmation go to lists of their
// own and do not show up among the events. Tests clear the events before the step they look at.
struct Recorder : sigslot::has_slots {
    std::vector<std::string> events;
    std::vector<float> secondsLeft;
    std::vector<bool> results;
    void beforeReset() { events.push_back("before"); }
    void afterReset() { events.push_back("after"); }
    void resized(const uint32_t& w, const uint32_t& h) {
        events.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
    }
    void created() { events.push_back("created"); }
    void modeChanged(const D3DDISPLAYMODE& m) { events.push_back("mode " + std::to_string(m.Width)); }
    void degraded() { events.push_back("degraded"); }
    void confirmRequired() { events.push_back("confirm"); }
    void seconds(const float& s) { secondsLeft.push_back(s); }
    void result(const bool& keep) { results.push_back(keep); }
    void connect(D3DInterface& d) {
        d.sigBeforeReset.connect(this, &Recorder::beforeReset);
        d.sigAfterReset.connect(this, &Recorder::afterReset);
        d.sigBackBufferResized.connect(this, &Recorder::resized);
        d.sigDeviceCreated.connect(this, &Recorder::created);
        d.sigModeChanged.connect(this, &Recorder::modeChanged);
        d.sigResolutionDegraded.connect(this, &Recorder::degraded);
        d.sigConfirmRequired.connect(this, &Recorder::confirmRequired);
        d.sigConfirmSecondsLeft.connect(this, &Recorder::seconds);
        d.sigConfirmResult.connect(this, &Recorder::result);
    }
};

class DisplayModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        win32::setTestDisplay(testDisplay());
    }
    void TearDown() override { win32::setTestDisplay(std::nullopt); }
};

TEST_F(DisplayModeTest, ModeListWithTheGameSettings) {
    MainWindow window;
    D3DInitParams& params = OstrelEngine::getInstance()->getParams().m_d3d;
    // The list is built from the engine's shared parameters, so the whole record is copied here
    // and put back at the end of the test.
    const D3DInitParams saved = params;
    gameSettings(params);
    D3DInterface d3d;
    // Taking the start parameters builds the list (no window is needed for that part).
    d3d.createWindow();
    const auto& list = d3d.getDisplayModes();
    std::vector<std::string> got;
    for (const auto& m : list) {
        got.push_back(std::to_string(m.Width) + "x" + std::to_string(m.Height) + "/" +
                      std::to_string(m.Format) + "/" + std::to_string(m.RefreshRate));
    }
    // A2R10G10B10 first (desktop only, as the include list allows), then X8R8G8B8; R5G6B5 is not searched.
    const std::vector<std::string> want = {"1024x768/22/60",  "1024x768/22/75",  "1280x720/22/60",
                                           "1680x1050/22/60", "1920x1080/35/60", "1920x1080/22/60"};
    // Sixteen modes go in. The include list drops 800x600, 1280x1024 and 2560x1440, and the 16 bit
    // modes fall out with their format. The rest is ordered by size, then by format with 35
    // (A2R10G10B10) before 22 (X8R8G8B8), then by rate.
    EXPECT_EQ(got, want);
    EXPECT_EQ(d3d.findDisplayModeIndex(mode(1280, 720, 60, D3DFMT_X8R8G8B8)), 2);
    // The search wants an exact match: 75 Hz exists at 1024x768 only, so this size with that rate
    // gives -1 and not the nearest entry.
    EXPECT_EQ(d3d.findDisplayModeIndex(mode(1280, 720, 75, D3DFMT_X8R8G8B8)), -1);
    EXPECT_EQ(d3d.getDisplayModeText(list[1], L" "), L"1024x768 32 bit 75 Hz");
    EXPECT_EQ(d3d.getDisplayModeText(list[4], L" "), L"1920x1080 A2R10G10B10 60 Hz");

    // Nearest-mode scores.
    params.m_maxWidth = params.m_maxHeight = 0xFFFFFFFF;
    // With the upper bounds out of the way, only the distance to the wanted mode decides.
    const D3DDISPLAYMODE w1 = mode(1920, 1080, 60, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d.findNearestMode(&w1)->Format, D3DFMT_X8R8G8B8);
    const D3DDISPLAYMODE w2 = mode(1024, 768, 75, D3DFMT_X8R8G8B8);
    const D3DDISPLAYMODE* n2 = d3d.findNearestMode(&w2);
    EXPECT_EQ(n2->Width, 1024u);
    EXPECT_EQ(n2->RefreshRate, 75u);
    const D3DDISPLAYMODE w3 = mode(1024, 768, 70, D3DFMT_X8R8G8B8);
    // 70 is 10 away from 60 but only 5 away from 75.
    EXPECT_EQ(d3d.findNearestMode(&w3)->RefreshRate, 75u);
    // A wanted refresh rate of 0xFFFFFFFF counts as -1: the lowest rate wins.
    const D3DDISPLAYMODE w4 = mode(1024, 768, 0xFFFFFFFF, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d3d.findNearestMode(&w4)->RefreshRate, 60u);
    // Bounds that exclude everything: the smallest size, nearest in format and rate.
    params.m_maxWidth = 100;
    // Although 1920x1080 is wanted and no mode is as narrow as 100, the answer is still an entry
    // of the list. Of the two rates at 1024x768 the one equal to the wanted 60 is taken.
    const D3DDISPLAYMODE* n5 = d3d.findNearestMode(&w1);
    EXPECT_EQ(n5->Width, 1024u);
    EXPECT_EQ(n5->RefreshRate, 60u);
    // Bounds of the work area: neither 1920x1080 nor 1680x1050 fits a 1017 high work area.
    params.m_maxWidth = 1920;
    params.m_maxHeight = 1017;
    // That leaves 1280x720 and 1024x768, and the first is nearer to 1920x1080.
    EXPECT_EQ(d3d.findNearestMode(&w1)->Width, 1280u);
    params = saved;
}

TEST(DisplayModeScores, TheWorkedExamples) {
    // 1920x1080 X8 60 against 1680x1050 X8 60 (270) and 1920x1080 A2R10G10B10 60 (260).
    ASSERT_TRUE(win32::initVideo());
    // A larger desktop than in the other tests, so 1920x1080 fits into the work area and the
    // scores alone decide. That size is offered with 30 bits only, never in the wanted format.
    win32::TestDisplay d;
    d.desktop = {2560, 1600, 60, 32};
    d.workAreaWidth = 2560;
    d.workAreaHeight = 1500;
    d.modes = {{1680, 1050, 60, 32}, {1920, 1080, 60, 30}, {1024, 768, 60, 32}, {1280, 720, 75, 32}};
    win32::setTestDisplay(d);
    D3DInitParams& params = OstrelEngine::getInstance()->getParams().m_d3d;
    const D3DInitParams saved = params;
    params.m_useExcludeList = true;
    params.m_useIncludeList = false;
    params.m_stopAfterFormats.clear();
    D3DInterface d3d;
    d3d.createWindow();
    const D3DDISPLAYMODE a = mode(1920, 1080, 60, D3DFMT_X8R8G8B8);
    // The lower score is the nearer mode: the right size in another format (260) beats the right
    // format in a smaller size (270).
    EXPECT_EQ(d3d.findNearestMode(&a)->Format, D3DFMT_A2R10G10B10);
    const D3DDISPLAYMODE b = mode(1024, 768, 75, D3DFMT_X8R8G8B8);
    // 75 Hz is offered at 1280x720 only, but a matching size weighs more than a matching rate, so
    // 1024x768 at 60 Hz is chosen.
    EXPECT_EQ(d3d.findNearestMode(&b)->Width, 1024u);
    params = saved;
    win32::setTestDisplay(std::nullopt);
}

TEST(DisplayModeText, RateWrittenOnlyWhenTheDisplayReportsOne) {
    const D3DInterface d3d;
    // A rate of 0 drops the part with Hz and an unknown format drops the part with the bits. The
    // separator goes with them, so no blank is left at the end.
    const struct {
        D3DDISPLAYMODE mode;
        const wchar_t* want;
    } cases[] = {
        {mode(1024, 768, 75, D3DFMT_X8R8G8B8), L"1024x768 32 bit 75 Hz"},
        {mode(1920, 1080, 60, D3DFMT_A2R10G10B10), L"1920x1080 A2R10G10B10 60 Hz"},
        {mode(1024, 768, 0, D3DFMT_X8R8G8B8), L"1024x768 32 bit"},
        {mode(800, 600, 0, D3DFMT_R5G6B5), L"800x600 16 bit"},
        {mode(640, 480, 0, D3DFMT_UNKNOWN), L"640x480"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode.Width << "x" << c.mode.Height << " at " << c.mode.RefreshRate);
        EXPECT_EQ(d3d.getDisplayModeText(c.mode, L" "), c.want);
    }
}

TEST(DisplayModeScores, EmptyListAnswersTheWantedMode) {
    D3DInterface d3d;
    const D3DDISPLAYMODE w = mode(800, 600, 60, D3DFMT_R5G6B5);
    // Neither createWindow nor init has run, so there are no modes to choose from. The answer is
    // still a valid pointer, to a mode with the wanted values.
    const D3DDISPLAYMODE* n = d3d.findNearestMode(&w);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Width, 800u);
    EXPECT_EQ(n->Format, D3DFMT_R5G6B5);
}

// A device on the offscreen driver through the whole start-up path.
class D3DInterfaceDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
        win32::setTestDisplay(testDisplay());
        params = std::make_unique<D3DInitParams>(&window);
        gameSettings(*params);
        params->m_displayMode = mode(1024, 768, 60, D3DFMT_X8R8G8B8);
        d3d = std::make_unique<D3DInterface>();
        // Has to come before init, which sends the device-created signal while it runs.
        rec.connect(*d3d);
        // The interface works on this very record, not on a copy: the console commands tested
        // below change it. The record must therefore outlive the interface.
        ASSERT_TRUE(d3d->init(params.get()));
        ASSERT_NE(d3d->getDevice(), nullptr);
    }
    void TearDown() override {
        // The interface goes first, while the recorder, the parameters and the window it works
        // with still exist. Left to the destructors, the recorder would go before it, as members
        // are destroyed in reverse order.
        d3d.reset();
        win32::setTestDisplay(std::nullopt);
        win32::resetMessageQueue();
    }
    // Fills the back buffer, shows it and returns the pixel half way through the data read back,
    // which is index 393216 at 1024x768. A result of 0 means nothing could be read; the tests pass
    // colours with full alpha, so that cannot be taken for a match.
    D3DCOLOR clearAndRead(D3DCOLOR c) {
        IDirect3DDevice9* dev = d3d->getDevice();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, c, 1.f, 0);
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        IDirect3DSurface9* bb = nullptr;
        dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
        std::vector<D3DCOLOR> px;
        UINT w = 0, h = 0;
        dev->readPixels(bb, px, w, h);
        // GetBackBuffer adds a reference. If it were kept, a later reset of the device would fail,
        // because Direct3D 9 wants the back buffer released first.
        bb->Release();
        return px.empty() ? 0 : px[px.size() / 2];
    }

    MainWindow window;
    std::unique_ptr<D3DInitParams> params;
    std::unique_ptr<D3DInterface> d3d;
    Recorder rec;
};

TEST_F(D3DInterfaceDeviceTest, StartsWindowedAtTheChosenMode) {
    EXPECT_TRUE(d3d->isInitialised());
    // A first start sends this one signal and none of those that belong to a reset or a resize.
    EXPECT_EQ(rec.events, std::vector<std::string>{"created"});
    EXPECT_EQ(d3d->getWidth(), 1024u);
    const D3DPRESENT_PARAMETERS* pp = d3d->getPresentParams();
    EXPECT_EQ(pp->BackBufferWidth, 1024u);
    EXPECT_EQ(pp->MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(window.getWidth(), 1024);
    EXPECT_FALSE(window.isFullscreen());
    RECT r;
    EXPECT_EQ(d3d->getScreenRect(&r)->right, 1024);
    EXPECT_EQ(clearAndRead(0xFF204060), 0xFF204060u);
}

TEST_F(D3DInterfaceDeviceTest, ASecondStartKeepsTheRunningDevice) {
    IDirect3DDevice9* dev = d3d->getDevice();
    // Forgets the "created" from SetUp, so that a second one would be noticed.
    rec.events.clear();
    EXPECT_TRUE(d3d->init(params.get()));
    EXPECT_EQ(d3d->getDevice(), dev) << "no second device is made";
    EXPECT_TRUE(rec.events.empty()) << "the device-created signal is not sent again";
    EXPECT_EQ(clearAndRead(0xFF102030), 0xFF102030u);
}

TEST_F(D3DInterfaceDeviceTest, LostDeviceIsResetInOrderAndKeepsWorking) {
    rec.events.clear();
    IDirect3DDevice9* dev = d3d->getDevice();
    // The device now stays lost until the hold is released. In the meantime each check answers
    // false and sends no signal, however often it is called.
    dev->testLoseDevice(true);
    EXPECT_FALSE(d3d->checkDevice());
    EXPECT_FALSE(d3d->checkDevice());
    EXPECT_TRUE(rec.events.empty());
    dev->testReleaseLostHold();
    EXPECT_FALSE(d3d->checkDevice()); // this pass resets
    // Direct3D 9 needs resources of the default pool released before a reset and made again after
    // it, so the order of the first two matters. The size is announced even though it has not
    // changed.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"before", "after", "resized 1024x768"}));
    // The pass that resets the device still answers false, so work with the device goes on one
    // pass later.
    EXPECT_TRUE(d3d->checkDevice());
    EXPECT_EQ(clearAndRead(0xFF0A0B0C), 0xFF0A0B0Cu);
}

TEST_F(D3DInterfaceDeviceTest, ModeChangeWithConfirmationRevertsAfterTenSeconds) {
    // The countdown reads this clock, so ten seconds pass here without waiting.
    crt::TestClock clock(1000000);
    rec.events.clear();
    // The -1 leaves the window as it is, where 0 asks for windowed and 1 for full screen. The last
    // argument asks for a confirmation: the new mode is applied at once and taken back unless it
    // is confirmed in time.
    EXPECT_TRUE(d3d->changeDisplayMode(mode(1280, 720, 60, D3DFMT_X8R8G8B8), -1, true));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"before", "after", "resized 1280x720", "mode 1280", "confirm"}));
    EXPECT_EQ(d3d->getWidth(), 1280u);
    // While pending, the file keeps the old mode.
    XMLNode node(L"D3DINITPARAMS");
    params->write(node);
    // The device already runs at 1280 while the old width is written, so a program that ends
    // before the answer does not store an unconfirmed mode.
    EXPECT_EQ(node.findChild(L"DISP_MODE")->findAttribute(L"RES_X")->asInt(), 1024);
    d3d->updateModeConfirmation();
    ASSERT_EQ(rec.secondsLeft.size(), 1u);
    EXPECT_FLOAT_EQ(rec.secondsLeft.back(), 10.f);
    clock.advanceMs(4000);
    d3d->updateModeConfirmation();
    EXPECT_FLOAT_EQ(rec.secondsLeft.back(), 6.f);
    // 4000 + 6001 ms is one past the limit of 10000.
    clock.advanceMs(6001);
    rec.events.clear();
    d3d->updateModeConfirmation();
    EXPECT_EQ(rec.results, std::vector<bool>{false});
    EXPECT_EQ(d3d->getWidth(), 1024u);
    // Going back is a complete mode change with its own reset and signals, but it does not ask for
    // confirmation again.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"before", "after", "resized 1024x768", "mode 1024"}));
    // Nothing pending any more.
    d3d->updateModeConfirmation();
    d3d->confirmDisplayMode(true);
    // A late answer is ignored: no second result is sent, and the mode stays as it is.
    EXPECT_EQ(rec.results.size(), 1u);
}

TEST_F(D3DInterfaceDeviceTest, ConfirmKeepsAndRejectReverts) {
    crt::TestClock clock(5000);
    d3d->changeDisplayMode(mode(1280, 720, 60, D3DFMT_X8R8G8B8), -1, true);
    d3d->confirmDisplayMode(true);
    EXPECT_EQ(d3d->getWidth(), 1280u);
    d3d->changeDisplayMode(mode(1024, 768, 75, D3DFMT_X8R8G8B8), -1, true);
    d3d->confirmDisplayMode(false);
    // Rejecting leads back to the mode confirmed last, 1280x720, and not to the 1024x768 of the
    // start.
    EXPECT_EQ(d3d->getWidth(), 1280u);
    EXPECT_EQ(rec.results, (std::vector<bool>{true, false}));
    // The same mode again with fullscreen -1 applies nothing but still asks for confirmation.
    rec.events.clear();
    EXPECT_FALSE(d3d->changeDisplayMode(mode(1280, 720, 60, D3DFMT_X8R8G8B8), -1, true));
    EXPECT_EQ(rec.events, std::vector<std::string>{"confirm"});
    d3d->confirmDisplayMode(true);
}

TEST_F(D3DInterfaceDeviceTest, AutoDegradeKeepsWindowedModesInTheWorkArea) {
    rec.events.clear();
    d3d->changeDisplayMode(mode(1920, 1080, 60, D3DFMT_X8R8G8B8), -1, false);
    // 1080 and 1050 rows are both too many for the 1017 of the work area, so the choice falls to
    // 1280x720, and the degraded signal comes last.
    EXPECT_EQ(d3d->getWidth(), 1280u);
    EXPECT_EQ(rec.events.back(), "degraded");
    // Full screen may use the whole screen.
    d3d->changeDisplayMode(mode(1920, 1080, 60, D3DFMT_X8R8G8B8), 1, false);
    EXPECT_EQ(d3d->getWidth(), 1920u);
    EXPECT_TRUE(window.isFullscreen());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(clearAndRead(0xFF010203), 0xFF010203u);
    d3d->changeDisplayMode(mode(1024, 768, 60, D3DFMT_X8R8G8B8), 0, false);
    EXPECT_FALSE(window.isFullscreen());
}

TEST_F(D3DInterfaceDeviceTest, ConsoleCommands) {
    // The bus writes its answer into the line object it is given, so the reply is read from there
    // after the call.
    auto run = [](const std::wstring& text) {
        TypedConsoleCommand line(text);
        ConsoleCommandBus::getInstance().execute(line);
        return line.m_reply;
    };
    EXPECT_EQ(run(L"D3D_getResolution"), L"1024 768 32");
    // The command wants three numbers. With two it changes nothing and answers with its usage; the
    // lower-case spelling still finds it.
    const std::wstring help = run(L"d3d_setresolution 800 600");
    EXPECT_NE(help.find(L"D3D_setResolution res rey bpp"), std::wstring::npos);
    EXPECT_EQ(d3d->getWidth(), 1024u);
    EXPECT_EQ(run(L"D3D_setResolution 1280 720 32"), L"Auflösung wurde angepasst");
    EXPECT_EQ(run(L"D3D_getResolution"), L"1280 720 32");
    EXPECT_EQ(run(L"D3D_setMaxScreenSize 1100 800"), L"gesetzt");
    EXPECT_EQ(params->m_maxWidth, 1100u);
    // The command takes two switches: the first sets the automatic step down, the second whether
    // it is applied again on a change.
    EXPECT_EQ(run(L"D3D_autodegrade 1 0"), L"gesetzt");
    EXPECT_TRUE(params->m_autoDegrade);
    EXPECT_FALSE(params->m_reapplyOnChange);
    const DWORD before = D3DCULL_CCW;
    d3d->getDevice()->SetRenderState(D3DRS_CULLMODE, before);
    d3d->flipCullMode();
    DWORD cull = 0;
    d3d->getDevice()->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_CW));
    // Flipping swaps the two winding orders. With culling off there is nothing to swap, so the
    // state must stay as it is.
    d3d->getDevice()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->flipCullMode();
    d3d->getDevice()->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, DWORD(D3DCULL_NONE));
}

TEST(D3DInitParamsFile, RoundTripAndPartialElements) {
    MainWindow window;
    D3DInitParams p(&window);
    p.m_displayMode = mode(1280, 720, 75, D3DFMT_X8R8G8B8);
    p.m_presentParams.Windowed = FALSE;
    p.m_presentParams.Flags = 2;
    p.m_includeList = {{1024, 768}, {1920, 1080}};
    p.m_excludeList = {{640, 480}};
    p.m_maxWidth = 0xFFFFFFFF;
    p.m_autoDegrade = true;
    window.setSize(1280, 720, false);
    XMLNode node(L"D3DINITPARAMS");
    ASSERT_TRUE(p.write(node));
    XMLNode* present = node.findChild(L"PRESENTER_PARAMS");
    ASSERT_NE(present, nullptr);
    // D3DPRESENT_INTERVAL_IMMEDIATE is 0x80000000 and is written as a signed 32 bit number. In the
    // same way the unlimited width 0xFFFFFFFF becomes -1, and both must come back unchanged when
    // read.
    EXPECT_EQ(present->findAttribute(L"PRESENTATION_INTERVAL")->getValue(), L"-2147483648");
    EXPECT_EQ(node.findChild(L"MISC")->findAttribute(L"MAX_RES_X")->getValue(), L"-1");
    // One attribute carries two flags: the automatic step down, then the reapplying.
    EXPECT_EQ(node.findChild(L"MISC")->findAttribute(L"AUTO_DEGRADE")->getValue(), L"1 0");
    EXPECT_EQ(node.findChild(L"DISP_MODE")->findAttribute(L"FORMAT")->getValue(), L"D3DFMT_X8R8G8B8");
    EXPECT_EQ(node.findChild(L"BACKBUFFER_FORMATS")->findAttribute(L"SKIP_AFTER")->getValue(),
              L"D3DFMT_X8R8G8B8 D3DFMT_R5G6B5");

    MainWindow other;
    D3DInitParams q(&other);
    // A second record with its own window, so equal values can only have come through the XML.
    ASSERT_TRUE(q.read(node));
    EXPECT_EQ(q.m_displayMode.Width, 1280u);
    EXPECT_EQ(q.m_displayMode.RefreshRate, 75u);
    EXPECT_EQ(q.m_presentParams.Windowed, FALSE);
    EXPECT_EQ(q.m_presentParams.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(q.m_presentParams.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(q.m_presentParams.Flags, 0u); // not read
    EXPECT_EQ(q.m_includeList, p.m_includeList);
    EXPECT_EQ(q.m_excludeList, p.m_excludeList);
    EXPECT_EQ(q.m_maxWidth, 0xFFFFFFFFu);
    EXPECT_TRUE(q.m_autoDegrade);
    EXPECT_FALSE(q.m_reapplyOnChange);
    EXPECT_EQ(q.m_searchFormats, p.m_searchFormats);
    // Reading also hands the size on to the window of the record; nothing else here sets one on
    // it.
    EXPECT_EQ(other.getRequestedWidth(), 1280);

    // An element for the whole record starts from zero.
    XMLNode partial(L"D3DINITPARAMS");
    XMLNode* pp = partial.addChild(new XMLNode(L"PRESENTER_PARAMS"));
    // The file stores the opposite of the Direct3D field: FULLSCREEN 1 becomes Windowed FALSE.
    pp->addAttribute(new XMLAttribute(L"FULLSCREEN", L"1"));
    XMLNode* misc = partial.addChild(new XMLNode(L"MISC"));
    misc->addAttribute(new XMLAttribute(L"AUTO_DEGRADE", L"1"));
    D3DInitParams r(&other);
    r.read(partial);
    // A fresh record has one back buffer. Since the element is there but lacks this attribute, the
    // field ends at 0 and not at that default.
    EXPECT_EQ(r.m_presentParams.BackBufferCount, 0u);
    EXPECT_EQ(r.m_presentParams.SwapEffect, D3DSWAPEFFECT(0));
    EXPECT_EQ(r.m_presentParams.EnableAutoDepthStencil, FALSE);
    EXPECT_EQ(r.m_presentParams.PresentationInterval, 0u);
    EXPECT_EQ(r.m_presentParams.Windowed, FALSE);
    EXPECT_TRUE(r.m_autoDegrade);
    // With a single number only the first flag is given, and the second comes out true. The "1 0"
    // above is what made it false.
    EXPECT_TRUE(r.m_reapplyOnChange);
}

TEST(EngineParamsDefaults, FreshRecord) {
    MainWindow window;
    EngineParams p(&window);
    EXPECT_TRUE(p.m_showVideo);
    EXPECT_EQ(p.m_d3d.m_window, &window);
    EXPECT_EQ(p.m_dinput.m_window, &window);
    // The largest unsigned value and a minimum of 0 mean that no size is ruled out until someone
    // sets a bound.
    EXPECT_EQ(p.m_d3d.m_maxWidth, 0xFFFFFFFFu);
    EXPECT_EQ(p.m_d3d.m_minWidth, 0u);
    EXPECT_EQ(p.m_d3d.m_presentParams.BackBufferCount, 1u);
    EXPECT_EQ(p.m_d3d.m_presentParams.AutoDepthStencilFormat, D3DFMT_D24S8);
    // In milliseconds: the ten seconds the confirmation test counts down.
    EXPECT_EQ(p.m_d3d.m_confirmTimeout, 10000u);
    EXPECT_EQ(p.m_dinput.m_keyboardPollInterval, 20);
    EXPECT_EQ(p.m_dinput.m_keyRepeatInterval, 200);
    EXPECT_EQ(p.m_dinput.m_swapMouse, -1);
    EXPECT_TRUE(p.m_sound.init3D);
    EXPECT_EQ(p.m_sound.creationFlags, 0u);
}

} // namespace
