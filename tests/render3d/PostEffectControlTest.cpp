// The manager's post-effect control: activation in priority order, skip
// levels, frame time and the string mappings of the render-pass file.

#include "render3d/RenderManager.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// Counts what the manager calls on an effect.
class TracedEffect : public PostEffect {
public:
    // The effect is built by the test itself, not by the manager's loader, so the test can keep
    // the derived type and read its counters.
    TracedEffect(XMLNode& node, PostEffectRenderer* r) : PostEffect(node, r, nullptr) {}
    void bindEffect() override {
        // Each override counts first and then runs the base version, so the traced effect still
        // behaves like a real one and the manager's lists change as usual.
        ++binds;
        PostEffect::bindEffect();
    }
    bool unregisterExtraPasses() override {
        ++unregisters;
        return PostEffect::unregisterExtraPasses();
    }
    int binds = 0;
    int unregisters = 0;
};

// Keeps the order of the manager's list, so comparing the result checks the sorting as well as the
// membership.
std::vector<std::wstring> activeNames(RenderManager& m) {
    std::vector<std::wstring> out;
    for (PostEffect* e : m.getActivePostEffects()) {
        out.push_back(e->getName());
    }
    return out;
}

// Loading a second text into the same manager adds to its state: effects from the first one stay
// loaded and active unless the new text says otherwise.
void loadInto(RenderManager& m, const std::wstring& text) {
    XMLNode root = testsupport::parse(text);
    m.load(root);
}

} // namespace

// The effects are activated as Hoch, Mitte2, Tief, Mitte1. A missing PRIORITY ranks like MED, so
// Mitte1 and Mitte2 tie and keep their activation order, although Mitte1 is declared first. The
// unknown name Fehlt is skipped without disturbing the rest.
TEST(PostEffectControl, TheActiveListIsStablySortedByPriority) {
    RenderManager m(64, 64);
    loadInto(m, L"<R><POSTEFFECT NAME=\"Hoch\" PRIORITY=\"HIGH\"/><POSTEFFECT NAME=\"Tief\" PRIORITY=\"LOW\"/>"
                L"<POSTEFFECT NAME=\"Mitte1\"/><POSTEFFECT NAME=\"Mitte2\" PRIORITY=\"MED\"/>"
                L"<ACTIVE_POSTEFFECTS>\"|Hoch|\" \"|Mitte2|\" \"|Tief|\" \"|Mitte1|\" \"|Fehlt|\"</ACTIVE_POSTEFFECTS>"
                L"</R>");
    EXPECT_EQ(activeNames(m), (std::vector<std::wstring>{L"Tief", L"Mitte2", L"Mitte1", L"Hoch"}));
    // This text names just the effect to switch off; the remaining three keep their order.
    loadInto(m, L"<R><INACTIVE_POSTEFFECTS>\"|Mitte2|\"</INACTIVE_POSTEFFECTS></R>");
    EXPECT_EQ(activeNames(m), (std::vector<std::wstring>{L"Tief", L"Mitte1", L"Hoch"}));
    EXPECT_NE(m.findPostEffect(L"Mitte2"), nullptr) << "an inactive effect stays loaded";
}

