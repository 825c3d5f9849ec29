/*
 * Checks the catalogue of categories, games and variants from loading to playing: derived names,
 * style overrides, statistics, medal rules, highscores and per-variant profile data. Tests load a
 * small XML catalogue into the shared SolitaireManager, select a variant, start it and end it,
 * then look at the services object, which shows what the catalogue has asked for, and at the
 * statistics records. A variant must be selected before it can be started, and a highscore is
 * added between start and end. The medal tests skip the manager and build single variants or games
 * from XML.
 */
#include "ProgressTestSupport.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/styles/StyleFactors.h"
#include "progress/Highscore.h"
#include "progress/SolCatalogue.h"

using namespace Solitaire;
using Ostrel::XMLNode;
using progresstest::parse;

namespace {

class CatalogueTest : public progresstest::ProgressTest {
protected:
    // Writes a minimal game definition, because starting a variant whose file is missing fails.
    // The base class goes first, so its setup is in place before the files are written.
    void SetUp() override {
        ProgressTest::SetUp();
        folder.write("game.def", "<SPIEL NAME=\"G\"/>");
        folder.write("game.tut", "<TUTORIALS/>");
    }
    // A catalogue whose variants play the scratch game definition.
    void loadCatalogue(const std::wstring& body) {
        std::wstring text = body;
        const std::wstring token = L"@DEF@";
        // The search begins at the front again after each replacement, so the path put in must not
        // contain the token itself.
        for (size_t p; (p = text.find(token)) != std::wstring::npos;)
            text.replace(p, token.size(), folder.name(L"game.def"));
        XMLNode root = parse(text);
        manager()->load(root);
    }
    static SolitaireManager* manager() { return SolitaireManager::instance(); }

    progresstest::ScratchFolder folder{"catalogue"};
};

// Variant A shows the plain rule: the tutorial and preview names are the FILE value with another
// ending, and the text ids are the name with a prefix.
TEST_F(CatalogueTest, DerivedFileNamesAndTextIds) {
    loadCatalogue(L"<LEVELS><KATEGORIE NAME=\"FG\">"
                  L"<GAME NAME=\"KLONDIKE\">"
                  L"<VARIANTE NAME=\"A\" FILE=\"data\\Games\\klondike.sol\"/>"
                  L"<VARIANTE NAME=\"B\" FILE=\"data\\Games\\v1.2.sol\" TEXT_ID=\"OWN\" GAMENAME=\"OWN_NAME\"/>"
                  L"<VARIANTE NAME=\"C\" FILE=\"nodot\"/>"
                  L"<VARIANTE NAME=\"D\" PREVIEW_FILE=\"p.png\" FILE=\"x.sol\" TUTORIAL_FILE=\"t.tut\""
                  L" UNLOCKS=\"FIRST\" UNLOCKS_POST=\"SECOND\" UNLOCKS_PRE=\"PRE\"/>"
                  L"</GAME><GAME NAME=\"OWNID\" TEXT_ID=\"GAME_TEXT\" PREVIEW_FILE=\"game.png\"/>"
                  L"</KATEGORIE></LEVELS>");
    SolCategorie* c = manager()->findCategory(L"FG");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_textId, L"CAT_FG");
    SolSolitaire* g = c->findGame(L"KLONDIKE");
    EXPECT_EQ(g->m_textId, L"GAME_KLONDIKE");
    // The game has no PREVIEW_FILE of its own, unlike OWNID below.
    EXPECT_EQ(g->m_previewFile, L"data\\Games\\klondike.png"); // the first variant's
    EXPECT_EQ(c->findGame(L"OWNID")->m_textId, L"GAME_TEXT");
    EXPECT_EQ(c->findGame(L"OWNID")->m_previewFile, L"game.png");

    const SolVariant* a = g->findVariant(L"A");
    EXPECT_EQ(a->m_tutorialFile, L"data\\Games\\klondike.tut");
    EXPECT_EQ(a->m_previewFile, L"data\\Games\\klondike.png");
    EXPECT_EQ(a->m_textId, L"VAR_A");
    EXPECT_EQ(a->m_gameNameTextId, L"NAME_A");
    const SolVariant* b = g->findVariant(L"B");
    // The ending is cut at the last dot, so the one inside v1.2 stays.
    EXPECT_EQ(b->m_tutorialFile, L"data\\Games\\v1.2.tut");
    EXPECT_EQ(b->m_textId, L"OWN");
    EXPECT_EQ(b->m_gameNameTextId, L"OWN_NAME");
    const SolVariant* cv = g->findVariant(L"C");
    // Without a dot there is no ending to replace, and both derived names stay empty.
    EXPECT_EQ(cv->m_tutorialFile, L"");
    EXPECT_EQ(cv->m_previewFile, L"");
    const SolVariant* d = g->findVariant(L"D");
    EXPECT_EQ(d->m_previewFile, L"p.png"); // explicit keys win wherever they stand
    EXPECT_EQ(d->m_tutorialFile, L"t.tut");
    // UNLOCKS and UNLOCKS_POST fill the same member; here the value of UNLOCKS_POST is the one
    // that stays.
    EXPECT_EQ(d->m_unlocks, L"SECOND");
    EXPECT_EQ(d->m_unlocksPre, L"PRE");
    EXPECT_EQ(manager()->getAllVariants().size(), 4u);
}

