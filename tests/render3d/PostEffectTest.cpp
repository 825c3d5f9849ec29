// Post effects read from POSTEFFECT blocks: defaults, priorities, skip
// rules, the string mappings and their kinds, extra passes, clones and
// static textures.

#include "render3d/RenderManager.h"
#include "render3d/posteffects/PostEffect.h"
#include "render3d/posteffects/PostEffectRenderer.h"
#include "render3d/posteffects/StaticPostEffectTexture.h"
#include "tests/support/XmlText.h"

#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// Builds an effect from one XML block. The caller owns the single reference on the returned object
// and ends it with release(). The renderer stays null except where a test needs its shared table
// of extra targets.
PostEffect* effectFrom(const std::wstring& text, PostEffectRenderer* renderer = nullptr) {
    XMLNode node = testsupport::parse(text);
    return new PostEffect(node, renderer, nullptr);
}

} // namespace

// The block here holds just NAME and EFFECT, so the other values come from the effect's own
// defaults. Tests further down lean on them: priority 1500, identity matrices, zero for absent
// parameters.
TEST(PostEffectLoad, ANameAndAnEffectGiveTheDefaults) {
    PostEffect* e = effectFrom(L"<POSTEFFECT NAME=\"Blur\" EFFECT=\"PostBlur\"/>");
    EXPECT_EQ(e->getName(), L"Blur");
    EXPECT_EQ(e->getEffectName(), L"PostBlur");
    EXPECT_EQ(e->getPriority(), 1500);
    // The default skip priority is the largest 32-bit value, so no skip level can exceed it and an
    // effect without SKIP_PRIORITY is not skipped by level.
    EXPECT_EQ(e->getSkipPriority(), 0xFFFFFFFFu);
    EXPECT_TRUE(e->isEnabled());
    EXPECT_TRUE(e->getMakeOriginal());
    EXPECT_TRUE(e->getClearTarget());
    EXPECT_EQ(e->getClearColor(), 0xFF000000u);
    EXPECT_FALSE(e->getSetMatrices());
    EXPECT_EQ(e->getScaleX(), 1.f);
    EXPECT_EQ(e->getScaleY(), 1.f);
    EXPECT_TRUE(e->getExtraPasses().empty());
    EXPECT_TRUE(e->listStringMappings().empty());
    EXPECT_FALSE(e->isReady());
    EXPECT_FALSE(e->isActive()) << "not bound yet";
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The identity start value matters to the next test, which recognises a refused matrix by
    // finding this default still in place.
    EXPECT_EQ(e->getMatrixParam(0), identity);
    e->release();
}

