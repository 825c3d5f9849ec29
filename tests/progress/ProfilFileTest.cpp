/*
 * Drives the saving and loading of player profiles through the ProfilManager singleton, against
 * real files in a scratch folder. Most tests write a file by a save or byte by byte, call load,
 * then check both the manager's state and which files lie beside profile.prf: the copy (.bak), the
 * files set aside (.bad, .bad1) and temporaries. The manager and the statistics, achievement and
 * solitaire stores are shared by the whole process, so tests call clear to be sure that what they
 * see came from the disk. Two tests fork a child that saves in a loop and kill it, which needs a
 * POSIX system.
 */
#include "ProgressTestSupport.h"

#include "platform/crt/Utf16.h"
#include "progress/Highscore.h"
#include "progress/SolCatalogue.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <sys/wait.h>

using namespace Solitaire;
using Ostrel::XMLNode;
using progresstest::parse;

namespace {

class ProfilFileTest : public progresstest::ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        // The manager is a singleton and outlives the fixture, so it has to be pointed at this
        // test's own folder before a test body saves or loads.
        ProfilManager::instance()->setFilePath(folder.name(L"profile.prf"));
    }
    static ProfilManager* manager() { return ProfilManager::instance(); }
    // Returns the decoded text with the byte-order mark still as its first character, so callers
    // that parse it pass substr(1).
    std::wstring fileText() const {
        const std::string bytes = folder.read("profile.prf");
        return crt::decodeTextFile(bytes.data(), bytes.size());
    }

    progresstest::ScratchFolder folder{"profile"};
};

// A profile with every field set, umlauts and awkward characters included.
Profil* fullProfile(const std::wstring& name) {
    // The caller gets a raw pointer. The tests hand it to addProfil and do not delete it
    // themselves.
    auto* p = new Profil(name);
    // The three names end up in three different lists after a load: HAUPTMENÜ among the seen
    // tutorials, SOLITAIRE_KLONDIKE among the game tutorials, STORY_INTRO among the seen story
    // parts.
    p->markTutorialSeen(L"HAUPTMENÜ");
    p->markTutorialSeen(L"SOLITAIRE_KLONDIKE");
    p->markTutorialSeen(L"STORY_INTRO");
    p->setShowTutorials(false);
    p->addUnlock(L"KAPITEL_0_FINISHED", false);
    p->addUnlock(L"GOD1", false);
    // The flag true makes the unlock temporary; the round trip expects it to be gone after a load,
    // while the two above survive.
    p->addUnlock(L"TEMP", true);
    // Builds two chapters, the first with two levels and the second with one. This must come
    // before the writes to m_levels[1], which would otherwise index an empty campaign.
    p->syncCampaign({{L"a", L"b"}, {L"c"}});
    p->getCampaign()[0].m_levels[1].m_result = 5;
    // Only the best stars are set here. The round trip still expects m_runStars to be 3 after the
    // load, because the one stored value fills both.
    p->getCampaign()[0].m_levels[1].m_bestStars = 3;
    // A pair is suit, then value, both counted from 0: {2, 9} is PIK ZEHN and {3, 0} is HERZ ASS.
    // {3, 12} is the KÖNIG, which puts an umlaut into a card keyword.
    p->setWildcards({{0, 0}, {3, 12}});
    p->setJokers({{2, 9}});
    // Has more digits than a float can hold and is later compared exactly, so the file must carry
    // enough digits to give back the same float.
    p->setGodPercent(0, 0.123456789f);
    p->setGodPercent(3, 1.0f);
    // Seven digits: printing with the usual six significant ones would give 1.23457e+06 and come
    // back as 1234570.
    p->setPoints(1234567.0f);
    // The click count is above 2147483647, so it survives only if it is read and written as an
    // unsigned 32-bit number or wider.
    XMLNode stats = parse(L"<STATISTIK><STATISTIK NAME=\"DEFAULT\" CLICK=\"3000000000\" TIME=\"98765.4\"/></STATISTIK>");
    p->getStatistikBlock() = stats;
    return p;
}

// Keeps document order and repeated names, so a comparison with a list checks the order and the
// number of elements at once.
std::vector<std::wstring> childNames(const XMLNode& node) {
    std::vector<std::wstring> names;
    for (const XMLNode* c : node.getChildren())
        names.push_back(c->getName());
    return names;
}

