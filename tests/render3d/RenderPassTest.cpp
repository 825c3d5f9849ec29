// The render pass: when it is due, its activation count, and what it draws
// of a recording scene graph, in which order and with which effect switches.

#include "graphics2d/Effect.h"
#include "platform/crt/TickCount.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/CubeMapPass.h"
#include "render3d/passes/DepthPasses.h"
#include "render3d/passes/MirrorPasses.h"
#include "render3d/passes/RenderPass.h"
#include "render3d/passes/ShadowPasses.h"
#include "tests/render3d/SceneDoubles.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <functional>
#include <cwchar>
#include <string>
#include <typeinfo>

using namespace Ostrel;
using render3dtest::RecordingObjekt;
using render3dtest::RecordingSceneGraph;

namespace {

// Counts the calls that create and release a pass's resources.
class CountingPass : public RenderPass {
public:
    CountingPass() : RenderPass(L"Zaehler", T_DIFFUSE, 0, nullptr) {}
    // Replaces the real resource handling, so no device is needed. Both counters are plain ints,
    // so the conditional yields the chosen counter itself and the increment lands on it.
    void setResourcesCreated(const bool& created) override { (created ? creates : releases)++; }
    int creates = 0;
    int releases = 0;
};

// Deriving from has_slots lets the log disconnect itself from the pass's signals when it is
// destroyed, so it may go before the pass does.
struct EffectLog : public sigslot::has_slots {
    void onChanged(RenderPass&, Effect* now, Effect* before) { changes.emplace_back(now, before); }
    // The list comes by reference and the pass goes on working with it, so only its length at this
    // moment is kept.
    void onList(RenderPass&, std::vector<BaseObjekt*>& list) { listSizes.push_back(list.size()); }
    std::vector<std::pair<Effect*, Effect*>> changes;
    std::vector<size_t> listSizes;
};

// Builds the pass directly and not through the manager's factory, so a TYPE key would not choose a
// class here. The caller must release the result.
RenderPass* passFrom(const std::wstring& attributes) {
    XMLNode node = testsupport::parse(L"<RENDERPASS NAME=\"P\" " + attributes + L"/>");
    return new RenderPass(node, nullptr);
}

} // namespace

// A pass is due when the frame number is a multiple of EVERY_FRAME or when EVERY_TICK milliseconds
// have gone by since it was last due. Either rule is enough, and a hit by either one restarts the
// time.
TEST(RenderPassDue, TheTimeRuleAndTheFrameRuleAreAlternatives) {
    crt::TestClock clock(uint64_t(200000) * 1000000); // far from tick 0, where every pass starts
    struct Step {
        uint32_t advanceMs;
        uint32_t frame;
        bool due;
    };
    struct Case {
        const wchar_t* attributes;
        std::vector<Step> steps;
    };
    // In the last case the pass is due at 0 ms and, by frame 4, at 20 ms. At 1019 ms only 999 ms
    // have passed since then, so frame 5 is not due; at 1020 ms it is exactly 1000, which counts.
    // Had the frame hit not restarted the time, frame 5 would have been due. An EVERY_FRAME of 0
    // makes every call due, whatever the tick interval.
    const Case cases[] = {
        {L"", {{0, 1, true}, {0, 2, true}, {0, 3, true}}},
        {L"EVERY_FRAME=\"3\"", {{0, 1, true}, {0, 2, true}}}, // tick 0: every frame
        {L"EVERY_FRAME=\"0\" EVERY_TICK=\"500\"", {{0, 1, true}, {1, 2, true}, {1, 7, true}}},
        {L"EVERY_FRAME=\"2\" EVERY_TICK=\"100000\"",
         {{0, 1, true}, {1, 3, false}, {1, 4, true}, {1, 5, false}, {99000, 7, false}, {1000, 9, true}}},
        {L"EVERY_FRAME=\"4\" EVERY_TICK=\"1000\"", {{0, 0, true}, {10, 1, false}, {10, 4, true}, {999, 5, false},
                                                   {1, 6, true}, {1, 7, false}}},
    };
    for (const Case& c : cases) {
        RenderPass* p = passFrom(c.attributes);
        int i = 0;
        for (const Step& s : c.steps) {
            clock.advanceMs(s.advanceMs);
            // The question changes the pass: a true answer records the current tick. Each step
            // must therefore ask exactly once, or the following steps would measure from another
            // moment.
            EXPECT_EQ(p->isDue(s.frame), s.due) << c.attributes << " step " << i;
            ++i;
        }
        p->release();
        clock.advanceMs(200000);
    }
}

