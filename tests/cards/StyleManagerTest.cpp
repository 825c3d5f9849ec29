/*
 * Runs StyleManager on small style documents and checks what it builds: the lists of styles, game
 * styles, backgrounds and card set groups, the current choice in each, and the signals sent on the
 * way. The fixture writes the card set and background files that the documents name by path, then
 * each test parses a STYLES node, calls load and reads the getters. The manager also writes the
 * card scale and the random factor into globals, so SetUp puts those back before every test. A
 * recorder of signals has to be connected before load, because load itself already sends some.
 */
#include "StylesTestUtil.h"

#include "cards/styles/Background.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleFactors.h"
#include "cards/styles/StyleManager.h"
#include "core/Logger.h"

#include <cstdio>

using namespace Solitaire;
using styletest::parse;
using styletest::texture;

namespace {

// Writes a data file (UTF-8) into the test folder; returns its data path.
std::wstring writeData(const std::string& name, const std::wstring& text) {
    ::mkdir("stylefix", 0755);
    // The file is opened with a forward slash relative to the working folder, while the returned
    // path has the backslash used in the documents.
    const std::string path = "stylefix/" + name;
    // The process id keeps the temporary name private, and the rename puts the finished file in
    // place in one step, so a test process running alongside doesn't read a half-written file.
    const std::string temp = path + "." + std::to_string(::getpid());
    std::string utf8;
    for (wchar_t c : text)
        utf8 += char(c); // the test texts are ASCII
    // A failed open is silent here; it shows up later as a missing data file in the test that
    // loads it.
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
        std::fwrite(utf8.data(), 1, utf8.size(), f);
        std::fclose(f);
        std::rename(temp.c_str(), path.c_str());
    }
    return L"stylefix\\" + std::wstring(name.begin(), name.end());
}

// Keeps the names carried by the three change signals in the order they arrive, so a test can
// check both how often and in which order the manager announced something.
struct Signals : sigslot::has_slots {
    std::vector<std::wstring> cardsets, styles, gameStyles;
    // Takes a manager that must outlive the connecting calls; declared after the manager in each
    // test, the recorder is destroyed first.
    explicit Signals(StyleManager& m) {
        m.sigKartensetChanged.connect(this, &Signals::onCardset);
        m.sigStyleChanged.connect(this, &Signals::onStyle);
        m.sigGameStyleChanged.connect(this, &Signals::onGameStyle);
    }
    // The handlers read the name through the pointer at once, so a signal carrying null would
    // crash the test instead of failing an expectation.
    void onCardset(Kartenset* k) { cardsets.push_back(k->getName()); }
    void onStyle(Style* s) { styles.push_back(s->getName()); }
    void onGameStyle(GameStyle* g) { gameStyles.push_back(g->getName()); }
};

// Gives every test the same device, globals and data files; the tests differ only in the STYLES
// document they load.
class StyleManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device comes first because the card sets and backgrounds loaded later hold textures.
        styletest::startDevice();
        g_cardScale = 0.5f;
        g_randomFactor = 0.0f;
        g_gameScaleFactor = 1.0f;
        g_screenFactor = 1.0f;
        // One opaque white picture of 8 x 12 serves all sets and backgrounds; the tests tell
        // textures apart by name, not by content.
        const std::wstring pic = styletest::writePicture("sm_pic", 8, 12, 0xFFFFFFFF);
        // Three sets: "rot" in groups G0 (label "A") and G1 (label "A"), "blau" in G0 as "B",
        // "gruen" without groups.
        writeData("rot.dat", L"<K NAME=\"rot\" DEFAULT_SIZE=\"88 128 110 160\">" + texture(L"BACK_1", pic) +
                                 L"<KARTENSET_SETS>\"|G0|\" \"|A|\" \"|G1|\" \"|A|\"</KARTENSET_SETS></K>");
        writeData("blau.dat", L"<K NAME=\"blau\">" + texture(L"BACK_1", pic) +
                                  L"<KARTENSET_SETS>\"|G0|\" \"|B|\"</KARTENSET_SETS></K>");
        writeData("gruen.dat", L"<K NAME=\"gruen\">" + texture(L"BACK_1", pic) + L"</K>");
        // The first two backgrounds share the name "Filz" and differ in their texture name, which
        // shows later which of them survived.
        writeData("bg1.dat", L"<B NAME=\"Filz\">" + texture(L"BACKGROUND_1", pic) + L"</B>");
        writeData("bg2.dat", L"<B NAME=\"Filz\">" + texture(L"BACKGROUND_2", pic) + L"</B>");
        writeData("bg3.dat", L"<B NAME=\"Holz\">" + texture(L"BACKGROUND", pic) + L"</B>");
    }
    // Puts back the two globals that load and the setters change, so other suites in the same
    // process start from the usual values.
    void TearDown() override {
        g_cardScale = 0.5f;
        g_randomFactor = 0.0f;
    }
};

} // namespace