TEST_F(CatalogueTest, LanguageFilesAreReadBeforeTheCategories) {
    folder.write("texts.lng", "<TEXTE><TEXT NAME=\"X\" LANG=\"DE\">\"|x|\"</TEXT></TEXTE>");
    XMLNode root = parse(L"<L><TEXT_FILE FILE=\"" + folder.name(L"texts.lng") + L"\"/><TEXT_FILE/>"
                         L"<TEXT_FILE FILE=\"missing.lng\"/><KATEGORIE NAME=\"K\"/></L>");
    manager()->load(root);
    // Three TEXT_FILE elements but one file read: the one without a FILE attribute and the one
    // whose file is missing are passed over, and the category after them still loads.
    EXPECT_EQ(services.languageFiles, 1);
    EXPECT_NE(manager()->findCategory(L"K"), nullptr);
}

// Overrides come from all three levels: card set and scale from the category, background from the
// game, random factor and game style from the variant. The services start with the player's own
// values, which have to be back once a variant without overrides runs.
TEST_F(CatalogueTest, OverridesAreAppliedForAVariantAndRestoredAfterIt) {
    loadCatalogue(L"<L><KATEGORIE NAME=\"SPECIAL\" OVERRIDE_KARTENSET=\"BIG\" OVERRIDE_SCALE=\"0.8\">"
                  L"<GAME NAME=\"G\" OVERRIDE_BACKGROUND=\"GREEN\"><VARIANTE NAME=\"V\" FILE=\"@DEF@\""
                  L" OVERRIDE_STYLEPARAM=\"0.5\" OVERRIDE_GAMESTYLE=\"VEGAS\"/>"
                  L"<VARIANTE NAME=\"W\" FILE=\"@DEF@\"/></GAME></KATEGORIE>"
                  L"<KATEGORIE NAME=\"PLAIN\"><GAME NAME=\"G\"><VARIANTE NAME=\"V\" FILE=\"@DEF@\"/></GAME>"
                  L"</KATEGORIE></L>");
    ASSERT_TRUE(manager()->selectVariant(L"SPECIAL", L"G", L"V"));
    ASSERT_TRUE(manager()->startVariant());
    EXPECT_EQ(services.kartenset, L"BIG");
    EXPECT_EQ(services.background, L"GREEN");
    EXPECT_EQ(services.gameStyle, L"VEGAS");
    EXPECT_FLOAT_EQ(services.randomFactor, 0.5f);
    EXPECT_FLOAT_EQ(services.scale, 0.8f);
    manager()->endGame(true);

    // The next variant of the category overrides the card set again: the
    // player's own stays saved; items it does not override come back.
    ASSERT_TRUE(manager()->selectVariant(L"SPECIAL", L"G", L"W"));
    ASSERT_TRUE(manager()->startVariant());
    EXPECT_EQ(services.kartenset, L"BIG");
    EXPECT_EQ(services.gameStyle, L"PLAYER_STYLE");
    // The player's random factor is 0.25; variant V had set it to 0.5 and W says nothing about it.
    EXPECT_FLOAT_EQ(services.randomFactor, 0.25f);
    // The flags tell which of the player's items are put aside at the moment. The card set is,
    // since W inherits the category's; the game style is not, since it has been given back.
    EXPECT_TRUE(manager()->getSavedStyle().m_hasKartenset);
    EXPECT_FALSE(manager()->getSavedStyle().m_hasGameStyle);
    manager()->endGame(false);

    ASSERT_TRUE(manager()->selectVariant(L"PLAIN", L"G", L"V"));
    ASSERT_TRUE(manager()->startVariant());
    EXPECT_EQ(services.kartenset, L"PLAYER_CARDS");
    EXPECT_EQ(services.background, L"PLAYER_BG");
    EXPECT_FLOAT_EQ(services.scale, 1.0f);
    // Nothing is overridden here, so nothing may be left put aside; otherwise a later save would
    // take it for the player's setting.
    EXPECT_FALSE(manager()->getSavedStyle().m_hasKartenset);
}

