// The shipped catalogue and achievement files, as the game reads them.

#include "ProgressTestSupport.h"

#include "platform/crt/Utf16.h"
#include "progress/SolCatalogue.h"

#include <fstream>
#include <set>
#include <sstream>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

// Reads the data files straight from the source tree with standard streams, then hands the parsed
// trees to the same load calls the stores offer.
class ShippedDataTest : public progresstest::ProgressTest {
protected:
    static XMLNode readData(const std::string& relative) {
        std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        XMLNode root;
        // The bytes are decoded from UTF-8 before parsing. A failure names the file and does not
        // stop the test.
        EXPECT_TRUE(root.load(crt::utf8ToWide(s.str()), 1)) << relative;
        return root;
    }
    // Collects the NAME of each text into a set. A text given in several languages counts once, so
    // a hit shows that the id exists, not in which languages.
    static std::set<std::wstring> textIds() {
        std::set<std::wstring> ids;
        // The game's texts and those the catalogue adds from its own text files.
        std::vector<std::string> files{"texte.lng"};
        XMLNode catalogue = readData("Level/Level.dat");
        for (const XMLNode* f : catalogue.getChildren())
            if (const Ostrel::XMLAttribute* file = f->findAttribute(L"FILE"); file && f->getName() == L"TEXT_FILE") {
                std::string path; // below "data\", with the host's separators
                // Drops the five characters of "data\" because readData adds that folder itself:
                // "data\Level\Kampagne.lng" becomes "Level/Kampagne.lng". Each character is
                // narrowed to a char, so these paths must stay plain ASCII.
                for (wchar_t c : file->getValue().substr(5))
                    path.push_back(c == L'\\' ? '/' : char(c));
                files.push_back(path);
            }
        for (const std::string& file : files) {
            XMLNode texts = readData(file);
            for (const XMLNode* t : texts.getChildren())
                if (const Ostrel::XMLAttribute* name = t->findAttribute(L"NAME"))
                    ids.insert(name->getValue());
        }
        return ids;
    }
};