// Element names count from 1 while the getters count from 0: VEC4_PARAM_2 is read with
// getVectorParam(1), FLOAT_PARAM_5 with getFloatParam(4) and MATRIX_PARAM_3 with
// getMatrixParam(2).
TEST(PostEffectLoad, KeysOfTheBlock) {
    PostEffect* e = effectFrom(
        L"<POSTEFFECT NAME=\"X\" MAKE_ORIGINAL=\"0\" CLEAR_COLOR=\"80FF0000\" CLEAR_TARGET=\"0\" ENABLE=\"0\" "
        L"SKIP_PRIORITY=\"3\" SETMATRICES=\"1\"><SCALING X=\"0.5\" Y=\"0.25\"/>"
        L"<VEC4_PARAM_2 X=\"1\" Z=\"3\"/><FLOAT_PARAM_5 VALUE=\"2.5\"/>"
        L"<MATRIX_PARAM_1 VALUE=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\"/>"
        L"<MATRIX_PARAM_3 VALUE=\"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\"/>"
        L"<EXTRA_PASS NAME=\"Tiefe\" CLEAR_COLOR=\"FFFFFFFF\" SPECIAL_FORMAT=\"D3DFMT_R32F\" "
        L"HANDLE_NAME=\"g_Tiefe\" USE_TYPE=\"DEFERRED\"/><EXTRA_PASS NAME=\"Zwei\" USE_TYPE=\"immer\"/>"
        L"<CONSTANT_FLOATS FILL=\"g_Offsets\" TYPE=\"FLOAT2_TEXEL\" SET_ALWAYS=\"1\"><PARAM X=\"1\" Y=\"-1\"/>"
        L"<PARAM W=\"4\"/></CONSTANT_FLOATS><CONSTANT_FLOATS FILL=\"ignored\" TYPE=\"FLOAT5\">"
        L"<FILL>\"|g_A|\" \"|g_B|\"</FILL></CONSTANT_FLOATS></POSTEFFECT>");
    EXPECT_FALSE(e->getMakeOriginal());
    EXPECT_EQ(e->getClearColor(), 0x80FF0000u);
    EXPECT_FALSE(e->getClearTarget());
    EXPECT_FALSE(e->isEnabled());
    EXPECT_EQ(e->getSkipPriority(), 3u);
    EXPECT_TRUE(e->getSetMatrices());
    EXPECT_EQ(e->getScaleX(), 0.5f);
    EXPECT_EQ(e->getScaleY(), 0.25f);
    // The element gives X and Z only; the missing Y and W become 0.
    EXPECT_EQ(e->getVectorParam(1), D3DXVECTOR4(1, 0, 3, 0));
    EXPECT_EQ(e->getFloatParam(4), 2.5f);
    EXPECT_EQ(e->getMatrixParam(0)._11, 1.f) << "15 numbers change nothing";
    // This is the line that tells the two outcomes apart. _11 would be 1 either way, but the
    // second number of the text is 2, so a 0 in _12 shows the identity was kept.
    EXPECT_EQ(e->getMatrixParam(0)._12, 0.f);
    // Seventeen numbers are accepted and the last is dropped. They fill the matrix row by row, so
    // the fifth lands in _21 and the sixteenth in _44.
    EXPECT_EQ(e->getMatrixParam(2)._21, 5.f);
    EXPECT_EQ(e->getMatrixParam(2)._44, 16.f);
    ASSERT_EQ(e->getExtraPasses().size(), 2u);
    const PostEffectExtraPass& x = e->getExtraPasses()[0];
    EXPECT_EQ(x.name, L"Tiefe");
    EXPECT_EQ(x.clearColor, 0xFFFFFFFFu);
    EXPECT_EQ(x.format, 114u);
    EXPECT_EQ(x.handleName, "g_Tiefe");
    EXPECT_EQ(x.useType, 2u);
    // "immer" is not a known word and the block still gets a pass, with use type 3. It also has no
    // HANDLE_NAME, which leaves the default handle checked next.
    EXPECT_EQ(e->getExtraPasses()[1].useType, 3u);
    EXPECT_EQ(e->getExtraPasses()[1].handleName, "g_Textur_EXTRA");
    ASSERT_EQ(e->getConstantFloats().size(), 2u);
    const PostEffectConstantFloats& c = e->getConstantFloats()[0];
    EXPECT_EQ(c.fillNames, std::vector<std::string>{"g_Offsets"});
    EXPECT_EQ(c.type, PostEffectConstantFloats::Float2Texel);
    EXPECT_TRUE(c.setAlways);
    ASSERT_EQ(c.values.size(), 2u);
    EXPECT_EQ(c.values[0], D3DXVECTOR4(1, -1, 0, 0));
    EXPECT_EQ(c.values[1], D3DXVECTOR4(0, 0, 0, 4));
    // The second block has both a FILL attribute and a FILL child. The child's list wins, so
    // "ignored" does not appear, and the unknown type FLOAT5 falls back to Float.
    EXPECT_EQ(e->getConstantFloats()[1].fillNames, (std::vector<std::string>{"g_A", "g_B"}));
    EXPECT_EQ(e->getConstantFloats()[1].type, PostEffectConstantFloats::Float);
    e->release();
}

// A priority is a base plus the numbers that follow. HIGH is 2500, MED 1500, LOW 500, and without
// a word the base is 1500: "LOW 20" gives 520, "7 3" gives 1500 + 7 + 3 = 1510, "-200" gives 1300.
// Words are compared exactly, so "high" counts as no word and yields 1500.
TEST(PostEffectLoad, PriorityWords) {
    const std::pair<const wchar_t*, int32_t> cases[] = {
        {L"HIGH", 2500}, {L"MED", 1500},   {L"LOW", 500},   {L"LOW 20", 520}, {L"7", 1507},
        {L"7 3", 1510},  {L"MED 100", 1600}, {L"-200", 1300}, {L"", 1500},     {L"high", 1500}};
    for (const auto& [value, priority] : cases) {
        PostEffect* e = effectFrom(std::wstring(L"<POSTEFFECT PRIORITY=\"") + value + L"\"/>");
        EXPECT_EQ(e->getPriority(), priority) << value;
        e->release();
    }
}