TEST(RenderPassDue, TheTickDifferenceSurvivesTheWrapOfTheCounter) {
    // The clock is set in microseconds, so this is 101 ms before the 32-bit millisecond counter
    // returns to 0.
    crt::TestClock clock((uint64_t(0xFFFFFFFFu) - 100) * 1000);
    RenderPass* p = passFrom(L"EVERY_FRAME=\"2\" EVERY_TICK=\"300\"");
    EXPECT_TRUE(p->isDue(2)); // lastDue = 2^32 - 101
    clock.advanceMs(250);     // the counter wrapped to 149
    // Unsigned subtraction gives 149 - (2^32 - 101) = 250, which is below 300. Comparing the ticks
    // directly would go wrong here, as the later one is the smaller. Frame 3 is odd, which keeps
    // the frame rule out.
    EXPECT_FALSE(p->isDue(3));
    clock.advanceMs(100);
    // Now 350 ms have passed, so the same frame number is due by time alone.
    EXPECT_TRUE(p->isDue(3));
    p->release();
}

// Resources are created only when the count goes from 0 to 1 and released when it comes back to 0;
// activations in between just count. Because an extra deactivation releases once more, an override
// of setResourcesCreated has to bear a repeated false.
TEST(RenderPassActivation, TheCountNeverGoesBelowZero) {
    CountingPass* p = new CountingPass();
    p->activate();
    p->activate();
    EXPECT_EQ(p->creates, 1);
    p->deactivate();
    EXPECT_EQ(p->getActiveCount(), 1);
    EXPECT_EQ(p->releases, 0);
    p->deactivate();
    EXPECT_EQ(p->getActiveCount(), 0);
    EXPECT_EQ(p->releases, 1);
    p->deactivate();
    EXPECT_EQ(p->getActiveCount(), 0);
    EXPECT_EQ(p->releases, 2) << "a deactivation of an inactive pass releases again";
    // This shows that the count stopped at 0. At -1 the activation would only have brought it back
    // to 0, and nothing would have been created.
    p->activate();
    EXPECT_EQ(p->creates, 2);
    p->release();
}