TEST_F(ProfilFileTest, RoundTripKeepsEveryFieldInTheFileOrder) {
    manager()->addProfil(fullProfile(L"Jürgen \"der Große\" <&>\tTab"));
    manager()->addProfil(new Profil(L"Öse"));
    ASSERT_TRUE(manager()->save());

    const std::string bytes = folder.read("profile.prf");
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the byte-order mark of little-endian UTF-16.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const std::wstring text = fileText();
    EXPECT_NE(text.find(L"\n\t<PROFIL NAME="), std::wstring::npos); // tab indentation
    EXPECT_NE(text.find(L"K\u00D6NIG"), std::wstring::npos);

    XMLNode root = parse(text.substr(1));
    EXPECT_EQ(root.getName(), L"PROFILE");
    // No profile was chosen explicitly: the first one added became active, and adding the second
    // did not change that.
    EXPECT_EQ(root.findAttribute(L"ACTIVE_PROFIL")->getValue(), L"Jürgen \"der Große\" <&>\tTab");
    EXPECT_EQ(childNames(root), (std::vector<std::wstring>{L"PROFIL", L"PROFIL", L"HIGHSCORES"}));
    const XMLNode* first = root.getChild(0);
    EXPECT_EQ(first->getAttribute(0)->getName(), L"NAME");
    EXPECT_EQ(first->getAttribute(1)->getName(), L"POINTS");
    // Pins the element order of the format. Each card pair has an element of its own, hence two
    // WILDCARD entries and one JOKER.
    EXPECT_EQ(childNames(*first),
              (std::vector<std::wstring>{L"TUTORIAL", L"SOLITAIRE_TUTORIALS", L"STORY", L"KAMPAGNE", L"UNLOCKS",
                                         L"PROFILE_DATA", L"STATISTIK", L"ACHIVEMENT_DATA", L"WILDCARD", L"WILDCARD",
                                         L"JOKER", L"PERCENT_GODS"}));
    const XMLNode* level = first->findChild(L"KAMPAGNE")->getChild(0)->getChild(1);
    EXPECT_EQ(level->getAttribute(0)->getName(), L"LEVEL");
    EXPECT_EQ(level->getAttribute(1)->getName(), L"RESULT");
    EXPECT_EQ(level->getAttribute(2)->getName(), L"STARS_FOUND");

    // Empties the manager first, so the values checked below can only come from the file.
    manager()->clear();
    manager()->load();
    ASSERT_EQ(manager()->getProfilCount(), 2u);
    Profil* p = manager()->getProfilAt(0);
    EXPECT_EQ(p, manager()->getActiveProfil());
    EXPECT_EQ(p->getName(), L"Jürgen \"der Große\" <&>\tTab");
    EXPECT_FALSE(p->getShowTutorials());
    EXPECT_EQ(p->getSeenTutorials(), (std::vector<std::wstring>{L"HAUPTMENÜ"}));
    EXPECT_EQ(p->getSeenGameTutorials(), (std::vector<std::wstring>{L"SOLITAIRE_KLONDIKE"}));
    EXPECT_EQ(p->getSeenStory(), (std::vector<std::wstring>{L"STORY_INTRO"}));
    EXPECT_EQ(p->getUnlocks(), (std::vector<std::wstring>{L"KAPITEL_0_FINISHED", L"GOD1"}));
    EXPECT_TRUE(p->getTemporaryUnlocks().empty()); // never stored
    ASSERT_EQ(p->getCampaign().size(), 2u);
    EXPECT_EQ(p->getCampaign()[0].m_result, 1);
    EXPECT_EQ(p->getCampaign()[0].m_levels[1].m_result, 5);
    EXPECT_EQ(p->getCampaign()[0].m_levels[1].m_bestStars, 3u);
    // fullProfile never set this; the stored STARS_FOUND gives both star counts.
    EXPECT_EQ(p->getCampaign()[0].m_levels[1].m_runStars, 3u);
    EXPECT_EQ(p->getCampaign()[1].m_chapterIndex, 1u);
    EXPECT_EQ(p->getWildcards(), (CardPairList{{0, 0}, {3, 12}}));
    EXPECT_EQ(p->getJokers(), (CardPairList{{2, 9}}));
    EXPECT_EQ(p->getGodPercent(0), 0.123456789f);
    EXPECT_EQ(p->getGodPercent(3), 1.0f);
    EXPECT_EQ(p->getPoints(), 1234567.0f); // a million and more keeps every digit
    // The profile keeps its statistics as an XML block, so they are loaded into the live set to
    // compare them as numbers.
    StatistikSet::instance()->loadList(p->getStatistikBlock());
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_clicks, 3000000000u);
    EXPECT_EQ(StatistikSet::instance()->getDefault()->m_time, 98765.4f);
    EXPECT_EQ(manager()->getProfilAt(1)->getName(), L"Öse");

    // Saved again unchanged, the file is the same byte for byte.
    const std::string before = folder.read("profile.prf");
    // This save follows a load, so equal bytes show that reading lost nothing and that writing
    // puts in nothing that changes from run to run.
    ASSERT_TRUE(manager()->save());
    EXPECT_EQ(folder.read("profile.prf"), before);
}

