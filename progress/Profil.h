#pragma once
// A player: seen tutorials, unlock names, campaign results, carried wildcards
// and jokers, special-power charges, points, and the stored blocks of the
// shared stores (per-variant data, statistics, achievements). The manager
// holds every profile, marks one active and keeps them in "profile.prf".

#include "core/NamedObject.h"
#include "core/data/XMLNode.h"
#include "progress/CampaignResult.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Solitaire {

using CardPair = std::pair<int32_t, int32_t>; // suit, value
using CardPairList = std::vector<CardPair>;

class Profil : public Ostrel::NamedObject {
public:
    explicit Profil(const std::wstring& name);
    explicit Profil(Ostrel::XMLNode& node);
    ~Profil() override;

    // Tutorials and story strips, sorted into three lists by their prefix.
    bool isTutorialEnabled(const std::wstring& name) const;
    bool shouldShowTutorial(const std::wstring& name) const;
    void markTutorialSeen(const std::wstring& name);
    bool hasSeenTutorial(const std::wstring& name) const;
    bool getShowTutorials() const { return m_showTutorials; }
    void setShowTutorials(bool show) { m_showTutorials = show; }
    void resetStory() { m_seenStory.clear(); }
    void resetTutorials();

    void addUnlock(const std::wstring& name, bool temporary);
    bool hasUnlock(const std::wstring& name) const;

    KapitelResult* findChapterResult(uint32_t chapterIndex);
    // One list of level names per campaign chapter; only the counts matter.
    void syncCampaign(const std::vector<std::vector<std::wstring>>& campaign);
    bool unlockChapter(uint32_t chapterIndex);
    bool openNextLevel(uint32_t chapter, uint32_t level, uint32_t& openedChapter, uint32_t& openedLevel,
                       bool crossChapters);
    void unlockAllChapters();
    void syncStarsFound();

    CardPairList getWildcards() const { return m_wildcards; }
    CardPairList getJokers() const { return m_jokers; }
    void setWildcards(const CardPairList& pairs);
    void setJokers(const CardPairList& pairs);
    float getPoints() const { return m_points; }
    void setPoints(float points) { m_points = points; }
    float getGodPercent(uint32_t index) const;
    void setGodPercent(uint32_t index, float charge);
    uint32_t getGodCount() const { return static_cast<uint32_t>(m_godPercent.size()); }

    // The shared stores: loaded from the blocks, and written back into them.
    void applyToGame();
    void collectFromGame();
    bool isApplied() const { return m_applied; }

    // One "PROFIL" element.
    void load(Ostrel::XMLNode& node) override;
    void save(Ostrel::XMLNode& node) override;
    static void loadChapterResult(KapitelResult& record, Ostrel::XMLNode& element);
    static void saveChapterResult(const KapitelResult& record, Ostrel::XMLNode& element);
    static void loadLevelResult(LevelResult& record, Ostrel::XMLNode& element);
    static void saveLevelResult(const LevelResult& record, Ostrel::XMLNode& element);

    const std::vector<std::wstring>& getSeenTutorials() const { return m_seenTutorials; }
    const std::vector<std::wstring>& getSeenStory() const { return m_seenStory; }
    const std::vector<std::wstring>& getSeenGameTutorials() const { return m_seenGameTutorials; }
    const std::vector<std::wstring>& getUnlocks() const { return m_unlocks; }
    const std::vector<std::wstring>& getTemporaryUnlocks() const { return m_temporaryUnlocks; }
    std::vector<KapitelResult>& getCampaign() { return m_campaign; }
    Ostrel::XMLNode& getVariantDataBlock() { return m_variantData; }
    Ostrel::XMLNode& getStatistikBlock() { return m_statistik; }
    Ostrel::XMLNode& getAchivementBlock() { return m_achivements; }

private:
    void collectBlocks();

    std::vector<std::wstring> m_seenTutorials;
    bool m_showTutorials = true;
    bool m_applied = false;
    std::vector<std::wstring> m_seenStory;
    std::vector<std::wstring> m_seenGameTutorials;
    std::vector<std::wstring> m_unlocks;
    std::vector<std::wstring> m_temporaryUnlocks;
    Ostrel::XMLNode m_variantData;
    Ostrel::XMLNode m_statistik;
    Ostrel::XMLNode m_achivements;
    CardPairList m_wildcards;
    CardPairList m_jokers;
    std::vector<KapitelResult> m_campaign;
    std::vector<float> m_godPercent;
    float m_points = 0.0f;
};

// What the last read of the profile file found wrong with it.
enum class ProfilFileTrouble {
    none,
    // The file was damaged or cut short; the last good copy was read.
    restored,
    // The file was damaged or cut short and no whole copy was left.
    damaged,
};

class ProfilManager {
public:
    static ProfilManager* instance();
    ~ProfilManager();
    ProfilManager(const ProfilManager&) = delete;
    ProfilManager& operator=(const ProfilManager&) = delete;

    sigslot::signal0 sigListChanged;
    sigslot::signal2<Profil*, Profil*> sigActiveChanged; // old, new

    // Takes over the caller's reference.
    void addProfil(Profil* profil);
    // Releases the profile only when it was listed.
    void removeProfil(Profil* profil);
    void setActiveProfil(Profil* profil);
    Profil* getActiveProfil() const { return m_active; }
    Profil* findProfil(const std::wstring& name) const;
    Profil* getProfilAt(uint32_t index) const;
    uint32_t getProfilCount() const { return static_cast<uint32_t>(m_profiles.size()); }
    void syncCampaign(const std::vector<std::vector<std::wstring>>& campaign);

    // The profile file: "profile.prf" in the user data folder unless set.
    void setFilePath(const std::wstring& path) { m_path = path; }
    std::wstring getFilePath() const;
    void load();
    // False when the file was not written (nothing changed on the disk then).
    bool save();
    void loadRoot(Ostrel::XMLNode& root);
    void saveRoot(Ostrel::XMLNode& root);
    // True while a damaged profile file could not be set aside: writing would
    // replace the only copy of the player's data, so saves are refused.
    bool isSaveBlocked() const { return m_saveBlocked; }
    // Set by load; the player is to be told of anything but none.
    ProfilFileTrouble getFileTrouble() const { return m_fileTrouble; }

    // Drops every profile without signals (tests, process exit).
    void clear();

private:
    ProfilManager() = default;
    bool parseFile(const std::string& hostPath, Ostrel::XMLNode& root, bool& exists) const;

    std::vector<Profil*> m_profiles;
    Profil* m_active = nullptr;
    std::wstring m_path;
    bool m_saveBlocked = false;
    ProfilFileTrouble m_fileTrouble = ProfilFileTrouble::none;
};

} // namespace Solitaire
