// The "RP_" console commands as the console runs them: help texts, minimum
// argument counts, every reply and the argument completion.

#include "render3d/RenderManager.h"
#include "core/files/AppInfo.h"
#include "render3d/RenderPaths.h"
#include "render3d/passes/RenderPass.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// Gives each test a freshly loaded manager. Command lines travel through the process-wide console
// bus, as typed ones do, while completion is asked of the manager directly.
class RenderCommands : public ::testing::Test {
protected:
    // The file is built for the tests below: pass A is both a forward pass and an overlay, Glow is
    // loaded but not active, and the root mappings give console texts such as "Staerke" to the
    // effect's own texts such as "f".
    void SetUp() override {
        XMLNode root = testsupport::parse(
            L"<R><RENDERPASS NAME=\"A\"/><RENDERPASS NAME=\"B\"/><RENDERPASS NAME=\"C\"/>"
            L"<POSTEFFECT NAME=\"Blur\" PRIORITY=\"HIGH\"><STRING_MAPPING STRING=\"f\" MAPPING=\"FLOAT\" "
            L"PARAM_NR=\"0\"/><STRING_MAPPING STRING=\"v\" MAPPING=\"VECTOR\" PARAM_NR=\"0\"/>"
            L"<STRING_MAPPING STRING=\"m\" MAPPING=\"MATRIX\" PARAM_NR=\"0\"/>"
            L"<STRING_MAPPING STRING=\"x\" MAPPING=\"VECTOR_X\" PARAM_NR=\"1\"/></POSTEFFECT>"
            L"<POSTEFFECT NAME=\"Bloom\" PRIORITY=\"LOW\"/><POSTEFFECT NAME=\"Glow\"/>"
            L"<ACTIVE_RENDERPASSES>\"|A|\"</ACTIVE_RENDERPASSES>"
            L"<ACTIVE_OVERLAYPASSES>\"|A|\"</ACTIVE_OVERLAYPASSES>"
            L"<ACTIVE_POSTEFFECTS>\"|Blur|\" \"|Bloom|\"</ACTIVE_POSTEFFECTS>"
            L"<POSTEFFECTS_STRING_MAPPINGS>"
            L"<STRING_MAPPING POSTEFFECT_NAME=\"Blur\" STRING=\"Staerke\" PARAM_TO_CHANGE=\"f\"/>"
            L"<STRING_MAPPING POSTEFFECT_NAME=\"Blur\" STRING=\"Farbe\" PARAM_TO_CHANGE=\"v\"/>"
            L"<STRING_MAPPING POSTEFFECT_NAME=\"Blur\" STRING=\"Fall\" PARAM_TO_CHANGE=\"x\"/>"
            L"<STRING_MAPPING POSTEFFECT_NAME=\"Blur\" STRING=\"Matrix\" PARAM_TO_CHANGE=\"m\"/>"
            L"</POSTEFFECTS_STRING_MAPPINGS></R>");
        m.load(root);
    }

    // The bus gets only the typed line, so a reply here also shows that the manager's commands can
    // be reached through it. The reply is read from the same object after execute returns.
    std::wstring run(const std::wstring& line) {
        TypedConsoleCommand typed(line);
        ConsoleCommandBus::getInstance().execute(typed);
        return typed.m_reply;
    }

    std::vector<std::wstring> complete(const std::wstring& line) {
        TypedConsoleCommand typed(line);
        std::vector<std::wstring> out;
        m.completeArguments(typed, out);
        return out;
    }

    // A member, so it exists before SetUp loads it and before a line is run, and goes with the
    // fixture after the test.
    RenderManager m{64, 64};
};

} // namespace

