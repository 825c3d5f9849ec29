/*
 * Checks how AppInfo turns version information and the environment into a product name, version
 * numbers, a save folder and a user directory. The first test looks at the shared instance; the
 * others build their own AppInfo from a VersionInfo, so that a changed mode or folder stays out of
 * the shared one. The directory test redirects XDG_DATA_HOME and HOME through a scoped guard, and
 * its steps build on one another, since a mode or save folder stays in force until the next one is
 * set.
 */
#include "core/files/AppInfo.h"

#include "FileTestSupport.h"
#include "platform/win32/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace Ostrel;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was not set before is removed again; restoring it as an empty string
        // would leave it present.
        if (m_had) {
            ::setenv(m_name, m_old.c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the guard. The tests pass string
    // literals.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

VersionInfo::StringBlock block(std::vector<std::pair<std::wstring, std::wstring>> fields) {
    VersionInfo::StringBlock b;
    b.language = 0x0409;
    b.codePage = 0x04b0;
    b.fields = std::move(fields);
    return b;
}

} // namespace

TEST(AppInfoTest, ProgramTableNamesTheGame) {
    AppInfo* app = AppInfo::getInstance();
    EXPECT_EQ(app, AppInfo::getInstance());
    EXPECT_EQ(app->getProductName(), L"Ostrel Solitaire");
    EXPECT_EQ(app->getUpdatePage(), L"");
    EXPECT_EQ(app->getSaveFolder(), L"ostrel-solitaire");
    uint32_t v[4];
    app->getFileVersion(v[0], v[1], v[2], v[3]);
    EXPECT_EQ((std::vector<uint32_t>{v[0], v[1], v[2], v[3]}), (std::vector<uint32_t>{1, 0, 0, 0}));
    EXPECT_EQ(app->getWorkingDirectory(), win32::getCurrentDirectory());
    EXPECT_EQ(app->getUserDirectoryMode(), AppInfo::WORKING_DIRECTORY);
}

TEST(AppInfoTest, VersionFieldsOfLaterTranslationsWin) {
    VersionInfo info;
    // Each word holds two numbers, the high half first, so these two give 2, 7, 30 and 4.
    info.productVersionMS = (2u << 16) | 7u;
    info.productVersionLS = (30u << 16) | 4u;
    info.translations.push_back(block({{L"ProductName", L"First"},
                                       {L"SavePath", L"save-one"},
                                       {L"InternalName", L"internal-one"},
                                       {L"UpdatePage", L"page"}}));
    // This block has neither SavePath nor UpdatePage. The page still comes from the first block,
    // but the save folder becomes this block's InternalName although the first block has a
    // SavePath.
    info.translations.push_back(block({{L"InternalName", L"internal-two"}, {L"ProductName", L"Second"}}));
    AppInfo app(info);
    EXPECT_EQ(app.getSaveFolder(), L"internal-two");
    EXPECT_EQ(app.getProductName(), L"Second");
    EXPECT_EQ(app.getUpdatePage(), L"page");
    uint32_t a, b, c, d;
    app.getFileVersion(a, b, c, d);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 7u);
    EXPECT_EQ(c, 30u);
    EXPECT_EQ(d, 4u);

    // With one block left, its SavePath goes before its own InternalName.
    info.translations.pop_back();
    EXPECT_EQ(AppInfo(info).getSaveFolder(), L"save-one");
}

TEST(AppInfoTest, WithoutVersionInformationTheProgramFileNamesTheFolder) {
    VersionInfo none;
    none.present = false;
    // A version is filled in although present is false, so the zeros expected below show that the
    // flag decides.
    none.productVersionMS = 0x00050000;
    AppInfo app(none);
    EXPECT_EQ(app.getProductName(), L"");
    std::wstring module = win32::getModuleFileName();
    module = module.substr(module.find_last_of(L'\\') + 1);
    EXPECT_EQ(app.getSaveFolder(), module.substr(0, module.find_last_of(L'.')));
    // Starting at 9 proves that the call writes zeros and does not merely leave the variables
    // alone.
    uint32_t a = 9, b = 9, c = 9, d = 9;
    app.getFileVersion(a, b, c, d);
    EXPECT_EQ(a + b + c + d, 0u);
}

TEST(AppInfoTest, UserDirectoryByMode) {
    filetest::ScratchFolder dir("appdata");
    const std::string xdg = std::filesystem::absolute(dir.host("xdg/data")).string();
    ScopedEnv dataHome("XDG_DATA_HOME", xdg);
    ScopedEnv home("HOME", "/home/player");
    AppInfo app(programVersionInfo());

    app.setUserDirectoryMode(AppInfo::APPLICATION_DATA);
    EXPECT_EQ(app.getUserDirectory(), win32::fromHostPath(xdg) + L"\\ostrel-solitaire");
    app.setSaveFolder(L"word");
    std::wstring path;
    app.getUserDirectory(path);
    EXPECT_EQ(path, win32::fromHostPath(xdg) + L"\\word");

    app.setUserDirectoryMode(AppInfo::USER_PROFILE);
    EXPECT_EQ(app.getUserDirectory(), L"\\home\\player\\word");
    app.setUserDirectoryMode(AppInfo::WORKING_DIRECTORY);
    EXPECT_EQ(app.getUserDirectory(), app.getWorkingDirectory());
    // A value that is none of the modes gives an empty path, not the last valid one.
    app.setUserDirectoryMode(7);
    EXPECT_EQ(app.getUserDirectory(), L"");

    {
        // The XDG rules ignore a relative data home.
        ScopedEnv relative("XDG_DATA_HOME", "relative/dir");
        app.setUserDirectoryMode(AppInfo::APPLICATION_DATA);
        EXPECT_EQ(app.getUserDirectory(), L"\\home\\player\\.local\\share\\word");
    }

    // The data home is made when missing; of the save folder only the last level.
    app.setUserDirectoryMode(AppInfo::APPLICATION_DATA);
    app.createUserDirectory();
    EXPECT_TRUE(std::filesystem::is_directory(xdg + "/word"));
    // Two levels are missing here, so nothing is made until parent exists; after that the same
    // call adds child.
    app.setSaveFolder(L"parent\\child");
    app.createUserDirectory();
    EXPECT_FALSE(std::filesystem::exists(xdg + "/parent"));
    std::filesystem::create_directory(xdg + "/parent");
    app.createUserDirectory();
    EXPECT_TRUE(std::filesystem::is_directory(xdg + "/parent/child"));
    app.createUserDirectory(); // exists already: ignored
}
