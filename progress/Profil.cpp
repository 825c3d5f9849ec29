/*
 * Keeps each player's progress and the list of players. A profile answers what has been seen,
 * unlocked and opened; in its campaign records a result below 1 is locked, 1 is open and 2 or more
 * holds a medal. Statistics, achievements and variant data live in shared stores during play:
 * applyToGame fills the stores from the profile's blocks, and collectFromGame copies them back.
 * The manager owns one reference per listed profile, and its active pointer is an uncounted one.
 */
#include "progress/Profil.h"

#include "progress/Achivement.h"
#include "progress/CatalogueServices.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"

#include <algorithm>

namespace Solitaire {

namespace {

bool startsWith(const std::wstring& name, const wchar_t* prefix) {
    return name.rfind(prefix, 0) == 0;
}

bool contains(const std::vector<std::wstring>& list, const std::wstring& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Only ever raises: 0 becomes 1, while a medal result such as 3 stays 3, so reopening costs no
// progress.
void raiseToOpen(int32_t& result) {
    if (result < 1)
        result = 1;
}

// At least 1, so that m_godPercent is never empty; the clamps below compute size() - 1, which
// would wrap around for an empty vector.
uint32_t godCount() {
    const uint32_t n = CatalogueServices::get().getGodCount();
    return n == 0 ? 1 : n;
}

} // namespace

Profil::Profil(const std::wstring& name) : NamedObject(name), m_godPercent(godCount(), 0.0f) {}

// The charges must be sized before load runs, because load clamps its indexes to the size of
// m_godPercent.
Profil::Profil(Ostrel::XMLNode& node) : NamedObject(node), m_godPercent(godCount(), 0.0f) {
    load(node);
}

Profil::~Profil() = default;

bool Profil::isTutorialEnabled(const std::wstring& name) const {
    if (startsWith(name, L"STORY") || startsWith(name, L"SOLITAIRE_"))
        return true;
    return m_showTutorials;
}

// Story strips ignore the tutorial switch and depend only on having been seen; the other two kinds
// also need the switch to be on.
bool Profil::shouldShowTutorial(const std::wstring& name) const {
    if (startsWith(name, L"STORY"))
        return !contains(m_seenStory, name);
    if (startsWith(name, L"SOLITAIRE_"))
        return m_showTutorials && !contains(m_seenGameTutorials, name);
    return m_showTutorials && !contains(m_seenTutorials, name);
}

// Each branch checks first, so no name is stored twice. The SOLITAIRE_ check includes the switch:
// with tutorials off, such a name is not recorded. Names without either prefix are recorded
// whatever the switch says.
void Profil::markTutorialSeen(const std::wstring& name) {
    if (startsWith(name, L"STORY")) {
        if (shouldShowTutorial(name))
            m_seenStory.push_back(name);
    } else if (startsWith(name, L"SOLITAIRE_")) {
        if (shouldShowTutorial(name))
            m_seenGameTutorials.push_back(name);
    } else if (!hasSeenTutorial(name)) {
        m_seenTutorials.push_back(name);
    }
}

// Searches the general list only; names that markTutorialSeen files under STORY or SOLITAIRE_ are
// not found here.
bool Profil::hasSeenTutorial(const std::wstring& name) const {
    return contains(m_seenTutorials, name);
}

// The story list is kept; resetStory clears that one.
void Profil::resetTutorials() {
    m_seenTutorials.clear();
    m_seenGameTutorials.clear();
}

// Temporary unlocks count in hasUnlock but are not written by save, so they last no longer than
// this object. A permanent unlock replaces a temporary one of the same name.
void Profil::addUnlock(const std::wstring& name, bool temporary) {
    if (temporary) {
        if (!contains(m_temporaryUnlocks, name))
            m_temporaryUnlocks.push_back(name);
        return;
    }
    if (contains(m_unlocks, name))
        return;
    m_temporaryUnlocks.erase(std::remove(m_temporaryUnlocks.begin(), m_temporaryUnlocks.end(), name),
                             m_temporaryUnlocks.end());
    m_unlocks.push_back(name);
}

bool Profil::hasUnlock(const std::wstring& name) const {
    return contains(m_unlocks, name) || contains(m_temporaryUnlocks, name);
}

// Matches the stored index, not the position, as records may lie in any order. The pointer is
// invalid once m_campaign grows.
KapitelResult* Profil::findChapterResult(uint32_t chapterIndex) {
    for (KapitelResult& k : m_campaign)
        if (k.m_chapterIndex == chapterIndex)
            return &k;
    return nullptr;
}

void Profil::syncCampaign(const std::vector<std::vector<std::wstring>>& campaign) {
    const uint32_t chapters = static_cast<uint32_t>(campaign.size());
    // Indexes rather than pointers, since emplace_back may move the records.
    std::vector<uint32_t> added;
    // Each round fills the lowest gap: with chapters 0 and 2 stored and four in the campaign, it
    // adds 1 and then 3.
    while (m_campaign.size() < chapters) {
        uint32_t missing = 0;
        while (findChapterResult(missing))
            ++missing;
        if (missing >= chapters)
            break;
        m_campaign.emplace_back(missing, static_cast<uint32_t>(campaign[missing].size()));
        added.push_back(missing);
    }
    // A chapter the campaign has gained since the profile was written opens
    // when the one before it already holds its medal, as finishing that one
    // would have opened it; otherwise a player who had finished the campaign
    // could never reach it.
    for (uint32_t index : added) {
        // A chapter opened here stands at 1, still below 2, so a second new chapter right behind
        // it is not opened as well.
        const KapitelResult* before = index > 0 ? findChapterResult(index - 1) : nullptr;
        KapitelResult* chapter = findChapterResult(index);
        if (!before || !chapter || before->m_result < 2)
            continue;
        raiseToOpen(chapter->m_result);
        if (LevelResult* first = chapter->findLevelResult(0))
            raiseToOpen(first->m_result);
    }
    // A chapter that has gained levels since the profile was written gets
    // locked records for them, so their results can be kept; stored records
    // stay as they are.
    for (KapitelResult& chapter : m_campaign) {
        // Records of chapters the campaign no longer has are kept untouched; the check also keeps
        // the index into campaign in range.
        if (chapter.m_chapterIndex >= chapters)
            continue;
        const uint32_t levels = static_cast<uint32_t>(campaign[chapter.m_chapterIndex].size());
        for (uint32_t i = 0; i < levels; ++i)
            if (!chapter.findLevelResult(i)) {
                LevelResult added;
                added.m_levelIndex = i;
                chapter.m_levels.push_back(added);
            }
    }
    // Gives a new player a place to start. In a fresh profile the front record is chapter 0,
    // because the loop above adds the lowest index first.
    if (!m_campaign.empty()) {
        KapitelResult& first = m_campaign.front();
        if (first.m_result == 0)
            first.m_result = 1;
        if (LevelResult* level = first.findLevelResult(0))
            if (level->m_result == 0)
                level->m_result = 1;
    }
}

// Takes the chapter that was finished and opens the one after it with its first level: 2 opens
// chapter 3. Returns false when that chapter or its level 0 has no record.
bool Profil::unlockChapter(uint32_t chapterIndex) {
    KapitelResult* next = findChapterResult(chapterIndex + 1);
    if (!next)
        return false;
    raiseToOpen(next->m_result);
    LevelResult* level = next->findLevelResult(0);
    if (!level)
        return false;
    raiseToOpen(level->m_result);
    return true;
}

// Tries the next level of the same chapter, then, if crossChapters allows, level 0 of the next
// chapter. After level 4 of a five-level chapter 1 it reports chapter 2, level 0. The output
// arguments are written only when it returns true.
bool Profil::openNextLevel(uint32_t chapter, uint32_t level, uint32_t& openedChapter, uint32_t& openedLevel,
                           bool crossChapters) {
    KapitelResult* current = findChapterResult(chapter);
    if (current) {
        if (LevelResult* next = current->findLevelResult(level + 1)) {
            raiseToOpen(next->m_result);
            openedChapter = chapter;
            openedLevel = level + 1;
            return true;
        }
    }
    if (!crossChapters)
        return false;
    KapitelResult* following = findChapterResult(chapter + 1);
    LevelResult* first = following ? following->findLevelResult(0) : nullptr;
    if (!first)
        return false;
    raiseToOpen(first->m_result);
    // The first level opens in either case; its chapter is raised only when the chapter just
    // played has a record.
    if (current)
        raiseToOpen(following->m_result);
    openedChapter = chapter + 1;
    openedLevel = 0;
    return true;
}

void Profil::unlockAllChapters() {
    for (KapitelResult& k : m_campaign) {
        raiseToOpen(k.m_result);
        for (LevelResult& l : k.m_levels)
            raiseToOpen(l.m_result);
    }
}

// Both counts become the larger one: best 2 and run 3 end as 3 and 3.
void Profil::syncStarsFound() {
    for (KapitelResult& k : m_campaign)
        for (LevelResult& l : k.m_levels)
            l.m_bestStars = l.m_runStars = std::max(l.m_bestStars, l.m_runStars);
}

void Profil::setWildcards(const CardPairList& pairs) {
    m_wildcards = pairs;
}

void Profil::setJokers(const CardPairList& pairs) {
    m_jokers = pairs;
}

// An index past the end reads the last charge: with three entries, index 7 gives entry 2.
// setGodPercent clamps the same way, so there it overwrites the last entry.
float Profil::getGodPercent(uint32_t index) const {
    return m_godPercent[std::min<size_t>(index, m_godPercent.size() - 1)];
}

void Profil::setGodPercent(uint32_t index, float charge) {
    m_godPercent[std::min<size_t>(index, m_godPercent.size() - 1)] = charge;
}

// The stores are shared, so the profile played before must go through collectFromGame first. If it
// stayed marked as applied, its next save would collect this player's data into its own blocks.
void Profil::applyToGame() {
    m_applied = true;
    StatistikSet::instance()->reset();
    StatistikSet::instance()->loadList(m_statistik);
    AchivementList::instance()->resetAll();
    AchivementList::instance()->loadState(m_achivements);
    SolitaireManager::instance()->loadVariantData(m_variantData);
}

// Leaves m_applied alone, so save can use it to refresh the blocks in the middle of play. Each
// block is emptied first so that old content does not remain beside the new.
void Profil::collectBlocks() {
    m_variantData.clear();
    SolitaireManager::instance()->saveVariantData(m_variantData);
    m_statistik.clear();
    StatistikSet::instance()->saveList(m_statistik);
    m_achivements.clear();
    AchivementList::instance()->saveState(m_achivements);
}

void Profil::collectFromGame() {
    // From here on save writes the blocks as collected now and no longer reads the stores, which
    // may soon hold another player's data.
    m_applied = false;
    collectBlocks();
}

// --- the manager -------------------------------------------------------------

ProfilManager* ProfilManager::instance() {
    static ProfilManager manager;
    return &manager;
}

ProfilManager::~ProfilManager() {
    clear();
}

// Also lifts the save block and forgets the file trouble, as load does before reading.
void ProfilManager::clear() {
    m_active = nullptr;
    for (Profil* p : m_profiles)
        p->release();
    m_profiles.clear();
    m_saveBlocked = false;
    m_fileTrouble = ProfilFileTrouble::none;
}

void ProfilManager::addProfil(Profil* profil) {
    if (!profil || std::find(m_profiles.begin(), m_profiles.end(), profil) != m_profiles.end())
        return;
    m_profiles.push_back(profil);
    sigListChanged.emit();
    // The first profile added becomes active by itself; listeners hear of the longer list before
    // the change of player.
    if (!m_active) {
        m_active = profil;
        sigActiveChanged.emit(nullptr, profil);
    }
}

// No other profile becomes active in its place. Both signals go out before the release, so
// listeners still receive a live pointer.
void ProfilManager::removeProfil(Profil* profil) {
    if (!profil)
        return;
    const auto end = std::remove(m_profiles.begin(), m_profiles.end(), profil);
    const bool listed = end != m_profiles.end();
    m_profiles.erase(end, m_profiles.end());
    if (m_active == profil) {
        m_active = nullptr;
        sigActiveChanged.emit(profil, nullptr);
    }
    sigListChanged.emit();
    // The list's reference only: a profile the list never held is the caller's.
    if (listed)
        profil->release();
}

// Takes no reference and does not check the list; null leaves no player active. The signal is sent
// even when the profile was already active.
void ProfilManager::setActiveProfil(Profil* profil) {
    Profil* previous = m_active;
    m_active = profil;
    sigActiveChanged.emit(previous, profil);
}

// With equal names the first in list order wins; loadRoot finds the stored active player this way.
Profil* ProfilManager::findProfil(const std::wstring& name) const {
    for (Profil* p : m_profiles)
        if (p->getName() == name)
            return p;
    return nullptr;
}

Profil* ProfilManager::getProfilAt(uint32_t index) const {
    return index < m_profiles.size() ? m_profiles[index] : nullptr;
}

// Covers the profiles listed at this moment; addProfil does not sync, so one added later needs its
// own call.
void ProfilManager::syncCampaign(const std::vector<std::vector<std::wstring>>& campaign) {
    for (Profil* p : m_profiles)
        p->syncCampaign(campaign);
}

} // namespace Solitaire
