// The effect manager: effect files with pools, bundles and effects, the
// look-ups, and the "FX_" console commands.

#include "EffectTestUtil.h"

using namespace Ostrel;

namespace {

// The shared keyword makes g_Light a value that effects in one pool have in common, while g_Own
// stays with its effect. The technique is the least an effect needs to be usable here.
const char* kShared = "shared float4 g_Light; float4 g_Own; technique T { pass { ZEnable = false; } }\n";
// Which parameter exists after compiling tells which value SHADOW had: g_Shadow for 1, g_NoShadow
// otherwise. The default of 0 applies when no macro is passed in.
const char* kChoice = R"(
#ifndef SHADOW
#define SHADOW 0
#endif
#if SHADOW == 1
float g_Shadow;
#else
float g_NoShadow;
#endif
float g_Dummy;
technique T { pass { ZEnable = false; } }
)";

class EffectManagerTest : public fxtest::EffectFixture {
protected:
    // Runs the text as a typed console line and returns the answer. The manager must mark the line
    // as handled, so a command it does not know fails the test here and not at the comparison of
    // the reply.
    std::wstring reply(EffectManager& m, const std::wstring& text) {
        TypedConsoleCommand line(text);
        bool handled = false;
        m.onExecute(line, handled);
        EXPECT_TRUE(handled) << std::string(text.begin(), text.end());
        return line.m_reply;
    }
};

TEST_F(EffectManagerTest, PoolsComeFirstAndNamesAreTakenOnce) {
    m_scratch.write("shared.fx", kShared);
    m_scratch.write("broken.fx", "float f\n");
    const std::wstring file = m_scratch.file(L"shared.fx");
    EffectManager m;
    // The pool elements stand last on purpose: A and B can join "Scene" only if pools are read
    // before effects. The second A points to a file that does not compile, so the look-up below
    // would not give a working effect if it replaced the first. "Lonely" names an unknown pool and
    // still loads, just without sharing.
    m.loadEffectFile(fxtest::entry(L"<FX>"
                                   L"<EFFECT NAME=\"A\" EFFECT_POOL=\"Scene\">" +
                                   file +
                                   L"</EFFECT>"
                                   L"<EFFECT NAME=\"B\" EFFECT_POOL=\"Scene\">" +
                                   file +
                                   L"</EFFECT>"
                                   L"<EFFECT NAME=\"A\">" +
                                   m_scratch.file(L"broken.fx") +
                                   L"</EFFECT>"
                                   L"<EFFECT NAME=\"Lonely\" EFFECT_POOL=\"Nowhere\">" +
                                   file +
                                   L"</EFFECT>"
                                   L"<EFFECT NAME=\"Broken\">" +
                                   m_scratch.file(L"broken.fx") +
                                   L"</EFFECT>"
                                   L"<EFFECT_POOL NAME=\"Scene\"/><EFFECT_POOL NAME=\"Scene\"/><EFFECT_POOL/>"
                                   L"</FX>"));
    ASSERT_EQ(m.getPools().size(), 2u);
    EXPECT_EQ(m.getPools()[0]->getName(), L"Scene");
    EXPECT_NE(m.getPools()[0]->m_pool, nullptr);
    ASSERT_EQ(m.getEffects().size(), 3u) << "the second A and the broken effect are not listed";
    Effect* a = m.findEffect(L"A");
    Effect* b = m.findEffect(L"B");
    Effect* lonely = m.findEffect(L"Lonely");
    ASSERT_TRUE(a && b && lonely);
    // Names are compared with regard to case, unlike the console commands.
    EXPECT_EQ(m.findEffect(L"a"), nullptr);
    EXPECT_EQ(m.findEffect(L"Broken"), nullptr);
    EXPECT_EQ(m.findPool(L"Scene"), m.getPools()[0]);
    EXPECT_EQ(m.findBundle(L"Scene"), nullptr);
    // A and B share the pool's value; the one without a pool does not.
    const D3DXVECTOR4 light(1, 2, 3, 4);
    // The value is set through A and read through B, which can agree only if both effects were
    // created with the same pool. "Lonely" still reads the zeros it started with.
    a->getD3DXEffect()->SetVector("g_Light", &light);
    D3DXVECTOR4 got;
    b->getD3DXEffect()->GetVector("g_Light", &got);
    EXPECT_EQ(got, light);
    lonely->getD3DXEffect()->GetVector("g_Light", &got);
    EXPECT_EQ(got, D3DXVECTOR4(0, 0, 0, 0));
    // A second file adds only new names.
    m.loadEffectFile(fxtest::entry(L"<FX><EFFECT NAME=\"B\">" + file + L"</EFFECT><EFFECT NAME=\"C\">" +
                                   file + L"</EFFECT></FX>"));
    // Three effects from the first file and C make four. B is refused as a duplicate, so pointers
    // handed out earlier stay valid.
    EXPECT_EQ(m.getEffects().size(), 4u);
    EXPECT_EQ(m.findEffect(L"B"), b);
}

