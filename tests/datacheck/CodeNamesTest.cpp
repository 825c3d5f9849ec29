// The checker's list of names the game's code looks up stays in step with
// the code: every literal name the game's sources hand to a look-up helper
// must be on it, so the checker proves it exists in the data.

#include "tools/datacheck/CodeNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Solitaire;

namespace {

// Each look-up helper and the kinds of names it finds.
const std::map<std::string, std::vector<std::string>>& helpers() {
    static const std::map<std::string, std::vector<std::string>> table = {
        {"bindWindow", {"window"}},
        {"bindWindowAs", {"window"}},
        {"findWindow", {"window"}},
        {"findTemplate", {"template", "particle", "story template"}},
        {"activateMenu", {"menu"}},
        {"openMenu", {"menu"}},
        {"findMenu", {"menu"}},
        {"findFont", {"font"}},
        {"findFontStyle", {"style"}},
        {"findAnimation", {"animation"}},
        {"findStrip", {"strip"}},
        {"showTutorial", {"strip"}},
        {"requestStrip", {"strip"}},
        {"playCue", {"cue"}},
        {"playSoundCue", {"cue"}},
        {"playDefaultCue", {"cue"}},
        {"findSoundbank", {"soundbank"}},
        {"findGlobalVariable", {"sound variable"}},
        {"getText", {"text"}},
        {"getString", {"text"}},
        {"setTextId", {"text"}},
        {"findEmitterTemplate", {"particle"}},
        {"findParticleTemplate", {"particle"}},
        {"getTexture2D", {"texture"}},
        {"findTexture2D", {"texture"}},
        {"findCategory", {"category"}},
        {"countAchivement", {"achievement"}},
        {"findEffect", {"effect"}},
        {"findTooltipParam", {"tooltip"}},
    };
    return table;
}

std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// A call of a helper whose first argument is a whole literal name.
std::regex lookupCall() {
    std::string names;
    for (const auto& [helper, kinds] : helpers())
        names += (names.empty() ? "" : "|") + helper;
    return std::regex("\\b(" + names + ")\\s*(?:<[^<>()]*>)?\\s*\\(\\s*L?\"([^\"\\\\]*)\"\\s*[,)]");
}

struct Lookup {
    std::string where;
    std::string helper;
    std::string name;
};

// Literal names passed whole to a helper; a literal that a name is built
// from ("TEXT_" + name) is not a whole name and is left to the checker's own rules.
std::vector<Lookup> scanSources(const std::vector<std::string>& folders) {
    const std::regex call = lookupCall();
    std::vector<Lookup> out;
    for (const std::string& folder : folders) {
        const fs::path root = fs::path(OSTREL_SOURCE_DIR) / folder;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
                continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                if (line.find('"') == std::string::npos)
                    continue;
                for (std::sregex_iterator it(line.begin(), line.end(), call), end; it != end; ++it)
                    out.push_back({fs::relative(entry.path(), OSTREL_SOURCE_DIR).string() + ":" + std::to_string(number),
                                   (*it)[1], (*it)[2]});
            }
        }
    }
    return out;
}

TEST(CodeNamesTest, EveryNameTheGameLooksUpIsChecked) {
    std::set<std::pair<std::string, std::string>> listed;
    for (const CodeName& n : codeNames())
        listed.insert({narrow(n.kind), narrow(n.name)});
    const std::vector<Lookup> lookups = scanSources({"game", "progress", "cards"});
    for (const Lookup& l : lookups) {
        bool found = false;
        for (const std::string& kind : helpers().at(l.helper))
            found = found || listed.count({kind, l.name});
        EXPECT_TRUE(found) << l.where << ": " << l.helper << "(\"" << l.name
                           << "\") is not on the checker's list; add it to tools/datacheck/CodeNames.cpp";
    }
}

// The scan finds whole literal names in the forms the code writes them, and
// leaves out built names and calls of other functions.
TEST(CodeNamesTest, TheScanFindsWholeLiteralNames) {
    const struct {
        const char* line;
        const char* name; // null: nothing found
    } cases[] = {
        {"gui->findWindow(L\"I_Points\");", "I_Points"},
        {"bindWindow( L\"P_Back\", &m_back);", "P_Back"},
        {"m_x = bindWindowAs<GUILabel>(L\"H_HilfeLabel\");", "H_HilfeLabel"},
        {"menus->activateMenu(L\"HAUPTMENU\", -1.0);", "HAUPTMENU"},
        {"findWindow(L\"TEXT_\" + name);", nullptr},
        {"refindWindow(L\"X\");", nullptr},
        {"findWindow(name);", nullptr},
    };
    const std::regex call = lookupCall();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::smatch m;
        const std::string line = c.line;
        const bool hit = std::regex_search(line, m, call);
        EXPECT_EQ(hit, c.name != nullptr);
        if (hit && c.name) {
            EXPECT_EQ(m[2].str(), c.name);
        }
    }
}

TEST(CodeNamesTest, FormatDirectivesGiveTheArgumentKinds) {
    const struct {
        const wchar_t* text;
        bool known;
        const wchar_t* kinds;
    } cases[] = {
        {L"Version %d.%d", true, L"ii"},
        {L"%s: %s", true, L"ss"},
        {L"%.0f points, %5.2f%%", true, L"dd"},
        {L"100%% done", true, L""},
        {L"%*d", true, L"ii"},
        {L"%ls and %I64d", true, L"si"},
        {L"%n", false, L""},
        {L"cut off %", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(narrow(c.text));
        std::wstring kinds;
        EXPECT_EQ(formatArgumentKinds(c.text, kinds), c.known);
        if (c.known) {
            EXPECT_EQ(kinds, c.kinds);
        }
    }
}

} // namespace
