// The archive the build packs: data/ as the game reads it.

#include "core/files/File.h"
#include "core/text/LanguageManager.h"
#include "core/Spline.h"
#include "core/text/Text.h"
#include "core/data/XMLNode.h"
#include "platform/win32/FileSystem.h"

#include "tests/support/ShippedArchive.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

using namespace Ostrel;

namespace {

// Reads the file in binary, so line ends reach the comparison as stored, and converts the
// collected bytes to wide text. A file that cannot be opened contributes no bytes, and the
// caller's comparison then reports the mismatch.
std::wstring utf8File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return win32::hostToWide(s.str());
}

// Googletest builds a new fixture for every test, so each one gets an m_shipped of its own.
class RunFolderTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp makes googletest skip the test body, so no test runs on an
    // archive that does not report ok.
    void SetUp() override {
        ASSERT_TRUE(m_shipped.ok());
        m_base = m_shipped.archive();
    }
    // Looked up anew on each call; the tests hand the result to File::open and to list.
    GOBOrder* order() { return GOBManager::instance()->findOrder(L"DEFAULT"); }
    testsupport::ShippedArchive m_shipped;
    // Borrowed from m_shipped, which must outlive it; the fixture does not delete it.
    GOBFile* m_base = nullptr;
};

} // namespace

TEST_F(RunFolderTest, LanguageFileIsStoredAsUtf16) {
    File f(L"texte");
    ASSERT_TRUE(f.open(L"data\\texte.lng", order()));
    EXPECT_TRUE(f.isUnicode());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(f.readBytes(bytes));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    // The expected text gets the mark put in front, so readAll must return the mark as a character
    // and the complete text, even though readBytes has already read from the same File.
    EXPECT_EQ(f.readAll(), L"\xFEFF" + utf8File(OSTREL_SOURCE_DIR "/data/texte.lng"));
}

TEST_F(RunFolderTest, EveryTextHasBothLanguages) {
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\texte.lng"));
    const XMLAttribute* def = root.findAttribute(L"DEF_LANGUAGE");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->getValue(), L"DE");
    std::map<std::wstring, std::set<std::wstring>> languages;
    for (const XMLNode* text : root.getChildren()) {
        ASSERT_EQ(text->getName(), L"TEXT");
        const XMLAttribute* name = text->findAttribute(L"NAME");
        const XMLAttribute* lang = text->findAttribute(L"LANG");
        ASSERT_TRUE(name && lang);
        EXPECT_EQ(text->getPropertyCount(), 1u) << name->getValue();
        // insert reports false in second when this language is already noted for the name: a
        // second PAUSE in DE fails here, while PAUSE in EN merely joins the set.
        EXPECT_TRUE(languages[name->getValue()].insert(lang->getValue()).second)
            << name->getValue() << L" twice in " << lang->getValue();
    }
    EXPECT_GT(languages.size(), 50u);
    for (const auto& [id, langs] : languages) {
        EXPECT_EQ(langs, (std::set<std::wstring>{L"DE", L"EN"})) << id;
    }
    // Two separate entries that differ by one small k; both must stay. The escape \xD6 ends before
    // N, because N is no hexadecimal digit.
    EXPECT_EQ(languages.count(L"AW_K\xD6NIG"), 1u);
    EXPECT_EQ(languages.count(L"AW_kK\xD6NIG"), 1u);
}

TEST_F(RunFolderTest, ArchiveHoldsTheDataFolder) {
    // Every authored file is in the archive; text files carry the mark, others are unchanged.
    const std::filesystem::path data = OSTREL_SOURCE_DIR "/data";
    size_t seen = 0;
    // The walk goes from the folder to the archive only, so an entry that exists just in the
    // archive is not noticed here.
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        if (!e.is_regular_file() || e.path().filename() == "CMakeLists.txt") {
            continue;
        }
        std::wstring name =
            L"data\\" + win32::fromHostPath(std::filesystem::relative(e.path(), data).string());
        SCOPED_TRACE(win32::wideToHost(name));
        EXPECT_TRUE(m_base->contains(name));
        ++seen;
    }
    // Without a lower bound an empty walk would pass, since the loop would check nothing.
    EXPECT_GE(seen, 3u);
    File ase(L"ase");
    // DATA in capitals differs from the lower-case names in the listing below, so opening depends
    // on a lookup that ignores case.
    ASSERT_TRUE(ase.open(L"DATA\\splines\\Beispiel.ASE", order()));
    EXPECT_TRUE(ase.isUnicode());
    EXPECT_NE(ase.readAll().find(L"*SHAPE_VERTEX_KNOT\t0"), std::wstring::npos);

    std::vector<std::wstring> names;
    EXPECT_EQ(GOBManager::instance()->list(L"data\\Splines\\*.spl", names, order()), 1u);
    EXPECT_EQ(names, std::vector<std::wstring>{L"data\\splines\\beispiel.spl"});

    XMLNode splines;
    ASSERT_TRUE(splines.load(names[0]));
    EXPECT_EQ(splines.getName(), L"SPLINES");
    EXPECT_EQ(splines.countChildren(L"SPLINE"), 4u);
}