TEST_F(CatalogueTest, AlternativeBackgroundAndRightMouseInheritance) {
    struct Case {
        const wchar_t* category;
        const wchar_t* game;
        const wchar_t* variant;
        bool expected;
    };
    // The rows fit one rule: the innermost level with a nonzero value decides, positive for on and
    // negative for off, and zero or a missing attribute passes the question outwards. In the last
    // row the variant's 2 beats the category's -1.
    const Case cases[] = {
        {L"ALTERNATIV_HG=\"1\"", L"ALTERNATIV_HG=\"-1\"", L"", false},
        {L"ALTERNATIV_HG=\"0\"", L"ALTERNATIV_HG=\"0\"", L"ALTERNATIV_HG=\"0\"", false},
        {L"ALTERNATIV_HG=\"1\"", L"", L"", true},
        {L"ALTERNATIV_HG=\"-1\"", L"", L"ALTERNATIV_HG=\"2\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.category) + L"/" + c.game + L"/" + c.variant);
        // The manager is shared by all rounds, and they use the same names, so the catalogue of
        // the round before has to go first.
        manager()->clear();
        loadCatalogue(std::wstring(L"<L><KATEGORIE NAME=\"K\" OVERRIDE_USE_RIGHT_MOUSE=\"0\" ") + c.category +
                      L"><GAME NAME=\"G\" " + c.game + L"><VARIANTE NAME=\"V\" FILE=\"@DEF@\" " + c.variant +
                      L"/></GAME></KATEGORIE></L>");
        // Emptied so that the first entries checked below come from this round's start.
        services.log.clear();
        ASSERT_TRUE(manager()->selectVariant(L"K", L"G", L"V"));
        ASSERT_TRUE(manager()->startVariant());
        EXPECT_EQ(manager()->useAlternativeBackground(), c.expected);
        // The category's switch comes after the game definition.
        const std::vector<std::wstring> start(services.log.begin(), services.log.begin() + 3);
        EXPECT_EQ(start, (std::vector<std::wstring>{L"clear", L"definition SPIEL", L"rightmouse 0"}));
        manager()->endGame(false);
    }
}

TEST_F(CatalogueTest, SelectionAndStartFailures) {
    loadCatalogue(L"<L><KATEGORIE NAME=\"K\"><GAME NAME=\"G\"><VARIANTE NAME=\"V\" FILE=\"@DEF@\"/>"
                  L"<VARIANTE NAME=\"BROKEN\" FILE=\"no\\such.def\"/></GAME></KATEGORIE></L>");
    EXPECT_FALSE(manager()->startVariant()); // nothing selected
    ASSERT_TRUE(manager()->selectVariant(L"K", L"G", L"V"));
    // A failed selection leaves the earlier one in place, as the next check shows.
    EXPECT_FALSE(manager()->selectVariant(L"K", L"NOPE", L"V"));
    EXPECT_EQ(manager()->getCurrentVariant()->getName(), L"V");

    ASSERT_TRUE(manager()->selectVariant(L"K", L"G", L"BROKEN"));
    // The start fails on the missing definition file before anything is counted: no game record
    // exists, the set still holds its default record alone, and no service has been called.
    EXPECT_FALSE(manager()->startVariant());
    EXPECT_EQ(manager()->getGameStatistik(), nullptr);
    EXPECT_EQ(StatistikSet::instance()->getRecords().size(), 1u);
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_started, 0u);
    EXPECT_TRUE(services.log.empty());
    EXPECT_TRUE(manager()->endGame(true)); // outside a game: nothing, and true
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_won, 0u);
}