TEST_F(ProfilFileTest, OddFilesLoadAsTheFormatSays) {
    // Plain single-byte text without a byte-order mark is accepted as well. SHOW="2" counts as
    // true, and so does a missing TUTORIAL element; only "0" turns the tutorials off here.
    folder.write("profile.prf",
                 "<PROFILE ACTIVE_PROFIL=\"Twin\">"
                 "<PROFIL NAME=\"Twin\" POINTS=\"12\"><TUTORIAL SHOW=\"2\"/>"
                 "<PERCENT_GODS> \"|0.1|\" \"|0.2|\" \"|0.3|\" \"|0.4|\" \"|0.5|\" </PERCENT_GODS>"
                 "<KAMPAGNE><KAPITEL KAPITEL=\"0\" RESULT=\"2\"><LEVEL LEVEL=\"0\" RESULT=\"4\" STARS_FOUND=\"3\"/>"
                 "</KAPITEL></KAMPAGNE>"
                 "<WILDCARD/><WILDCARD FARBE=\"PIK\" WERT=\"ZEHN\"/><WILDCARD FARBE=\"NICHTS\" WERT=\"ASS\"/>"
                 "<JOKER FARBE=\"KARO\" WERT=\"UNSINN\"/><UNKNOWN/></PROFIL>"
                 "<PROFIL NAME=\"Twin\"><TUTORIAL SHOW=\"0\"/></PROFIL><PROFIL NAME=\"NoTutorial\"/>"
                 "<HIGHSCORES/></PROFILE>");
    manager()->load();
    ASSERT_EQ(manager()->getProfilCount(), 3u);
    Profil* first = manager()->getProfilAt(0);
    // Two profiles share the name Twin, and the first match becomes the active one.
    EXPECT_EQ(manager()->getActiveProfil(), first);
    EXPECT_TRUE(first->getShowTutorials());
    EXPECT_FALSE(manager()->getProfilAt(1)->getShowTutorials());
    EXPECT_TRUE(manager()->getProfilAt(2)->getShowTutorials());
    EXPECT_EQ(first->getPoints(), 12.0f);
    EXPECT_FLOAT_EQ(first->getGodPercent(2), 0.3f);
    // Five items are given but the highest index is 3: 0.1 to 0.3 fill indices 0 to 2, then 0.4
    // goes to index 3 and 0.5 replaces it.
    EXPECT_FLOAT_EQ(first->getGodPercent(3), 0.5f); // the last item wins
    const LevelResult& level = first->getCampaign()[0].m_levels[0];
    EXPECT_EQ(level.m_bestStars, 3u);
    EXPECT_EQ(level.m_runStars, 3u);
    // No attributes: HERZ ASS. Keywords that name no card are dropped.
    EXPECT_EQ(first->getWildcards(), (CardPairList{{3, 0}, {2, 9}}));
    EXPECT_TRUE(first->getJokers().empty());

    folder.write("profile.prf", "<PROFILE ACTIVE_PROFIL=\"Nobody\"><PROFIL NAME=\"A\"/><HIGHSCORES/></PROFILE>");
    manager()->load();
    EXPECT_EQ(manager()->getProfilCount(), 1u);
    // An active name that matches no profile leaves the pointer null although a profile was
    // loaded, so callers have to check it.
    EXPECT_EQ(manager()->getActiveProfil(), nullptr);
}

