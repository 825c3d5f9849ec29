// The data checker run as the build runs it: on the shipped archive, and on
// the shipped archive with damaged copies of a few files laid over it.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

struct CheckRun {
    int status = -1;
    std::string out;
};

// Runs the checker with the arguments; its standard output and exit status.
CheckRun runCheck(const std::vector<std::string>& args, const fs::path& scratch) {
    const fs::path out = scratch / "out.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen((scratch / "err.txt").c_str(), "w", stderr))
            _exit(126);
        std::vector<std::string> argv = {OSTREL_DATACHECK_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readText(out)};
}

class DataCheckToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch = fs::absolute("datacheck_" + std::to_string(getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    void TearDown() override {
        if (!HasFailure())
            fs::remove_all(scratch);
    }
    static fs::path source(const std::string& relative) { return fs::path(OSTREL_SOURCE_DIR) / "data" / relative; }
    static std::string archive() { return std::string(OSTREL_RUN_DIR) + "/vexar.gob"; }

    fs::path scratch;
};

// The first window a menu links, and the screen file that defines it.
bool findLinkedWindow(std::string& window, std::string& screenFile) {
    const std::string menus = readText(fs::path(OSTREL_SOURCE_DIR) / "data/GUI/menus.mnu");
    std::smatch m;
    if (!std::regex_search(menus, m, std::regex("<LINKED_GUI_WINDOWS>\"\\|([A-Za-z0-9_]+)\\|\"")))
        return false;
    window = m[1];
    std::string rest = menus;
    const std::regex file("<GUI FILE=\"data\\\\GUI\\\\([^\"]+)\"");
    for (std::sregex_iterator it(menus.begin(), menus.end(), file), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (readText(fs::path(OSTREL_SOURCE_DIR) / "data/GUI" / name).find("NAME=\"" + window + "\"") !=
            std::string::npos) {
            screenFile = name;
            return true;
        }
    }
    return false;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The first capture of a pattern in a text, or "".
std::string firstMatch(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m[1].str() : std::string();
}

// Damaged copies over the shipped data: a screen whose window a menu links is
// renamed, a font that screen uses and a picture an animation is cut from
// are renamed, a text the game's code asks for is taken out, and a file is
// cut off in the middle. Each shows as its own line; the shipped data alone
// shows none of them; a miss on the known list is not reported again.
TEST_F(DataCheckToolTest, DamagedCopiesAreReportedOneLineEach) {
    std::string window, screenFile;
    ASSERT_TRUE(findLinkedWindow(window, screenFile)) << "no menu links a window of a listed screen file";

    const fs::path root = scratch / "over";
    const std::string screen = readText(source("GUI/" + screenFile));
    writeText(root / "data/GUI" / screenFile,
              replaceAll(screen, "NAME=\"" + window + "\"", "NAME=\"" + window + "_RENAMED\""));
    const std::string font = firstMatch(screen, "<LABEL_PARAMS[^>]* FONT_NAME=\"([^\"]+)\"");
    ASSERT_FALSE(font.empty()) << screenFile << " names no font";
    std::string fonts = readText(source("font.fnt"));
    for (const char* element : {"<D3DXFONT NAME=\"", "<BITMAPFONT NAME=\""})
        fonts = replaceAll(fonts, element + font + "\"", element + font + "_GONE\"");
    writeText(root / "data/font.fnt", fonts);
    const std::string animations = readText(source("menu/mouse.ani"));
    const std::string picture = firstMatch(animations, "<FRAMES TEXTUR=\"([^\"]+)\"");
    ASSERT_FALSE(picture.empty());
    writeText(root / "data/menu/mouse.ani",
              replaceAll(animations, "<TEXTUR2D NAME=\"" + picture + "\"", "<TEXTUR2D NAME=\"" + picture + "_GONE\""));
    const std::string texts = readText(source("texte.lng"));
    ASSERT_NE(texts.find("NAME=\"PAUSE\""), std::string::npos);
    writeText(root / "data/texte.lng", replaceAll(texts, "NAME=\"PAUSE\"", "NAME=\"PAUSE_GONE\""));
    const std::string styles = readText(source("Styles.sty"));
    writeText(root / "data/Styles.sty", styles.substr(0, styles.size() / 2));
    const std::string knownLine = "code: text \"PAUSE\" not found";
    writeText(scratch / "known.txt", "# known\n" + knownLine + "\n");

    const struct {
        const char* what;
        std::string line;
    } expected[] = {
        {"renamed window", "data\\GUI\\menus.mnu: window \"" + window + "\" not found"},
        {"file cut off", "data\\Styles.sty: parse: "},
        {"renamed font", "data\\GUI\\" + screenFile + ": font \"" + font + "\" not found"},
        {"renamed picture", "data\\menu\\mouse.ani: texture \"" + picture + "\" not found"},
    };

    const CheckRun shipped = runCheck({"--archive", archive()}, scratch);
    const CheckRun damaged =
        runCheck({"--folder", root.string(), "--archive", archive(), "--known", (scratch / "known.txt").string()},
                 scratch);
    EXPECT_EQ(damaged.status, 1) << damaged.out;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(shipped.out.find(e.line), std::string::npos) << shipped.out;
        EXPECT_NE(damaged.out.find(e.line), std::string::npos) << damaged.out;
    }
    // The taken-out text is a miss, but a known one.
    EXPECT_EQ(damaged.out.find(knownLine), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find(" known"), std::string::npos) << damaged.out;
    EXPECT_EQ(shipped.out.find(knownLine), std::string::npos) << shipped.out;
}

TEST_F(DataCheckToolTest, UnreadableSourcesAreAUsageError) {
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"no archive", {"--archive", (scratch / "none.gob").string()}},
        {"no folder", {"--folder", (scratch / "none").string()}},
        {"no known list", {"--archive", archive(), "--known", (scratch / "none.txt").string()}},
        {"unknown option", {"--colour", "red"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CheckRun run = runCheck(c.args, scratch);
        EXPECT_EQ(run.status, 2);
    }
}

} // namespace