// Lines here have one argument too few. The spotlight line has ten, a to j, where its help text
// names eleven. Command names ignore case, and the help comes back in the registered spelling.
TEST_F(RenderCommands, ShortLinesAnswerWithTheHelpText) {
    struct Case {
        const wchar_t* line;
        const wchar_t* help;
    };
    const Case cases[] = {
        {L"RP_POST_addActiveEffect", L"RP_POST_addActiveEffect Name; fügt Posteffekt hinzu"},
        {L"RP_POST_setParamVector Farbe 1 2 3", L"RP_POST_setParamVector Name Wert; setzt einen Posteffect "
                                                  L"Parameter Vector"},
        {L"rp_setshadowquality", L"RP_setShadowQuality OFF/LOW/MED/HIGH; setzt die Schattenqualität"},
        {L"RP_HDR_BloomStarScale 1", L"RP_HDR_BloomStarScale bloom star; Bloom- und StarScale setzen"},
        {L"RP_DEF_addSpotLight a b c d e f g h i j", L"RP_DEF_addSpotLight Name color_hex x y z dx dy dz radius "
                                                     L"theta i; fügt ein Spotlicht hinzu"},
        {L"RP_skipPosteffects", L"RP_skipPosteffects 0 - 10; setzt die Posteffektqualität (kleiner ist besser)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.help) << c.line;
    }
    // The line "rp_setshadowquality" was answered with help, and the quality still being unset
    // proves that the handler did not run.
    EXPECT_EQ(m.getShadowQuality(), kQualityUnset) << "a short line is not run";
}

TEST_F(RenderCommands, PostEffectReplies) {
    struct Case {
        const wchar_t* line;
        const wchar_t* reply;
    };
    // The order matters, since the lines share one manager and a get reads what the last set left.
    // Adding or removing an unknown effect answers like a known one. Floats are printed with six
    // significant digits, so 3.14159265 comes back as 3.14159. "x" parses as 0 and is still set.
    // "Fall" maps to one component, so reading it as a vector finds the text but yields -1 four
    // times.
    const Case cases[] = {
        {L"RP_POST_addActiveEffect Glow", L"gesetzt"},
        {L"RP_POST_addActiveEffect Gibtsnicht", L"gesetzt"},
        {L"RP_POST_removeActiveEffect Bloom", L"entfernt"},
        {L"RP_POST_removeActiveEffect Gibtsnicht", L"entfernt"},
        {L"RP_POST_setParamFloat Staerke 0.125", L"gesetzt"},
        {L"RP_POST_setParamFloat staerke 1", L"Param wurde nicht gefunden"},
        {L"RP_POST_setParamFloat Farbe 1", L"Param wurde nicht gefunden"},
        {L"RP_POST_getParamFloat Staerke", L"Wert: 0.125"},
        {L"RP_POST_setParamFloat Staerke 3.14159265", L"gesetzt"},
        {L"RP_POST_getParamFloat Staerke", L"Wert: 3.14159"},
        {L"RP_POST_setParamFloat Staerke 100000000", L"gesetzt"},
        {L"RP_POST_getParamFloat Staerke", L"Wert: 1e+08"},
        {L"RP_POST_getParamFloat Gibtsnicht", L"Param wurde nicht gefunden"},
        {L"RP_POST_setParamVector Farbe 1 0.5 0 2", L"gesetzt"},
        {L"RP_POST_getParamVector Farbe", L"Wert: 1 0.5 0 2 "},
        {L"RP_POST_getParamVector Fall", L"Wert: -1 -1 -1 -1 "},
        {L"RP_POST_getParamVector Gibtsnicht", L"Param wurde nicht gefunden"},
        {L"RP_POST_setParamVector Gibtsnicht 1 2 3 4", L"Param wurde nicht gefunden"},
        {L"rp_post_setparamfloat Staerke x", L"gesetzt"},
        {L"RP_POST_getParamFloat Staerke", L"Wert: 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.reply) << c.line;
    }
    std::vector<std::wstring> active;
    for (PostEffect* e : m.getActivePostEffects()) {
        active.push_back(e->getName());
    }
    // The list, not the replies, shows what happened: Bloom is gone and "Gibtsnicht" was never
    // added. Glow was added last but stands first, because the list runs from low to high
    // priority, 1500 before 2500.
    EXPECT_EQ(active, (std::vector<std::wstring>{L"Glow", L"Blur"}));
}

TEST_F(RenderCommands, TheParameterListNamesEveryMappingWithItsType) {
    const std::wstring reply = run(L"RP_POST_getAllParamListe");
    std::vector<std::wstring> lines;
    size_t start = 0;
    // Splits at line breaks. The reply does not end with one, so the last piece is added after the
    // loop; a trailing break would show up as an extra empty entry.
    for (size_t end; (end = reply.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
        lines.push_back(reply.substr(start, end - start));
    }
    lines.push_back(reply.substr(start));
    std::sort(lines.begin(), lines.end());
    // The type is what the console commands can set: "Fall" is a VECTOR_X mapping and so is listed
    // as FLOAT.
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"Fall Typ: FLOAT", L"Farbe Typ: VECTOR", L"Matrix Typ: MATRIX",
                                                L"Staerke Typ: FLOAT"}));
    RenderManager empty(8, 8);
    TypedConsoleCommand typed(L"RP_POST_getAllParamListe");
    ConsoleCommand command(L"RP_POST_getAllParamListe", 0, L"");
    // Called directly and not through the bus, so that the reply can only come from the empty
    // manager and not from the fixture's m, which is still alive.
    empty.handleCommand(command, typed);
    EXPECT_TRUE(typed.m_reply.empty());
}

