/*
 * Exercises the win32 file layer against real folders on the host: wildcard matching, path
 * resolution, directory search, environment strings and name conversion. The tests that touch the
 * disk fill a Scratch folder, hand its paths over in the wide backslash spelling from name(), and
 * compare the outcome with host().
 */
#include "platform/win32/FileSystem.h"
#include "tests/support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace win32;

namespace {

class Scratch : public testsupport::ScratchFolder {
public:
    Scratch() : ScratchFolder("fs_scratch") {}
    // ASSERT_TRUE only leaves the function it stands in, so after a failed write the test body
    // still runs on. The default text makes one-byte files, which the size checks below count on.
    void touch(const std::string& rel, const std::string& text = "x") { ASSERT_TRUE(write(rel, text)); }
};

std::vector<std::wstring> names(const std::vector<FindData>& found) {
    std::vector<std::wstring> out;
    for (const FindData& f : found) {
        // The slash marks folders, so one comparison covers name, order and kind.
        out.push_back(f.name + (f.isDirectory ? L"/" : L""));
    }
    return out;
}

} // namespace

// The dot of a trailing ".*" may be absent from the name: "x.*" takes "x" but not "xy". Pieces
// between stars must come in order, hence "*a*b*" refuses "ba", and case folding reaches past
// ASCII (\xC4 and \xE4).
TEST(FileSystemTest, WildcardsAsTheDirectorySearchKnowsThem) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool match;
    } cases[] = {
        {L"*.mp3", L"Song.MP3", true}, {L"*.mp3", L"song.mp3.bak", false},
        {L"*.mp3", L".mp3", true},     {L"a?c", L"abc", true},
        {L"a?c", L"ac", false},        {L"*", L"anything", true},
        {L"*.*", L"README", true},     {L"x.*", L"x", true},
        {L"x.*", L"xy", false},        {L"*a*b*", L"xxaYYbzz", true},
        {L"*a*b*", L"ba", false},      {L"\xC4*", L"\xE4x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.match) << c.pattern << L" / " << c.name;
    }
}

TEST(FileSystemTest, ComponentsResolveIgnoringCase) {
    Scratch s;
    // Needs a host file system that tells case apart; otherwise both files land in one folder.
    s.touch("Data/GUI/Menus.mnu");
    s.touch("Data/gui/other.mnu");
    std::string host;
    ASSERT_TRUE(resolvePath(s.name(L"data\\gui\\MENUS.MNU"), host));
    // Of two folders that differ only in case, the one holding the rest is taken.
    EXPECT_EQ(host, s.host("Data/GUI/Menus.mnu"));
    ASSERT_TRUE(resolvePath(s.name(L"DATA/gui/other.mnu"), host));
    EXPECT_EQ(host, s.host("Data/gui/other.mnu"));
    EXPECT_FALSE(resolvePath(s.name(L"data\\nothing\\x"), host));
    // Neither folder holds new.cfg, so the plain call fails. With the third argument true the last
    // component may be missing, and the folder spelt exactly as asked is taken.
    EXPECT_FALSE(resolvePath(s.name(L"data\\gui\\new.cfg"), host));
    ASSERT_TRUE(resolvePath(s.name(L"data\\gui\\new.cfg"), host, true));
    EXPECT_EQ(host, s.host("Data/gui/new.cfg"));
    // A file is no folder.
    EXPECT_FALSE(resolvePath(s.name(L"data\\GUI\\menus.mnu\\x"), host, true));
    // The ".." cancels the component before it by name, even though "missing" does not exist.
    ASSERT_TRUE(resolvePath(s.name(L"missing\\..\\Data"), host));
    EXPECT_EQ(host, s.host("Data"));
    EXPECT_FALSE(resolvePath(L"", host));

    FILE* f = openFileForReading(s.name(L"DATA\\GUI\\menus.MNU"));
    ASSERT_NE(f, nullptr);
    uint64_t size = 0;
    EXPECT_TRUE(fileSize(f, size));
    EXPECT_EQ(size, 1u);
    std::fclose(f);
    EXPECT_EQ(openFileForReading(s.name(L"data")), nullptr);
}

