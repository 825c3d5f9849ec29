/*
 * Supplies the program's version table and derives from it the product name, version numbers and
 * save folder. The constructor records the current directory, takes a fallback folder name from
 * the module's file name, then lets the table override it. The user directory is put together on
 * request from the current mode and save folder, so both can be changed after construction.
 */
#include "core/files/AppInfo.h"

#include "platform/win32/FileSystem.h"

namespace Ostrel {

// Built once on the first call; the reference stays valid until the program exits.
const VersionInfo& programVersionInfo() {
    static const VersionInfo info = [] {
        VersionInfo v;
        v.productVersionMS = (1u << 16) | 0u;
        v.productVersionLS = (0u << 16) | 0u;
        VersionInfo::StringBlock german;
        german.language = 0x0407;
        german.codePage = 0x04b0;
        german.fields = {
            {L"CompanyName", L"Ostrel"},
            {L"FileDescription", L"Ostrel Solitaire"},
            {L"FileVersion", L"1.0.0.0"},
            {L"InternalName", L"OstrelSolitaire"},
            {L"OriginalFilename", L"ostrel-solitaire"},
            {L"ProductName", L"Ostrel Solitaire"},
            {L"ProductVersion", L"1.0.0.0"},
            {L"SavePath", L"ostrel-solitaire"},
        };
        v.translations.push_back(std::move(german));
        return v;
    }();
    return info;
}

// The working directory is captured on the first call, so a later change of the current directory
// is not seen here.
AppInfo* AppInfo::getInstance() {
    static AppInfo instance(programVersionInfo());
    return &instance;
}

AppInfo::AppInfo(const VersionInfo& info) {
    m_userDirectoryMode = WORKING_DIRECTORY;
    m_workingDirectory = win32::getCurrentDirectory();

    const std::wstring module = win32::getModuleFileName();
    std::wstring file =
        module.substr(module.find_last_of(L'\\') == std::wstring::npos ? 0 : module.find_last_of(L'\\') + 1);
    // Only the last extension goes: "a.b.exe" gives "a.b". This name stays the save folder if the
    // version information supplies none.
    const size_t point = file.find_last_of(L'.');
    m_saveFolder = point == std::wstring::npos ? file : file.substr(0, point);

    if (!info.present) {
        return;
    }
    if (info.hasFixedPart) {
        // Each 32-bit half packs two numbers: 0x00010000 gives 1 and 0.
        m_version[0] = info.productVersionMS >> 16;
        m_version[1] = info.productVersionMS & 0xFFFF;
        m_version[2] = info.productVersionLS >> 16;
        m_version[3] = info.productVersionLS & 0xFFFF;
    }
    // Copies the first exact match and leaves `out` alone when the key is missing, so earlier
    // values survive. With the program's own table the save folder ends as "ostrel-solitaire", and
    // the update page stays empty.
    auto field = [](const VersionInfo::StringBlock& block, const wchar_t* name, std::wstring& out) {
        for (const auto& [key, value] : block.fields) {
            if (key == name) {
                out = value;
                return;
            }
        }
    };
    // Each translation in table order; InternalName before SavePath, so a
    // later block with only InternalName wins over an earlier SavePath.
    for (const VersionInfo::StringBlock& block : info.translations) {
        field(block, L"ProductName", m_productName);
        field(block, L"UpdatePage", m_updatePage);
        field(block, L"InternalName", m_saveFolder);
        field(block, L"SavePath", m_saveFolder);
    }
}

void AppInfo::getFileVersion(uint32_t& major, uint32_t& minor, uint32_t& build, uint32_t& revision) const {
    major = m_version[0];
    minor = m_version[1];
    build = m_version[2];
    revision = m_version[3];
}

namespace {
const wchar_t* environmentFolderOf(int32_t mode) {
    switch (mode) {
    case AppInfo::USER_PROFILE:
        return L"%USERPROFILE%";
    case AppInfo::APPLICATION_DATA:
        return L"%APPDATA%";
    case AppInfo::ALL_USERS_DATA:
        return L"%ALLUSERSPROFILE%";
    // The working directory needs no environment variable, and unknown modes have none; callers
    // must handle the null.
    default:
        return nullptr;
    }
}
} // namespace

void AppInfo::getUserDirectory(std::wstring& path) const {
    if (m_userDirectoryMode == WORKING_DIRECTORY) {
        path = m_workingDirectory;
        return;
    }
    const wchar_t* env = environmentFolderOf(m_userDirectoryMode);
    // An unknown mode gives an empty path, which createUserDirectory takes as nothing to create.
    if (!env) {
        path.clear();
        return;
    }
    path = win32::expandEnvironmentStrings(env) + L"\\" + m_saveFolder;
}

std::wstring AppInfo::getUserDirectory() const {
    std::wstring path;
    getUserDirectory(path);
    return path;
}

void AppInfo::createUserDirectory() const {
    // Windows always has its application-data folder; a fresh Linux account may
    // lack ~/.local/share, so that base is made first. Of the save folder itself
    // only the last level is created.
    if (const wchar_t* env = environmentFolderOf(m_userDirectoryMode)) {
        win32::createDirectories(win32::expandEnvironmentStrings(env));
    }
    const std::wstring path = getUserDirectory();
    if (!path.empty()) {
        win32::createDirectory(path);
    }
}

} // namespace Ostrel