TEST_F(RenderCommands, QualitySkipAndPassReplies) {
    struct Case {
        const wchar_t* line;
        MyQuality shadow;
        MyQuality water;
    };
    // Each row gives both qualities after its line, so earlier settings carry on: shadow stays 2
    // while water changes. Case is ignored, but "medium" is no console word and sets 0, with the
    // usual "gesetzt".
    const Case cases[] = {{L"RP_setShadowQuality HIGH", 3, kQualityUnset},
                          {L"RP_setShadowQuality medium", 0, kQualityUnset},
                          {L"RP_setShadowQuality Med", 2, kQualityUnset},
                          {L"RP_setWaterQuality low", 2, 1},
                          {L"rp_setwaterquality OFF", 2, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), L"gesetzt") << c.line;
        EXPECT_EQ(m.getShadowQuality(), c.shadow) << c.line;
        EXPECT_EQ(m.getWaterQuality(), c.water) << c.line;
    }
    EXPECT_EQ(run(L"RP_skipPosteffects 7"), L"gesetzt");
    EXPECT_EQ(m.getSkipPostEffects(), 7u);
    // The level is handed on to the loaded effects, where it is compared with each one's skip
    // priority.
    EXPECT_EQ(m.findPostEffect(L"Blur")->getSkipLevel(), 7u);
    // A in the forward list and as an overlay; the z-buffer pass is not listed.
    m.getZBufferPass();
    EXPECT_EQ(run(L"RP_printActiveRefCnts"), L"A 2\nB 0\nC 0\n");
}

// The HDR commands reach the HDR stage's settings; every one answers "gesetzt"
// and the dump "gespeichert!". Without a device no texture can be made, so
// the stage's mode falls back to 0 while the process-wide switch keeps it.
TEST_F(RenderCommands, HdrCommandsSetTheStagesSettings) {
    HDRRenderer& hdr = m.getHDRRenderer();
    struct Case {
        const wchar_t* line;
        const wchar_t* reply;
    };
    const Case cases[] = {{L"RP_HDR 2", L"gesetzt"},
                          {L"RP_HDR_MiddleGray 0.5", L"gesetzt"},
                          {L"rp_hdr_tonemapping 2", L"gesetzt"},
                          {L"RP_HDR_Blueshift 1", L"gesetzt"},
                          {L"RP_HDR_BloomStarScale 1.5 2", L"gesetzt"},
                          {L"RP_HDR_GlareType 8", L"gesetzt"},
                          {L"RP_HDR_MinMaxLuminace 0.25 4", L"gesetzt"},
                          {L"RP_HDR_BrightPassParams 3 7", L"gesetzt"},
                          {L"RP_HDR_SaveAll", L"gespeichert!"}};
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.reply) << c.line;
    }
    // This switch is static and outlives the fixture. The "rp_hdr 0" at the end is therefore
    // needed too, or later tests in the same process would start with mode 2.
    EXPECT_EQ(HDRRenderer::s_globalHDRMode, 2);
    EXPECT_EQ(hdr.getHDRMode(), 0) << "no device, no textures, mode back to 0";
    EXPECT_FLOAT_EQ(hdr.getMiddleGray(), 0.5f);
    EXPECT_EQ(hdr.getToneMapping(), 2);
    EXPECT_TRUE(hdr.getBlueShift());
    EXPECT_FLOAT_EQ(hdr.getBloomScale(), 1.5f);
    EXPECT_FLOAT_EQ(hdr.getStarScale(), 2.f);
    EXPECT_EQ(hdr.getGlareType(), 8);
    EXPECT_EQ(hdr.getGlareDefinition().name, L"Sunny Cross Filter");
    EXPECT_FLOAT_EQ(hdr.getMinLuminance(), 0.25f);
    EXPECT_FLOAT_EQ(hdr.getMaxLuminance(), 4.f);
    EXPECT_FLOAT_EQ(hdr.getBrightThreshold(), 3.f);
    EXPECT_FLOAT_EQ(hdr.getBrightOffset(), 7.f);
    // A type outside the library is stored and keeps the definition.
    EXPECT_EQ(run(L"RP_HDR_GlareType 12"), L"gesetzt");
    // Type and definition are separate state and can differ: after 8 and then 12 the type is 12
    // while the definition is still that of 8.
    EXPECT_EQ(hdr.getGlareType(), 12);
    EXPECT_EQ(hdr.getGlareDefinition().name, L"Sunny Cross Filter");
    EXPECT_EQ(run(L"rp_hdr 0"), L"gesetzt");
    EXPECT_EQ(HDRRenderer::s_globalHDRMode, 0);
}

