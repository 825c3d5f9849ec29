// The render-pass file the game ships, read by the engine's manager as the
// factory hook builds it.

#include "core/data/XMLNode.h"
#include "engine/OstrelEngineServices.h"
#include "render3d/RenderManager.h"
#include "render3d/RenderServices.h"
#include "tests/render3d/SceneDoubles.h"
#include "tests/support/ShippedArchive.h"

#include <gtest/gtest.h>

using namespace Ostrel;

TEST(ShippedRenderPasses, TheEngineManagerReadsTheShippedFileAndAnswersTheConsole) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    EngineServiceHooks hooks;
    installRenderServices(hooks);
    ASSERT_TRUE(hooks.createRenderManager && hooks.deleteRenderManager && hooks.setSceneGraph);
    RenderManager* manager = hooks.createRenderManager(-1, -1);
    ASSERT_NE(manager, nullptr);

    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\GUI\\renderpass.rp"));
    manager->load(root);
    // A manager that never draws keeps no stage that would hold back-buffer-sized targets.
    EXPECT_FALSE(manager->getForwardRenderer().isEnabled());
    EXPECT_FALSE(manager->getPostEffectRenderer().isEnabled());
    EXPECT_FALSE(manager->getCreateDepthStencil());
    EXPECT_EQ(manager->getShadowQuality(), kQualityHigh);
    EXPECT_EQ(manager->getWaterQuality(), kQualityHigh);
    // The HDR stage's settings are there, switched off: no mode, no textures.
    const HDRRenderer& hdr = manager->getHDRRenderer();
    EXPECT_EQ(hdr.getHDRMode(), 0);
    EXPECT_FALSE(hdr.areTexturesCreated());
    EXPECT_EQ(hdr.getToneMapping(), 1);
    EXPECT_EQ(hdr.getGlareType(), 4);

    render3dtest::RecordingSceneGraph scene;
    hooks.setSceneGraph(*manager, &scene);
    EXPECT_EQ(manager->getSceneGraph(), &scene);

    TypedConsoleCommand line(L"RP_setShadowQuality low");
    ConsoleCommandBus::getInstance().execute(line);
    EXPECT_EQ(line.m_reply, L"gesetzt");
    EXPECT_EQ(manager->getShadowQuality(), kQualityLow);
    hooks.deleteRenderManager(manager);

    // Once the manager is gone its commands are too.
    TypedConsoleCommand after(L"RP_setShadowQuality low");
    ConsoleCommandBus::getInstance().execute(after);
    EXPECT_TRUE(after.m_reply.empty());
}