TEST(PostEffectControl, ActivatingTwiceBindsOnceAndDeactivatingAnInactiveOneStillUnregisters) {
    RenderManager m(64, 64);
    // The extra pass gives activation a visible side effect: one extra target in the renderer,
    // gone again after deactivation.
    XMLNode node = testsupport::parse(L"<POSTEFFECT NAME=\"T\"><EXTRA_PASS NAME=\"E\"/></POSTEFFECT>");
    auto* e = new TracedEffect(node, &m.getPostEffectRenderer());
    m.activatePostEffect(e);
    // The effect is already listed, so this neither binds it again nor adds a second entry or a
    // second extra target.
    m.activatePostEffect(e);
    EXPECT_EQ(e->binds, 1);
    EXPECT_EQ(m.getActivePostEffects().size(), 1u);
    EXPECT_EQ(m.getPostEffectRenderer().getExtraTargets().size(), 1u);
    m.deactivatePostEffect(e);
    EXPECT_EQ(e->unregisters, 1);
    EXPECT_TRUE(m.getActivePostEffects().empty());
    EXPECT_TRUE(m.getPostEffectRenderer().getExtraTargets().empty());
    // The effect has left the list by now, yet its extra passes are unregistered once more, which
    // the count of 2 shows.
    m.deactivatePostEffect(e);
    EXPECT_EQ(e->unregisters, 2);
    // Null is accepted by both calls; reaching the next line is the check.
    m.deactivatePostEffect(nullptr);
    m.activatePostEffect(nullptr);
    // Gives up the reference from new while the manager, whose renderer the effect was built with,
    // is still alive.
    e->release();
}

TEST(PostEffectControl, TheSkipLevelReachesEveryActiveEffect) {
    RenderManager m(64, 64);
    // The level sits on the root, while B is declared but left out of the active list, so the two
    // effects can be told apart.
    loadInto(m, L"<R SKIP_POSTEFFECTS=\"3\"><POSTEFFECT NAME=\"A\"/><POSTEFFECT NAME=\"B\"/>"
                L"<ACTIVE_POSTEFFECTS>\"|A|\"</ACTIVE_POSTEFFECTS></R>");
    EXPECT_EQ(m.findPostEffect(L"A")->getSkipLevel(), 3u);
    EXPECT_EQ(m.findPostEffect(L"B")->getSkipLevel(), 0u) << "only active effects hear it";
    m.activatePostEffect(m.findPostEffect(L"B"));
    EXPECT_EQ(m.findPostEffect(L"B")->getSkipLevel(), 3u) << "activation hands on the current level";
    m.advancePostEffects(0.25);
    m.advancePostEffects(0.5);
    // 0.25, 0.5 and their sum are exact in binary, so the times can be compared without a
    // tolerance.
    EXPECT_EQ(m.findPostEffect(L"A")->getTime(), 0.75f);
}

