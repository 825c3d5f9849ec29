// The render-pass file: keys, defaults, replacement of passes by name, the
// active lists, qualities and the manager's own signals.

#include "engine/display/D3DInterface.h"
#include "render3d/RenderManager.h"
#include "render3d/passes/RenderPass.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Ostrel;

namespace {

// Keeps the order of the list, so comparisons with it check the sequence as well as the content.
// The names are copies and stay valid after the passes are replaced.
std::vector<std::wstring> namesOf(const std::vector<RenderPass*>& passes) {
    std::vector<std::wstring> out;
    for (RenderPass* p : passes) {
        out.push_back(p->getName());
    }
    return out;
}

// May be called several times on one manager. A later text adds to what is loaded and does not
// reset it, which the replacement and accumulation tests rely on.
void loadText(RenderManager& m, const std::wstring& text) {
    XMLNode root = testsupport::parse(text);
    m.load(root);
}

// Records what the manager's signals deliver. Shadow and water quality go into one list, so the
// order across both signals can be checked. The size slot ignores its sender and only counts.
struct SignalCounter : public sigslot::has_slots {
    void onQuality(const MyQuality& q) { qualities.push_back(q); }
    void onSkip(const uint32_t& l) { skips.push_back(l); }
    void onSize(RenderManager&) { ++sizes; }
    std::vector<MyQuality> qualities;
    std::vector<uint32_t> skips;
    int sizes = 0;
};

} // namespace

// The root name does not matter to the loader: this text uses RENDERPASSES, others use R.
TEST(RenderManagerLoad, AnEmptyFileKeepsEveryDefault) {
    RenderManager m(400, 300);
    loadText(m, L"<RENDERPASSES/>");
    EXPECT_TRUE(m.getRenderPasses().empty());
    EXPECT_TRUE(m.getPostEffects().empty());
    EXPECT_TRUE(m.getStretchToOrg());
    EXPECT_FALSE(m.getCreateDepthStencil());
    EXPECT_EQ(m.getDepthStencilFormat(), 75u);
    EXPECT_EQ(m.getShadowQuality(), kQualityUnset);
    EXPECT_EQ(m.getWaterQuality(), kQualityUnset);
    EXPECT_EQ(m.getSkipPostEffects(), 0u);
    EXPECT_TRUE(m.getForwardRenderer().isEnabled());
    EXPECT_EQ(m.getForwardRenderer().getClearColor(), 0xFF808080u);
    EXPECT_TRUE(m.getPostEffectRenderer().isEnabled());
    EXPECT_EQ(m.getDepthStencil(), nullptr);
}

TEST(RenderManagerLoad, RootKeysAndRendererBlocks) {
    struct Case {
        const wchar_t* attributes;
        bool stretch;
        bool create;
        uint32_t format;
        uint32_t skip;
    };
    // Flags are true for any non-zero number, so "-3" is on. The format may be written with or
    // without the D3DFMT_ prefix or as a plain number. An unknown format word gives 0 and not the
    // default 75 that a missing attribute leaves.
    const Case cases[] = {
        {L"STRETCH_TO_ORG=\"0\"", false, false, 75, 0},
        {L"STRETCH_TO_ORG=\"-3\" CREATE_DEPTH_STENCIL=\"1\"", true, true, 75, 0},
        {L"DEPTH_STENCIL_FORMAT=\"D3DFMT_D16\"", true, false, 80, 0},
        {L"DEPTH_STENCIL_FORMAT=\"D24X8\"", true, false, 77, 0},
        {L"DEPTH_STENCIL_FORMAT=\"71\" SKIP_POSTEFFECTS=\"4\"", true, false, 71, 4},
        {L"DEPTH_STENCIL_FORMAT=\"kein Format\" SKIP_POSTEFFECTS=\"x\"", true, false, 0, 0},
    };
    for (const Case& c : cases) {
        RenderManager m(64, 64);
        loadText(m, std::wstring(L"<R ") + c.attributes + L"/>");
        EXPECT_EQ(m.getStretchToOrg(), c.stretch) << c.attributes;
        EXPECT_EQ(m.getCreateDepthStencil(), c.create) << c.attributes;
        EXPECT_EQ(m.getDepthStencilFormat(), c.format) << c.attributes;
        EXPECT_EQ(m.getSkipPostEffects(), c.skip) << c.attributes;
    }
    RenderManager m(64, 64);
    loadText(m, L"<R><FORWARD_RENDERING ENABLE=\"0\" CLEAR_COLOR=\"FF102030\" USE_ALPHA=\"0\"/>"
                L"<POSTEFFECT_RENDERING ENABLE=\"0\"/></R>");
    EXPECT_FALSE(m.getForwardRenderer().isEnabled());
    EXPECT_EQ(m.getForwardRenderer().getClearColor(), 0xFF102030u);
    EXPECT_FALSE(m.getForwardRenderer().getUseAlpha());
    EXPECT_FALSE(m.getPostEffectRenderer().isEnabled());
}

