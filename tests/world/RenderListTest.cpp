// What an object answers a render pass (pass filter, technique, alpha) and
// the render lists the scene graph hands the passes: filter paths,
// instance groups, sort keys and the sun's light values.

#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "tests/world/WorldDoubles.h"
#include "world/scene/SceneGraph.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Ostrel;
using worldtest::BoxObjekt;
using worldtest::Held;
using worldtest::makeBox;

namespace {

// A bundle holding permutations of the given names.
std::unique_ptr<EffectBundle> makeBundle(const std::vector<std::wstring>& permutations) {
    // The bundle keeps the effects as raw pointers, so after this function they are reached only
    // through m_permutations. Give each name once: a repeated name would replace the pointer
    // stored under the same key.
    auto bundle = std::make_unique<EffectBundle>();
    for (const std::wstring& name : permutations) {
        Effect* effect = new Effect(false);
        effect->setName(name);
        bundle->m_permutations[name].m_effect = effect;
    }
    return bundle;
}

// Notes the light values it is handed.
class LitObjekt : public BoxObjekt {
public:
    using BoxObjekt::BoxObjekt;
    // Only the direction is kept and both colours are dropped. One entry is added per call, so the
    // size of lights counts the writes and an index picks the value of a particular write.
    void setLightParams(const D3DXVECTOR3& direction, const D3DXCOLOR&, const D3DXCOLOR&) override {
        lights.push_back(direction);
    }
    std::vector<D3DXVECTOR3> lights;
};

// Comparing names instead of pointers checks content and order in one assertion, and a failure
// prints readable text.
std::vector<std::wstring> namesOf(const std::vector<BaseObjekt*>& list) {
    std::vector<std::wstring> out;
    for (BaseObjekt* o : list)
        out.push_back(o->getName());
    return out;
}

class RenderLists : public worldtest::WorldTest {
protected:
    // The camera stands at the origin and looks along +z, which makes distances easy to foresee:
    // an object at z=2 is 2 away. GoogleTest builds a new fixture for each test, so neither graph
    // members nor the instance counter carry over.
    void SetUp() override {
        WorldTest::SetUp();
        camera.reset(worldtest::makeCamera(L"c", {0, 0, 0}, {0, 0, 1}));
    }
    WorldSceneGraph graph;
    std::unique_ptr<LookAtCamera> camera;
};

} // namespace

TEST(RenderPassFilter, TheLastMatchingEntryDecides) {
    struct Case {
        const wchar_t* passes;
        std::vector<std::wstring> path;
        bool admitted;
    };
    // Without a RENDERPASSES element nothing is admitted; with one, DEFAULT answers for paths no
    // entry names. Later entries override earlier ones, so A off then A on admits A. A PASS
    // attribute replaces the element name as the key, hence X no longer matches. A nested entry
    // refines its parent: with STEP off below A, the paths A and A/OTHER pass but A/STEP does not.
    // Names are case-sensitive, and an empty path gets the default.
    const Case cases[] = {
        {L"", {L"P"}, false},
        {L"<RENDERPASSES DEFAULT=\"1\"/>", {L"P"}, true},
        {L"<RENDERPASSES DEFAULT=\"1\"><SHADOWPASS ENABLED=\"0\"/></RENDERPASSES>", {L"SHADOWPASS"}, false},
        {L"<RENDERPASSES DEFAULT=\"1\"><SHADOWPASS ENABLED=\"0\"/></RENDERPASSES>", {L"DIFFUSE"}, true},
        {L"<RENDERPASSES><A ENABLED=\"0\"/><A/></RENDERPASSES>", {L"A"}, true},
        {L"<RENDERPASSES><A/><A ENABLED=\"0\"/></RENDERPASSES>", {L"A"}, false},
        {L"<RENDERPASSES><X PASS=\"A\"/></RENDERPASSES>", {L"A"}, true},
        {L"<RENDERPASSES><X PASS=\"A\"/></RENDERPASSES>", {L"X"}, false},
        {L"<RENDERPASSES><A><STEP ENABLED=\"0\"/></A></RENDERPASSES>", {L"A"}, true},
        {L"<RENDERPASSES><A><STEP ENABLED=\"0\"/></A></RENDERPASSES>", {L"A", L"STEP"}, false},
        {L"<RENDERPASSES><A><STEP ENABLED=\"0\"/></A></RENDERPASSES>", {L"A", L"OTHER"}, true},
        {L"<RENDERPASSES><A/></RENDERPASSES>", {L"a"}, false},
        {L"<RENDERPASSES DEFAULT=\"1\"><A/></RENDERPASSES>", {}, true},
    };
    for (const Case& c : cases) {
        // The filter is read from the object's XML, so each case builds its own object around the
        // fragment.
        Held o(makeBox(L"o", std::wstring(L"<BASE_DATA>") + c.passes + L"</BASE_DATA>"));
        // Copying wide characters one by one into a narrow string works only because these
        // fragments are plain ASCII.
        SCOPED_TRACE(std::string(c.passes, c.passes + wcslen(c.passes)));
        EXPECT_EQ(o->isInRenderPass(&c.path), c.admitted);
    }
}