TEST_F(StyleManagerTest, AnEmptyStylesFileGivesDefaultStyleAndGameStyle) {
    StyleManager m;
    Signals s(m);
    Ostrel::XMLNode root = parse(L"<STYLES/>");
    m.load(root);
    ASSERT_NE(m.getStyle(), nullptr);
    ASSERT_NE(m.getGameStyle(), nullptr);
    EXPECT_EQ(m.getStyle()->getName(), L"DEFAULT");
    EXPECT_EQ(m.getGameStyle()->getName(), L"DEFAULT");
    // Only the style and the game style get a stand-by object; card set, background and group stay
    // null, and callers have to expect that.
    EXPECT_EQ(m.getKartenset(), nullptr);
    EXPECT_EQ(m.getBackground(), nullptr);
    EXPECT_EQ(m.getCardsetSet(), nullptr);
    EXPECT_EQ(m.getCardsBg(), 0);
    EXPECT_EQ(s.styles, (std::vector<std::wstring>{L"DEFAULT", L"DEFAULT"})); // made current, then step 10
    EXPECT_EQ(s.gameStyles, (std::vector<std::wstring>{L"DEFAULT"}));
    EXPECT_TRUE(s.cardsets.empty());
    EXPECT_EQ(g_cardScale, 0.5f);
    EXPECT_EQ(g_randomFactor, 0.0f);
}

TEST_F(StyleManagerTest, TheStylesFileFillsTheListsAndTheSelection) {
    StyleManager m;
    Signals sig(m);
    // The selection attributes name things defined further down in the same document, and
    // ACTUAL_CARDSET holds a label within the chosen group, not the name of a set.
    Ostrel::XMLNode root =
        parse(L"<STYLES STYLE_PARAM=\"0.5\" SCALE_PARAM=\"1\" ACTUAL_STYLE=\"zwei\" ACTUAL_GAMESTYLE=\"G2\" "
              L"ACTUAL_BACKGROUND=\"Holz\" CARDS_BG=\"257\" ACTUAL_CARDSET_SET=\"G0\" ACTUAL_CARDSET=\"B\">"
              L"<KARTENSET FILE=\"stylefix\\rot.dat\"/><KARTENSET FILE=\"stylefix\\blau.dat\"/>"
              L"<KARTENSET FILE=\"stylefix\\gruen.dat\"/><KARTENSET/>"
              L"<BACKGROUND FILE=\"stylefix\\bg1.dat\"/><BACKGROUND FILE=\"stylefix\\bg3.dat\"/>"
              L"<STYLE NAME=\"eins\"/><STYLE NAME=\"zwei\"><STAPEL VERSCHIEBUNG=\"0 0.2\" "
              L"VERSCHIEBUNG_MAX=\"0 0.4\"/></STYLE>"
              L"<STYLE NAME=\"zwei\"/>"
              L"<GAMESTYLE NAME=\"G1\"/><GAMESTYLE NAME=\"G2\" WIN=\"7\"/></STYLES>");
    m.load(root);
    EXPECT_EQ(g_randomFactor, 0.5f);
    EXPECT_EQ(g_cardScale, 1.0f);
    // Both styles called "zwei" are kept, so names in this list need not be unique.
    ASSERT_EQ(m.getStyles().size(), 3u);
    EXPECT_EQ(m.getStyle(), m.getStyles()[1]); // the first of that name
    // The factor 0.5 lies between base 0.2 and maximum 0.4: 0.2 + (0.4 - 0.2) x 0.5 = 0.3.
    EXPECT_NEAR(m.getStyle()->m_offset.y, 0.3f, 1e-6f);
    EXPECT_EQ(m.getGameStyle()->getName(), L"G2");
    EXPECT_EQ(m.getGameStyle()->m_win, 7.0f);
    EXPECT_EQ(m.getBackground()->getName(), L"Holz");
    // The document says 257 but 1 comes back, so the number isn't kept as written.
    EXPECT_EQ(m.getCardsBg(), 1);
    // "rot" brings G0 and G1, "blau" joins the existing G0, and "gruen", which names no group,
    // lands in DEFAULT under its own name. The KARTENSET without a FILE adds no entry.
    ASSERT_EQ(m.getCardsetSets().size(), 3u);
    EXPECT_EQ(m.getCardsetSets()[0]->getName(), L"G0");
    EXPECT_EQ(m.getCardsetSets()[1]->getName(), L"G1");
    EXPECT_EQ(m.getCardsetSets()[2]->getName(), L"DEFAULT");
    ASSERT_EQ(m.getCardsetSets()[2]->getEntries().size(), 1u);
    EXPECT_EQ(m.getCardsetSets()[2]->getEntries()[0].label, L"gruen");
    EXPECT_EQ(m.getCardsetSet()->getName(), L"G0");
    ASSERT_NE(m.getKartenset(), nullptr);
    EXPECT_EQ(m.getKartenset()->getName(), L"blau");
    EXPECT_EQ(m.getCardsetLabel(), L"B");
    EXPECT_EQ(sig.styles.back(), L"zwei");
    EXPECT_EQ(sig.cardsets.back(), L"blau");
    // G1 becomes current on the way to the requested G2, so listeners see both, in this order.
    EXPECT_EQ(sig.gameStyles, (std::vector<std::wstring>{L"G1", L"G2"}));
}

