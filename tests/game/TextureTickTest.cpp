// The game's update drives the texture tick: in the running main loop, while
// whole frames are drawn, an idle texture is suspended once its idle time has
// passed, a used one is not.

#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "engine/ScreenChanges.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "platform/win32/Window.h"
#include "tests/support/Clock.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Ostrel;

struct Release {
    void operator()(NamedObject* object) const { object->release(); }
};

TEST(GameTextureTick, TheRunningLoopSuspendsIdleTextures) {
    testsupport::TestClock clock(3'000'000);
    OstrelEngine* engine = testsupport::startEngine();
    ASSERT_NE(engine, nullptr);
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    win32::resetMessageQueue();
    useCompiledEffectCache = false; // as the program starts
    Solitaire::SolitaireGame2 game;

    std::unique_ptr<Texture2D, Release> idle(new Texture2D());
    std::unique_ptr<Texture2D, Release> used(new Texture2D());
    for (Texture2D* t : {idle.get(), used.get()}) {
        ASSERT_TRUE(t->create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
        t->setAutoSuspend(true, 2000);
    }
    const uint32_t startTick = BaseTexture::s_textureTick;
    const uint64_t start = clock.micros();
    struct Driver : sigslot::has_slots {
        std::function<void()> step;
        void onAfterUpdate() { step(); }
    } driver;
    driver.step = [&] {
        used->getD3DTextureRef(); // in use every step
        // Something on the screen moves: whole frames are drawn.
        noteScreenChange();
        if (clock.micros() - start >= 3'500'000)
            engine->quit(0);
    };
    engine->sigAfterUpdate.connect(&driver, &Driver::onAfterUpdate);
    EXPECT_EQ(engine->run(), 0);
    engine->sigAfterUpdate.disconnect(&driver);

    // 3.5 seconds of real time moved the tick by as much (whole milliseconds).
    const uint32_t moved = BaseTexture::s_textureTick - startTick;
    EXPECT_GE(moved, 3400u);
    EXPECT_LE(moved, 3600u);
    EXPECT_TRUE(idle->isSuspended()) << "idle for more than its 2000 ms";
    EXPECT_FALSE(used->isSuspended());
}

} // namespace