TEST(RenderPassTechnique, KindsChooseTheirPermutations) {
    const std::vector<std::wstring> all = {L"Render",          L"RenderDepth",       L"RenderDepthLinear",
                                           L"RenderWaterDepth", L"RenderShadowLOW",   L"RenderShadowMED",
                                           L"RenderShadowHIGH", L"Render_Deferred_3Rts", L"RenderNormal",
                                           L"RenderMask",      L"RenderSSOA",        L"Render_Deferred_1Rt",
                                           L"RenderDistance"};
    // Declared before the objects that point to it, the bundle is destroyed after them, since
    // locals go in reverse order.
    auto bundle = makeBundle(all);
    struct Case {
        int32_t kind, quality;
        const wchar_t* permutation;
    };
    // Quality matters for kind 4: 1, 2 and 3 pick LOW, MED and HIGH, while 0 and 4 lie outside
    // that range and fall back to Render. Kinds 5 and 9 share one permutation, which the checks on
    // a repeated choice further down depend on.
    const Case cases[] = {{0, 0, L"Render"},           {1, 0, L"RenderDepth"},          {2, 0, L"RenderDepthLinear"},
                          {3, 0, L"RenderWaterDepth"}, {4, 1, L"RenderShadowLOW"},      {4, 2, L"RenderShadowMED"},
                          {4, 3, L"RenderShadowHIGH"}, {4, 0, L"Render"},               {4, 4, L"Render"},
                          {5, 0, L"Render_Deferred_3Rts"}, {6, 0, L"RenderNormal"},     {7, 0, L"RenderMask"},
                          {8, 0, L"RenderSSOA"},       {9, 0, L"Render_Deferred_3Rts"}, {10, 0, L"Render_Deferred_1Rt"},
                          {11, 0, L"RenderDistance"}};
    // A fresh object per case starts without a remembered pass kind, while the bundle is shared,
    // so each case must select its permutation anew.
    for (const Case& c : cases) {
        Held o(makeBox(L"o"));
        o->setEffectBundle(bundle.get());
        o->getTechnique(c.kind, c.quality);
        // This has to be an ASSERT, because the next line dereferences the effect.
        ASSERT_NE(o->getEffect(), nullptr);
        EXPECT_EQ(o->getEffect()->getName(), c.permutation) << c.kind << "/" << c.quality;
    }

    Held o(makeBox(L"o"));
    o->getTechnique(0, 0);
    EXPECT_EQ(o->getEffect(), nullptr) << "no bundle, no effect";
    o->setEffectBundle(bundle.get());
    // Kind 12 is one past the last entry of the table. The bundle has already served every case
    // above, yet this object must not pick up any of those effects.
    o->getTechnique(12, 0);
    EXPECT_EQ(o->getEffect(), nullptr) << "a kind outside the table chooses nothing";
    // Both kinds lead to Render_Deferred_3Rts. The remembered kind stays 5 after the call with 9,
    // which shows that the second call returned without choosing again.
    o->getTechnique(5, 0);
    o->getTechnique(9, 0);
    EXPECT_EQ(o->getLastPassKind(), 5) << "the shared permutation is chosen once";
    // Selecting on the bundle directly stands for another object using it in between. Remembering
    // its own last choice is then not enough for the object; the bundle's current permutation has
    // to count too.
    bundle->selectPermutation(L"RenderMask");
    o->getTechnique(9, 0);
    EXPECT_EQ(o->getEffect()->getName(), L"Render_Deferred_3Rts") << "another object's choice does not leak in";

    auto partial = makeBundle({L"Render"});
    Held p(makeBox(L"p"));
    p->setEffectBundle(partial.get());
    // The first call gives p a valid effect, so the null after the second proves that the old one
    // was cleared. On a new object the null would prove nothing. The kind is recorded even though
    // the permutation is missing.
    p->getTechnique(0, 0);
    p->getTechnique(1, 0);
    EXPECT_EQ(p->getEffect(), nullptr) << "a missing permutation draws nothing rather than the current one";
    EXPECT_EQ(p->getLastPassKind(), 1);
}

