// Effects built from "EFFECT" entries: user names, failures, macros, the
// compiled-effect cache, reloads and device resets.

#include "EffectTestUtil.h"

using namespace Ostrel;

namespace {

// Several tests depend on details of this text: the parameter order a, b, c, the technique order
// T0, T1, and the literal "b + c", which one test replaces. Because b and c have no initial value
// they are zero, so the output is a, opaque red.
const char* kTwoTechniques = R"(
float4 a = {1, 0, 0, 1};
float b;
float c;
vertexshader VS {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    void main() { gl_Position = ostrelPretransformed(inPosition); }
}
pixelshader PS { void main() { COLOR0 = a + vec4(b + c); } }
technique T0 { pass { VertexShader = VS; PixelShader = PS; } }
technique T1 { pass { VertexShader = VS; PixelShader = PS; } }
)";

class EffectLoad : public fxtest::EffectFixture {};

TEST_F(EffectLoad, TechniquesAndParametersAreRegisteredUnderUserNames) {
    m_scratch.write("two.fx", kTwoTechniques);
    Effect* e = new Effect(false);
    // The entry mixes two valid renames with three that must have no effect on lookups: a user
    // name that already belongs to another parameter, a parameter that doesn't exist, and a rename
    // without USER_NAME.
    const XMLNode entry = fxtest::entry(L"<EFFECT NAME=\"Zwei\">" + m_scratch.file(L"two.fx") +
                                        L"<HANDLE_USERNAME NAME=\"a\" USER_NAME=\"Alpha\"/>"
                                        L"<HANDLE_USERNAME NAME=\"b\" USER_NAME=\"c\"/>"
                                        L"<HANDLE_USERNAME NAME=\"zz\" USER_NAME=\"Nowhere\"/>"
                                        L"<HANDLE_USERNAME NAME=\"a\"/>"
                                        L"<TECHNIQUE_USERNAME NAME=\"T1\" USER_NAME=\"Second\"/></EFFECT>");
    ASSERT_TRUE(e->load(entry));
    EXPECT_EQ(e->getName(), L"Zwei");
    ID3DXEffect* fx = e->getD3DXEffect();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(e->getParameterByUserName(L"Alpha"), fx->GetParameterByName(nullptr, "a"));
    // A rename replaces the default user name, so the old name no longer finds the parameter.
    EXPECT_EQ(e->getParameterByUserName(L"a"), nullptr);
    // "c" stays the parameter c; b moved there and is reachable only by position.
    EXPECT_EQ(e->getParameterByUserName(L"c"), fx->GetParameterByName(nullptr, "c"));
    EXPECT_EQ(e->getParameterByUserName(L"b"), nullptr);
    ASSERT_EQ(e->getParameters().size(), 3u);
    // Parameters keep their declaration order, so index 1 is b. It carries the user name c even
    // though a lookup of c yields the other parameter.
    EXPECT_EQ(e->getParameters()[1]->m_userName, L"c");
    EXPECT_EQ(e->getParameters()[1]->m_handle, fx->GetParameterByName(nullptr, "b"));
    EXPECT_EQ(e->getParameterByUserName(L"Nowhere"), nullptr);
    EXPECT_EQ(e->m_techniqueByUserName.count(L"Second"), 1u);
    EXPECT_EQ(e->m_techniqueByUserName.count(L"T1"), 0u);
    EXPECT_EQ(e->getTechnique(0), fx->GetTechniqueByName("T0"));
    EXPECT_EQ(e->getTechnique(1), fx->GetTechniqueByName("T1"));
    // An index past the last technique gives null.
    EXPECT_EQ(e->getTechnique(2), nullptr);
    // Renaming looks for the current user name. T1 became Second through the entry, so T1 is no
    // longer found while Second is.
    EXPECT_FALSE(e->renameTechniqueUserName(L"T1", L"x"));
    EXPECT_TRUE(e->renameTechniqueUserName(L"Second", L"Zweite"));
    EXPECT_EQ(e->getDescription().getName(), L"EFFECT");
    e->release();
}