TEST(PostEffectLoad, SkipLevelAgainstSkipPriority) {
    struct Case {
        const wchar_t* skipPriority;
        uint32_t level;
        bool runs;
    };
    // Priorities are compared unsigned: "-1" becomes 0xFFFFFFFF, which is why even level
    // 0xFFFFFFFE does not exceed it.
    const Case cases[] = {{L"2", 3, false}, {L"2", 2, true}, {L"-1", 0xFFFFFFFEu, true}, {L"0", 1, false}};
    for (const Case& c : cases) {
        PostEffect* e = effectFrom(std::wstring(L"<POSTEFFECT SKIP_PRIORITY=\"") + c.skipPriority + L"\"/>");
        e->setSkipLevel(c.level);
        EXPECT_EQ(e->getSkipLevel(), c.level);
        // Not bound, so never active; what the level decides shows in runs(), checked through a mapping below.
        EXPECT_FALSE(e->isActive());
        // An equal level still runs: 2 against 2 is kept, 3 against 2 is skipped.
        EXPECT_EQ(e->getSkipLevel() <= e->getSkipPriority(), c.runs) << c.skipPriority << " " << c.level;
        e->release();
    }
}

TEST(PostEffectMappings, EveryKindWritesAndReadsItsPlace) {
    // One mapping per kind, all on parameter 1 (PARAM_NR 1).
    struct Case {
        const wchar_t* mapping;
        float set;
        // -1 is the answer for a mapping that cannot be read as a float, and also for an unknown
        // text. As -1 can be a real value too, the bool of the setter is the clearer sign.
        float readBack;
        bool setOk;
    };
    const Case cases[] = {
        {L"FLOAT", 2, 2, true},         {L"VECTOR", 2, -1, false},       {L"VECTOR_X", 2, 2, true},
        {L"VECTOR_W", 3, 3, true},      {L"SCALE_X", 0.5f, 0.5f, true},  {L"SCALE_XY", 0.25f, 0.25f, true},
        {L"INV_SCALE_X", 4, 4, true},   {L"INV_SCALE_XY", 2, 2, true},   {L"MATRIX", 2, -1, false},
        {L"M_11", 7, 7, true},          {L"M_24", 8, 8, true},           {L"M_44", 9, 9, true},
        {L"ENABLE", 0, 0, true},        {L"ENABLE", 0.5f, 1, true},
    };
    for (const Case& c : cases) {
        // A new effect per case keeps one kind's write from showing up in the next one's result.
        PostEffect* e = effectFrom(std::wstring(L"<POSTEFFECT><STRING_MAPPING STRING=\"p\" MAPPING=\"") +
                                   c.mapping + L"\" PARAM_NR=\"1\"/></POSTEFFECT>");
        EXPECT_EQ(e->setParamFloat(L"p", c.set), c.setOk) << c.mapping;
        // The inverse kinds store the reciprocal and invert again on reading: 4 through
        // INV_SCALE_X is kept as 0.25 and comes back as 4. ENABLE stores a switch, so 0.5 turns
        // the effect on and reads as 1.
        EXPECT_FLOAT_EQ(e->getParamFloat(L"p"), c.readBack) << c.mapping;
        EXPECT_EQ(e->setParamFloat(L"P", 1), false) << "mapping texts are exact";
        EXPECT_EQ(e->getParamFloat(L"fehlt"), -1.f);
        e->release();
    }

    // Where each kind writes.
    PostEffect* e = effectFrom(
        L"<POSTEFFECT>"
        L"<STRING_MAPPING STRING=\"vy\" MAPPING=\"VECTOR_Y\" PARAM_NR=\"2\"/>"
        L"<STRING_MAPPING STRING=\"v\" MAPPING=\"VECTOR\" PARAM_NR=\"2\"/>"
        L"<STRING_MAPPING STRING=\"m\" MAPPING=\"MATRIX\" PARAM_NR=\"4\" INITIAL_MATRIX=\"1 2 3 4 5 6 7 8 9 10 11 "
        L"12 13 14 15 16\"/>"
        L"<STRING_MAPPING STRING=\"m32\" MAPPING=\"M_32\" PARAM_NR=\"4\"/>"
        L"<STRING_MAPPING STRING=\"inv\" MAPPING=\"INV_SCALE_XY\" PARAM_NR=\"0\" INITIAL_VALUE=\"2\"/>"
        L"</POSTEFFECT>");
    // INITIAL_VALUE goes through the mapping like a later set: 2 via INV_SCALE_XY leaves 1/2 on
    // both axes.
    EXPECT_EQ(e->getScaleX(), 0.5f);
    EXPECT_EQ(e->getScaleY(), 0.5f);
    EXPECT_EQ(e->getParamFloat(L"inv"), 2.f);
    EXPECT_TRUE(e->setParamFloat(L"vy", 6));
    // PARAM_NR counts from 0, unlike the numbered elements: PARAM_NR 2 is getVectorParam(2),
    // whereas the element VEC4_PARAM_2 fills index 1. Keep the two countings apart when changing
    // the loader.
    EXPECT_EQ(e->getVectorParam(2), D3DXVECTOR4(0, 6, 0, 0));
    EXPECT_EQ(e->getParamVector(L"vy"), D3DXVECTOR4(-1, -1, -1, -1)) << "only VECTOR reads whole";
    EXPECT_TRUE(e->setParamVector(L"vy", D3DXVECTOR4(1, 2, 3, 4))) << "but any vector kind writes whole";
    EXPECT_EQ(e->getParamVector(L"v"), D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_FALSE(e->setParamVector(L"m", D3DXVECTOR4(1, 2, 3, 4)));
    // A copy, taken before _32 is changed below, so it still holds the initial sixteen numbers
    // when it is written back through "m32".
    const D3DXMATRIX m = e->getParamMatrix(L"m");
    EXPECT_EQ(m._21, 5.f);
    EXPECT_EQ(m._24, 8.f);
    EXPECT_EQ(m._41, 13.f);
    // Row 3, column 2 is the tenth number of the text: 2 * 4 + 2 = 10.
    EXPECT_EQ(e->getParamFloat(L"m32"), 10.f);
    EXPECT_TRUE(e->setParamFloat(L"m32", -2));
    EXPECT_EQ(e->getMatrixParam(4)._32, -2.f);
    EXPECT_TRUE(e->setParamMatrix(L"m32", m)) << "matrix elements take a whole matrix";
    EXPECT_FALSE(e->setParamMatrix(L"v", m));
    EXPECT_EQ(e->getParamMatrix(L"m32")._11, -1.f) << "only MATRIX reads whole";
    e->release();
}

// The block mixes duplicates, a wrongly cased kind, a missing PARAM_NR, numbers outside the range
// and vectors of the wrong length. A mapping is either refused as a whole or kept with its initial
// value left unused.
TEST(PostEffectMappings, TheFirstMappingOfATextWinsAndBadOnesAreSkipped) {
    PostEffect* e = effectFrom(
        L"<POSTEFFECT>"
        L"<STRING_MAPPING STRING=\"a\" MAPPING=\"FLOAT\" PARAM_NR=\"0\" INITIAL_VALUE=\"1\"/>"
        L"<STRING_MAPPING STRING=\"a\" MAPPING=\"FLOAT\" PARAM_NR=\"1\" INITIAL_VALUE=\"2\"/>"
        L"<STRING_MAPPING STRING=\"b\" MAPPING=\"float\" PARAM_NR=\"0\"/>"
        L"<STRING_MAPPING STRING=\"c\" MAPPING=\"FLOAT\"/>"
        L"<STRING_MAPPING STRING=\"d\" MAPPING=\"FLOAT\" PARAM_NR=\"5\" INITIAL_VALUE=\"3\"/>"
        L"<STRING_MAPPING STRING=\"e\" MAPPING=\"FLOAT\" PARAM_NR=\"-1\"/>"
        L"<STRING_MAPPING STRING=\"f\" MAPPING=\"VECTOR\" PARAM_NR=\"4\" INITIAL_VECTOR=\"1 2 3\"/>"
        L"<STRING_MAPPING STRING=\"g\" MAPPING=\"VECTOR\" PARAM_NR=\"3\" INITIAL_VECTOR=\"1 2 3 4 5\"/>"
        L"<STRING_MAPPING STRING=\"off\" MAPPING=\"ENABLE\" PARAM_NR=\"0\" INITIAL_VALUE=\"0\"/>"
        L"</POSTEFFECT>");
    EXPECT_EQ(e->getFloatParam(0), 1.f);
    EXPECT_EQ(e->getFloatParam(1), 0.f) << "the second mapping of a text and its value are ignored";
    std::vector<std::wstring> texts;
    for (const PostEffectParamInfo& info : e->listStringMappings()) {
        texts.push_back(info.paramName);
        // An effect's own listing leaves mappingString empty; only paramName carries the text.
        EXPECT_TRUE(info.mappingString.empty());
    }
    // Sorted first, so the test does not depend on the order in which the mappings are listed.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"a", L"f", L"g", L"off"})) << "PARAM_NR outside 0..4 is refused";
    // Three numbers are too few for INITIAL_VECTOR: the mapping "f" stays, its value does not.
    // Five are enough, and the next line shows the first four in use.
    EXPECT_EQ(e->getVectorParam(4), D3DXVECTOR4(0, 0, 0, 0));
    EXPECT_EQ(e->getVectorParam(3), D3DXVECTOR4(1, 2, 3, 4));
    EXPECT_FALSE(e->isEnabled());
    EXPECT_EQ(e->getParamFloat(L"off"), 0.f);
    // Indexes outside 0..4 from a caller are ignored.
    e->setFloatParam(9, 5);
    // Index 5 is the first one past the end. Reads out of range answer -1 in each component
    // instead of touching memory behind the five parameters.
    EXPECT_EQ(e->getFloatParam(5), -1.f);
    EXPECT_EQ(e->getVectorParam(7), D3DXVECTOR4(-1, -1, -1, -1));
    e->release();
}

// The table belongs to the renderer and holds one entry per pass name. Each entry counts users and
// active users separately for forward and deferred rendering, so effects can share a target and
// the last user takes it away.
TEST(PostEffectExtraPasses, SharedNamesShareOneEntry) {
    PostEffectRenderer renderer(nullptr);
    const std::wstring block = L"<POSTEFFECT><EXTRA_PASS NAME=\"Tiefe\" USE_TYPE=\"ALWAYS\"/>"
                               L"<EXTRA_PASS NAME=\"Nur\" USE_TYPE=\"FORWARD\"/></POSTEFFECT>";
    PostEffect* a = effectFrom(block, &renderer);
    PostEffect* b = effectFrom(L"<POSTEFFECT ENABLE=\"0\"><EXTRA_PASS NAME=\"Tiefe\" USE_TYPE=\"DEFERRED\"/>"
                               L"</POSTEFFECT>",
                               &renderer);
    // Taken by reference, so the later checks see the table as the effects change it.
    auto& table = renderer.getExtraTargets();
    EXPECT_TRUE(a->registerExtraPasses());
    EXPECT_FALSE(a->registerExtraPasses()) << "already registered";
    // The result says whether a new entry was made, not whether registering worked: b is counted
    // on the existing "Tiefe" although the call returns false.
    EXPECT_FALSE(b->registerExtraPasses()) << "no new entry";
    ASSERT_EQ(table.size(), 2u);
    const ExtraPassTarget& t = table.at(L"Tiefe");
    // ALWAYS counts in both modes and DEFERRED only in one, so a and b give 1 forward and 2
    // deferred users.
    EXPECT_EQ(t.forwardUsers, 1);
    EXPECT_EQ(t.deferredUsers, 2);
    EXPECT_EQ(t.forwardActiveUsers, 1);
    EXPECT_EQ(t.deferredActiveUsers, 1) << "b is disabled";
    b->setEnabled(true);
    EXPECT_EQ(table.at(L"Tiefe").deferredActiveUsers, 2);
    a->setSkipPriority(0);
    // Level 1 is above a's skip priority 0, so a is skipped and its active counts go, while its
    // plain user counts stay.
    a->setSkipLevel(1);
    EXPECT_EQ(table.at(L"Tiefe").forwardActiveUsers, 0);
    EXPECT_EQ(table.at(L"Nur").forwardActiveUsers, 0);
    a->setEnabled(false); // skipped already: nothing more to take away
    EXPECT_EQ(table.at(L"Nur").forwardActiveUsers, 0);

    // True means an entry left the table. "Tiefe" stays because b still uses it, with deferred
    // users down from 2 to 1.
    EXPECT_TRUE(a->unregisterExtraPasses()) << "\"Nur\" goes";
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(L"Tiefe").deferredUsers, 1);
    EXPECT_FALSE(a->unregisterExtraPasses());
    // This drops b's last reference. The renderer must still be alive here, since its table is
    // changed as b goes.
    b->release(); // unregisters itself
    EXPECT_TRUE(table.empty());
    a->release();
}