TEST_F(ProfilFileTest, WritingTheActiveProfileStoresTheLiveStores) {
    XMLNode achievements = parse(L"<R><ACHIVEMENT NAME=\"EXTRACARDS\" UNLOCKED=\"1\"/></R>");
    // The list must know EXTRACARDS before progress is added to it further down.
    AchivementList::instance()->load(achievements);
    auto* p = new Profil(L"Live");
    manager()->addProfil(p);
    // Has to come before the counting: from here on the shared stores belong to this profile. The
    // exact 7 below also relies on the move counter starting at zero after this call.
    p->applyToGame();
    StatistikSet::instance()->addMoved(7);
    AchivementList::instance()->add(L"EXTRACARDS", 5.0f);
    ASSERT_TRUE(manager()->save());
    // Saving copies the live values into the profile without detaching it from the game.
    EXPECT_TRUE(p->isApplied());
    XMLNode root = parse(fileText().substr(1));
    const XMLNode* profil = root.findChild(L"PROFIL");
    EXPECT_EQ(profil->findChild(L"STATISTIK")->findChild(L"STATISTIK")->findAttribute(L"MOVED")->getValue(), L"7");
    EXPECT_EQ(profil->findChild(L"ACHIVEMENT_DATA")->findChild(L"ACHIVEMENT")->findAttribute(L"VALUE")->getValue(),
              L"5");
}

TEST_F(ProfilFileTest, PreviousGoodFileIsKeptAndAnUnreadableFileIsSetAside) {
    manager()->addProfil(new Profil(L"First"));
    ASSERT_TRUE(manager()->save());
    // The first save finds no older file, so there is nothing to keep as a copy.
    EXPECT_FALSE(folder.exists("profile.prf.bak"));
    manager()->addProfil(new Profil(L"Second"));
    ASSERT_TRUE(manager()->save());
    ASSERT_TRUE(folder.exists("profile.prf.bak"));
    const std::string good = folder.read("profile.prf");

    // A damaged file: moved aside with a log line, the last good copy read.
    folder.write("profile.prf", std::string("\xFF\xFE\0\0\0\0garbage", 12));
    manager()->load();
    EXPECT_TRUE(folder.exists("profile.prf.bad"));
    // The explicit length keeps the zero bytes in the string; without it the literal would end at
    // the first of them.
    EXPECT_EQ(folder.read("profile.prf.bad"), std::string("\xFF\xFE\0\0\0\0garbage", 12));
    // Loading moves the damaged file away but does not write a new one; that is left to the next
    // save.
    EXPECT_FALSE(folder.exists("profile.prf"));
    ASSERT_EQ(manager()->getProfilCount(), 1u);
    // The copy holds the state before the last save, so Second is missing from it.
    EXPECT_EQ(manager()->getProfilAt(0)->getName(), L"First");
    EXPECT_FALSE(manager()->isSaveBlocked());

    // Another damaged file later does not replace the first one set aside.
    folder.write("profile.prf", "nothing here");
    manager()->load();
    EXPECT_TRUE(folder.exists("profile.prf.bad1"));
    EXPECT_EQ(folder.read("profile.prf.bad"), std::string("\xFF\xFE\0\0\0\0garbage", 12));

    // A file cut short (no highscores at its end) is read, and a copy kept.
    folder.write("profile.prf", "<PROFILE><PROFIL NAME=\"Cut\"><TUTORIAL SHOW=\"1\">");
    manager()->load();
    EXPECT_EQ(manager()->getProfilCount(), 1u);
    // The names .bad and .bad1 are already taken, so the number goes up again.
    EXPECT_TRUE(folder.exists("profile.prf.bad2"));
}

TEST_F(ProfilFileTest, ADamagedFileThatCannotBeMovedIsNeverOverwritten) {
    const std::string damaged = "no profile in here";
    folder.write("profile.prf", damaged);
    // A folder in the way of the name set aside makes the rename fail.
    std::filesystem::create_directories(folder.host("profile.prf.bad/x"));
    manager()->load();
    // The block is set by the load. From then on save returns false and leaves the file alone,
    // even with a new profile waiting to be stored.
    EXPECT_TRUE(manager()->isSaveBlocked());
    manager()->addProfil(new Profil(L"New"));
    EXPECT_FALSE(manager()->save()); // at exit too: the player's file stays as it was
    EXPECT_EQ(folder.read("profile.prf"), damaged);
}