TEST(FileSystemTest, FindFilesIsSortedAndIncludesFolders) {
    Scratch s;
    s.touch("m/b.mp3");
    s.touch("m/A.mp3");
    s.touch("m/c.txt");
    s.touch("m/d.mp3/x");
    // d.mp3 is a folder and still matches, since the pattern looks at names alone.
    EXPECT_EQ(names(findFiles(s.name(L"M\\*.mp3"))),
              (std::vector<std::wstring>{L"A.mp3", L"b.mp3", L"d.mp3/"}));
    // Three files and one folder: "." and ".." are not listed.
    EXPECT_EQ(names(findFiles(s.name(L"m\\*"))).size(), 4u);
    EXPECT_EQ(names(findFiles(s.name(L"m\\B.MP3"))), std::vector<std::wstring>{L"b.mp3"});
    // Without a wildcard the path finds the entry itself, under its stored spelling.
    EXPECT_EQ(names(findFiles(s.name(L"M"))), std::vector<std::wstring>{L"m/"});
    EXPECT_TRUE(findFiles(s.name(L"m\\")).empty());
    EXPECT_TRUE(findFiles(s.name(L"none\\*")).empty());
    const auto sized = findFiles(s.name(L"m\\c.txt"));
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_EQ(sized[0].size, 1u);
}

TEST(FileSystemTest, EnvironmentStringsAndFolders) {
    ::setenv("OSTREL_TEST_VAR", "value", 1);
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(expandEnvironmentStrings(L"%APPDATA%\\game"), L"\\xdg\\data\\game");
    EXPECT_EQ(expandEnvironmentStrings(L"a%OSTREL_TEST_VAR%b"), L"avalueb");
    // An unknown variable stays with both its percent signs, and its closing one does not open the
    // next name.
    EXPECT_EQ(expandEnvironmentStrings(L"%NO_SUCH_VAR_X%%OSTREL_TEST_VAR%"), L"%NO_SUCH_VAR_X%value");
    EXPECT_EQ(expandEnvironmentStrings(L"100%"), L"100%");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/me", 1);
    // With XDG_DATA_HOME unset, the folder is derived from HOME.
    EXPECT_EQ(expandEnvironmentStrings(L"%AppData%"), L"\\home\\me\\.local\\share");
    EXPECT_EQ(expandEnvironmentStrings(L"%USERPROFILE%"), L"\\home\\me");

    Scratch s;
    EXPECT_TRUE(createDirectory(s.name(L"one")));
    EXPECT_FALSE(createDirectory(s.name(L"one")));
    // createDirectory makes one level only, while createDirectories fills in parents and also
    // succeeds on an existing tree.
    EXPECT_FALSE(createDirectory(s.name(L"two\\three")));
    EXPECT_TRUE(createDirectories(s.name(L"two\\three")));
    EXPECT_TRUE(std::filesystem::is_directory(s.host("two/three")));
    EXPECT_TRUE(createDirectories(s.name(L"TWO\\three")));
}

TEST(FileSystemTest, HostNamesRoundTrip) {
    EXPECT_EQ(wideToHost(L"M\xFCsik"), "M\xC3\xBCsik");
    EXPECT_EQ(hostToWide("M\xC3\xBCsik"), L"M\xFCsik");
    // \xFF never occurs in UTF-8 and \xC3 lacks its continuation byte, yet such a host name must
    // come back byte for byte.
    const std::string invalid("a\xFF\xC3(", 4);
    EXPECT_EQ(wideToHost(hostToWide(invalid)), invalid);
    EXPECT_EQ(toHostPath(L"data\\GUI\\x"), "data/GUI/x");
    EXPECT_EQ(fromHostPath("/home/x"), L"\\home\\x");
    EXPECT_TRUE(isAbsolutePath(L"\\x"));
    EXPECT_TRUE(isAbsolutePath(L"c:x"));
    EXPECT_FALSE(isAbsolutePath(L"data\\x"));
    const std::wstring cwd = getCurrentDirectory();
    EXPECT_EQ(toHostPath(cwd), std::filesystem::current_path().string());
    EXPECT_NE(getModuleFileName().find(L"test_platform"), std::wstring::npos);
}