TEST_F(RenderCommands, DeferredCommandsSayTheStageIsNotThere) {
    // These lines carry enough arguments to get past the help text, so the answer comes from the
    // handler itself.
    const wchar_t* deferred[] = {L"RP_DEF 1", L"RP_DEF_SaveAll", L"RP_DEF_addPointLight L FF0000FF 1 2 3 4 5",
                                 L"RP_DEF_addDirectionalLight L FFFFFFFF 0 -1 0 1",
                                 L"RP_DEF_addSpotLight L FFFFFFFF 0 0 0 0 -1 0 5 30 1", L"RP_DEF_removeLight L",
                                 L"RP_DEF_BlurLights 1"};
    for (const wchar_t* line : deferred) {
        EXPECT_EQ(run(line), L"Deferred-Renderer ist nicht vorhanden") << line;
    }
    // The object exists even when the stage is not available, so callers ask isActive() and do not
    // test the pointer.
    EXPECT_FALSE(m.getDeferredRenderer()->isActive());
    // A dump folder is a plain name below the user data folder; anything else is refused first.
    const wchar_t* refused[] = {L"RP_DEF_SaveAll ..", L"RP_DEF_SaveAll ../x", L"RP_HDR_SaveAll /tmp/x",
                                L"RP_HDR_SaveAll C:\\Windows", L"RP_DEF_SaveAll a\\b"};
    for (const wchar_t* line : refused) {
        EXPECT_EQ(run(line), L"ungültiger Ordnername, nur ein einfacher Name ist erlaubt") << line;
    }
}

TEST_F(RenderCommands, DumpFoldersLieBelowTheUserDataFolder) {
    struct Case {
        const wchar_t* name;
        bool ok;
    };
    // Spaces and digits are fine. Refused are the empty name, ".", two dots in a row even inside a
    // name, both slashes, a colon, a star and control characters.
    const Case cases[] = {{L"Bilder", true},   {L"Bilder 2", true}, {L"", false},       {L".", false},
                          {L"..", false},      {L"a..b", false},    {L"a/b", false},    {L"a\\b", false},
                          {L"C:", false},      {L"x*", false},      {L"\x01", false}};
    for (const Case& c : cases) {
        std::wstring folder;
        EXPECT_EQ(dumpFolderFor(c.name, folder), c.ok) << c.name;
        // The folder is looked at only after success; the name is appended unchanged below
        // "Renderdumps".
        if (c.ok) {
            EXPECT_EQ(folder, AppInfo::getInstance()->getUserDirectory() + L"\\Renderdumps\\" + c.name);
        }
    }
}

TEST_F(RenderCommands, Completion) {
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> candidates;
    };
    // Candidates are compared in order. Effects to add come in load order, those to remove in
    // priority order, so Bloom stands before Blur. Effect names match by exact case, while "H"
    // finds the quality word "high". Only "Farbe" is offered for vectors, as "Fall" counts as a
    // float.
    const Case cases[] = {
        {L"RP_POST_addActiveEffect", {L"Blur", L"Bloom", L"Glow"}},
        {L"RP_POST_addActiveEffect Bl", {L"Blur", L"Bloom"}},
        {L"rp_post_addactiveeffect bl", {}},
        {L"RP_POST_removeActiveEffect", {L"Bloom", L"Blur"}},
        {L"RP_setShadowQuality", {L"off", L"low", L"med", L"high"}},
        {L"RP_setWaterQuality H", {L"high"}},
        {L"RP_POST_setParamVector", {L"Farbe"}},
        {L"RP_skipPosteffects", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(complete(c.line), c.candidates) << c.line;
    }
    std::vector<std::wstring> floats = complete(L"RP_POST_setParamFloat");
    std::sort(floats.begin(), floats.end());
    EXPECT_EQ(floats, (std::vector<std::wstring>{L"Fall", L"Staerke"}));
}