TEST_F(ProfilFileTest, MissingFileGivesNoProfilesAndKeepsHighscores) {
    XMLNode catalogue = parse(L"<L><KATEGORIE NAME=\"K\"><GAME NAME=\"G\"><VARIANTE NAME=\"V\"/></GAME></KATEGORIE></L>");
    SolitaireManager::instance()->load(catalogue);
    SolVariant* v = SolitaireManager::instance()->getAllVariants()[0];
    v->m_highscores.push_back(new HighscoreEintrag(L"A", 5.0f, L"s", nullptr));
    manager()->addProfil(new Profil(L"Gone"));
    // Nothing was saved in this test, so there is no file. The load still drops the profile in
    // memory, but leaves the highscores, which hang on the variants and not on a profile.
    manager()->load();
    EXPECT_EQ(manager()->getProfilCount(), 0u);
    EXPECT_EQ(manager()->getActiveProfil(), nullptr);
    EXPECT_EQ(v->m_highscores.size(), 1u);
}

// A child process saves over and over and is killed with SIGKILL in the middle;
// the file on the disk must be one of the versions whole.
TEST_F(ProfilFileTest, KillDuringASaveLeavesAWholeFile) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // The pipe carries one byte for each save the child has finished, so the parent knows how
        // far it got.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must leave only by _exit or by the signal. Returning would run the rest of the
        // test and the fixture's clean-up a second time, on the same folder.
        if (child == 0) {
            ::close(fds[0]);
            // Many full profiles make the file large, which gives the kill a longer time to hit a
            // save under way.
            for (int i = 0; i < 40; ++i)
                manager()->addProfil(fullProfile(L"Spieler " + std::to_wstring(i)));
            for (uint32_t n = 0;; ++n) {
                manager()->getProfilAt(0)->setPoints(static_cast<float>(n));
                manager()->save();
                const char tick = 1;
                if (::write(fds[1], &tick, 1) != 1)
                    ::_exit(0);
            }
        }
        ::close(fds[1]);
        // The parent has closed its own write end, so if the child dies early, read returns 0 and
        // the test fails instead of waiting forever.
        char tick;
        // Round 2 waits for three bytes: the saves with n = 0, 1 and 2 are then done, so the
        // points on the disk must be at least 2.
        for (int i = 0; i < 1 + round; ++i)
            ASSERT_EQ(::read(fds[0], &tick, 1), 1);
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before the parent reads the folder, and
        // leaves no zombie process.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status));

        manager()->clear();
        manager()->load();
        EXPECT_EQ(manager()->getProfilCount(), 40u);
        EXPECT_FALSE(folder.exists("profile.prf.bad"));
        if (manager()->getProfilCount() == 40u) {
            // Checked only with the right count, since the EXPECT above does not stop the test and
            // index 0 might not exist.
            EXPECT_GE(manager()->getProfilAt(0)->getPoints(), static_cast<float>(round));
        }
        // The next fork copies this process's memory; profiles left here would be added to the
        // child's 40.
        manager()->clear();
    }
}

// --- damaged files with a whole copy beside them --------------------------

std::string noiseBytes(size_t n, uint32_t seed) {
    // A linear congruential generator with a fixed seed, so a failure can be repeated with the
    // same bytes. The top byte is taken because the low bits of such a generator repeat quickly.
    // Seed 3 becomes 3310558080, which gives the first byte 197.
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return out;
}

std::vector<std::string> folderEntries(const progresstest::ScratchFolder& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.host()))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so the names are sorted to compare them with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Two saves of the same profiles: the file and its copy are whole and equal.
std::string saveTwoGoodFiles(const progresstest::ScratchFolder& folder) {
    auto* manager = ProfilManager::instance();
    manager->addProfil(fullProfile(L"Anna"));
    manager->addProfil(fullProfile(L"Bernd"));
    manager->addProfil(new Profil(L"Carla"));
    EXPECT_TRUE(manager->save());
    // The second save turns the first one's file into the copy. Nothing changed in between, so
    // both hold the same bytes.
    EXPECT_TRUE(manager->save());
    const std::string good = folder.read("profile.prf");
    EXPECT_EQ(folder.read("profile.prf.bak"), good);
    // Only the memory is emptied; the two files stay for the caller.
    manager->clear();
    return good;
}