TEST_F(CatalogueTest, StartingAndEndingCountsOnceIntoEveryRecord) {
    loadCatalogue(L"<L><KATEGORIE NAME=\"K\"><GAME NAME=\"G\"><VARIANTE NAME=\"V\" FILE=\"@DEF@\"/>"
                  L"</GAME></KATEGORIE></L>");
    ASSERT_TRUE(manager()->selectVariant(L"K", L"G", L"V"));
    SolVariant* v = manager()->getCurrentVariant();
    ASSERT_TRUE(manager()->startVariant());
    Statistik* game = manager()->getGameStatistik();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getName(), L"STATS");
    ASSERT_NE(v->m_statistik, nullptr);
    EXPECT_EQ(v->m_statistik->getName(), L"VAR_STATS");
    Statistik* variantRecord = v->m_statistik;
    // The default record, the variant's and the one for this game. While all three are in the set,
    // one countClick() reaches them together.
    EXPECT_EQ(StatistikSet::instance()->getRecords().size(), 3u);
    EXPECT_EQ(game->m_started, 1u);
    StatistikSet::instance()->countClick();
    EXPECT_EQ(variantRecord->m_clicks, 1u);

    // Without this reference the record could be gone after endGame(), and the checks below would
    // read freed memory. The count of 1 afterwards is the test's own reference, which release()
    // gives back.
    game->addRef(); // as a highscore entry would
    manager()->endGame(true);
    manager()->endGame(true); // ending twice counts once
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_won, 1u);
    EXPECT_EQ(variantRecord->m_won, 1u);
    EXPECT_EQ(game->m_won, 1u);
    // Ending takes the game's and the variant's record out of the set, so clicks outside a game go
    // to the default record alone.
    EXPECT_EQ(StatistikSet::instance()->getRecords().size(), 1u);
    EXPECT_EQ(game->getRefCount(), 1u);
    game->release();

    // The variant keeps its record for the next game; a restart without an
    // end counts a start but no end.
    ASSERT_TRUE(manager()->startVariant());
    EXPECT_EQ(v->m_statistik, variantRecord);
    ASSERT_TRUE(manager()->startVariant());
    manager()->endGame(false);
    // One start before and two here make 3. Only the last game adds to m_ended: the first one was
    // won and went into m_won, and the restarted one was not ended.
    EXPECT_EQ(variantRecord->m_started, 3u);
    EXPECT_EQ(variantRecord->m_ended, 1u);
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_started, 3u);
}

// --- medal rules --------------------------------------------------------------

SolVariant* variantFrom(const std::wstring& attributes) {
    XMLNode node = parse(L"<VARIANTE NAME=\"V\" " + attributes + L"/>");
    return new SolVariant(node);
}

