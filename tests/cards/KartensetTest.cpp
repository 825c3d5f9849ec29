/*
 * Builds card sets from small XML snippets and checks what the constructor made of them: sizes,
 * colours, emitter names, name pairs and picture slots. Apart from the test of the static name
 * functions, the tests parse a node, hand it to a new Kartenset, read its fields and slot lookups,
 * and end with release, as the set is reference counted. The card size also depends on the globals
 * g_cardScale and g_screenFactor, which the fixture sets again around each test.
 */
#include "StylesTestUtil.h"

#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleFactors.h"
#include "core/Logger.h"
#include "graphics2d/Texture.h"

using namespace Solitaire;
using styletest::parse;
using styletest::texture;

namespace {

// Puts both size globals at known values, because the constructor reads them when it works out
// m_cardSize.
class KartensetTest : public ::testing::Test {
protected:
    void SetUp() override {
        styletest::startDevice();
        g_cardScale = 0.5f;
        g_screenFactor = 1.0f;
    }
    // Undoes the scale and screen factor that CardSizeFollowsScaleAndScreen changes, so that no
    // later test inherits them.
    void TearDown() override {
        g_cardScale = 0.5f;
        g_screenFactor = 1.0f;
    }
};

} // namespace

TEST_F(KartensetTest, AnEmptyNodeGivesTheStartValues) {
    Ostrel::LogCapture log;
    Ostrel::XMLNode node = parse(L"<KARTENSET/>");
    auto* k = new Kartenset(node);
    EXPECT_EQ(k->getName(), std::to_wstring(k->getId()));
    EXPECT_FALSE(k->m_useTextureCheck);
    // Minimum and maximum start out equal, so with a screen factor of 1 the card is 88 x 128 at
    // the scale of 0.5 too.
    EXPECT_EQ(k->m_minSize, D3DXVECTOR2(88, 128));
    EXPECT_EQ(k->m_maxSize, D3DXVECTOR2(88, 128));
    EXPECT_EQ(k->m_cardSize, D3DXVECTOR2(88, 128));
    EXPECT_EQ(k->m_offsetMult, D3DXVECTOR2(1, 1));
    EXPECT_EQ(DWORD(k->m_tipColor1), 0xFF00FFFFu);
    EXPECT_EQ(DWORD(k->m_tipColor2), 0xFFFF00FFu);
    EXPECT_EQ(DWORD(k->m_colorMark), 0xFFFFFF00u);
    const wchar_t* emitters[] = {
        L"TIPP_EMITTER",          L"TO_ZIEL_EMITTER",          L"MOVED_EMITTER",
        L"MOVE_EMITTER",          L"ADDPOINTS_EMITTER",        L"REMOVEPOINTS_EMITTER",
        L"ADDMULTIPLIER_EMITTER", L"REMOVEMULTIPLIER_EMITTER", L"EXTRACARD_EXPOSED_EMITTER",
        L"ADDCOMBO_EMITTER",      L"ENDCOMBO_EMITTER",         L"MAXCOMBO_EMITTER",
        L"SHUFFLE_EMITTER"};
    for (uint32_t i = 0; i < Kartenset::EMITTER_COUNT; ++i)
        EXPECT_EQ(k->m_emitters[i], emitters[i]) << i;
    EXPECT_TRUE(k->m_groups.empty());
    for (const auto& s : k->m_faces) {
        EXPECT_EQ(s.texture, nullptr);
        EXPECT_EQ(s.aspect, 1.0f);
    }
    EXPECT_EQ(k->backSlot(0, true).texture, nullptr);
    EXPECT_EQ(k->m_joker.texture, nullptr);
    // A set without pictures is most likely a broken file: say so.
    EXPECT_TRUE(log.contains(L"53 card pictures missing"))
        << std::string(log.text().begin(), log.text().end());
    k->release();
}