TEST(PostEffectClone, TheCopyCarriesItsSettingsButNoEffect) {
    PostEffect* e = effectFrom(
        L"<POSTEFFECT NAME=\"Orig\" EFFECT=\"Fx\" PRIORITY=\"LOW\" SKIP_PRIORITY=\"4\" CLEAR_COLOR=\"FF00FF00\" "
        L"CLEAR_TARGET=\"0\" ENABLE=\"0\" SETMATRICES=\"1\"><VEC4_PARAM_1 X=\"9\"/>"
        L"<EXTRA_PASS NAME=\"X\"/><STRING_MAPPING STRING=\"s\" MAPPING=\"FLOAT\" PARAM_NR=\"0\"/>"
        L"<CONSTANT_FLOATS FILL=\"g_F\"><PARAM X=\"2\"/></CONSTANT_FLOATS>"
        L"<STATIC_TEXTURE HANDLE=\"g_Static_MSK\"/></POSTEFFECT>");
    // Moves the clock off its start, so the copied time can be told from a fresh one.
    e->advanceTime(1.5);
    PostEffect* c = e->clone();
    EXPECT_EQ(c->getName(), L"Orig");
    EXPECT_NE(c->getId(), e->getId());
    EXPECT_EQ(c->getRefCount(), 1u);
    EXPECT_EQ(c->getPriority(), 500);
    EXPECT_EQ(c->getSkipPriority(), 4u);
    EXPECT_EQ(c->getClearColor(), 0xFF00FF00u);
    EXPECT_FALSE(c->getClearTarget());
    EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(c->getSetMatrices());
    EXPECT_EQ(c->getTime(), 1.5f);
    EXPECT_EQ(c->getExtraPasses().size(), 1u);
    EXPECT_EQ(c->listStringMappings().size(), 1u);
    ASSERT_EQ(c->getConstantFloats().size(), 1u);
    EXPECT_EQ(c->getConstantFloats()[0].values[0].x, 2.f);
    ASSERT_EQ(c->getStaticTextures().size(), 1u);
    // The copy gets its own texture object with the same handle, so each effect can release its
    // list without touching the other's.
    EXPECT_NE(c->getStaticTextures()[0], e->getStaticTextures()[0]);
    EXPECT_EQ(c->getStaticTextures()[0]->getHandle(), "g_Static_MSK");
    EXPECT_TRUE(c->getEffectName().empty());
    // The original has X 9 in this vector through VEC4_PARAM_1. A user of the clone has to set
    // such parameters again, and bind an effect as well.
    EXPECT_EQ(c->getVectorParam(0), D3DXVECTOR4(0, 0, 0, 0)) << "numbered parameters are not carried";
    EXPECT_FALSE(c->areExtraPassesRegistered());
    c->release();
    e->release();
}