TEST(RenderPassTechnique, AlphaIsClampedAndDrawabilityCountsInstances) {
    struct Case {
        float in, out;
    };
    // NaN fails every ordered comparison, so the clamp needs a defined outcome for it: 0, fully
    // transparent.
    const Case cases[] = {{-0.5f, 0.0f}, {1.5f, 1.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        Held o(makeBox(L"o"));
        o->setAlpha(c.in);
        // Exact float comparison is fine here, as clamping either passes the input through
        // unchanged or returns a bound.
        EXPECT_EQ(o->getAlpha(), c.out) << c.in;
        EXPECT_EQ(o->isTransparent(), c.out < 1.0f);
    }
    Held o(makeBox(L"o"));
    // static_cast makes no run-time check, so this relies on makeBox building a BoxObjekt.
    auto* box = static_cast<BoxObjekt*>(o.get());
    box->setDrawableFlag(false);
    EXPECT_FALSE(o->isDrawable());
    // The flag stays false, so the change to drawable comes from the instance list alone. Any
    // object will do as an instance, even the object itself.
    o->addVisibleInstance(o.get());
    EXPECT_TRUE(o->isDrawable());
}

TEST_F(RenderLists, PassPathsFilterTheMembersInListOrder) {
    // Three kinds of filter: a admits only P, b admits whatever it does not name, and c has no
    // filter element and so is admitted to no named pass.
    Held a(makeBox(L"a", L"<BASE_DATA><RENDERPASSES><P/></RENDERPASSES></BASE_DATA>"));
    Held b(makeBox(L"b", L"<BASE_DATA><RENDERPASSES DEFAULT=\"1\"/></BASE_DATA>"));
    Held c(makeBox(L"c"));
    for (WorldObjekt* o : {a.get(), b.get(), c.get()})
        graph.addObject(o, true);
    std::vector<BaseObjekt*> list;
    // A null path skips the filter altogether, which is the only way c gets into a list here.
    graph.getRenderList(camera.get(), list, nullptr, false);
    EXPECT_EQ(namesOf(list), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    const std::vector<std::wstring> p = {L"P"}, q = {L"Q"};
    // Emptied before each reuse, so the expected names come from one call alone.
    list.clear();
    graph.getRenderList(camera.get(), list, &p, false);
    EXPECT_EQ(namesOf(list), (std::vector<std::wstring>{L"a", L"b"}));
    list.clear();
    // No object names Q, so b gets in through its DEFAULT.
    graph.getRenderList(camera.get(), list, &q, false);
    EXPECT_EQ(namesOf(list), (std::vector<std::wstring>{L"b"}));
}

TEST_F(RenderLists, InstancedObjectsAreDrawnThroughTheirSource) {
    // The source is never added to the graph. Being declared before its clones, it is also
    // released after them.
    Held source(makeBox(L"s", L"<TEST_DATA INSTANCING=\"1\"/>"));
    Held i1(source->clone()), i2(source->clone()), i3(source->clone());
    Held lone(makeBox(L"lone"));
    // With lone added first, the source's place at the front of the result cannot come from member
    // order.
    for (WorldObjekt* o : {lone.get(), i1.get(), i2.get(), i3.get()})
        graph.addObject(o, true);
    std::vector<BaseObjekt*> list;
    graph.getRenderList(camera.get(), list, nullptr, false);
    // The list is rewritten in place: four members go in, and the three clones are folded into one
    // entry for their source, leaving two.
    graph.createInstanceList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], source.get()) << "the source stands in front, though it is no member";
    EXPECT_EQ(list[1], lone.get());
    EXPECT_EQ(source->getVisibleInstances(), (std::vector<WorldObjekt*>{i1.get(), i2.get(), i3.get()}));
    EXPECT_TRUE(source->isDrawable());

    // If instances piled up between lists, the source would hold i1, i2, i3, i1, i3 after this
    // round instead of i1, i3.
    graph.removeObject(i2.get(), true);
    list.clear();
    graph.getRenderList(camera.get(), list, nullptr, false);
    graph.createInstanceList(list);
    EXPECT_EQ(source->getVisibleInstances(), (std::vector<WorldObjekt*>{i1.get(), i3.get()}))
        << "the next list starts the source's instances afresh";
    const int32_t frame = graph.getInstanceFrame();
    std::vector<BaseObjekt*> none;
    graph.createInstanceList(none);
    EXPECT_EQ(graph.getInstanceFrame(), frame + 1) << "the counter advances also for nothing";
}