TEST_F(EffectManagerTest, BundlePermutationsCompileWithTheirMacros) {
    m_scratch.write("choice.fx", kChoice);
    const std::wstring file = m_scratch.file(L"choice.fx");
    EffectManager m;
    // Bundles are read before stand-alone effects and in document order. "Later" refers to World's
    // permutation before World exists, while "Copy" comes after it and finds it, even with two
    // blanks between bundle and permutation name. A permutation without USE_EFFECT is built from
    // the first EFFECT of its bundle, which is "Lit" for "Render".
    m.loadEffectFile(fxtest::entry(L"<FX>"
                                   L"<EFFECT NAME=\"Lit\">" +
                                   file +
                                   L"</EFFECT>" // the name the bundle's template takes first
                                   L"<EFFECT_BUNDLE NAME=\"Later\">"
                                   L"  <EFFECT>" +
                                   file +
                                   L"</EFFECT>"
                                   L"  <PERMUTATION EXISTING_EFFECT=\"World Render\"/>"
                                   L"</EFFECT_BUNDLE>"
                                   L"<EFFECT_BUNDLE NAME=\"World\">"
                                   L"  <EFFECT NAME=\"Lit\">" +
                                   file +
                                   L"<MACROS><MACRO NAME=\"SHADOW\" DEFINITION=\"0\"/>"
                                   L"<MACRO NAME=\"Q\" DEFINITION=\"2\"/></MACROS></EFFECT>"
                                   L"  <EFFECT NAME=\"Flat\">" +
                                   file +
                                   L"</EFFECT>"
                                   L"  <PERMUTATION NAME=\"Render\"><MACROS><MACRO NAME=\"SHADOW\" "
                                   L"DEFINITION=\"1\"/></MACROS></PERMUTATION>"
                                   L"  <PERMUTATION NAME=\"RenderDepth\" USE_EFFECT=\"Flat\"/>"
                                   L"  <PERMUTATION NAME=\"Missing\" USE_EFFECT=\"NoSuchTemplate\"/>"
                                   L"  <PERMUTATION/>"
                                   L"</EFFECT_BUNDLE>"
                                   L"<EFFECT_BUNDLE NAME=\"Copy\">"
                                   L"  <EFFECT>" +
                                   file +
                                   L"</EFFECT>"
                                   L"  <PERMUTATION EXISTING_EFFECT=\"World  Render\"/>"
                                   L"</EFFECT_BUNDLE>"
                                   L"<EFFECT_BUNDLE NAME=\"Empty\"/>"
                                   L"</FX>"));
    // "Later" names a bundle of a later entry: its permutation has no NAME, so it is skipped.
    EXPECT_EQ(m.findBundle(L"Later"), nullptr);
    EXPECT_EQ(m.findBundle(L"Empty"), nullptr);
    EffectBundle* world = m.findBundle(L"World");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getCurrentEffect(), nullptr);
    // "Render" and "RenderDepth" remain. "Missing" names a template that does not exist, and the
    // last permutation has no name to be selected by.
    EXPECT_EQ(world->m_permutations.size(), 2u);
    // A failed selection must leave the current effect as it was, which is still null at this
    // point.
    EXPECT_FALSE(world->selectPermutation(L"Missing"));
    EXPECT_EQ(world->getCurrentEffect(), nullptr);
    ASSERT_TRUE(world->selectPermutation(L"Render"));
    Effect* render = world->getCurrentEffect();
    ASSERT_NE(render, nullptr);
    EXPECT_NE(render->getParameterByUserName(L"g_Shadow"), nullptr) << "the permutation's SHADOW 1 wins";
    EXPECT_EQ(render->getParameterByUserName(L"g_NoShadow"), nullptr);
    // The macros of template and permutation are merged: Q comes from the template, and SHADOW 0
    // from the template gives way to SHADOW 1 from the permutation.
    EXPECT_EQ(render->getMacros().toText(L' ', L'='), L"Q=2 SHADOW=1");
    // The cache file name is made of the effect name, the source file's stem and the macros, so
    // permutations of one source file do not overwrite each other's compiled result.
    EXPECT_NE(render->getCachePath().find(L"Lit_choice_(Q_2_SHADOW_1).fxo"), std::wstring::npos);
    EXPECT_EQ(render->getName(), L"Lit") << "listed under its template's name";
    // "Flat" has no macros, so the source falls back to SHADOW 0.
    ASSERT_TRUE(world->selectPermutation(L"RenderDepth"));
    EXPECT_NE(world->getCurrentEffect()->getParameterByUserName(L"g_NoShadow"), nullptr);
    // The stand-alone "Lit" came after the bundles and was skipped; the bundles' effects are listed.
    ASSERT_EQ(m.getEffects().size(), 2u);
    EXPECT_EQ(m.findEffect(L"Lit"), render);
    EXPECT_EQ(m.findEffect(L"Flat"), world->getCurrentEffect());
    // "Copy" shares the effect of World's "Render".
    EffectBundle* copy = m.findBundle(L"Copy");
    ASSERT_NE(copy, nullptr);
    // The permutation in "Copy" has no NAME of its own and goes by the name of the one it refers
    // to. Both bundles then point to the same effect object, so a reload through one shows in the
    // other.
    ASSERT_TRUE(copy->selectPermutation(L"Render"));
    EXPECT_EQ(copy->getCurrentEffect(), render);
    // A reload compiles the permutation with its macros again.
    ASSERT_TRUE(render->reload());
    EXPECT_NE(render->getParameterByUserName(L"g_Shadow"), nullptr);
    EXPECT_EQ(render->getMacros().toText(L' ', L'='), L"Q=2 SHADOW=1");
}