TEST_F(StyleManagerTest, LaterBackgroundsAndGameStylesReplaceEarlierOnes) {
    StyleManager m;
    Ostrel::XMLNode root =
        parse(L"<STYLES><BACKGROUND FILE=\"stylefix\\bg1.dat\"/>"
              L"<BACKGROUND FILE=\"stylefix\\bg2.dat\"/>"
              L"<GAMESTYLE NAME=\"G\" WIN=\"1\"/><GAMESTYLE NAME=\"G\" WIN=\"2\"/></STYLES>");
    m.load(root);
    // Unlike styles, backgrounds of one name replace each other: two files, one entry. The current
    // pointer must follow to the new object.
    ASSERT_EQ(m.getBackgrounds().size(), 1u);
    EXPECT_EQ(m.getBackground(), m.getBackgrounds()[0]);
    EXPECT_EQ(m.getBackground()->getTexture()->getName(), L"BACKGROUND_2");
    ASSERT_EQ(m.getGameStyles().size(), 1u);
    EXPECT_EQ(m.getGameStyle()->m_win, 2.0f);
}

TEST_F(StyleManagerTest, GroupsSwitchByLabel) {
    StyleManager m;
    Signals sig(m);
    Ostrel::XMLNode root = parse(L"<STYLES><KARTENSET FILE=\"stylefix\\rot.dat\"/>"
                                 L"<KARTENSET FILE=\"stylefix\\blau.dat\"/></STYLES>");
    m.load(root);
    // No selection: the first group and its first entry.
    EXPECT_EQ(m.getCardsetSet()->getName(), L"G0");
    EXPECT_EQ(m.getKartenset()->getName(), L"rot");
    EXPECT_EQ(m.indexOfCardsetSet(m.getCardsetSet()), 0);
    // Null also gives 0, so an index of 0 doesn't prove that a group is selected.
    EXPECT_EQ(m.indexOfCardsetSet(nullptr), 0);
    // "rot" is labelled "A" in both groups: it stays.
    m.setCardsetSetByIndex(1);
    EXPECT_EQ(m.indexOfCardsetSet(m.getCardsetSet()), 1);
    EXPECT_EQ(m.getKartenset()->getName(), L"rot");
    // "blau" (label "B") has no entry in G1: the group changes, the set stays.
    m.setCardsetSetByIndex(0);
    // Labels are looked up in the current group, and "B" exists only in G0, hence the step back to
    // index 0 first.
    m.setKartensetByName(L"B");
    EXPECT_EQ(m.getKartenset()->getName(), L"blau");
    m.setCardsetSetByIndex(1);
    EXPECT_EQ(m.getCardsetSet()->getName(), L"G1");
    EXPECT_EQ(m.getKartenset()->getName(), L"blau");
    // Out-of-range indices and unknown names change nothing.
    m.setCardsetSetByIndex(7);
    m.setCardsetSetByIndex(-1);
    m.setCardsetSet(L"nix");
    m.setKartensetByName(L"nix");
    m.setStyleByName(L"nix");
    m.setGameStyleByName(L"nix");
    m.setBackgroundByName(L"nix");
    EXPECT_EQ(m.getCardsetSet()->getName(), L"G1");
    EXPECT_EQ(m.getKartenset()->getName(), L"blau");
    EXPECT_EQ(m.getStyle()->getName(), L"DEFAULT");
    // Only the current set keeps its pictures.
    Kartenset* rot = m.getCardsetSets()[0]->getEntries()[0].kartenset;
    // Entry 0 of G0 is "rot", which was current earlier and has been suspended since "blau" took
    // over.
    EXPECT_TRUE(rot->m_backs[0].texture->isSuspended());
    EXPECT_FALSE(m.getKartenset()->m_backs[0].texture->isSuspended());
}

