// The profile file "profile.prf": every profile, the active one's name and the
// highscores. The player's data must survive anything: the file is replaced
// atomically, the previous good file is kept as "profile.prf.bak", and a file
// that cannot be read is moved aside (never overwritten) with a log line.

#include "cards/rules/RuleKeywords.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/AppInfo.h"
#include "core/files/AtomicWrite.h"
#include "platform/crt/Utf16.h"
#include "platform/win32/FileSystem.h"
#include "progress/Profil.h"
#include "progress/RecordFormat.h"
#include "progress/SolitaireManager.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

namespace {

XMLNode* addChildNamed(XMLNode& parent, const wchar_t* name) {
    return parent.addChild(new XMLNode(name));
}

void addItems(XMLNode& element, const std::vector<std::wstring>& items) {
    for (const auto& item : items)
        element.addProperty(new XMLProperty(item));
}

void readItems(const XMLNode& element, std::vector<std::wstring>& out) {
    for (const XMLProperty* item : element.getProperties())
        out.push_back(item->getValue());
}

// A wildcard or joker: suit and value keywords. A pair that names no real card
// would reach the deal and the face look-ups, so it is dropped.
bool readCardPair(const XMLNode& element, CardPair& pair) {
    pair = {3, 0};
    if (const XMLAttribute* a = element.findAttribute(L"FARBE"))
        pair.first = colourRuleFromText(a->getValue());
    if (const XMLAttribute* a = element.findAttribute(L"WERT"))
        pair.second = valueRuleFromText(a->getValue());
    if (pair.first < 0 || pair.first > 3 || pair.second < 0 || pair.second > 12) {
        Ostrel::logWarning(L"profile: a " + element.getName() + L" that names no card is dropped");
        return false;
    }
    return true;
}

void writeCardPair(XMLNode& parent, const wchar_t* name, const CardPair& pair) {
    XMLNode* element = addChildNamed(parent, name);
    element->addAttribute(new XMLAttribute(L"FARBE", colourRuleToText(pair.first)));
    element->addAttribute(new XMLAttribute(L"WERT", valueRuleToText(pair.second)));
}

bool fileExists(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool readHostFile(const std::string& hostPath, std::string& bytes) {
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The first free name of "<path>.bad", "<path>.bad1", ...
std::string asideName(const std::string& hostPath) {
    std::string name = hostPath + ".bad";
    for (int i = 1; fileExists(name) && i < 1000; ++i)
        name = hostPath + ".bad" + std::to_string(i);
    return name;
}

std::wstring wide(const std::string& hostPath) {
    return win32::hostToWide(hostPath);
}

} // namespace

// --- one profile ----------------------------------------------------------

void Profil::loadLevelResult(LevelResult& record, XMLNode& element) {
    if (const XMLAttribute* a = element.findAttribute(L"LEVEL"))
        record.m_levelIndex = readCounter(*a);
    if (const XMLAttribute* a = element.findAttribute(L"RESULT"))
        record.m_result = a->asInt();
    if (const XMLAttribute* a = element.findAttribute(L"STARS_FOUND"))
        record.m_bestStars = record.m_runStars = readCounter(*a);
}

void Profil::saveLevelResult(const LevelResult& record, XMLNode& element) {
    element.addAttribute(new XMLAttribute(L"LEVEL", record.m_levelIndex));
    element.addAttribute(new XMLAttribute(L"RESULT", static_cast<uint32_t>(record.m_result)));
    element.addAttribute(new XMLAttribute(L"STARS_FOUND", record.m_bestStars));
}

void Profil::loadChapterResult(KapitelResult& record, XMLNode& element) {
    if (const XMLAttribute* a = element.findAttribute(L"KAPITEL"))
        record.m_chapterIndex = readCounter(*a);
    if (const XMLAttribute* a = element.findAttribute(L"RESULT"))
        record.m_result = a->asInt();
    for (XMLNode* child : element.getChildren()) {
        if (child->getName() != L"LEVEL")
            continue;
        LevelResult level;
        loadLevelResult(level, *child);
        record.m_levels.push_back(level);
    }
}

void Profil::saveChapterResult(const KapitelResult& record, XMLNode& element) {
    element.addAttribute(new XMLAttribute(L"KAPITEL", record.m_chapterIndex));
    element.addAttribute(new XMLAttribute(L"RESULT", static_cast<uint32_t>(record.m_result)));
    for (const LevelResult& level : record.m_levels)
        saveLevelResult(level, *addChildNamed(element, L"LEVEL"));
}

void Profil::load(XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"NAME"))
        setName(a->getValue());
    if (const XMLNode* t = node.findChild(L"TUTORIAL")) {
        if (const XMLAttribute* show = t->findAttribute(L"SHOW"))
            m_showTutorials = show->asBool();
        readItems(*t, m_seenTutorials);
    }
    if (const XMLNode* t = node.findChild(L"SOLITAIRE_TUTORIALS"))
        readItems(*t, m_seenGameTutorials);
    if (const XMLNode* t = node.findChild(L"STORY"))
        readItems(*t, m_seenStory);
    if (const XMLNode* t = node.findChild(L"UNLOCKS"))
        readItems(*t, m_unlocks);
    if (XMLNode* campaign = node.findChild(L"KAMPAGNE")) {
        m_campaign.clear();
        for (XMLNode* child : campaign->getChildren()) {
            if (child->getName() != L"KAPITEL")
                continue;
            KapitelResult record;
            loadChapterResult(record, *child);
            m_campaign.push_back(std::move(record));
        }
    }
    const std::pair<const wchar_t*, XMLNode*> blocks[] = {
        {L"PROFILE_DATA", &m_variantData}, {L"STATISTIK", &m_statistik}, {L"ACHIVEMENT_DATA", &m_achivements}};
    for (const auto& [key, block] : blocks) {
        if (XMLNode* child = node.findChild(key)) {
            block->clear();
            *block = *child;
        }
    }
    for (const wchar_t* key : {L"WILDCARD", L"JOKER"}) {
        CardPairList& list = key[0] == L'W' ? m_wildcards : m_jokers;
        for (XMLNode* child : node.getChildren()) {
            CardPair pair;
            if (child->getName() == key && readCardPair(*child, pair))
                list.push_back(pair);
        }
    }
    if (const XMLNode* gods = node.findChild(L"PERCENT_GODS")) {
        const auto& items = gods->getProperties();
        for (size_t i = 0; i < items.size(); ++i)
            m_godPercent[std::min(i, m_godPercent.size() - 1)] = items[i]->asFloat();
    }
    if (const XMLAttribute* a = node.findAttribute(L"POINTS"))
        m_points = a->asFloat();
}