TEST_F(EffectManagerTest, ConsoleCommandsAnswerTruthfully) {
    // Set before the effects load, because the cache file checked below is written during that
    // load.
    useCompiledEffectCache = true;
    m_scratch.write("a.fx", kShared);
    m_scratch.write("b.fx", kShared);
    EffectManager m;
    m.loadEffectFile(fxtest::entry(L"<FX><EFFECT NAME=\"Alpha\">" + m_scratch.file(L"a.fx") +
                                   L"</EFFECT><EFFECT NAME=\"Beta\">" + m_scratch.file(L"b.fx") +
                                   L"</EFFECT><EFFECT NAME=\"Alphabet\">" + m_scratch.file(L"b.fx") +
                                   L"</EFFECT></FX>"));
    ASSERT_EQ(m.getEffects().size(), 3u);
    Effect* alpha = m.findEffect(L"Alpha");
    Effect* beta = m.findEffect(L"Beta");
    fxtest::Counter reloads;
    // Two of the three effects are connected. "Alphabet" reloads with the rest but does not add to
    // the count.
    alpha->sigReloaded.connect(&reloads, &fxtest::Counter::onEffect);
    beta->sigReloaded.connect(&reloads, &fxtest::Counter::onEffect);
    ASSERT_TRUE(fxtest::exists(alpha->getCachePath()));

    EXPECT_EQ(reply(m, L"FX_reloadEffect Gamma"), L"Effekt nicht gefunden!");
    // The command word is accepted in another case, while the effect name has to match exactly.
    EXPECT_EQ(reply(m, L"fx_reloadeffect Alpha"), L"Effekt neu geladen!");
    EXPECT_EQ(reloads.count, 1);
    EXPECT_EQ(reply(m, L"FX_reloadEffect"), L"FX_reloadEffect eff; lädt Effekt neu");
    EXPECT_EQ(reply(m, L"FX_enableShaderDebugging Beta"),
              L"FX_enableShaderDebugging eff 0/1; kompiliert den Effekt neu mit Shaderdebugging an/aus");
    // Asking for the setting already in place answers with success but sends no reload signal, so
    // the count stays at 1. The next call changes the value and raises it to 2.
    EXPECT_EQ(reply(m, L"FX_enableShaderDebugging Beta 0"), L"Effekt neu kompiliert!");
    EXPECT_EQ(reloads.count, 1) << "the same value compiles nothing";
    EXPECT_EQ(reply(m, L"FX_enableShaderDebugging Beta 1"), L"Effekt neu kompiliert!");
    EXPECT_EQ(reloads.count, 2);
    EXPECT_TRUE(beta->getShaderDebugging());
    EXPECT_EQ(reply(m, L"FX_enableShaderDebugging Gamma 1"), L"Effekt nicht gefunden!");

    // The flag is argument 1: a single argument deletes nothing.
    EXPECT_EQ(reply(m, L"FX_reloadAllEffects 1"), L"alle Effekte neu geladen");
    // Reloading everything adds one signal from Alpha and one from Beta to the previous 2.
    EXPECT_EQ(reloads.count, 4);
    EXPECT_TRUE(fxtest::exists(alpha->getCachePath()));
    // With writing left on, the reload would create the cache file again, and its absence
    // afterwards could not show that the flag deleted it.
    writeCompiledEffectCache = false;
    EXPECT_EQ(reply(m, L"FX_reloadEffect Alpha 1"), L"Effekt neu geladen!");
    EXPECT_FALSE(fxtest::exists(alpha->getCachePath())) << "deleted before the reload";
    EXPECT_TRUE(fxtest::exists(beta->getCachePath()));
    // The flag is read from the second argument even though this command needs no effect name, so
    // "x" just fills the first place.
    EXPECT_EQ(reply(m, L"FX_reloadAllEffects x 1"), L"alle Effekte neu geladen");
    EXPECT_FALSE(fxtest::exists(beta->getCachePath()));

    // Failures are not reported as success.
    m_scratch.write("a.fx", "float broken\n");
    EXPECT_EQ(reply(m, L"FX_reloadEffect Alpha"), L"Effekt konnte nicht neu geladen werden!");
    EXPECT_EQ(reply(m, L"FX_reloadEffect Alpha"), L"Effekt konnte nicht neu geladen werden!")
        << "still unloaded";
    // One effect that fails is enough to withhold the success message, although Beta and Alphabet
    // can still be reloaded.
    EXPECT_NE(reply(m, L"FX_reloadAllEffects"), L"alle Effekte neu geladen");
    EXPECT_EQ(reply(m, L"FX_enableShaderDebugging Alpha 1"), L"Effekt konnte nicht neu kompiliert werden!");
    EXPECT_EQ(m.findEffect(L"Alpha"), alpha) << "a failed effect stays listed";
    // After a failed reload the Effect object stays but its D3DX effect is gone. Code that finds
    // an effect by name must therefore check this pointer before using it.
    EXPECT_EQ(alpha->getD3DXEffect(), nullptr);
}