TEST_F(RenderLists, SortKeysPriorityThenOpaqueByEffectThenTransparentFarToNear) {
    auto bundle = makeBundle({L"Render"});
    Held p2(makeBox(L"p2", L"<BASE_DATA PRIORITY=\"2\"/>"));
    Held p0(makeBox(L"p0"));
    Held p1(makeBox(L"p1", L"<BASE_DATA PRIORITY=\"1\"/>"));
    // Read as unsigned, -1 becomes the largest value, so pm follows 1 and 2. An object with no
    // priority set comes after even that one.
    Held pm(makeBox(L"pm", L"<BASE_DATA PRIORITY=\"-1\"/>"));
    std::vector<BaseObjekt*> list = {p2.get(), p0.get(), p1.get(), pm.get()};
    graph.sort(list);
    EXPECT_EQ(namesOf(list), (std::vector<std::wstring>{L"p1", L"p2", L"pm", L"p0"}))
        << "priorities compare unsigned, so -1 goes after the positive ones";

    // The two transparent objects get there by different routes, t4 by the TRANSPARENT flag and t9
    // by an alpha below 1, and both must land in the same group.
    Held t4(makeBox(L"t4", L"<BASE_DATA TRANSPARENT=\"1\"><POSITION Z=\"2\"/></BASE_DATA>"));
    Held t9(makeBox(L"t9", L"<BASE_DATA ALPHA=\"0.5\"><POSITION Z=\"3\"/></BASE_DATA>"));
    Held o1(makeBox(L"o1")), o2(makeBox(L"o2")), o3(makeBox(L"o3"));
    o2->setEffectBundle(bundle.get());
    o2->getTechnique(0, 0);
    list = {t4.get(), o1.get(), t9.get(), o2.get(), o3.get()};
    // This must run before sort, which orders the transparent objects by the distance stored here.
    // The stored value is the square: z=2 gives 4 and z=3 gives 9.
    graph.calcCameraParams(camera.get(), list, nullptr);
    EXPECT_EQ(t4->getCameraDistance(), 4.0);
    EXPECT_EQ(t9->getCameraDistance(), 9.0);
    graph.sort(list);
    EXPECT_EQ(namesOf(list).size(), 5u);
    EXPECT_EQ(list[3], t9.get()) << "transparent after opaque, far first";
    EXPECT_EQ(list[4], t4.get());
    // The two objects without an effect stay together.
    const auto pos = [&](WorldObjekt* o) { return std::find(list.begin(), list.end(), o) - list.begin(); };
    // Whether the effectless pair comes before or after o2 is left open; only their being
    // neighbours is checked. Input order had o2 between them.
    EXPECT_EQ(std::abs(pos(o1.get()) - pos(o3.get())), 1);
    // Priority outranks the opaque and transparent split, and within equal priority a transparent
    // object must not compare as less than an opaque one.
    EXPECT_TRUE(WorldSceneGraph::compareRenderOrder(p1.get(), t4.get()));
    EXPECT_FALSE(WorldSceneGraph::compareRenderOrder(t4.get(), o1.get()));
}