void Profil::save(XMLNode& node) {
    NamedObject::save(node);
    XMLNode* tutorial = addChildNamed(node, L"TUTORIAL");
    tutorial->addAttribute(new XMLAttribute(L"SHOW", m_showTutorials));
    addItems(*tutorial, m_seenTutorials);
    addItems(*addChildNamed(node, L"SOLITAIRE_TUTORIALS"), m_seenGameTutorials);
    addItems(*addChildNamed(node, L"STORY"), m_seenStory);
    XMLNode* campaign = addChildNamed(node, L"KAMPAGNE");
    for (const KapitelResult& record : m_campaign)
        saveChapterResult(record, *addChildNamed(*campaign, L"KAPITEL"));
    addItems(*addChildNamed(node, L"UNLOCKS"), m_unlocks);

    // The live stores while this profile is the one being played.
    if (m_applied)
        collectBlocks();
    const std::pair<const wchar_t*, XMLNode*> blocks[] = {
        {L"PROFILE_DATA", &m_variantData}, {L"STATISTIK", &m_statistik}, {L"ACHIVEMENT_DATA", &m_achivements}};
    for (const auto& [key, block] : blocks) {
        block->setName(key);
        node.addChild(new XMLNode(*block));
    }
    for (const CardPair& pair : m_wildcards)
        writeCardPair(node, L"WILDCARD", pair);
    for (const CardPair& pair : m_jokers)
        writeCardPair(node, L"JOKER", pair);
    addExactFloat(node, L"POINTS", m_points);
    XMLNode* gods = addChildNamed(node, L"PERCENT_GODS");
    for (float charge : m_godPercent)
        gods->addProperty(new XMLProperty(charge, 16));
}

// --- the file ---------------------------------------------------------------

std::wstring ProfilManager::getFilePath() const {
    if (!m_path.empty())
        return m_path;
    return Ostrel::AppInfo::getInstance()->getUserDirectory() + L"\\profile.prf";
}

bool ProfilManager::parseFile(const std::string& hostPath, XMLNode& root, bool& exists) const {
    exists = fileExists(hostPath);
    if (!exists)
        return false;
    std::string bytes;
    if (!readHostFile(hostPath, bytes))
        return false;
    const std::wstring text = crt::decodeTextFile(bytes.data(), bytes.size());
    return root.load(text, 1);
}

namespace {

// Every file this program writes has the root "PROFILE" and ends with the
// highscores: a file without them was cut short or is not a profile file.
bool isWholeFile(const XMLNode& root) {
    return root.getName() == L"PROFILE" && root.findChild(L"HIGHSCORES");
}

bool hasProfiles(const XMLNode& root) {
    return root.findChild(L"PROFIL") != nullptr;
}

// What a save cut short leaves: the temporary files of the file and of its
// copy, and the second name the copy is made through. The file is read once
// at start, before any save of this run, so none of them is a save in progress.
void removeLeftovers(const std::string& host) {
    for (const std::string& file : {host, host + ".bak"})
        Ostrel::removeStaleWrites(win32::hostToWide(file), 0);
    const std::string link = host + ".bak.tmp";
    if (fileExists(link) && ::unlink(link.c_str()) == 0)
        Ostrel::logWarning(L"Removed \"" + wide(link) + L"\" left by a save that was cut short.");
}

} // namespace