TEST_F(EffectLoad, FailuresLeaveTheEffectUnloadedWithAClearLogLine) {
    m_scratch.write("good.fx", kTwoTechniques);
    m_scratch.write("syntax.fx", "float4 a = {1, 0, 0, 1}\ntechnique T { pass { } }\n");
    // Exchanging the five characters of "b + c" for an unknown identifier keeps the effect syntax
    // intact, so this source gets past the effect compiler and fails only when the effect is
    // created. The missing semicolon in syntax.fx fails in the earlier step.
    m_scratch.write("shader.fx",
                    std::string(kTwoTechniques)
                        .replace(std::string(kTwoTechniques).find("b + c"), 5, "b + undefinedThing"));
    struct Case {
        std::wstring file;     // the FILE child, or none
        const wchar_t* logged; // expected in the log, null: no compile message at all
    };
    const Case cases[] = {
        {L"", nullptr},
        {L"<FILE FILENAME=\"" + m_scratch.name(L"missing.fx") + L"\"/>", nullptr},
        {m_scratch.file(L"syntax.fx"), L"D3DXCreateEffectCompiler() schlug fehl\n"},
        {m_scratch.file(L"shader.fx"), L"D3DXCreateEffect() schlug fehl\n"},
    };
    for (const Case& c : cases) {
        Effect* e = new Effect(false);
        // Each case begins with a successful load, so the checks below show that a failed load
        // also clears the handles, lists and names of the effect loaded before it.
        ASSERT_TRUE(e->load(fxtest::entry(L"<EFFECT>" + m_scratch.file(L"good.fx") + L"</EFFECT>")));
        // The capture starts after the good load and sees only the messages of the failing one.
        LogCapture log;
        EXPECT_FALSE(e->load(fxtest::entry(L"<EFFECT>" + c.file + L"</EFFECT>")));
        EXPECT_FALSE(e->isLoaded());
        EXPECT_EQ(e->getD3DXEffect(), nullptr);
        EXPECT_TRUE(e->getParameters().empty());
        EXPECT_TRUE(e->getTechniques().empty());
        EXPECT_EQ(e->getParameterByUserName(L"a"), nullptr);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << std::string(log.text().begin(), log.text().end());
            EXPECT_TRUE(log.contains(L"error")) << "the compiler's text is in the message";
        } else {
            // Without a readable source file nothing gets as far as the compiler, so neither of
            // its two failure messages may appear.
            EXPECT_FALSE(log.contains(L"schlug fehl"));
        }
        e->release();
    }
}

TEST_F(EffectLoad, IncludesAreFoundBesideTheSourceAndMayBe16BitText) {
    m_scratch.write("sub/main.fx",
                    "#include \"parts/values.fxh\"\ntechnique T { pass { ZEnable = false; } }\n");
    // FF FE is the byte order mark of little-endian UTF-16. The loop then writes each ASCII
    // character as its own byte followed by a zero byte.
    std::string utf16("\xFF\xFE", 2);
    for (char ch : std::string("float4 g_FromInclude = {0.5, 0.5, 0.5, 1};\n")) {
        utf16 += ch;
        utf16 += '\0';
    }
    m_scratch.write("sub/parts/values.fxh", utf16);
    Effect* e = new Effect(false);
    // The include names parts/values.fxh relative to main.fx, so it is found only if the search
    // starts in the sub folder, not in the scratch folder itself.
    ASSERT_TRUE(e->load(fxtest::entry(L"<EFFECT>" + m_scratch.file(L"sub\\main.fx") + L"</EFFECT>")));
    D3DXVECTOR4 v;
    // With no rename in the entry, a parameter's user name is its own name.
    ASSERT_EQ(e->getD3DXEffect()->GetVector(e->getParameterByUserName(L"g_FromInclude"), &v), D3D_OK);
    EXPECT_EQ(v, D3DXVECTOR4(0.5f, 0.5f, 0.5f, 1.f));
    e->release();
}