TEST_F(ShippedDataTest, CatalogueOffersEveryGameAndAThreeChapterCampaign) {
    XMLNode root = readData("Level/Level.dat");
    SolitaireManager* m = SolitaireManager::instance();
    m->load(root);
    SolCategorie* free = m->findCategory(L"FREIESSPIEL");
    ASSERT_NE(free, nullptr);
    std::vector<std::wstring> games;
    for (const SolSolitaire* g : free->m_games)
        for (const SolVariant* v : g->m_variants)
            games.push_back(v->getName());
    // Compared as a whole, order included, so a game added to or moved within the free-play
    // category needs the same change here.
    EXPECT_EQ(games, (std::vector<std::wstring>{L"KLONDIKE_1", L"KLONDIKE_3", L"FREECELL", L"SPIDER_1", L"SPIDER_2",
                                                L"PYRAMIDE", L"GOLF", L"TRIPEAKS", L"YUKON",
                                                L"CANFIELD", L"FORTYTHIEVES", L"SCORPION", L"BAKERSDOZEN",
                                                L"BELEAGUEREDCASTLE", L"SIRTOMMY", L"GRANDFATHERSCLOCK", L"NESTOR",
                                                L"LABELLELUCIE", L"STRATEGY",
                                                L"EIGHTOFF", L"SPIDERETTE", L"RUSSIAN", L"ALASKA", L"STRASSEN",
                                                L"SIMPLESIMON", L"PINGUIN", L"BLUMENGARTEN", L"MONTECARLO",
                                                L"BARONESS", L"WHITEHEAD", L"THOUGHTFUL", L"ZEHNER", L"ELFER", L"KATZENECKE"}));

    SolCategorie* campaign = m->findCategory(L"KAMPAGNE");
    ASSERT_NE(campaign, nullptr);
    EXPECT_TRUE(campaign->m_isStory);
    ASSERT_GE(campaign->m_games.size(), 3u);
    for (size_t c = 0; c < campaign->m_games.size(); ++c) {
        const SolSolitaire* chapter = campaign->m_games[c];
        SCOPED_TRACE(chapter->getName());
        // Names carry the position, counted from zero: the first chapter must be KAPITEL_0, and
        // its first level LEVEL_0. Reordering the file without renaming fails here.
        EXPECT_EQ(chapter->getName(), L"KAPITEL_" + std::to_wstring(c));
        ASSERT_GE(chapter->m_variants.size(), 4u);
        EXPECT_NE(chapter->m_goldLevels[0], 0u);
        EXPECT_NE(chapter->m_extraCards[0], 0u);
        // The chapter's star goals can be reached with the levels' stars.
        EXPECT_LE(chapter->m_extraCards[0], chapter->m_starCount);
        for (size_t l = 0; l < chapter->m_variants.size(); ++l) {
            const SolVariant* level = chapter->m_variants[l];
            EXPECT_EQ(level->getName(), L"LEVEL_" + std::to_wstring(l));
            bool points, time, stars, left, combo;
            // The call fills all five flags, but only points is checked: each level must have a
            // points goal, while the other kinds are optional.
            level->getGoalKinds(points, time, stars, left, combo);
            EXPECT_TRUE(points);
            // Gold asks for more than silver, silver for more than bronze.
            EXPECT_GE(level->m_points[0], level->m_points[1]);
            EXPECT_GE(level->m_points[1], level->m_points[2]);
            // Time runs the other way, since less is better: the gold limit may not be longer than
            // the silver one.
            EXPECT_LE(level->m_time[0], level->m_time[1]);
            // A level cannot ask for more star cards than it has, or its gold goal would be out of
            // reach.
            EXPECT_LE(level->m_extraCards[0], level->m_starCount);
        }
    }
    bool anyFourthValue = false, anyUnlock = false;
    for (const SolVariant* v : m->getAllVariants()) {
        // At least one variant must have a star count different from its top star goal, which
        // shows that the two are separate values and not one number read twice.
        anyFourthValue = anyFourthValue || v->m_starCount != v->m_extraCards[0];
        anyUnlock = anyUnlock || !v->m_unlocks.empty() || !v->m_unlocksPre.empty();
        EXPECT_FALSE(v->m_file.empty()) << v->getName();
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test: a path with the folder further in gives npos, not 0.
        EXPECT_EQ(v->m_previewFile.rfind(L"data\\Level\\Vorschau\\", 0), 0u) << v->getName();
    }
    EXPECT_TRUE(anyUnlock);
    EXPECT_TRUE(anyFourthValue);

    // Fetched once before the loops, because each call parses all the text files again.
    const std::set<std::wstring> ids = textIds();
    for (const SolCategorie* c : m->getCategories()) {
        EXPECT_TRUE(ids.count(c->m_textId)) << c->m_textId;
        for (const SolSolitaire* g : c->m_games) {
            EXPECT_TRUE(ids.count(g->m_textId)) << g->m_textId;
            for (const SolVariant* v : g->m_variants) {
                EXPECT_TRUE(ids.count(v->m_textId)) << v->m_textId;
                // A variant needs two texts, its own and the name of its game, and both ids must
                // exist.
                EXPECT_TRUE(ids.count(v->m_gameNameTextId)) << v->m_gameNameTextId;
            }
        }
    }
}

TEST_F(ShippedDataTest, AchievementsAreFedByRealCounters) {
    XMLNode root = readData("achivement.acv");
    AchivementList* list = AchivementList::instance();
    list->load(root);
    // The counter names are looked up exactly as written here, so renaming one in the data fails
    // with that name in the message.
    for (const wchar_t* counter : {L"KARTEN_MOVED", L"LEVEL_PLAYED", L"MAX_COMBO", L"UNDO_USED", L"TIPP_USED",
                                   L"AC_TIME", L"EXTRACARDS"})
        EXPECT_NE(list->find(counter), nullptr) << counter;
    bool aliases = false;
    const std::set<std::wstring> ids = textIds();
    for (const Achivement* a : list->getAll()) {
        aliases = aliases || !a->getAliases().empty();
        // Achievement goals rise strictly with the index, unlike the level goals, where index 0 is
        // the hardest. With equal goals, two steps would be reached at once.
        EXPECT_LT(a->getGoals()[0], a->getGoals()[1]) << a->getName();
        EXPECT_LT(a->getGoals()[1], a->getGoals()[2]) << a->getName();
        for (const std::wstring& id : a->getPostTexts())
            EXPECT_TRUE(ids.count(id)) << id;
    }
    // One achievement with an alias is enough; this keeps the lookup by alias below backed by real
    // data.
    EXPECT_TRUE(aliases);
    // Both names must lead to the same object, so undo and redo feed one counter. Two null results
    // would compare equal too, but the loop above already requires UNDO_USED to be found.
    EXPECT_EQ(list->find(L"REDO_USED"), list->find(L"UNDO_USED"));
}

} // namespace