TEST_F(CatalogueTest, MedalOfAFinishedGame) {
    // points, time, stars, left and ratio are handed to computeMedal() directly, while combo
    // travels in the game record as m_maxCombo.
    struct Case {
        const wchar_t* rows;
        float points, time;
        uint32_t stars, left;
        float ratio;
        uint32_t combo;
        uint32_t medal;
    };
    // A comparison with NaN is false, so no column can be met and the plain medal 1 is left.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The columns stand for gold (4), silver (3) and bronze (2); 1 is a finished game that meets
    // none. Points, stars, ratio and combo must reach their goal, cards left may equal it, but
    // time must be below it: 60 seconds miss a gold goal of 60 and give silver. Goals for cards
    // are cut to whole numbers, so 2.9 becomes 2 and 3 cards left give silver.
    const Case cases[] = {
        {L"PUNKTE=\"1000\"", 1000.0f, 10.0f, 0, 0, 0.0f, 0, 4},
        {L"PUNKTE=\"1000\"", 999.5f, 10.0f, 0, 0, 0.0f, 0, 1},
        {L"TIME=\"60 120 180\"", 0.0f, 60.0f, 0, 0, 0.0f, 0, 3},
        {L"TIME=\"60 120 180\"", 0.0f, 179.9f, 0, 0, 0.0f, 0, 2},
        {L"TIME=\"60 120 180\"", 0.0f, 180.0f, 0, 0, 0.0f, 0, 1},
        {L"REST_CARDS=\"0\"", 0.0f, 1.0f, 0, 1, 0.0f, 0, 1},
        {L"REST_CARDS=\"0\"", 0.0f, 1.0f, 0, 0, 0.0f, 0, 4},
        {L"REST_CARDS=\"-1\"", 0.0f, 1.0f, 0, 0xFFFFFFFFu, 0.0f, 0, 4},
        {L"REST_CARDS=\"2.9 5\"", 0.0f, 1.0f, 0, 3, 0.0f, 0, 3},
        {L"", 0.0f, 1e30f, 0, 52, 0.0f, 0, 4},
        {L"", -1.0f, 1.0f, 0, 0, 0.0f, 0, 1},
        {L"", 0.0f, nan, 0, 0, 0.0f, 0, 1},
        {L"EXTRA_CARDS=\"5 3 1\"", 0.0f, 1.0f, 3, 0, 0.0f, 0, 3},
        {L"VERH=\"1 0.5\"", 0.0f, 1.0f, 0, 0, 0.75f, 0, 3},
        {L"COMBO=\"8 4 2\"", 0.0f, 1.0f, 0, 0, 0.0f, 2, 2},
        // Columns are independent: missing the gold time but every silver value.
        {L"PUNKTE=\"500 300 100\" TIME=\"30 90\"", 600.0f, 45.0f, 0, 0, 0.0f, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        SolVariant* v = variantFrom(c.rows);
        Statistik game(L"STATS");
        game.m_maxCombo = c.combo;
        EXPECT_EQ(v->computeMedal(c.points, c.time, c.stars, c.left, c.ratio, game), c.medal);
        v->release();
    }
}

// Short rows repeat their last number. A fourth number in EXTRA_CARDS is the star count of the
// level; without it the first number serves, so "5 3 1" counts 5 stars and "5 3 1 6" counts 6.
TEST_F(CatalogueTest, GoalRowsFillAndStarCounts) {
    struct Case {
        const wchar_t* extra;
        std::array<uint32_t, 3> row;
        uint32_t count;
    };
    const Case cases[] = {
        {L"3", {3, 3, 3}, 3}, {L"5 3", {5, 3, 3}, 5}, {L"5 3 1", {5, 3, 1}, 5}, {L"5 3 1 6", {5, 3, 1}, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        SolVariant* v = variantFrom(std::wstring(L"EXTRA_CARDS=\"") + c.extra + L"\"");
        EXPECT_EQ(v->m_extraCards, c.row);
        EXPECT_EQ(v->m_starCount, c.count);
        v->release();
    }
    SolVariant* v = variantFrom(L"PUNKTE=\"7\" TIME=\"1 2\"");
    EXPECT_EQ(v->m_points, (std::array<float, 3>{7, 7, 7}));
    EXPECT_EQ(v->m_time, (std::array<float, 3>{1, 2, 2}));
    bool points, time, stars, left, combo;
    // Fills all five flags through references, which is why they can be declared without values.
    v->getGoalKinds(points, time, stars, left, combo);
    EXPECT_TRUE(points && time);
    EXPECT_FALSE(stars || left || combo);
    v->release();
    v = variantFrom(L"EXTRA_CARDS=\"0 0 0 4\" REST_CARDS=\"0\" COMBO=\"0 0 1\"");
    v->getGoalKinds(points, time, stars, left, combo);
    EXPECT_FALSE(points || time || stars); // the star count alone is no goal
    // A goal of zero cards left counts as a goal, and for the combo one nonzero column is enough.
    EXPECT_TRUE(left && combo);
    v->release();
}

// Builds a chapter result with one level per listed medal. Every level gets starsEach stars for
// the run and one more as its best, so that a sum over the wrong member gives a different number.
KapitelResult chapterOf(int32_t result, std::initializer_list<int32_t> levels, uint32_t starsEach = 0) {
    KapitelResult k(0, static_cast<uint32_t>(levels.size()));
    k.m_result = result;
    size_t i = 0;
    for (int32_t r : levels) {
        k.m_levels[i].m_result = r;
        k.m_levels[i].m_runStars = starsEach;
        k.m_levels[i].m_bestStars = starsEach + 1;
        ++i;
    }
    return k;
}

// The two levels have star counts 2 and 3, 5 together. The caller must release the game; the
// number of levels in a chapter result need not match these two.
SolSolitaire* chapterGame(const std::wstring& rows) {
    XMLNode node = parse(L"<GAME NAME=\"KAPITEL_0\" " + rows +
                         L"><VARIANTE NAME=\"LEVEL_0\" EXTRA_CARDS=\"1 1 1 2\"/>"
                         L"<VARIANTE NAME=\"LEVEL_1\" EXTRA_CARDS=\"1 1 1 3\"/></GAME>");
    return new SolSolitaire(node);
}

TEST_F(CatalogueTest, ChapterMedal) {
    struct Case {
        const wchar_t* rows;
        KapitelResult chapter;
        int32_t medal;
    };
    // GOLD, SILVER and BRONZE say how many levels must have at least that medal, again as columns
    // for 4, 3 and 2. With GOLD="3 0 0" and SILVER="5 4 0", two golds miss the first column, but
    // five levels of silver or better meet the second, so the medal is 3. A chapter result of 0
    // gives 0 whatever the levels hold. Row two expects 1 despite three golds; it is the only row
    // with a level at 1.
    const Case cases[] = {
        {L"", chapterOf(1, {}), 4},
        {L"GOLD=\"1\"", chapterOf(1, {1, 4, 4, 4}), 1},
        {L"", chapterOf(0, {4, 0}), 0},
        {L"BRONZE=\"9\"", chapterOf(0, {4, 4}), 0},
        {L"BRONZE=\"9\"", chapterOf(1, {4, 4}), 1},
        {L"GOLD=\"3 0 0\" SILVER=\"5 4 0\"", chapterOf(1, {4, 4, 3, 3, 3}), 3},
        {L"GOLD=\"2\"", chapterOf(1, {5, 4, 2}), 4},
        {L"EXTRA_CARDS=\"6 4 2\"", chapterOf(1, {2, 2}, 2), 3},
        {L"EXTRA_CARDS=\"6 4 2\"", chapterOf(1, {2, 2}, 3), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        SolSolitaire* g = chapterGame(c.rows);
        // The star rows use the run's stars: two levels with 2 make 4 and give silver, where the
        // best values would make 6 and gold.
        EXPECT_EQ(g->computeChapterMedal(c.chapter), c.medal);
        g->release();
    }
}

// Levels count for their own medal and the lower ones: 4, 3, 2, 2, 1, 1 hold one gold, two of
// silver or better and four of bronze or better.
TEST_F(CatalogueTest, ChapterProgress) {
    SolSolitaire* g = chapterGame(L"GOLD=\"3\" SILVER=\"5\" BRONZE=\"6\" EXTRA_CARDS=\"9\"");
    EXPECT_EQ(g->m_starCount, 5u); // the levels' star counts
    KapitelResult k = chapterOf(1, {4, 3, 2, 2, 1, 1}, 1);
    ChapterProgress p;
    p.m_target = 4;
    EXPECT_EQ(g->computeChapterProgress(k, p, false), 0);
    EXPECT_EQ(p.m_gold, 1u);
    EXPECT_EQ(p.m_silver, 2u);
    EXPECT_EQ(p.m_bronze, 4u);
    EXPECT_EQ(p.m_goldMissing, 2u);
    // A level still missing for gold also helps silver, so it is not counted twice: 5 wanted, less
    // 2 reached, less 2 missing golds, leaves 1. For bronze, 6 - 4 - 3 falls below zero and is
    // reported as 0.
    EXPECT_EQ(p.m_silverMissing, 1u);
    EXPECT_EQ(p.m_bronzeMissing, 0u);
    EXPECT_EQ(p.m_starsFound, 6u);
    // Missing stars are measured against the EXTRA_CARDS goal, 9 - 6 = 3, while the total of 5
    // comes from the star counts of the game's own variants.
    EXPECT_EQ(p.m_starsMissing, 3u);
    EXPECT_EQ(p.m_starsTotal, 5u);
    ChapterProgress best;
    best.m_target = 4;
    // With true the best stars are summed instead of the run's: six levels with 2 each.
    g->computeChapterProgress(k, best, true);
    EXPECT_EQ(best.m_starsFound, 12u);
    g->release();

    // Already at the target: 2, counts still filled; targets 0 and 1: 1.
    SolSolitaire* easy = chapterGame(L"");
    ChapterProgress reached;
    reached.m_target = 4;
    EXPECT_EQ(easy->computeChapterProgress(chapterOf(1, {4, 4}), reached, false), 2);
    EXPECT_EQ(reached.m_gold, 2u);
    ChapterProgress none;
    none.m_target = 1;
    SolSolitaire* hard = chapterGame(L"GOLD=\"5\"");
    EXPECT_EQ(hard->computeChapterProgress(chapterOf(0, {1}), none, false), 1); // locked: medal 0
    hard->release();
    easy->release();
}

// --- highscores and per-variant data -------------------------------------------

class HighscoreTest : public CatalogueTest {
protected:
    // The profile supplies the name that new highscore entries carry, so it has to exist before
    // the first play().
    void SetUp() override {
        CatalogueTest::SetUp();
        loadCatalogue(L"<L><KATEGORIE NAME=\"K\"><GAME NAME=\"G\"><VARIANTE NAME=\"V\" FILE=\"@DEF@\"/>"
                      L"<VARIANTE NAME=\"W\" FILE=\"@DEF@\"/></GAME></KATEGORIE></L>");
        ProfilManager::instance()->addProfil(new Profil(L"Jörg"));
        manager()->selectVariant(L"K", L"G", L"V");
    }
    // Score and seed must be set first, because addHighscore() reads them. It runs before the game
    // ends, while the game's record still exists; the entry shares that record, so the win counted
    // afterwards shows in it too.
    void play(float score, const std::wstring& seed) {
        services.score = score;
        services.seed = seed;
        manager()->startVariant();
        manager()->addHighscore();
        manager()->endGame(true);
    }
    std::vector<float> scores() const {
        std::vector<float> out;
        for (const HighscoreEintrag* h : SolitaireManager::instance()->getCurrentVariant()->m_highscores)
            out.push_back(h->m_score);
        return out;
    }
};

TEST_F(HighscoreTest, FiveBestInStableOrder) {
    // Six results for five places: the 10 drops out.
    for (float s : {10.f, 20.f, 30.f, 40.f, 50.f, 60.f})
        play(s, L"S");
    EXPECT_EQ(scores(), (std::vector<float>{60, 50, 40, 30, 20}));

    XMLNode nothing(L"HIGHSCORES");
    manager()->loadHighscores(nothing); // empties every list
    EXPECT_TRUE(scores().empty());
    for (int i = 0; i < 5; ++i)
        play(100.0f, L"OLD" + std::to_wstring(i));
    play(100.0f, L"NEW"); // a tie with the fifth lands after it and is dropped
    play(150.0f, L"TOP");
    const auto& list = manager()->getCurrentVariant()->m_highscores;
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0]->m_gameName, L"TOP");
    // The new best moves the others down one place and pushes OLD4 out, while the tied entries
    // keep the order in which they were played.
    EXPECT_EQ(list[1]->m_gameName, L"OLD0");
    EXPECT_EQ(list[4]->m_gameName, L"OLD3");
    EXPECT_EQ(list[0]->getName(), L"Jörg");
    ASSERT_NE(list[0]->m_statistik, nullptr);
    EXPECT_EQ(list[0]->m_statistik->getName(), L"STATS");
    EXPECT_EQ(list[0]->m_statistik->m_won, 1u);
}

TEST_F(HighscoreTest, FileFormDateAndSavedStyle) {
    XMLNode element = parse(L"<HIGHSCORES SAVED_SP=\"0.3\" SAVED_BG=\"BG\" SAVED_KS=\"KS\">"
                            L"<VARIANT_HIGHSCORES CAT_NAME=\"K\" GAME_NAME=\"G\" VAR_NAME=\"V\">"
                            L"<HIGHSCORE NAME=\"A\" GAME_NAME=\"seed\" SCORE=\"1234567\" DATE=\"14 5 3 11 2014\">"
                            L"<STATISTIK NAME=\"STATS\" CLICK=\"3\"/></HIGHSCORE>"
                            L"<HIGHSCORE NAME=\"B\" DATE=\"9  8\"/></VARIANT_HIGHSCORES>"
                            L"<VARIANT_HIGHSCORES CAT_NAME=\"K\" GAME_NAME=\"G\"><HIGHSCORE NAME=\"C\"/>"
                            L"</VARIANT_HIGHSCORES>"
                            L"<VARIANT_HIGHSCORES CAT_NAME=\"K\" GAME_NAME=\"G\" VAR_NAME=\"GONE\"/></HIGHSCORES>");
    manager()->loadHighscores(element);
    EXPECT_EQ(services.background, L"BG");
    EXPECT_EQ(services.kartenset, L"KS");
    EXPECT_FLOAT_EQ(services.randomFactor, 0.3f);
    const auto& list = manager()->getCurrentVariant()->m_highscores;
    // The list without a variant name and the one for an unknown variant are dropped, so entry C
    // does not land here.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->m_hour, 14u);
    EXPECT_EQ(list[0]->m_minute, 5u);
    EXPECT_EQ(list[0]->m_day, 3u);
    EXPECT_EQ(list[0]->m_month, 11u);
    EXPECT_EQ(list[0]->m_year, 2014u);
    EXPECT_EQ(list[0]->m_statistik->m_clicks, 3u);
    // Fewer than five items: the rest from the local time now.
    EXPECT_EQ(list[1]->m_hour, 9u);
    // Two blanks between the numbers count as one separator, so 8 is the minute and not an empty
    // item.
    EXPECT_EQ(list[1]->m_minute, 8u);
    EXPECT_EQ(list[1]->m_day, 24u);
    EXPECT_EQ(list[1]->m_year, 2026u);

    XMLNode out(L"HIGHSCORES");
    manager()->saveHighscores(out);
    ASSERT_EQ(out.getAttributeCount(), 3u);
    EXPECT_EQ(out.getAttribute(0)->getName(), L"SAVED_BG");
    EXPECT_EQ(out.getAttribute(1)->getName(), L"SAVED_KS");
    EXPECT_EQ(out.getAttribute(2)->getName(), L"SAVED_SP");
    ASSERT_EQ(out.getChildCount(), 1u); // the dropped lists are not written back
    const XMLNode* first = out.getChild(0)->getChild(0);
    // The order in the text is hour, minute, day, month, year, without leading zeros, and a loaded
    // date is written back unchanged.
    EXPECT_EQ(first->findAttribute(L"DATE")->getValue(), L"14 5 3 11 2014");
    EXPECT_EQ(first->findAttribute(L"SCORE")->asFloat(), 1234567.0f); // a million keeps every digit
    EXPECT_EQ(first->getAttribute(0)->getName(), L"NAME");
    EXPECT_EQ(first->getAttribute(1)->getName(), L"GAME_NAME");
    EXPECT_EQ(first->getAttribute(2)->getName(), L"SCORE");
    EXPECT_EQ(first->getAttribute(3)->getName(), L"DATE");
    EXPECT_EQ(first->getChild(0)->getName(), L"STATISTIK");

    XMLNode none(L"HIGHSCORES");
    // After clearing there is no saved style left, so the three SAVED attributes are not written
    // either.
    manager()->clear();
    manager()->saveHighscores(none);
    EXPECT_EQ(none.getAttributeCount(), 0u);
}

TEST_F(HighscoreTest, VariantDataQuickSavesAndRecords) {
    XMLNode empty(L"PROFILE_DATA");
    manager()->saveVariantData(empty);
    EXPECT_EQ(empty.getChildCount(), 0u); // nothing to write: no element at all

    // Gives the variant both kinds of data: a quick save, and a record from a game that was
    // started and ended without a win.
    manager()->saveQuickSave();
    manager()->startVariant();
    manager()->endGame(false);
    XMLNode block(L"PROFILE_DATA");
    manager()->saveVariantData(block);
    ASSERT_EQ(block.getChildCount(), 1u);
    const XMLNode* data = block.getChild(0);
    EXPECT_EQ(data->getAttribute(0)->getName(), L"CAT_NAME");
    EXPECT_EQ(data->getAttribute(2)->getValue(), L"V");
    EXPECT_EQ(data->getChild(0)->getName(), L"QUICK_SAVE");
    EXPECT_EQ(data->getChild(1)->getName(), L"STATISTIK");

    // Applying a block without the variant removes its quick save and record.
    XMLNode other = parse(L"<PROFILE_DATA><VARIANT_DATA CAT_NAME=\"K\" GAME_NAME=\"G\">"
                          L"<QUICK_SAVE SEED=\"x\"/></VARIANT_DATA></PROFILE_DATA>");
    manager()->loadVariantData(other);
    services.log.clear();
    manager()->loadQuickSave();
    // With the quick save gone, loading it does nothing and calls no service.
    EXPECT_TRUE(services.log.empty());
    EXPECT_EQ(manager()->getCurrentVariant()->m_statistik, nullptr);

    // Loads the block written above, so this checks the whole way out and back: the seed for the
    // quick load and the one ended game both return.
    manager()->loadVariantData(block);
    manager()->loadQuickSave();
    EXPECT_EQ(services.log, (std::vector<std::wstring>{L"quickload 4711"}));
    ASSERT_NE(manager()->getCurrentVariant()->m_statistik, nullptr);
    EXPECT_EQ(manager()->getCurrentVariant()->m_statistik->m_ended, 1u);
}

} // namespace

