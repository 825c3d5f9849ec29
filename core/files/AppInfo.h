#pragma once
// What the program knows about itself: the folder it was started in, its
// version numbers and names, and the folder where the player's files live.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ostrel {

// The program's version information: the fixed product version and string
// blocks per translation (language id, code page), as a version resource
// holds them. The program's own table is compiled in (programVersionInfo).
struct VersionInfo {
    struct StringBlock {
        uint16_t language = 0;
        uint16_t codePage = 0;
        std::vector<std::pair<std::wstring, std::wstring>> fields; // "ProductName", "InternalName", ...
    };
    bool present = true; // false: the program file carries no version information
    bool hasFixedPart = true;
    uint32_t productVersionMS = 0; // major << 16 | minor
    uint32_t productVersionLS = 0; // build << 16 | revision
    std::vector<StringBlock> translations;
};

const VersionInfo& programVersionInfo();

class AppInfo {
public:
    enum UserDirectoryMode : int32_t {
        USER_PROFILE = 0,
        APPLICATION_DATA = 1,
        ALL_USERS_DATA = 2,
        WORKING_DIRECTORY = 3,
    };

    static AppInfo* getInstance();

    // Reads the given version information; getInstance uses the program's own.
    explicit AppInfo(const VersionInfo& info);

    const std::wstring& getWorkingDirectory() const { return m_workingDirectory; }
    const std::wstring& getProductName() const { return m_productName; }
    const std::wstring& getUpdatePage() const { return m_updatePage; }
    const std::wstring& getSaveFolder() const { return m_saveFolder; }
    void getFileVersion(uint32_t& major, uint32_t& minor, uint32_t& build, uint32_t& revision) const;
    // Composed anew on each call; no trailing backslash.
    void getUserDirectory(std::wstring& path) const;
    std::wstring getUserDirectory() const;
    void setUserDirectoryMode(const int32_t& mode) { m_userDirectoryMode = mode; }
    int32_t getUserDirectoryMode() const { return m_userDirectoryMode; }
    void setSaveFolder(const std::wstring& name) { m_saveFolder = name; }
    // Creates the last level of the user data folder; failures are ignored.
    void createUserDirectory() const;

private:
    std::wstring m_workingDirectory;
    uint32_t m_version[4] = {0, 0, 0, 0};
    std::wstring m_productName;
    std::wstring m_updatePage;
    std::wstring m_saveFolder;
    int32_t m_userDirectoryMode = WORKING_DIRECTORY;
};

} // namespace Ostrel