TEST_F(EffectLoad, MacrosReachTheCompilerAndNameTheCacheFile) {
    m_scratch.write(
        "B.fx", "#if X == 1 && Y == 0\nfloat g_Chosen;\n#endif\ntechnique T { pass { ZEnable = false; } }\n");
    Effect* e = new Effect(false);
    ASSERT_TRUE(e->load(fxtest::entry(L"<EFFECT NAME=\"A\">" + m_scratch.file(L"B.fx") +
                                      L"<MACROS><MACRO NAME=\"X\" DEFINITION=\"1\"/><MACRO NAME=\"Skipped\"/>"
                                      L"<MACRO NAME=\"Y\" DEFINITION=\"0\"/></MACROS></EFFECT>")));
    // g_Chosen exists only if both macros reached the preprocessor, since an undefined X counts as
    // 0 and makes X == 1 false.
    EXPECT_NE(e->getParameterByUserName(L"g_Chosen"), nullptr);
    const std::wstring folder = AppInfo::getInstance()->getUserDirectory() + L"\\FXCache\\";
    // The name is built from the effect name, the source name without its extension and the macro
    // pairs in their order. The macro without a DEFINITION is left out.
    EXPECT_EQ(e->getCachePath(), folder + L"A_B_(X_1_Y_0).fxo") << "set although the cache is off";
    ASSERT_TRUE(
        e->load(fxtest::entry(L"<EFFECT NAME=\"A\">" + m_scratch.file(L"B.fx") + L"<MACROS/></EFFECT>")));
    // Loading the same object again with an empty MACROS element drops the macros of the first
    // load, both for the compiler and in the cache name.
    EXPECT_EQ(e->getParameterByUserName(L"g_Chosen"), nullptr);
    EXPECT_EQ(e->getCachePath(), folder + L"A_B.fxo");
    // Names from data never lead the cache file out of its folder.
    ASSERT_TRUE(
        e->load(fxtest::entry(L"<EFFECT NAME=\"..\\..\\x\">" + m_scratch.file(L"B.fx") +
                              L"<MACROS><MACRO NAME=\"P\" DEFINITION=\"a/../b\"/></MACROS></EFFECT>")));
    // Slashes and backslashes become underscores while dots stay, so "..\..\x" turns into
    // ".._.._x" and can't act as a path.
    EXPECT_EQ(e->getCachePath(), folder + L".._.._x_B_(P_a_.._b).fxo");

    // Of each name only the last stays, the survivors in their order.
    EffectMacroList own;
    own.m_macros = {{"A", "1"}, {"B", "2"}, {"C", "3"}};
    EffectMacroList more;
    more.m_macros = {{"B", "9"}, {"D", "4"}, {"A", "7"}};
    e->m_macros = own;
    e->addMacros(more);
    // The joined list is A=1 B=2 C=3 B=9 D=4 A=7. The first A and the first B give way to their
    // later entries, which leaves C, B, D, A.
    EXPECT_EQ(e->getMacros().toText(L' ', L'='), L"C=3 B=9 D=4 A=7");
    const D3DXMACRO* d = e->m_macros.getDefines();
    EXPECT_STREQ(d[1].Name, "B");
    EXPECT_STREQ(d[1].Definition, "9");
    // D3DX reads macros up to an entry with null members, so the array has one more element than
    // the four macros.
    EXPECT_EQ(d[4].Name, nullptr);
    EXPECT_EQ(d[4].Definition, nullptr);
    e->release();
}

TEST_F(EffectLoad, TheCacheIsWrittenOnceAndReadInsteadOfCompiling) {
    useCompiledEffectCache = true;
    m_scratch.write("cached.fx", kTwoTechniques);
    const XMLNode entry =
        fxtest::entry(L"<EFFECT NAME=\"Cached\">" + m_scratch.file(L"cached.fx") + L"</EFFECT>");
    Effect* e = new Effect(false);
    ASSERT_TRUE(e->load(entry));
    ASSERT_TRUE(fxtest::exists(e->getCachePath()));
    // The source no longer compiles, but the cached form is used, also with shader debugging.
    m_scratch.write("cached.fx", "this is no effect");
    e->setShaderDebugging(true);
    // The source is broken at this point, so success can only come from the cache file. It also
    // shows that a changed source alone doesn't displace an existing cache file.
    EXPECT_TRUE(e->reload());
    EXPECT_NE(e->getParameterByUserName(L"a"), nullptr);

    // A damaged cache file is compiled anew from the source (and written again).
    m_scratch.write("cached.fx", kTwoTechniques);
    // The source has to be valid again before the cache is damaged, because the reload falls back
    // to compiling it.
    fxtest::writeHost(e->getCachePath(), "OFX1 damaged");
    {
        // The inner block ends the capture before the next reload, so the message is tied to the
        // reload that met the damaged file.
        LogCapture log;
        EXPECT_TRUE(e->reload());
        EXPECT_TRUE(log.contains(L"Effekt-Cache"));
    }
    EXPECT_TRUE(e->reload());
    e->release();

    // PRE_COMPILE 0 neither reads nor writes.
    Effect* own = new Effect(false);
    const XMLNode direct = fxtest::entry(L"<EFFECT NAME=\"Direct\" PRE_COMPILE=\"0\">" +
                                         m_scratch.file(L"cached.fx") + L"</EFFECT>");
    // The global switch is still on here, so the missing file is due to the entry's PRE_COMPILE
    // attribute alone.
    ASSERT_TRUE(own->load(direct));
    EXPECT_FALSE(fxtest::exists(own->getCachePath()));
    // With the cache off nothing is written either, but the path is set.
    useCompiledEffectCache = false;
    ASSERT_TRUE(
        own->load(fxtest::entry(L"<EFFECT NAME=\"Off\">" + m_scratch.file(L"cached.fx") + L"</EFFECT>")));
    EXPECT_NE(own->getCachePath().find(L"Off_cached.fxo"), std::wstring::npos);
    EXPECT_FALSE(fxtest::exists(own->getCachePath()));
    own->release();
}