// Every object of a list takes the sun's light, once per change of the sun,
// not only the first (which may be one without an effect: those sort first).
TEST_F(RenderLists, LightValuesGoToEveryObjectOncePerSunChange) {
    XMLNode node = testsupport::parse(L"<OBJEKT NAME=\"erstes\"/>");
    std::unique_ptr<LitObjekt, worldtest::ObjektReleaser> first(new LitObjekt(node, nullptr));
    XMLNode node2 = testsupport::parse(L"<OBJEKT NAME=\"zweites\"/>");
    std::unique_ptr<LitObjekt, worldtest::ObjektReleaser> second(new LitObjekt(node2, nullptr));
    std::vector<BaseObjekt*> list = {first.get(), second.get()};
    // The second call follows with the sun unchanged and must write nothing, so one entry per
    // object is expected.
    graph.setLightParams(list);
    graph.setLightParams(list);
    ASSERT_EQ(first->lights.size(), 1u) << "no change of the sun, no second write";
    ASSERT_EQ(second->lights.size(), 1u) << "the second object is lit too";
    EXPECT_EQ(second->lights[0], D3DXVECTOR3(0, -1, 0));
    // Setting the time counts as a change of the sun, so the next call writes to both objects
    // again. The direction's y goes from -1 to 1.
    graph.getSunLight().setTime(12, 0, 0);
    graph.setLightParams(list);
    // Both sizes are asserted before index 1 is read below.
    ASSERT_EQ(first->lights.size(), 2u);
    ASSERT_EQ(second->lights.size(), 2u);
    EXPECT_NEAR(second->lights[1].y, 1.0f, 1e-6f);

    std::vector<BaseObjekt*> empty;
    // The address is made up and merely non-null, so that the null read afterwards proves the call
    // replaced it. The map is static and shared by all objects, so it would otherwise outlast this
    // test.
    WorldObjekt::setSkyMap(reinterpret_cast<TextureCube*>(0x10));
    graph.setLightParams(empty);
    EXPECT_EQ(WorldObjekt::getSkyMap(), nullptr) << "the maps are set for every list, also an empty one";
    EXPECT_EQ(WorldObjekt::getEnvironmentMap(), nullptr);
}

TEST(QualityIndex, KeepsTheTableValues) {
    struct Case {
        uint32_t in, out;
    };
    // Values 0 to 4 map to themselves, but anything larger gives 3, not the nearest bound 4. The
    // cast of -1 yields the largest uint32_t and takes the same path as 5.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 3},
                          Case{static_cast<uint32_t>(-1), 3}})
        EXPECT_EQ(toQualityIndex(c.in), c.out) << c.in;
}