TEST(RenderPassDrawing, ADuePassDrawsItsObjectsInTheSceneGraphsOrder) {
    std::vector<std::wstring> drawn;
    // The objects a and b share one effect and c has the other, so both a change of effect and a
    // run without one occur in the drawing order.
    Effect fxA(false), fxB(false);
    RecordingObjekt a(L"a", drawn, &fxA), b(L"b", drawn, &fxA), c(L"c", drawn, &fxB),
        hidden(L"hidden", drawn, &fxA, false, false), noEffect(L"noEffect", drawn, nullptr),
        elsewhere(L"elsewhere", drawn, &fxA);
    // The undrawable object and the one without an effect belong to the pass as well, so the scene
    // graph hands them out and the pass itself has to drop them.
    for (RecordingObjekt* o : {&a, &b, &noEffect, &hidden, &c}) {
        o->m_passes = {L"Szene"};
    }
    elsewhere.m_passes = {L"Wasser"};
    RecordingSceneGraph scene;
    scene.objects = {&a, &b, &noEffect, &hidden, &elsewhere, &c};

    RenderManager manager(64, 64);
    // Loading activates the passes named in ACTIVE_RENDERPASSES. \"Aus\" is defined but not
    // listed, so it exists with a count of 0.
    XMLNode root = testsupport::parse(L"<R><RENDERPASS NAME=\"Szene\" TECHNIQUE=\"T_NORMAL\"/>"
                                      L"<RENDERPASS NAME=\"Aus\"/>"
                                      L"<ACTIVE_RENDERPASSES>\"|Szene|\"</ACTIVE_RENDERPASSES></R>");
    manager.load(root);
    manager.setSceneGraph(&scene);
    // The pass stays the manager's, so unlike the passes built by hand it is not released here.
    RenderPass* pass = manager.findRenderPass(L"Szene");
    EffectLog log;
    pass->sigEffectChanged.connect(&log, &EffectLog::onChanged);
    pass->sigRenderListReady.connect(&log, &EffectLog::onList);

    // A pass that nothing activated draws nothing.
    manager.findRenderPass(L"Aus")->render(nullptr);
    EXPECT_TRUE(drawn.empty());
    // The activation check comes before any work: an inactive pass does not even ask the scene
    // graph for its list.
    EXPECT_TRUE(scene.calls.empty());

    // The sort of the double reverses the list.
    pass->render(nullptr);
    // The scene hands out a, b, noEffect, hidden, c. Reversed that is c, hidden, noEffect, b, a,
    // and c, b, a remain once the two undrawable ones are gone.
    EXPECT_EQ(drawn, (std::vector<std::wstring>{L"c", L"b", L"a"}));
    EXPECT_EQ(scene.calls, (std::vector<std::wstring>{L"getRenderList", L"calcCameraParams", L"createInstanceList",
                                                      L"sort", L"setLightParams"}));
    // The five are a, b, noEffect, hidden and c; \"elsewhere\" was already filtered out by the
    // scene graph through its pass names.
    EXPECT_EQ(log.listSizes, std::vector<size_t>{5}) << "the list before undrawable objects go";
    // One change per run of equal effects, and a last one to none.
    const std::vector<std::pair<Effect*, Effect*>> expected = {
        {&fxB, nullptr}, {&fxA, &fxB}, {nullptr, &fxA}};
    // c brings fxB in, b changes to fxA, a keeps it and so causes no signal, and the end of the
    // draw reports the change to none.
    EXPECT_EQ(log.changes, expected);
    EXPECT_EQ(a.m_kind, T_NORMAL);
    EXPECT_EQ(noEffect.m_kind, T_NORMAL) << "asked for its technique, then skipped";
    // An object that is not drawable is dropped before it is asked for its technique, so the
    // starting value is still there.
    EXPECT_EQ(hidden.m_kind, -1);
    EXPECT_EQ(elsewhere.m_kind, -1);

    // Without sorting the scene graph's order stays; a fixed list replaces the scene's.
    drawn.clear();
    scene.calls.clear();
    // The third argument turns sorting off. A null first argument means that the list still comes
    // from the scene graph.
    RenderPassParams unsorted(nullptr, nullptr, false);
    pass->setParams(unsorted);
    pass->render(nullptr);
    EXPECT_EQ(drawn, (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(std::count(scene.calls.begin(), scene.calls.end(), L"sort"), 0);

    drawn.clear();
    scene.calls.clear();
    log.listSizes.clear();
    // \"elsewhere\" does not belong to this pass, yet it is drawn: a fixed list skips the filter
    // by pass name. Sorting is on by default, so the two come out reversed.
    const std::vector<BaseObjekt*> fixed = {&elsewhere, &a};
    const D3DXVECTOR3 point(1, 2, 3);
    pass->setParams(RenderPassParams(&fixed, &point));
    pass->render(nullptr);
    EXPECT_EQ(drawn, (std::vector<std::wstring>{L"a", L"elsewhere"}));
    // With a fixed list getRenderList is not called, so the camera parameters are the first thing
    // the scene graph is asked for.
    EXPECT_EQ(scene.calls.front(), L"calcCameraParams");
    EXPECT_TRUE(scene.hadPoint);
    EXPECT_EQ(scene.lastPoint, point);

    // An empty fixed list draws nothing but still announces the list.
    drawn.clear();
    // An empty list is not the same as a null pointer. Null falls back to the scene graph's
    // objects, while an empty list is taken as it is.
    const std::vector<BaseObjekt*> none;
    pass->setParams(RenderPassParams(&none));
    pass->render(nullptr);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(log.listSizes.back(), 0u);
    manager.setSceneGraph(nullptr);
}

TEST(RenderPassDrawing, ThePassesTechniqueAndQualityReachTheObjects) {
    // The manager's z-buffer pass draws with the linear-depth kind at quality
    // 3 and is due every frame or after 250 ms; what it draws on the device
    // is checked against a ray cast in PassKindsFrameTest.
    RecordingSceneGraph scene;
    RenderManager manager(64, 64);
    // The scene graph is set before the z-buffer pass exists, so the pass has to pick it up when
    // it is made.
    manager.setSceneGraph(&scene);
    RenderPass* z = manager.getZBufferPass();
    EXPECT_EQ(z, manager.getZBufferPass()) << "made once";
    // The manager activates the pass when making it. The second request above returned the same
    // pass without activating it again.
    EXPECT_EQ(z->getActiveCount(), 1);
    EXPECT_EQ(z->getSceneGraph(), &scene);
    EXPECT_EQ(z->getTechnique(), T_DEPTH_LINEAR);
    EXPECT_EQ(z->getQuality(), 3);
    EXPECT_EQ(z->getEveryFrame(), 1u);
    EXPECT_EQ(z->getEveryTick(), 250u);
}

// The render-pass file's TYPEs build their kinds, which read their own keys.
TEST(RenderPassKinds, TheFilesTypesBuildTheirKinds) {
    struct Case {
        const wchar_t* xml;
        std::function<bool(RenderPass*)> check;
    };
    // Each check tests the cast before using it, so a wrong class fails the case and does not
    // dereference null. The last entry compares typeid, since a dynamic_cast to RenderPass would
    // also accept the derived kinds.
    const Case cases[] = {
        {L"<RENDERPASS NAME=\"P\" TYPE=\"DEPTH_LINEAR\" FROMCAMERA=\"0\" MIN=\"1\" MAX=\"200\"/>",
         [](RenderPass* p) {
             auto* d = dynamic_cast<RenderPassDepthLinear*>(p);
             return d && !d->isFromCamera() && d->getMin() == 1.0f && d->getMax() == 200.0f;
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"TO_TEXTURE\" SIZE_TEXTURE=\"300 200\"/>",
         [](RenderPass* p) {
             auto* t = dynamic_cast<RenderPassToTexture*>(p);
             return t && t->getRequestedWidth() == 300 && t->getRequestedHeight() == 200;
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"TO_TEXTURE\" SIZE_TEXTURE=\"64\"/>",
         [](RenderPass* p) {
             // A single number stands for both edges and makes the texture square.
             auto* t = dynamic_cast<RenderPassToTexture*>(p);
             return t && t->getRequestedWidth() == 64 && t->getRequestedHeight() == 64;
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"SHADOW\" TECHNIQUE=\"T_DIFFUSE\" SHADOW_QUALITY=\"LOW\"><PSSM LAMBDA=\"2\" "
         L"SPLITS=\"-1\"/></RENDERPASS>",
         [](RenderPass* p) {
             // The kind fixes its own technique: T_DIFFUSE from the file is overruled by T_SHADOW.
             // LOW becomes quality 1, and the split count of -1 is raised to 0. Receivers and
             // casters are found by different second names, and the inner caster pass draws with
             // T_DEPTH.
             auto* s = dynamic_cast<RenderPassShadow*>(p);
             return s && s->getTechnique() == T_SHADOW && s->getQuality() == 1 && s->getSettings().splits == 0 &&
                    s->getPassNames() == std::vector<std::wstring>{L"P", L"RECEIVE"} &&
                    s->getCasterPass().getPassNames() == std::vector<std::wstring>{L"P", L"CAST"} &&
                    s->getCasterPass().getTechnique() == T_DEPTH;
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"SHADOW\" SHADOW_QUALITY=\"NONE\"/>",
         [](RenderPass* p) { return p->getQuality() == 0 && dynamic_cast<RenderPassShadow*>(p); }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"SHADOW_MAP\"/>",
         [](RenderPass* p) {
             // Nothing but the type is given, so these are the defaults: two splits and culling
             // toggled. Unlike SHADOW, this kind adds no second pass name.
             auto* s = dynamic_cast<RenderPassPSSMShadowMap*>(p);
             return s && s->getTechnique() == T_SHADOW && s->getSplits() == 2 && s->getSettings().toggleCull &&
                    s->getPassNames() == std::vector<std::wstring>{L"P"};
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"CUBE_MAP\" OBJEKT=\"Kugel\"><CLEAR_PARAMS CLEAR=\"\"/></RENDERPASS>",
         [](RenderPass* p) {
             auto* c = dynamic_cast<RenderPassCubeMap*>(p);
             return c && c->getSource() == CMS_OBJEKT && c->getClearFlags() == 0;
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"CUBE_MAP\" OBJEKT=\"Kugel\" USE_POSITION=\"CAMERA\"/>",
         [](RenderPass* p) {
             // USE_POSITION wins over the named object as the source. Without a CLEAR_PARAMS
             // element only the z-buffer is cleared, while the case before has the element and
             // ends up with no flags.
             auto* c = dynamic_cast<RenderPassCubeMap*>(p);
             return c && c->getSource() == CMS_CAMERA && c->getClearFlags() == DWORD(D3DCLEAR_ZBUFFER);
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"REFLECTION\" QUALITY=\"LOW\"/>",
         [](RenderPass* p) {
             // The pass and its inner mirror pass share the name P but differ in the second one,
             // so an object can take part in the composition, in the mirrored image or in both.
             auto* r = dynamic_cast<RenderPassReflection*>(p);
             return r && r->getQuality() == 1 && r->getPassNames() == std::vector<std::wstring>{L"P", L"COMPOSE"} &&
                    r->getMirrorPass().getPassNames() == std::vector<std::wstring>{L"P", L"REFLECTION"};
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"WATER\" TECHNIQUE=\"T_DEPTH\"/>",
         [](RenderPass* p) {
             // The technique from the file is overruled here too, by T_DIFFUSE, and without a
             // QUALITY key the quality is 0.
             auto* w = dynamic_cast<RenderPassWater*>(p);
             return w && w->getQuality() == 0 && w->getTechnique() == T_DIFFUSE &&
                    w->getPassNames() == std::vector<std::wstring>{L"P", L"WATER"};
         }},
        {L"<RENDERPASS NAME=\"P\" TYPE=\"ANDERS\"/>",
         [](RenderPass* p) { return typeid(*p) == typeid(RenderPass); }},
    };
    for (const Case& c : cases) {
        XMLNode node = testsupport::parse(c.xml);
        RenderPass* pass = RenderManager::createRenderPass(node, nullptr);
        ASSERT_NE(pass, nullptr);
        // The wide text is narrowed character by character for the message, which works because
        // these snippets are plain ASCII.
        EXPECT_TRUE(c.check(pass)) << std::string(c.xml, c.xml + std::wcslen(c.xml));
        pass->release();
    }
}

// Target edges: integer powers of two, and the display's edge by quality.
TEST(RenderPassKinds, TargetEdgesArePowersOfTwo) {
    // The result is the smallest power of two that is not below the input. Exact powers stay as
    // they are, 8193 goes up to 16384, and 0 gives 1, so an edge is never empty.
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 1},       {1, 1},       {300, 512},    {512, 512},
                                                   {640, 1024},  {1280, 2048}, {8192, 8192},  {32768, 32768},
                                                   {8193, 16384}};
    for (const auto& [in, want] : cases) {
        EXPECT_EQ(nextPowerOfTwo(in), want) << in;
    }
    EXPECT_EQ(passQualityFromWord(L"HIGH"), 3);
    EXPECT_EQ(passQualityFromWord(L"MEDIUM"), 2);
    EXPECT_EQ(passQualityFromWord(L"NONE"), 0);
    EXPECT_EQ(passQualityFromWord(L"LOW"), 1);
    // A word that is not recognised gives the low quality and not 0, so a misspelt setting does
    // not switch a pass off.
    EXPECT_EQ(passQualityFromWord(L"high"), 1) << "compared exactly";
    EXPECT_EQ(displayEdgeForQuality(0), 0);
    // A quality beyond the known 0 to 3 still gives a usable edge.
    EXPECT_EQ(displayEdgeForQuality(7), 1024);
}
