// The engine's start: the before and after signals, the settings hook, every
// device tried, and a second start after a failed one that neither connects
// slots twice nor makes a second device.

#include "engine/EngineParams.h"
#include "engine/OstrelEngine.h"
#include "engine/UserGlobals.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/DirectInputInterface.h"
#include "engine/input/InputState.h"
#include "engine/sound/SoundInterface.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Ostrel;

// Shared by the hook and the signal slots, so their entries form one sequence and the order
// between them can be checked.
std::vector<std::string> g_steps;

// Settings hook whose first step can be told to refuse. It refuses by default, so the first start
// fails until the test clears the flag.
struct Hook : UserGlobals {
    bool refuse = true;
    bool preInit(EngineParams&) override {
        g_steps.push_back(refuse ? "pre refused" : "pre");
        return !refuse;
    }
    bool postInit(EngineParams&) override {
        g_steps.push_back("post");
        return true;
    }
};

struct Signals : sigslot::has_slots {
    // The flag comes by reference, so a slot could change the outcome; these only record it.
    void before(bool& ok) { g_steps.push_back(ok ? "before ok" : "before failed"); }
    void after(bool& ok) { g_steps.push_back(ok ? "after ok" : "after failed"); }
};

// Needs an engine that has not been started yet in this process. It is a singleton, so a test that
// starts it earlier would make the check on isInitialised fail.
TEST(EngineStart, ARefusedStartTriesEveryDeviceAndASecondStartMakesNothingTwice) {
    ASSERT_TRUE(win32::initVideo());
    OstrelEngine* engine = OstrelEngine::getInstance();
    ASSERT_FALSE(engine->isInitialised());
    EngineParams& params = engine->getParams();
    params.m_d3d.m_displayMode.Width = 640;
    params.m_d3d.m_displayMode.Height = 480;
    params.m_d3d.m_presentParams.Windowed = TRUE;
    params.m_d3d.m_window->setSize(640, 480, false);
    Signals signals;
    params.sigBeforeInit.connect(&signals, &Signals::before);
    params.sigAfterInit.connect(&signals, &Signals::after);
    // The pointer is kept so that the same hook can be switched from refusing to accepting between
    // the two starts.
    auto* hook = new Hook();
    engine->setUserGlobals(hook);

    // The hook refuses: the start fails, yet every device was tried.
    EXPECT_FALSE(engine->init());
    EXPECT_FALSE(engine->isInitialised());
    // The before signal still reports success because it comes ahead of the hook. After the
    // refusal postInit is skipped, but the after signal is sent all the same and carries the
    // failure.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"before ok", "pre refused", "after failed"}));
    IDirect3DDevice9* device = engine->getD3DInterface()->getDevice();
    EXPECT_NE(device, nullptr);
    EXPECT_NE(engine->getDirectInput()->getDirectInputObject(), nullptr);
    EXPECT_NE(engine->getSoundInterface()->getEngine(), nullptr);

    // Counts taken after the failed start serve as the baseline; a slot connected twice by the
    // next start would raise them.
    const size_t messageSlots = engine->sigWindowMessage.connection_count();
    const size_t consoleSlots = engine->sigConsoleToggled.connection_count();
    const size_t keySlots =
        engine->getDirectInput()->getInputState()->m_keyState.sigKeyTypedUnblocked.connection_count();
    // AddRef returns the count including the reference just taken, so one is subtracted; Release
    // then gives that reference back.
    const ULONG deviceRefs = device->AddRef() - 1;
    device->Release();

    // Asked again, it starts; what started before is kept as it is.
    g_steps.clear();
    hook->refuse = false;
    EXPECT_TRUE(engine->init());
    EXPECT_TRUE(engine->isInitialised());
    EXPECT_EQ(g_steps, (std::vector<std::string>{"before ok", "pre", "post", "after ok"}));
    EXPECT_EQ(engine->getD3DInterface()->getDevice(), device) << "no second device";
    // The same pointer alone would not reveal an extra reference taken by the second start, so the
    // count is compared too.
    EXPECT_EQ(device->AddRef() - 1, deviceRefs);
    device->Release();
    EXPECT_EQ(engine->sigWindowMessage.connection_count(), messageSlots);
    EXPECT_EQ(engine->sigConsoleToggled.connection_count(), consoleSlots);
    EXPECT_EQ(engine->getDirectInput()->getInputState()->m_keyState.sigKeyTypedUnblocked.connection_count(),
              keySlots);

    // Started: a third call answers at once.
    g_steps.clear();
    EXPECT_TRUE(engine->init());
    EXPECT_TRUE(g_steps.empty());
    // The parameters belong to the engine and outlive the local listener, so its slots are taken
    // off before it goes out of scope.
    params.sigBeforeInit.disconnect(&signals);
    params.sigAfterInit.disconnect(&signals);
}

TEST(EngineStart, TheInputStartedAgainBeginsAfreshWithItsSlotsOnce) {
    ASSERT_TRUE(win32::initVideo());
    OstrelEngine* engine = OstrelEngine::getInstance();
    EngineParams& params = engine->getParams();
    params.m_d3d.m_displayMode.Width = 640;
    params.m_d3d.m_displayMode.Height = 480;
    params.m_d3d.m_presentParams.Windowed = TRUE;
    // Works both alone and after the test above, since an engine that is already started answers
    // true at once.
    ASSERT_TRUE(engine->init());
    DirectInputInterface* input = engine->getDirectInput();
    const size_t messageSlots = engine->sigWindowMessage.connection_count();
    const size_t consoleSlots = engine->sigConsoleToggled.connection_count();
    // A null parameter block is refused. The counts checked below cover this call as well as the
    // successful restart.
    EXPECT_FALSE(input->init(nullptr));
    EXPECT_TRUE(input->init(&params.m_dinput));
    EXPECT_EQ(engine->sigWindowMessage.connection_count(), messageSlots);
    EXPECT_EQ(engine->sigConsoleToggled.connection_count(), consoleSlots);
    EXPECT_NE(input->getDirectInputObject(), nullptr);
}

} // namespace