namespace {

// Without installed services the catalogue drives the real style factors.
TEST_F(CatalogueTest, DefaultServicesApplyTheScaleOverrideAndRestoreIt) {
    // Takes the fixture's services away, so the checks below read the global scale factor instead
    // of the services object.
    CatalogueServices::install(nullptr);
    const float before = g_gameScaleFactor;
    loadCatalogue(L"<L><KATEGORIE NAME=\"BIG\" OVERRIDE_SCALE=\"0.7\"><GAME NAME=\"G\"><VARIANTE NAME=\"V\" "
                  L"FILE=\"@DEF@\"/></GAME></KATEGORIE><KATEGORIE NAME=\"PLAIN\"><GAME NAME=\"G\">"
                  L"<VARIANTE NAME=\"V\" FILE=\"@DEF@\"/></GAME></KATEGORIE></L>");
    ASSERT_TRUE(manager()->selectVariant(L"BIG", L"G", L"V"));
    ASSERT_TRUE(manager()->startVariant());
    EXPECT_FLOAT_EQ(g_gameScaleFactor, 0.7f);
    manager()->endGame(false);
    ASSERT_TRUE(manager()->selectVariant(L"PLAIN", L"G", L"V"));
    ASSERT_TRUE(manager()->startVariant());
    // The old factor is checked after the next variant has started, not straight after endGame().
    EXPECT_FLOAT_EQ(g_gameScaleFactor, before);
    manager()->endGame(false);
    // With the default services the game definition reaches the real card manager, which is shared
    // by the process; clearing it keeps this game out of later tests.
    Kartenmanager::instance().clear();
}

} // namespace