TEST_F(RunFolderTest, LanguageTextsLoadFromTheArchive) {
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\texte.lng"));
    LanguageManager texts;
    texts.load(root);
    EXPECT_EQ(texts.getCurrentCode(), L"DE");
    EXPECT_EQ(texts.getString(L"PAUSE"), L"Pause");
    EXPECT_EQ(texts.getString(L"AW_K\xD6NIG"), L"K\xF6nig");
    const Text* version = texts.getText(L"VERSION");
    ASSERT_NE(version, nullptr);
    // The first argument is the number of values that follow: 2 announces 1 and 0, and 3 further
    // down announces the three point limits.
    EXPECT_EQ(version->format(2, 1, 0), L"Version 1.0");
    const Text* tip = texts.getText(L"INGAME_POINTS_TIPP_STORY");
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->format(3, 100.0, 200.0, 300.0),
              L"Bronze: 100 Punkte\nSilber: 200 Punkte\nGold: 300 Punkte");
}

TEST_F(RunFolderTest, SplineExamplesBuild) {
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Splines\\beispiel.spl"));
    std::map<std::wstring, Spline*> splines;
    for (const XMLNode* node : root.getChildren()) {
        Spline* spline = new Spline(*node);
        splines[spline->getName()] = spline;
    }
    // Splines with equal names would share one map entry, so this count also proves four distinct
    // names.
    ASSERT_EQ(splines.size(), 4u);

    const Spline& arc = *splines.at(L"Beispiel_Bogen");
    ASSERT_EQ(arc.getControlPoints().size(), 5u);
    EXPECT_FALSE(arc.isLoop());
    EXPECT_FLOAT_EQ(arc.getControlPoints()[0].m_userData.x, 1.0f);
    EXPECT_FLOAT_EQ(arc.getControlPoints()[2].m_userData.x, 0.5f);
    EXPECT_FLOAT_EQ(arc.getControlPoints()[2].m_position.y, 100.0f);
    EXPECT_GT(arc.getLength(), 400.0f);

    const Spline& square = *splines.at(L"Beispiel_Quadrat");
    EXPECT_TRUE(square.isLoop());
    EXPECT_EQ(square.getControlPoints().size(), 4u);
    EXPECT_FLOAT_EQ(square.getLength(), 400.0f);

    const Spline& middle = *splines.at(L"Beispiel_Mitte");
    ASSERT_EQ(middle.getControlPoints().size(), 2u);
    EXPECT_FLOAT_EQ(middle.getControlPoints()[0].m_position.x, 50.0f);
    EXPECT_FLOAT_EQ(middle.getControlPoints()[1].m_position.y, 200.0f);
    EXPECT_FLOAT_EQ(middle.getControlPoints()[0].m_userData.x, 50.0f);

    // The knots of "Kreis" only; ASE y and z are exchanged, then scaled and moved.
    const Spline& ase = *splines.at(L"Beispiel_ASE");
    ASSERT_EQ(ase.getControlPoints().size(), 4u);
    EXPECT_FLOAT_EQ(ase.getControlPoints()[0].m_position.x, 250.0f);
    EXPECT_FLOAT_EQ(ase.getControlPoints()[0].m_position.z, 150.0f);
    EXPECT_FLOAT_EQ(ase.getControlPoints()[1].m_position.z, 200.0f);
    // Gives up the reference that came with new for each spline in the map.
    for (auto& [name, spline] : splines) {
        spline->release();
    }
}
