// The command line and the configuration file "config.cfg".

#include "core/files/AppInfo.h"
#include "core/files/AtomicWrite.h"
#include "core/files/File.h"
#include "core/Logger.h"
#include "core/files/Path.h"
#include "core/Utilities.h"
#include "core/data/XMLNode.h"
#include "engine/CommandLine.h"
#include "engine/ConfigCheck.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/UserGlobals.h"
#include "platform/win32/FileSystem.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace Ostrel {

bool OstrelEngine::parseCommandLine(const char* line) {
    if (m_initialised)
        return false;
    MyLogger_buff& logger = MyLogger_buff::getInstance();
    logger.setPriority(200, LOG_MASK_ERROR | LOG_MASK_WARNING | LOG_MASK_MISC);
    bool showVideo = true;
    bool showConsole = false;
    bool showConsoleFirst = false;
    bool debug = false;
    m_consoleEnabled = false;
    instancingSwitch() = false;

    for (const CommandLineOption& o : splitCommandLine(line ? line : "")) {
        const std::string& key = o.key;
        if (key == "LOG_MISC")
            logger.setPriority(commandLineInteger(o.value), LOG_MASK_MISC);
        else if (key == "LOG_WARNING")
            logger.setPriority(commandLineInteger(o.value), LOG_MASK_WARNING);
        else if (key == "LOG_ERROR")
            logger.setPriority(commandLineInteger(o.value), LOG_MASK_ERROR);
        else if (key == "SHOW_CONSOLE")
            showConsole = commandLineInteger(o.value) != 0;
        else if (key == "ENABLE_INGAME_CONSOLE")
            m_consoleEnabled = commandLineInteger(o.value) != 0;
        else if (key == "SHOW_CONSOLE_FIRST")
            showConsoleFirst = commandLineInteger(o.value) != 0;
        else if (key == "VISUAL_DEBUGGER")
            commandLineInteger(o.value);
        else if (key == "SHOW_VIDEO")
            showVideo = commandLineInteger(o.value) != 0;
        else if (key == "DEBUG")
            debug = commandLineInteger(o.value) != 0;
        else if (key == "INSTANCING")
            instancingSwitch() = commandLineInteger(o.value) != 0;
        else if (key == "SEARCHPATH")
            searchDirectories.push_back(ansiToWide(o.value));
        else if (key == "APPPATH")
            m_appInfo->setSaveFolder(ansiToWide(o.value));
        else if (key == "APPTITLE")
            m_mainWindow.setTitle(ansiToWide(o.value), true);
    }
    m_params.m_showVideo = showVideo;
    m_showConsole = showConsole;
    m_showConsoleFirst = showConsoleFirst;
    m_debug = debug;
    return true;
}

namespace {

// A file that is there but cannot be read would be replaced by the defaults
// at exit; it is kept under another name instead (moved, or copied when what
// can be read of it is used), so the player's settings are not lost without
// a trace. A copy kept before is never overwritten: the next one gets a number.
void keepDamagedFile(const std::wstring& path, bool move) {
    std::string host;
    if (!win32::resolvePath(path, host))
        return;
    std::string bytes;
    if (!move) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(host, ec);
        bytes.resize(ec ? 0 : size_t(size));
        FILE* f = std::fopen(host.c_str(), "rb");
        if (!f)
            return;
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    for (int n = 1; n <= 99; ++n) {
        const std::string suffix = n == 1 ? ".unreadable" : ".unreadable" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(host + suffix, ec) || ec)
            continue;
        const bool kept = move ? std::rename(host.c_str(), (host + suffix).c_str()) == 0
                               : writeFileAtomically(win32::hostToWide(host + suffix), bytes);
        if (!kept)
            break;
        logWarning(L"The configuration file \"" + win32::hostToWide(host) +
                   (move ? L"\" cannot be read; it is kept as \"" : L"\" is damaged or incomplete; a copy is kept as \"") +
                   win32::hostToWide(host + suffix) +
                   (move ? L"\" and the start values are used." : L"\" and what can be read of it is used."));
        return;
    }
    logWarning(L"The configuration file \"" + shownPath(path) + L"\" cannot be read; the start values are used.");
}

// Every file the program writes has this root, and the engine's block, which
// comes last, ends with the texture settings: without them the file was cut
// short or is not a configuration file.
bool isWholeConfig(XMLNode& root) {
    const XMLNode* engine = root.findChild(L"ENGINE_PARAMS");
    return root.getName() == L"OstrelParams" && root.findChild(L"API_PARAMS") && engine &&
           engine->findChild(L"TEXINITPARAMS");
}

} // namespace

bool OstrelEngine::loadConfig(std::wstring path) {
    m_configPath = path;
    // What a save killed before its rename left behind.
    removeStaleWrites(path);
    XMLNode root;
    if (!root.load(path)) {
        if (File::exists(path, nullptr))
            keepDamagedFile(path, true);
        return false;
    }
    if (!isWholeConfig(root))
        keepDamagedFile(path, false);
    bool result = true;
    if (XMLNode* engine = root.findChild(L"ENGINE_PARAMS")) {
        m_params.read(*engine);
        checkStartParams(m_params);
    }
    if (XMLNode* api = root.findChild(L"API_PARAMS"); api && m_userGlobals)
        result = m_userGlobals->readUserParams(*api) && result;
    return result;
}

bool OstrelEngine::saveConfig(std::wstring path) {
    XMLNode root(L"OstrelParams");
    XMLNode* api = root.addChild(new XMLNode(L"API_PARAMS"));
    if (m_userGlobals)
        m_userGlobals->writeUserParams(*api);
    XMLNode* engine = root.addChild(new XMLNode(L"ENGINE_PARAMS"));
    m_params.write(*engine);
    if (!root.save(path))
        logWarning(L"The configuration file \"" + shownPath(path) + L"\" could not be written.");
    return true;
}

bool OstrelEngine::saveConfig() {
    if (m_configPath.empty())
        return false;
    return saveConfig(m_configPath);
}

} // namespace Ostrel