TEST_F(EffectLoad, ReloadSignalsOnlyASuccessfulRebuild) {
    m_scratch.write("r.fx", kTwoTechniques);
    Effect* e = new Effect(false);
    fxtest::Counter reloaded;
    // The counter is declared in the test and the effect is released before it goes out of scope,
    // so the signal never calls a dead receiver.
    e->sigReloaded.connect(&reloaded, &fxtest::Counter::onEffect);
    EXPECT_FALSE(e->reload()) << "never loaded";
    ASSERT_TRUE(e->load(fxtest::entry(L"<EFFECT>" + m_scratch.file(L"r.fx") + L"</EFFECT>")));
    EXPECT_TRUE(e->reload());
    // One load and one reload have happened, and the count of 1 shows that the plain load doesn't
    // signal.
    EXPECT_EQ(reloaded.count, 1);
    EXPECT_NE(e->getD3DXEffect(), nullptr);
    m_scratch.write("r.fx", "technique {");
    EXPECT_FALSE(e->reload());
    EXPECT_EQ(reloaded.count, 1);
    // A failed reload doesn't fall back to the previous build: the old effect is gone.
    EXPECT_EQ(e->getD3DXEffect(), nullptr);
    m_scratch.write("r.fx", kTwoTechniques);
    // The source is valid again, but reload() only rebuilds an effect that is currently loaded.
    // After a failure it takes a new load() with an entry.
    EXPECT_FALSE(e->reload()) << "an unloaded effect stays unloaded";
    EXPECT_EQ(reloaded.count, 1);
    e->release();
}

TEST_F(EffectLoad, EffectsDrawAgainAfterADeviceReset) {
    m_scratch.write("reset.fx", kTwoTechniques);
    Effect* e = new Effect(false);
    ASSERT_TRUE(e->load(fxtest::entry(L"<EFFECT>" + m_scratch.file(L"reset.fx") + L"</EFFECT>")));
    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    IDirect3DTexture9* target = nullptr;
    // Direct3D 9 refuses a reset while default-pool resources are alive, and a render target
    // texture can live in no other pool.
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                 nullptr),
              D3D_OK);
    // An effect parameter may hold a default-pool texture; the reset must still go through.
    const char* source = "texture g_T; technique T { pass { ZEnable = false; } }";
    m_scratch.write("holder.fx", source);
    Effect* holder = new Effect(false);
    ASSERT_TRUE(holder->load(fxtest::entry(L"<EFFECT>" + m_scratch.file(L"holder.fx") + L"</EFFECT>")));
    holder->getD3DXEffect()->SetTexture("g_T", target);
    // Giving up the test's own reference leaves the effect parameter as the holder, so the reset
    // depends on the effect letting go of the texture.
    target->Release();
    const uint64_t resets = dev->stats().resets;
    // The current present parameters are passed again, so the reset changes no display setting.
    // The reset counter taken before proves that it really took place.
    D3DInterface::getInstance()->resetDevice(*D3DInterface::getInstance()->getPresentParams());
    EXPECT_EQ(dev->stats().resets, resets + 1) << "the device reset";
    // Red is the initial value of a with b and c at zero, so shaders and parameter values must
    // both have survived the reset.
    EXPECT_EQ(fxtest::drawAndRead(e->getD3DXEffect()), 0xFFFF0000u);
    holder->release();
    e->release();
}

} // namespace