TEST_F(KartensetTest, KeysOfTheCardSetNode) {
    // The number of values decides their meaning. One value fills both sides of both sizes, two
    // give a minimum that the maximum copies, and with three the third fills both sides of the
    // maximum. Four name both sizes in full, and a fifth is ignored.
    const struct {
        const wchar_t* size;
        D3DXVECTOR2 min, max;
    } sizes[] = {
        {L"100", {100, 100}, {100, 100}},
        {L"90 130", {90, 130}, {90, 130}},
        {L"80 120 100", {80, 120}, {100, 100}},
        {L"80 120 110 160 5", {80, 120}, {110, 160}},
    };
    for (const auto& c : sizes) {
        Ostrel::XMLNode node = parse(std::wstring(L"<K DEFAULT_SIZE=\"") + c.size + L"\"/>");
        auto* k = new Kartenset(node);
        EXPECT_EQ(k->m_minSize, c.min);
        EXPECT_EQ(k->m_maxSize, c.max);
        // Scale 0.5 lies halfway between the two sizes: "80 120 100" gives (90, 110).
        EXPECT_EQ(k->m_cardSize, (c.min + c.max) * 0.5f); // card scale 0.5
        k->release();
    }
    // EMITTER_TIP is read from the key TIP_EMITTER, although its start value is spelled
    // TIPP_EMITTER, so "falsch" under the longer spelling must have no effect. The five quoted
    // names are taken in pairs, (A, x) and (B, y); the last one, C, has no partner and is dropped.
    Ostrel::XMLNode node =
        parse(L"<K NAME=\"blau\" VERSCHIEBUNG_MULT=\"1.5\" TIP_COLOR1=\"80FF0000\" "
              L"TIP_COLOR2=\"FF00FF00\" COLOR_MARK=\"00000000\" TIPP_EMITTER=\"falsch\" "
              L"TIP_EMITTER=\"hinweis\" MAXCOMBO_EMITTER=\"rekord\" USE_TEXTURE_CHECK=\"2\">"
              L"<KARTENSET_SETS>\"|A|\" \"|x|\" \"|B|\" \"|y|\" \"|C|\"</KARTENSET_SETS></K>");
    auto* k = new Kartenset(node);
    EXPECT_EQ(k->getName(), L"blau");
    EXPECT_EQ(k->m_offsetMult, D3DXVECTOR2(1.5f, 1.5f));
    EXPECT_NEAR(k->m_tipColor1.r, 1.0f, 1e-6f);
    EXPECT_NEAR(k->m_tipColor1.g, 0.0f, 1e-6f);
    EXPECT_NEAR(k->m_tipColor1.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(DWORD(k->m_tipColor2), 0xFF00FF00u);
    EXPECT_EQ(DWORD(k->m_colorMark), 0u);
    EXPECT_EQ(k->m_emitters[Kartenset::EMITTER_TIP], L"hinweis");
    EXPECT_EQ(k->m_emitters[Kartenset::EMITTER_MAXCOMBO], L"rekord");
    EXPECT_TRUE(k->m_useTextureCheck);
    using Pair = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(k->m_groups, (std::vector<Pair>{{L"A", L"x"}, {L"B", L"y"}}));
    k->release();

    Ostrel::XMLNode two = parse(L"<K VERSCHIEBUNG_MULT=\"1 0.5\"/>");
    auto* t = new Kartenset(two);
    EXPECT_EQ(t->m_offsetMult, D3DXVECTOR2(1.0f, 0.5f));
    t->release();
}

TEST_F(KartensetTest, TextureNamesAsTheSlotsLookThemUp) {
    EXPECT_EQ(Kartenset::faceName(0, 0), L"KREUZ_ASS");
    EXPECT_EQ(Kartenset::faceName(1, 9), L"KARO_10");
    EXPECT_EQ(Kartenset::faceName(3, 12), L"HERZ_KOENIG");
    EXPECT_EQ(Kartenset::faceName(2, 10), L"PIK_BUBE");
    EXPECT_EQ(Kartenset::valueMarkName(11), L"ACCEPTS_DAME");
    EXPECT_EQ(Kartenset::valueMarkName(17), L"ACCEPTS_ALL_W");
    // An index without a name of its own yields the bare prefix. The marks for all values and all
    // colours sit at 17 and 9, apart from the ordinary indexes.
    EXPECT_EQ(Kartenset::valueMarkName(20), L"ACCEPTS_");
    EXPECT_EQ(Kartenset::colourMarkName(2), L"ACCEPTS_PIK");
    EXPECT_EQ(Kartenset::colourMarkName(9), L"ACCEPTS_ALL_F");
    EXPECT_EQ(Kartenset::colourMarkName(5), L"ACCEPTS_");
    const wchar_t* piles[] = {L"STAPEL_VORRAT",  L"STAPEL_MUELL",  L"STAPEL_BASIS",   L"STAPEL_TABLEAU",
                              L"STAPEL_FAECHER", L"STAPEL_ABLAGE", L"STAPEL_RESERVE", L"STAPEL_BASIS",
                              L"STAPEL_BASIS",   L"STAPEL_BASIS"};
    // Types 7, 8 and 9 share the name of type 2, so the ten types need only seven pictures.
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(Kartenset::pileName(i), piles[i]);
    const auto names = Kartenset::allTextureNames();
    EXPECT_EQ(names.size(), 52u + 20u + 5u + 14u + 4u + 7u + 8u + 4u);
}

TEST_F(KartensetTest, SlotsTakeThePicturesOfTheirNames) {
    using styletest::writePicture;
    const std::wstring card = writePicture("card", 40, 60, 0xFF2040A0);
    const std::wstring square = writePicture("square", 16, 16, 0xFFFFFFFF);
    Ostrel::XMLNode node =
        parse(L"<K NAME=\"teil\">" + texture(L"HERZ_KOENIG", card) + texture(L"BACK_1", card) +
              texture(L"BACK_2", card) + texture(L"BACK_FLAT_2", square) + texture(L"STAPEL_BASIS", square) +
              texture(L"ACCEPTS_ALL_W", square) + texture(L"ACCEPTS_ALL_F", square) +
              texture(L"EXTRA_19", card) + texture(L"LOCK_3", square) + texture(L"KEY_0", square) +
              texture(L"JOKER", card) + texture(L"WILDCARD", square) + texture(L"SHAPE", card) +
              texture(L"MARK", card) + texture(L"LOGO", square) + L"</K>");
    auto* k = new Kartenset(node);
    const Kartenset::Slot* king = k->faceSlot(3, 12);
    ASSERT_NE(king, nullptr);
    ASSERT_NE(king->texture, nullptr);
    EXPECT_EQ(king->texture->getName(), L"HERZ_KOENIG");
    EXPECT_NEAR(king->aspect, 40.0f / 60.0f, 1e-6f);
    // A slot that exists but has no picture comes back with a null texture; a row outside the
    // table comes back as a null slot.
    EXPECT_EQ(k->faceSlot(0, 0)->texture, nullptr);
    EXPECT_EQ(k->faceSlot(4, 0)->texture, nullptr); // the fifth row stays empty
    EXPECT_EQ(k->faceSlot(5, 0), nullptr);
    // A missing flat back keeps the back of its number.
    EXPECT_EQ(k->backSlot(0, true).texture, k->backSlot(0, false).texture);
    // Deck indexes start at 0 and picture numbers at 1, so BACK_FLAT_2 belongs to index 1.
    EXPECT_EQ(k->backSlot(1, true).texture->getName(), L"BACK_FLAT_2");
    EXPECT_EQ(k->backSlot(3, true).texture->getName(), L"BACK_FLAT_2"); // further decks alternate
    for (uint32_t type : {2u, 7u, 8u, 9u})
        EXPECT_EQ(k->pileSlot(type)->texture->getName(), L"STAPEL_BASIS") << type;
    EXPECT_EQ(k->pileSlot(3)->texture, nullptr);
    EXPECT_EQ(k->m_valueMarks[17].texture->getName(), L"ACCEPTS_ALL_W");
    EXPECT_EQ(k->m_colourMarks[9].texture->getName(), L"ACCEPTS_ALL_F");
    EXPECT_EQ(k->m_valueMarks[16].texture, nullptr);
    EXPECT_EQ(k->starSlot(19)->texture->getName(), L"EXTRA_19");
    EXPECT_EQ(k->starSlot(20), nullptr);
    EXPECT_EQ(k->m_locks[3].texture->getName(), L"LOCK_3");
    EXPECT_EQ(k->m_keys[0].texture->getName(), L"KEY_0");
    EXPECT_NE(k->m_joker.texture, nullptr);
    EXPECT_NE(k->m_wildcard.texture, nullptr);
    EXPECT_NE(k->m_shape.texture, nullptr);
    EXPECT_NE(k->m_mark.texture, nullptr);
    // The set holds the only references: the loading manager is gone.
    EXPECT_EQ(king->texture->getRefCount(), 1u);
    // Filling in the missing flat back took a reference of its own, so each of the two slots has
    // one to give back.
    EXPECT_EQ(k->backSlot(0, true).texture->getRefCount(), 2u); // back and flat back

    // Suspending keeps the texture object in its slot: the king pointer still leads to it, and the
    // aspect survives the round trip.
    k->setActive(false);
    EXPECT_TRUE(king->texture->isSuspended());
    k->setActive(true);
    EXPECT_FALSE(king->texture->isSuspended());
    EXPECT_NEAR(king->aspect, 40.0f / 60.0f, 1e-6f);
    k->release();
}

TEST_F(KartensetTest, CardSizeFollowsScaleAndScreen) {
    Ostrel::XMLNode node = parse(L"<K DEFAULT_SIZE=\"88 128 110 160\"/>");
    // Both must be set before the set is built, since the constructor computes the card size from
    // them.
    g_cardScale = 1.0f;
    g_screenFactor = 2.0f;
    auto* k = new Kartenset(node);
    // Scale 1 selects the maximum and the screen factor doubles it: 110 x 2 = 220 and 160 x 2 =
    // 320.
    EXPECT_EQ(k->m_cardSize, D3DXVECTOR2(220, 320));
    k->computeCardSize(0.0f);
    // The argument replaces g_cardScale, which is still 1, while the screen factor goes on
    // applying: 88 x 2 = 176 and 128 x 2 = 256.
    EXPECT_EQ(k->m_cardSize, D3DXVECTOR2(176, 256));
    k->release();
}