TEST(StaticPostEffectTextures, HandlesAndReferences) {
    // An empty handle falls back to the same default name that an extra pass without HANDLE_NAME
    // gets.
    StaticPostEffectTexture* plain = new StaticPostEffectTexture(nullptr, "");
    EXPECT_EQ(plain->getHandle(), "g_Textur_EXTRA");
    EXPECT_EQ(plain->getTexture(), nullptr);
    StaticPostEffectTexture* mask = new StaticPostEffectTexture(nullptr, "g_Static_MSK");
    EXPECT_EQ(mask->getHandle(), "g_Static_MSK");

    XMLNode node = testsupport::parse(L"<STATIC_TEXTURE NAME=\"N\" HANDLE=\"g_Static_SRC\" TEXTURE_NAME=\"fehlt\"/>");
    StaticPostEffectTexture* fromNode = new StaticPostEffectTexture(node);
    EXPECT_EQ(fromNode->getHandle(), "g_Static_SRC");
    // The handle also serves as the name; the NAME attribute "N" is not used.
    EXPECT_EQ(fromNode->getName(), L"g_Static_SRC");
    EXPECT_EQ(fromNode->getTexture(), nullptr) << "an unknown texture leaves none";

    // held: the list adopts the caller's reference; otherwise it takes one.
    PostEffect* e = effectFrom(L"<POSTEFFECT/>");
    // The list takes over the test's only reference to plain, so there is no release of plain
    // below. For mask the list adds one, giving 2, and the null entry is ignored.
    e->addStaticTexture(plain, true);
    e->addStaticTexture(mask, false);
    e->addStaticTexture(nullptr, false);
    EXPECT_EQ(e->getStaticTextures().size(), 2u);
    EXPECT_EQ(mask->getRefCount(), 2u);
    // Clearing gives back the list's references. This was plain's last one, so plain must not be
    // used from here on, while mask drops to the reference the test still holds.
    e->clearStaticTextures();
    EXPECT_TRUE(e->getStaticTextures().empty());
    EXPECT_EQ(mask->getRefCount(), 1u);
    mask->release();
    fromNode->release();
    e->release();
}