TEST_F(EffectManagerTest, CompletionOffersEffectNames) {
    m_scratch.write("a.fx", kShared);
    EffectManager m;
    m.loadEffectFile(fxtest::entry(L"<FX><EFFECT NAME=\"Alpha\">" + m_scratch.file(L"a.fx") +
                                   L"</EFFECT><EFFECT NAME=\"Beta\">" + m_scratch.file(L"a.fx") +
                                   L"</EFFECT><EFFECT NAME=\"Alphabet\">" + m_scratch.file(L"a.fx") +
                                   L"</EFFECT></FX>"));
    struct Case {
        const wchar_t* typed;
        std::vector<std::wstring> offered;
    };
    // Completion offers whole lines, with the command in its registered spelling and the effects
    // in the order they were loaded, so Beta comes before Alphabet. The command may be typed in
    // another case, but the start of the effect name may not, which leaves "alp" without an offer.
    // A command that takes no effect name gets none either.
    const Case cases[] = {
        {L"FX_reloadEffect",
         {L"FX_reloadEffect Alpha", L"FX_reloadEffect Beta", L"FX_reloadEffect Alphabet"}},
        {L"FX_reloadEffect Alp", {L"FX_reloadEffect Alpha", L"FX_reloadEffect Alphabet"}},
        {L"fx_enableshaderdebugging B", {L"FX_enableShaderDebugging Beta"}},
        {L"FX_reloadEffect alp", {}},
        {L"FX_reloadAllEffects", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> got;
        m.onComplete(TypedConsoleCommand(c.typed), got);
        EXPECT_EQ(got, c.offered) << std::string(c.typed, c.typed + wcslen(c.typed));
    }
}

TEST_F(EffectManagerTest, BrokenEffectFilesAreLoggedAndSkipped) {
    m_scratch.write("ok.fx", kShared);
    // A file cut off in the middle still gives the entries before the cut.
    m_scratch.write("cut.fxf", "<FX><EFFECT NAME=\"Ok\">" + win32::wideToHost(m_scratch.file(L"ok.fx")) +
                                   "</EFFECT><EFFECT NAME=\"Cut\"><FI");
    XMLNode cut;
    // The load result is not checked, because the point is what the node holds after parsing
    // stops: "Ok" is complete, while "Cut" ends inside its file element.
    cut.load(m_scratch.name(L"cut.fxf"));
    EffectManager m;
    LogCapture log;
    m.loadEffectFile(cut);
    // Every entry here lacks something it needs: a file, a macro name, a bundle name or a usable
    // permutation. In bundle "B" the template has no file, one permutation refers to an empty name
    // and the other gives a bundle without a permutation. No entry may keep the following ones
    // from being read.
    m.loadEffectFile(fxtest::entry(L"<FX><EFFECT NAME=\"NoFile\"/><EFFECT NAME=\"Empty\"><FILE/></EFFECT>"
                                   L"<EFFECT NAME=\"Odd\" PRE_COMPILE=\"banana\" EFFECT_POOL=\"\">" +
                                   m_scratch.file(L"ok.fx") +
                                   L"<MACROS><MACRO/><MACRO NAME=\"\" DEFINITION=\"1\"/></MACROS></EFFECT>"
                                   L"<EFFECT_BUNDLE><PERMUTATION NAME=\"P\"/></EFFECT_BUNDLE>"
                                   L"<EFFECT_BUNDLE NAME=\"B\"><EFFECT/><PERMUTATION EXISTING_EFFECT=\"\"/>"
                                   L"<PERMUTATION EXISTING_EFFECT=\"B\" NAME=\"Q\"/></EFFECT_BUNDLE>"
                                   L"<SOMETHING_ELSE/></FX>"));
    EXPECT_TRUE(log.contains(L"Effekt konnte nicht geladen werden: NoFile"));
    EXPECT_TRUE(log.contains(L"Effekt konnte nicht geladen werden: Empty"));
    EXPECT_TRUE(log.contains(L"Effekt konnte nicht geladen werden: Odd")) << "an empty macro name is refused";
    EXPECT_NE(m.findEffect(L"Ok"), nullptr);
    EXPECT_EQ(m.findEffect(L"Cut"), nullptr);
    // The one effect left is "Ok" from the cut file. A bundle that ends up without permutations is
    // not listed.
    EXPECT_EQ(m.getEffects().size(), 1u);
    EXPECT_TRUE(m.getBundles().empty());
}

} // namespace