TEST_F(ProfilFileTest, ADamagedFileGivesWayToTheWholeCopyAndNeverReplacesIt) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"cut inside the first profile", [](const std::string& good) { return good.substr(0, 300); }},
        {"cut before the highscores",
         [](const std::string& good) {
             // The text <HIGHSCORES in little-endian UTF-16: 11 characters of two bytes each,
             // hence 22. The length is needed because of the zero bytes.
             const std::string mark("<\0H\0I\0G\0H\0S\0C\0O\0R\0E\0S\0", 22);
             return good.substr(0, good.find(mark));
         }},
        {"random bytes", [](const std::string&) { return noiseBytes(6000, 7); }},
        {"random bytes behind a byte-order mark", [](const std::string&) { return "\xFF\xFE" + noiseBytes(6000, 8); }},
        {"an empty file", [](const std::string&) { return std::string(); }},
        {"another program's file", [](const std::string&) { return std::string("<OTHER><PROFIL NAME=\"X\"/></OTHER>"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one folder. A .bad file left by the case before would send this one to
        // .bad1, and an old profile.prf would become the copy at the first save.
        for (const std::string& name : folderEntries(folder))
            std::filesystem::remove(folder.host(name));
        const std::string good = saveTwoGoodFiles(folder);
        const std::string damaged = c.damage(good);
        folder.write("profile.prf", damaged);

        Ostrel::LogCapture log;
        manager()->load();
        EXPECT_EQ(manager()->getProfilCount(), 3u);
        EXPECT_EQ(manager()->getFileTrouble(), ProfilFileTrouble::restored);
        EXPECT_EQ(folder.read("profile.prf.bad"), damaged);
        EXPECT_TRUE(log.contains(L"profile.prf.bad")) << log.text();
        ASSERT_NE(manager()->getActiveProfil(), nullptr);
        EXPECT_EQ(manager()->getActiveProfil()->getName(), L"Anna");

        // The exit save, twice: the copy is never the damaged file.
        EXPECT_TRUE(manager()->save());
        // The load moved the damaged file away, so this save had no file to turn into a copy and
        // the good copy stayed.
        EXPECT_EQ(folder.read("profile.prf.bak"), good);
        EXPECT_TRUE(manager()->save());
        EXPECT_NE(folder.read("profile.prf.bak"), damaged);
        EXPECT_EQ(folder.read("profile.prf.bad"), damaged);
        manager()->clear();
        manager()->load();
        EXPECT_EQ(manager()->getProfilCount(), 3u);
        // The trouble state describes the latest load only, and goes back to none once a whole
        // file is read.
        EXPECT_EQ(manager()->getFileTrouble(), ProfilFileTrouble::none);
        manager()->clear();
    }
}

TEST_F(ProfilFileTest, WithoutAWholeCopyWhatCanBeReadIsKeptAndThePlayerIsToBeTold) {
    const std::string good = saveTwoGoodFiles(folder);
    std::filesystem::remove(folder.host("profile.prf.bak"));
    const std::string cut = good.substr(0, good.size() / 2);
    folder.write("profile.prf", cut);
    manager()->load();
    EXPECT_EQ(manager()->getFileTrouble(), ProfilFileTrouble::damaged);
    // How many profiles the half file still holds depends on their length, so only Anna, the
    // first, is certain.
    EXPECT_GE(manager()->getProfilCount(), 1u);
    EXPECT_EQ(manager()->getProfilAt(0)->getName(), L"Anna");
    EXPECT_EQ(folder.read("profile.prf.bad"), cut);
    EXPECT_TRUE(manager()->save());
    // The damaged file was moved away by the load, so this save has nothing to keep as a copy.
    EXPECT_FALSE(folder.exists("profile.prf.bak"));
    EXPECT_EQ(folder.read("profile.prf.bad"), cut);
    manager()->clear();

    // Nothing readable at all: no profiles, the bytes set aside.
    const std::string noise = noiseBytes(3000, 3);
    folder.write("profile.prf", noise);
    std::filesystem::remove(folder.host("profile.prf.bak"));
    manager()->load();
    EXPECT_EQ(manager()->getFileTrouble(), ProfilFileTrouble::damaged);
    EXPECT_EQ(manager()->getProfilCount(), 0u);
    EXPECT_EQ(folder.read("profile.prf.bad1"), noise);
}

TEST_F(ProfilFileTest, LeftoversOfCutSavesGoAtTheNextStart) {
    const std::string good = saveTwoGoodFiles(folder);
    // Young ones too: at start no save of this program is under way.
    folder.write(".profile.prf.tmpAb12Cd", good.substr(0, 100));
    // The names cover the temporaries of both the file and its copy, with and without a random
    // ending. The file .other.tmpAb12Cd has the same pattern but another base name and must stay.
    folder.write(".profile.prf.bak.tmpXy34Zw", good);
    folder.write("profile.prf.bak.tmp", good);
    folder.write(".other.tmpAb12Cd", "not ours");
    manager()->load();
    EXPECT_EQ(manager()->getProfilCount(), 3u);
    EXPECT_EQ(folderEntries(folder),
              (std::vector<std::string>{".other.tmpAb12Cd", "profile.prf", "profile.prf.bak"}));

    // The file and its copy already one file: the save leaves no second name.
    std::filesystem::remove(folder.host("profile.prf.bak"));
    // The old copy had to go first, as create_hard_link fails on an existing name. POSIX rename
    // does nothing when both names are the same file, so a copy made under a temporary name and
    // renamed into place could leave that name behind.
    std::filesystem::create_hard_link(folder.host("profile.prf"), folder.host("profile.prf.bak"));
    EXPECT_TRUE(manager()->save());
    EXPECT_FALSE(folder.exists("profile.prf.bak.tmp"));
    EXPECT_EQ(folder.read("profile.prf.bak"), good);
}

TEST_F(ProfilFileTest, AFailedSaveSaysSoAndTheNextOneWritesAgain) {
    const std::string good = saveTwoGoodFiles(folder);
    manager()->load();
    // Something in the way of the file (as a full disk would be): the write fails.
    std::filesystem::rename(folder.host("profile.prf"), folder.host("kept"));
    // A file cannot be renamed over or opened for writing as a directory, so this fails for any
    // user, unlike a missing write permission, which root ignores.
    std::filesystem::create_directory(folder.host("profile.prf"));
    EXPECT_FALSE(manager()->save());
    // A failed save must not touch the copy, which is the only whole file under a known name at
    // this moment.
    EXPECT_EQ(folder.read("profile.prf.bak"), good);
    std::filesystem::remove(folder.host("profile.prf"));
    // Nothing changed in the profiles since the failure, so the save must not take them for
    // already stored.
    EXPECT_TRUE(manager()->save());
    manager()->clear();
    manager()->load();
    EXPECT_EQ(manager()->getProfilCount(), 3u);
}

// The exit save killed at random moments, a hundred times: each next start
// reads every profile whole, and no temporary file outlives it.
TEST_F(ProfilFileTest, ExitSavesKilledAtRandomMomentsLoseNothing) {
    for (int i = 0; i < 40; ++i)
        manager()->addProfil(fullProfile(L"Spieler " + std::to_wstring(i)));
    ASSERT_TRUE(manager()->save());
    ASSERT_TRUE(manager()->save()); // the copy exists from the start
    manager()->clear();
    // The fixed seed repeats the same row of delays, though where each kill lands still depends on
    // the machine.
    std::mt19937 random(38);
    // Microseconds, so the child gets up to 20 ms of saving.
    std::uniform_int_distribution<int> delay(0, 20000);
    int interrupted = 0;
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            manager()->load(); // the start
            // Sent after the load, so the delay is spent on the saves and not on the child's
            // start.
            const char ready = 1;
            if (::write(fds[1], &ready, 1) != 1)
                ::_exit(1);
            for (uint32_t n = 0;; ++n) {
                // Changes one profile per save, in turn, so successive files differ: n = 41 gives
                // profile 1 the points 41.
                manager()->getProfilAt(n % 40)->setPoints(float(n));
                manager()->save(); // the exit save, again and again until killed
            }
        }
        ::close(fds[1]);
        char ready;
        ASSERT_EQ(::read(fds[0], &ready, 1), 1);
        ::close(fds[0]);
        ::usleep(useconds_t(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        interrupted += WIFSIGNALED(status) ? 1 : 0;

        manager()->load();
        // Stops the test on a wrong count, because the loop below asks for all 40 indices.
        ASSERT_EQ(manager()->getProfilCount(), 40u);
        EXPECT_EQ(manager()->getFileTrouble(), ProfilFileTrouble::none);
        for (uint32_t i = 0; i < 40; ++i)
            EXPECT_EQ(manager()->getProfilAt(i)->getWildcards().size(), 2u);
        // Exactly two names: the load has removed what the killed save left behind, and nothing
        // was set aside as damaged.
        EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"profile.prf", "profile.prf.bak"}));
        manager()->clear();
    }
    // Shows that each child was ended by a signal while still saving, and that none left by itself
    // through _exit.
    EXPECT_EQ(interrupted, 100);
}

} // namespace