TEST_F(StyleManagerTest, CardScaleAndRandomFactorReachTheCurrentObjects) {
    StyleManager m;
    Signals sig(m);
    Ostrel::XMLNode root =
        parse(L"<STYLES><KARTENSET FILE=\"stylefix\\rot.dat\"/>"
              L"<STYLE><STAPEL RAND_ROTATION=\"0\" RAND_ROTATION_MAX=\"10\"/></STYLE></STYLES>");
    m.load(root);
    // Drops what load announced, so the counts below cover the setter calls alone.
    sig.cardsets.clear();
    sig.styles.clear();
    m.setCardScale(1.0f);
    // DEFAULT_SIZE "88 128 110 160" holds the smallest and the largest size; scale 1 with game
    // factor 1 reaches the largest.
    EXPECT_EQ(m.getKartenset()->m_cardSize, D3DXVECTOR2(110, 160));
    EXPECT_EQ(sig.cardsets.size(), 1u);
    g_gameScaleFactor = 0.0f;
    // The scale is the same as before, yet the size must be worked out again: with a game factor
    // of 0 it falls back to 88 x 128.
    m.setCardScale(1.0f);
    EXPECT_EQ(m.getKartenset()->m_cardSize, D3DXVECTOR2(88, 128));
    g_gameScaleFactor = 1.0f;
    m.setRandomFactor(0.25f);
    // 0 + (10 - 0) x 0.25 = 2.5.
    EXPECT_EQ(m.getStyle()->m_randRotation, 2.5f);
    EXPECT_EQ(sig.styles.size(), 1u);
}