TEST(PostEffectControl, StringMappingsOfTheFileAndTheirInitialValues) {
    RenderManager m(64, 64);
    // One string may drive several parameters: Staerke reaches f of A and g of B. The repeated B
    // row adds no second pair, and the rows with an unknown or no effect name add none at all. The
    // INITIALIZE rows then set the final vector and matrix.
    loadInto(m,
             L"<R><POSTEFFECT NAME=\"A\"><STRING_MAPPING STRING=\"f\" MAPPING=\"FLOAT\" PARAM_NR=\"0\"/>"
             L"<STRING_MAPPING STRING=\"v\" MAPPING=\"VECTOR\" PARAM_NR=\"1\"/>"
             L"<STRING_MAPPING STRING=\"m\" MAPPING=\"MATRIX\" PARAM_NR=\"2\"/></POSTEFFECT>"
             L"<POSTEFFECT NAME=\"B\"><STRING_MAPPING STRING=\"g\" MAPPING=\"FLOAT\" PARAM_NR=\"3\"/></POSTEFFECT>"
             L"<POSTEFFECTS_STRING_MAPPINGS>"
             L"<STRING_MAPPING POSTEFFECT_NAME=\"A\" STRING=\"Staerke\" PARAM_TO_CHANGE=\"f\" INITIAL_VALUE=\"1\"/>"
             L"<STRING_MAPPING POSTEFFECT_NAME=\"B\" STRING=\"Staerke\" PARAM_TO_CHANGE=\"g\" INITIAL_VALUE=\"2\"/>"
             L"<STRING_MAPPING POSTEFFECT_NAME=\"B\" STRING=\"Staerke\" PARAM_TO_CHANGE=\"g\"/>"
             L"<STRING_MAPPING POSTEFFECT_NAME=\"Fehlt\" STRING=\"Nichts\" PARAM_TO_CHANGE=\"f\"/>"
             L"<STRING_MAPPING STRING=\"Ohne\" PARAM_TO_CHANGE=\"f\"/>"
             L"<STRING_MAPPING POSTEFFECT_NAME=\"A\" STRING=\"Farbe\" PARAM_TO_CHANGE=\"v\" "
             L"INITIAL_VECTOR=\"1 2 3\"/>"
             L"<STRING_MAPPING POSTEFFECT_NAME=\"A\" STRING=\"Matrix\" PARAM_TO_CHANGE=\"m\" "
             L"INITIAL_MATRIX=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\"/>"
             L"<INITIALIZE STRING=\"Farbe\" INITIAL_VECTOR=\"1 2 3 4 5\"/>"
             L"<INITIALIZE STRING=\"Matrix\" INITIAL_MATRIX=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\"/>"
             L"<INITIALIZE INITIAL_VALUE=\"9\"/><INITIALIZE STRING=\"Fehlt\" INITIAL_VALUE=\"9\"/>"
             L"</POSTEFFECTS_STRING_MAPPINGS></R>");
    PostEffect* a = m.findPostEffect(L"A");
    PostEffect* b = m.findPostEffect(L"B");
    // The second pair's value also went to the first pair: every pair takes each initial value.
    EXPECT_EQ(a->getFloatParam(0), 2.f);
    EXPECT_EQ(b->getFloatParam(3), 2.f);
    // Of the five numbers in the INITIALIZE row the vector takes the first four.
    EXPECT_EQ(a->getVectorParam(1), D3DXVECTOR4(1, 2, 3, 4));
    // Numbers fill the matrix row by row, so the fifth one is the start of the second row.
    EXPECT_EQ(a->getMatrixParam(2)._21, 5.f);
    EXPECT_EQ(a->getMatrixParam(2)._44, 16.f);

    EXPECT_TRUE(m.setMappedFloat(L"Staerke", 0.5f));
    EXPECT_EQ(a->getFloatParam(0), 0.5f);
    EXPECT_EQ(b->getFloatParam(3), 0.5f);
    // Set past the mapping on purpose: now A holds 0.5 and B holds 7, and the value read back
    // tells which pair was asked.
    b->setFloatParam(7.f, 3);
    float value = 0;
    EXPECT_TRUE(m.getMappedFloat(L"Staerke", &value));
    EXPECT_EQ(value, 7.f) << "the pair added last answers";
    // The row for this string named an effect that does not exist, so there is no pair to set or
    // read.
    EXPECT_FALSE(m.setMappedFloat(L"Nichts", 1.f));
    EXPECT_FALSE(m.getMappedFloat(L"Nichts", &value));
    EXPECT_FALSE(m.setMappedFloat(L"Farbe", 1.f)) << "a vector refuses a float";
    EXPECT_TRUE(m.setMappedVector(L"Farbe", D3DXVECTOR4(4, 3, 2, 1)));
    D3DXVECTOR4 v;
    EXPECT_TRUE(m.getMappedVector(L"Farbe", &v));
    EXPECT_EQ(v, D3DXVECTOR4(4, 3, 2, 1));

    std::vector<std::pair<std::wstring, int32_t>> listed;
    for (const PostEffectParamInfo& info : m.getMappedParamList()) {
        listed.emplace_back(info.mappingString + L"/" + info.effectName + L"/" + info.paramName, info.kind);
    }
    // Sorted because the order of the manager's list is not what is being tested.
    std::sort(listed.begin(), listed.end());
    // The second item is the parameter's kind as the manager reports it: 0 for a float, 1 for a
    // vector, 12 for a matrix.
    const std::vector<std::pair<std::wstring, int32_t>> expected = {
        {L"Farbe/A/v", 1}, {L"Matrix/A/m", 12}, {L"Staerke/A/f", 0}, {L"Staerke/B/g", 0}};
    EXPECT_EQ(listed, expected);
}