TEST(RenderManagerLoad, PassKeysAndTheirDefaults) {
    // A missing value and an unreadable one differ: "Plain" has no EVERY_FRAME and gets 1, while
    // "zwei" parses to 0. An unknown TYPE still makes a pass, and the lower-case technique falls
    // back to T_DIFFUSE.
    RenderManager m(64, 64);
    loadText(m, L"<R><RENDERPASS NAME=\"Plain\"/>"
                L"<RENDERPASS NAME=\"Timed\" EVERY_FRAME=\"4\" EVERY_TICK=\"1000\" TECHNIQUE=\"T_SHADOW\"/>"
                L"<RENDERPASS NAME=\"Odd\" TYPE=\"GIBTESNICHT\" EVERY_FRAME=\"zwei\" TECHNIQUE=\"t_depth\"/>"
                L"<RENDERPASS/></R>");
    ASSERT_EQ(m.getRenderPasses().size(), 4u);
    struct Case {
        const wchar_t* name;
        uint32_t everyFrame;
        uint32_t everyTick;
        int32_t technique;
    };
    const Case cases[] = {{L"Plain", 1, 0, T_DIFFUSE}, {L"Timed", 4, 1000, T_SHADOW}, {L"Odd", 0, 0, T_DIFFUSE}};
    for (const Case& c : cases) {
        RenderPass* p = m.findRenderPass(c.name);
        // Stops here on a missing pass, since the lines below dereference the pointer.
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->getEveryFrame(), c.everyFrame) << c.name;
        EXPECT_EQ(p->getEveryTick(), c.everyTick) << c.name;
        EXPECT_EQ(p->getTechnique(), c.technique) << c.name;
        EXPECT_EQ(p->getQuality(), 0) << c.name;
        EXPECT_EQ(p->getActiveCount(), 0) << c.name;
        // Without further names in the file, a pass lists just its own.
        EXPECT_EQ(p->getPassNames(), std::vector<std::wstring>{c.name});
    }
    // Without NAME the pass is named by its id.
    RenderPass* unnamed = m.getRenderPasses()[3];
    EXPECT_EQ(unnamed->getName(), std::to_wstring(unnamed->getId()));
}

TEST(RenderManagerLoad, TechniqueWordsAreComparedExactly) {
    // 0 is both the value of T_DIFFUSE and the answer for unknown words, so a misspelt technique
    // cannot be told from a chosen one. Numbers are not accepted either: "4" gives 0 and not
    // T_SHADOW.
    const std::pair<const wchar_t*, int32_t> cases[] = {
        {L"T_DIFFUSE", 0},  {L"T_DEPTH", 1},       {L"T_DEPTH_LINEAR", 2}, {L"T_DEPTH_WATER", 3},
        {L"T_SHADOW", 4},   {L"T_SPECIAL", 5},     {L"T_NORMAL", 6},       {L"T_MASK", 7},
        {L"T_SSOA", 8},     {L"T_DEFERRED_3RT", 9}, {L"T_DEFERRED_1RT", 10}, {L"T_DISTANCE", 11},
        {L"T_Shadow", 0},   {L"", 0},              {L"4", 0}};
    for (const auto& [word, value] : cases) {
        EXPECT_EQ(passTechniqueFromWord(word), value) << word;
    }
}