TEST_F(StyleManagerTest, TheSavedSelectionComesBack) {
    Ostrel::XMLNode root = parse(L"<STYLES><KARTENSET FILE=\"stylefix\\rot.dat\"/>"
                                 L"<KARTENSET FILE=\"stylefix\\blau.dat\"/><STYLE NAME=\"eins\"/>"
                                 L"<STYLE NAME=\"zwei\"/></STYLES>");
    // Lives outside the block below, so the selection outlasts the manager that wrote it.
    Ostrel::XMLNode saved(L"SOLITAIRE");
    {
        StyleManager m;
        m.load(root);
        m.setStyleByName(L"zwei");
        m.setKartensetByName(L"B"); // "blau" listed as "B": label and name differ
        m.setCardScale(0.75f);
        m.setRandomFactor(0.25f);
        m.setCardsBg(1);
        m.saveSelection(saved);
    }
    const wchar_t* order[] = {L"ACTUAL_STYLE", L"ACTUAL_CARDSET_SET", L"ACTUAL_CARDSET",
                              L"STYLE_PARAM",  L"SCALE_PARAM",        L"CARDS_BG"};
    // The document lists no background and no game style, and neither appears among the six
    // attributes.
    ASSERT_EQ(saved.getAttributeCount(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(saved.getAttribute(i)->getName(), order[i]);
    EXPECT_EQ(saved.findAttribute(L"ACTUAL_CARDSET")->getValue(), L"B");

    // The first manager left 0.75 and 0.25 in the globals; without this reset the last two checks
    // would pass even if loadSelection restored nothing.
    g_cardScale = 0.5f;
    g_randomFactor = 0.0f;
    StyleManager m;
    m.load(root);
    // The saved names are looked up in the lists that load fills, so load has to run first.
    m.loadSelection(saved);
    EXPECT_EQ(m.getStyle()->getName(), L"zwei");
    EXPECT_EQ(m.getKartenset()->getName(), L"blau");
    EXPECT_EQ(m.getCardsBg(), 1);
    EXPECT_EQ(g_cardScale, 0.75f);
    EXPECT_EQ(g_randomFactor, 0.25f);
}

TEST_F(StyleManagerTest, TheSavedSelectionCannotBringInFilesOrStyles) {
    StyleManager m;
    Ostrel::XMLNode root = parse(L"<STYLES/>");
    m.load(root);
    // Starts after load, so the message checked at the end can only come from loadSelection.
    Ostrel::LogCapture log;
    Ostrel::XMLNode saved = parse(L"<SOLITAIRE ACTUAL_STYLE=\"fremd\"><KARTENSET FILE=\"stylefix\\rot.dat\"/>"
                                  L"<STYLE NAME=\"fremd\"/><GAMESTYLE NAME=\"fremd\"/></SOLITAIRE>");
    m.loadSelection(saved);
    EXPECT_EQ(m.getStyles().size(), 1u);
    EXPECT_EQ(m.getGameStyles().size(), 1u);
    EXPECT_TRUE(m.getCardsetSets().empty());
    // The requested style exists only inside the saved node, so the name finds nothing and the
    // current style stays.
    EXPECT_EQ(m.getStyle()->getName(), L"DEFAULT");
    EXPECT_TRUE(log.contains(L"ignored"));
}

TEST_F(StyleManagerTest, BrokenInputIsLoggedAndGivesDefaults) {
    StyleManager m;
    Ostrel::LogCapture log;
    // Broken in two ways: the elements are never closed, and the size has one number where rot.dat
    // gives four.
    writeData("kaputt.dat", L"<K NAME=\"kaputt\" DEFAULT_SIZE=\"90\"><TEXTUR2D NAME=\"BACK_1\">");
    Ostrel::XMLNode root =
        parse(L"<STYLES TYPO=\"1\"><KARTENSET FILE=\"stylefix\\fehlt.dat\"/>"
              L"<KARTENSET FILE=\"stylefix\\kaputt.dat\"/><BACKGROUND FILE=\"stylefix\\fehlt2.dat\"/>"
              L"<KARTENSET FILE=\"..\\..\\etc\\passwd\"/><WAS/>"
              L"<GAMESTYLE NAME=\"G\" UNDO_PENALTI=\"1\"/></STYLES>");
    m.load(root);
    EXPECT_TRUE(log.contains(L"fehlt.dat"));
    EXPECT_TRUE(log.contains(L"fehlt2.dat"));
    EXPECT_TRUE(log.contains(L"TYPO"));
    EXPECT_TRUE(log.contains(L"WAS"));
    EXPECT_TRUE(log.contains(L"UNDO_PENALTI"));
    // Missing files still give objects named by their ids, with defaults only.
    ASSERT_NE(m.getKartenset(), nullptr);
    EXPECT_EQ(m.getCardsetSet()->getName(), L"DEFAULT");
    // The missing file, the malformed one and the path leading upwards each still make an entry,
    // all without a group.
    EXPECT_EQ(m.getCardsetSet()->getEntries().size(), 3u);
    EXPECT_EQ(m.getKartenset()->m_minSize, D3DXVECTOR2(88, 128));
    ASSERT_NE(m.getBackground(), nullptr);
    // A background whose file is missing exists but has no texture, so whoever draws it must check
    // for null.
    EXPECT_EQ(m.getBackground()->getTexture(), nullptr);
    // The misspelt attribute is reported and otherwise has no effect: the penalty keeps its
    // default.
    EXPECT_EQ(m.getGameStyle()->m_undoPenalty, -100.0f);
}