void ProfilManager::loadRoot(XMLNode& root) {
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"PROFIL")
            m_profiles.push_back(new Profil(*child));
    sigListChanged.emit();
    if (const XMLAttribute* active = root.findAttribute(L"ACTIVE_PROFIL")) {
        Profil* previous = m_active;
        m_active = findProfil(active->getValue());
        sigActiveChanged.emit(previous, m_active);
    }
    if (XMLNode* highscores = root.findChild(L"HIGHSCORES"))
        SolitaireManager::instance()->loadHighscores(*highscores);
}

void ProfilManager::load() {
    Profil* previous = m_active;
    m_active = nullptr;
    sigActiveChanged.emit(previous, nullptr);
    for (Profil* p : m_profiles)
        p->release();
    m_profiles.clear();
    sigListChanged.emit();
    m_saveBlocked = false;
    m_fileTrouble = ProfilFileTrouble::none;

    const std::wstring path = getFilePath();
    std::string host;
    if (!win32::resolvePath(path, host, true))
        host = win32::toHostPath(path);
    const std::string backup = host + ".bak";
    removeLeftovers(host);

    XMLNode root;
    bool exists = false;
    const bool parsed = parseFile(host, root, exists);
    if (parsed && isWholeFile(root)) {
        loadRoot(root);
        return;
    }
    if (exists) {
        // Damaged or cut short: moved aside, so that no later save makes it
        // the last good copy and the player's data in it stays on the disk.
        m_fileTrouble = ProfilFileTrouble::damaged;
        const std::string aside = asideName(host);
        if (::rename(host.c_str(), aside.c_str()) == 0) {
            Ostrel::logError(L"profile file \"" + path + L"\" is damaged or incomplete; it is kept as \"" +
                             wide(aside) + L"\"");
        } else {
            Ostrel::logError(L"profile file \"" + path + L"\" is damaged and cannot be moved aside (" +
                             win32::hostToWide(std::strerror(errno)) + L"); profiles will not be saved");
            m_saveBlocked = true;
        }
    }
    // The last good copy, when there is one.
    XMLNode last;
    bool backupExists = false;
    const bool backupParsed = parseFile(backup, last, backupExists);
    if (backupParsed && isWholeFile(last)) {
        Ostrel::logWarning(L"profiles are read from the last good copy \"" + wide(backup) + L"\"");
        if (exists)
            m_fileTrouble = ProfilFileTrouble::restored;
        loadRoot(last);
        return;
    }
    // No whole copy anywhere: what can still be read of either.
    if (parsed && hasProfiles(root)) {
        Ostrel::logWarning(L"profiles are read from what is left of \"" + path + L"\"");
        loadRoot(root);
    } else if (backupParsed && hasProfiles(last)) {
        Ostrel::logWarning(L"profiles are read from what is left of \"" + wide(backup) + L"\"");
        loadRoot(last);
    }
}

void ProfilManager::saveRoot(XMLNode& root) {
    for (Profil* p : m_profiles) {
        auto* element = new XMLNode(L"PROFIL");
        p->save(*element);
        root.addChild(element);
    }
    if (m_active)
        root.addAttribute(new XMLAttribute(L"ACTIVE_PROFIL", m_active->getName()));
    auto* highscores = new XMLNode(L"HIGHSCORES");
    SolitaireManager::instance()->saveHighscores(*highscores);
    root.addChild(highscores);
}

bool ProfilManager::save() {
    const std::wstring path = getFilePath();
    if (m_saveBlocked) {
        Ostrel::logError(L"profiles are not saved: the damaged file \"" + path + L"\" could not be set aside");
        return false;
    }
    XMLNode root(L"PROFILE");
    saveRoot(root);

    std::string host;
    if (!win32::resolvePath(path, host, true)) {
        Ostrel::logError(L"profiles are not saved: the folder of \"" + path + L"\" does not exist");
        return false;
    }
    // The file about to be replaced becomes the last good copy, but only a
    // whole one: a damaged file never takes the place of a good copy. A
    // second name for the same file, renamed over the copy, keeps the file
    // itself in place the whole time; where links are not possible the bytes
    // are copied.
    XMLNode current;
    bool exists = false;
    if (parseFile(host, current, exists) && isWholeFile(current)) {
        const std::string backup = host + ".bak";
        const std::string link = host + ".bak.tmp";
        ::unlink(link.c_str());
        bool kept = ::link(host.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), backup.c_str()) == 0;
        // Renaming a name over another name of the same file leaves both.
        ::unlink(link.c_str());
        if (!kept) {
            std::string bytes;
            kept = readHostFile(host, bytes) && Ostrel::writeFileAtomically(win32::hostToWide(backup), bytes);
        }
        if (!kept)
            Ostrel::logWarning(L"no copy of the previous profile file could be kept");
    } else if (exists) {
        Ostrel::logWarning(L"the profile file \"" + path + L"\" is not whole; it is not kept as the last good copy");
    }
    return root.save(path);
}

} // namespace Solitaire