TEST(RenderManagerLoad, ALaterPassOfTheSameNameReplacesTheFirstEverywhere) {
    RenderManager m(64, 64);
    loadText(m, L"<R><RENDERPASS NAME=\"A\" EVERY_FRAME=\"2\"/><RENDERPASS NAME=\"B\"/>"
                L"<RENDERPASS NAME=\"A\" EVERY_FRAME=\"3\"/>"
                L"<ACTIVE_RENDERPASSES>\"|A|\" \"|B|\"</ACTIVE_RENDERPASSES></R>");
    // The replaced A leaves its place and the new one is appended, so B comes first.
    EXPECT_EQ(namesOf(m.getRenderPasses()), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_EQ(m.findRenderPass(L"A")->getEveryFrame(), 3u);

    // The first A was listed in both forward lists and as an overlay: a new
    // file replacing it takes it out of every list before it goes.
    RenderPass* first = m.findRenderPass(L"A");
    loadText(m, L"<R><ACTIVE_OVERLAYPASSES>\"|A|\"</ACTIVE_OVERLAYPASSES></R>");
    // A stands in both forward lists, but only the current one counts as an activation. With the
    // overlay that makes 2.
    EXPECT_EQ(first->getActiveCount(), 2);
    loadText(m, L"<R><RENDERPASS NAME=\"A\" EVERY_FRAME=\"5\"/><RENDERPASS NAME=\"C\"/></R>");
    EXPECT_EQ(namesOf(m.getRenderPasses()), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    RenderPass* second = m.findRenderPass(L"A");
    EXPECT_EQ(second->getEveryFrame(), 5u);
    // Activations are not passed on to the replacement. A file that replaces a pass has to list it
    // again if it should stay active.
    EXPECT_EQ(second->getActiveCount(), 0);
    for (int list = 0; list < 2; ++list) {
        EXPECT_EQ(namesOf(m.getForwardRenderer().getPasses(list)), std::vector<std::wstring>{L"B"}) << list;
    }
    EXPECT_TRUE(m.getOverlayPasses().empty());
    // Switching the forward lists touches only passes that still exist (the sanitizer build sees it).
    m.getForwardRenderer().setDeferredActive(true);
    m.getForwardRenderer().setDeferredActive(false);
    EXPECT_EQ(m.findRenderPass(L"B")->getActiveCount(), 1);
}

TEST(RenderManagerLoad, ActiveListsFillTheForwardListsAndTheOverlays) {
    RenderManager m(64, 64);
    loadText(m, L"<R><RENDERPASS NAME=\"A\"/><RENDERPASS NAME=\"F\"/><RENDERPASS NAME=\"D\"/>"
                L"<RENDERPASS NAME=\"O\"/>"
                L"<ACTIVE_RENDERPASSES>\"|A|\" \"|Fehlt|\"</ACTIVE_RENDERPASSES>"
                L"<ACTIVE_RENDERPASSES_DEFERRED>\"|D|\"</ACTIVE_RENDERPASSES_DEFERRED>"
                L"<ACTIVE_RENDERPASSES_FORWARD>\"|F|\" \"|A|\"</ACTIVE_RENDERPASSES_FORWARD>"
                L"<ACTIVE_OVERLAYPASSES>\"|O|\" \"|O|\" \"|Fehlt|\"</ACTIVE_OVERLAYPASSES></R>");
    // ACTIVE_RENDERPASSES feeds both lists, the other two keys only list 0 (forward) or list 1
    // (deferred). A is named twice for forward and appears once, the repeated overlay O likewise,
    // and the unknown "Fehlt" is passed over.
    EXPECT_EQ(namesOf(m.getForwardRenderer().getPasses(0)), (std::vector<std::wstring>{L"A", L"F"}));
    EXPECT_EQ(namesOf(m.getForwardRenderer().getPasses(1)), (std::vector<std::wstring>{L"A", L"D"}));
    EXPECT_EQ(namesOf(m.getOverlayPasses()), std::vector<std::wstring>{L"O"});
    // Forward mode is current: its list holds the activations; the overlay activates once.
    struct Case {
        const wchar_t* name;
        int32_t forward;
        int32_t deferred;
    };
    const Case cases[] = {{L"A", 1, 1}, {L"F", 1, 0}, {L"D", 0, 1}, {L"O", 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.findRenderPass(c.name)->getActiveCount(), c.forward) << c.name;
    }
    // Switching takes the activations of one list away and gives those of the other. F falls to 0
    // and D rises to 1, while A, in both lists, and the overlay O stay at 1.
    m.getForwardRenderer().setDeferredActive(true);
    for (const Case& c : cases) {
        EXPECT_EQ(m.findRenderPass(c.name)->getActiveCount(), c.deferred) << c.name;
    }
}

TEST(RenderManagerLoad, QualityWordsOfTheFileAndOfTheConsoleDiffer) {
    // Both tables are meant as they are: an unknown file word is low, an
    // unknown console word is off, and only the console says "med".
    const std::pair<const wchar_t*, MyQuality> fileWords[] = {
        {L"HIGH", 3}, {L"MEDIUM", 2}, {L"NONE", 0}, {L"LOW", 1}, {L"high", 1}, {L"MED", 1}, {L"", 1}, {L"3", 1}};
    for (const auto& [word, level] : fileWords) {
        EXPECT_EQ(qualityFromFileWord(word), level) << word;
        // Goes through a whole load as well, to show that both quality attributes use the file
        // table. "MED" is the word to watch: 1 here, but "med" is 2 on the console.
        RenderManager m(64, 64);
        loadText(m, std::wstring(L"<R SHADOW_QUALITY=\"") + word + L"\" WATER_QUALITY=\"" + word + L"\"/>");
        EXPECT_EQ(m.getShadowQuality(), level) << word;
        EXPECT_EQ(m.getWaterQuality(), level) << word;
    }
    const std::pair<const wchar_t*, MyQuality> consoleWords[] = {
        {L"off", 0}, {L"low", 1}, {L"med", 2}, {L"high", 3}, {L"medium", 0}, {L"none", 0}, {L"", 0}};
    for (const auto& [word, level] : consoleWords) {
        EXPECT_EQ(qualityFromConsoleWord(word), level) << word;
    }
}

TEST(RenderManagerLoad, QualityAndSkipSignalsFireOnChangesOnly) {
    RenderManager m(64, 64);
    SignalCounter counter;
    m.sigShadowQualityChanged.connect(&counter, &SignalCounter::onQuality);
    m.sigWaterQualityChanged.connect(&counter, &SignalCounter::onQuality);
    m.sigSkipPostEffectsChanged.connect(&counter, &SignalCounter::onSkip);
    m.setShadowQuality(0); // the first choice always counts, also 0
    m.setShadowQuality(0);
    m.setShadowQuality(2);
    m.setWaterQuality(3);
    m.setWaterQuality(3);
    // 0 and 2 come from the shadow signal, 3 from the water signal; the repeated calls add
    // nothing. The leading 0 shows that the unset value is distinct from "off".
    EXPECT_EQ(counter.qualities, (std::vector<MyQuality>{0, 2, 3}));
    // Unlike the qualities, the skip level starts at 0, so setting 0 is no change and sends no
    // signal.
    m.setSkipPostEffects(0);
    m.setSkipPostEffects(5);
    m.setSkipPostEffects(5);
    EXPECT_EQ(counter.skips, std::vector<uint32_t>{5});
}

TEST(RenderManagerLoad, PostEffectsAccumulateAndTheFirstOfANameIsFound) {
    RenderManager m(64, 64);
    loadText(m, L"<R><POSTEFFECT NAME=\"Blur\" PRIORITY=\"LOW\"/><POSTEFFECT NAME=\"Blur\" PRIORITY=\"HIGH\"/></R>");
    loadText(m, L"<R><POSTEFFECT NAME=\"Glow\"/></R>");
    // Effects of the same name are kept side by side, where a pass would be replaced, and a second
    // load adds to them: 2 + 1 = 3.
    ASSERT_EQ(m.getPostEffects().size(), 3u);
    // 500 is the LOW of the first "Blur", so the lookup goes by load order and not by priority.
    // The second one can be reached only through the list.
    EXPECT_EQ(m.findPostEffect(L"Blur")->getPriority(), 500);
    EXPECT_NE(m.findPostEffect(L"Glow"), nullptr);
    EXPECT_EQ(m.findPostEffect(L"blur"), nullptr);
}

TEST(RenderManagerLoad, TheZBufferPassIsMadeOnceAndActivatedOnce) {
    RenderManager m(64, 64);
    RenderPass* z = m.getZBufferPass();
    ASSERT_NE(z, nullptr);
    // The first call makes the pass, later ones return the same object without activating it
    // again, so the count below stays at 1.
    EXPECT_EQ(m.getZBufferPass(), z);
    EXPECT_EQ(z->getName(), L"ZBUFFER");
    EXPECT_EQ(z->getActiveCount(), 1);
    EXPECT_EQ(z->getTechnique(), T_DEPTH_LINEAR);
    EXPECT_EQ(z->getQuality(), 3);
    EXPECT_EQ(z->getEveryFrame(), 1u);
    EXPECT_EQ(z->getEveryTick(), 250u);
    EXPECT_EQ(m.findRenderPass(L"ZBUFFER"), nullptr) << "not one of the file's passes";
}

TEST(RenderManagerLoad, AFixedSizeIgnoresTheBackBufferAndAFollowingOneAnnouncesIt) {
    SignalCounter counter;
    RenderManager fixed(400, 300);
    // A negative width means that this side follows the back buffer; the height stays fixed at
    // 300.
    RenderManager follows(-1, 300);
    fixed.sigRenderSizeChanged.connect(&counter, &SignalCounter::onSize);
    follows.sigRenderSizeChanged.connect(&counter, &SignalCounter::onSize);
    int32_t w = 0, h = 0;
    fixed.getRenderSize(w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    follows.getRenderSize(w, h);
    EXPECT_EQ(w, int32_t(D3DInterface::getInstance()->getWidth()));
    EXPECT_EQ(h, 300);
    // Raised by hand in place of a real resize. Both managers are connected to the same counter,
    // so a count of 1 means that only one of them announced a new size.
    D3DInterface::getInstance()->sigBackBufferResized(800u, 600u);
    EXPECT_EQ(counter.sizes, 1);
}
