#pragma once
// The catalogue tree read from "data\Level\Level.dat": categories, games and
// variants, with their overrides of the table style, their preview pictures,
// the medal goals of campaign levels and the per-variant player data.

#include "core/NamedObject.h"
#include "core/data/XMLNode.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Ostrel {
class Texture2D;
}

namespace Solitaire {

class Statistik;
class HighscoreEintrag;
struct KapitelResult;

// Overrides that a category, a game or a variant may set for the variants below it.
struct StyleOverrides {
    int8_t m_useRightMouse = 0; // 0 inherit, 1 on, -1 off
    bool m_hasGameStyle = false;
    std::wstring m_gameStyle;
    bool m_hasKartenset = false;
    std::wstring m_kartenset;
    bool m_hasBackground = false;
    std::wstring m_background;
    bool m_hasRandomFactor = false;
    float m_randomFactor = 0.0f;
    bool m_hasScale = false;
    float m_scale = 0.4f;
    int16_t m_alternativeBackground = 0; // above 0 on, below 0 off, 0 inherit

    void read(Ostrel::XMLNode& node);
};

class SolVariant : public Ostrel::NamedObject {
public:
    explicit SolVariant(Ostrel::XMLNode& node);
    ~SolVariant() override;

    // Medal of a finished game, 1 (none) to 4 (gold).
    uint32_t computeMedal(const float& points, const float& time, const uint32_t& starsFound,
                          const uint32_t& cardsLeft, const float& doneRatio, const Statistik& game) const;
    void getGoalKinds(bool& points, bool& time, bool& stars, bool& cardsLeft, bool& combo) const;

    std::wstring m_file;
    std::wstring m_tutorialFile;
    // Named in the data (a file that should be there), not made from the game file's name.
    bool m_tutorialFileNamed = false;
    std::wstring m_helpFile;
    Ostrel::Texture2D* m_preview = nullptr;
    std::wstring m_previewFile;
    std::wstring m_textId;
    std::wstring m_gameNameTextId;
    std::wstring m_startTutorial;
    std::wstring m_extendedTutorial;
    std::wstring m_showTutorial;
    Ostrel::XMLNode m_quickSave;
    std::vector<HighscoreEintrag*> m_highscores;
    Statistik* m_statistik = nullptr;
    bool m_showInSelection = true;
    StyleOverrides m_overrides;

    // Goal rows: column 0 gold, 1 silver, 2 bronze.
    std::array<float, 3> m_points{0.0f, 0.0f, 0.0f};
    std::array<float, 3> m_time{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::max()};
    std::array<uint32_t, 3> m_extraCards{0, 0, 0};
    uint32_t m_starCount = 0;
    std::array<uint32_t, 3> m_restCards{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::array<float, 3> m_ratio{0.0f, 0.0f, 0.0f};
    std::array<uint32_t, 3> m_combo{0, 0, 0};

    std::wstring m_unlocksPre;
    std::wstring m_unlocks;
    bool m_extraBanner = false;
};

// Progress of a chapter toward a chapter medal.
struct ChapterProgress {
    int32_t m_target = 0; // 2 bronze, 3 silver, 4 gold
    uint32_t m_goldMissing = 0;
    uint32_t m_silverMissing = 0;
    uint32_t m_bronzeMissing = 0;
    uint32_t m_starsMissing = 0;
    uint32_t m_gold = 0;
    uint32_t m_silver = 0;
    uint32_t m_bronze = 0;
    uint32_t m_starsFound = 0;
    uint32_t m_starsTotal = 0;
};

class SolSolitaire : public Ostrel::NamedObject {
public:
    explicit SolSolitaire(Ostrel::XMLNode& node);
    ~SolSolitaire() override;

    // 0 (locked, no medal) to 4 (gold).
    int32_t computeChapterMedal(const KapitelResult& chapter) const;
    // 2 target reached, 1 no target to work toward, 0 counts of what is missing filled.
    int32_t computeChapterProgress(const KapitelResult& chapter, ChapterProgress& progress, const bool& best) const;

    SolVariant* findVariant(const std::wstring& name) const;

    std::vector<SolVariant*> m_variants;
    Ostrel::Texture2D* m_preview = nullptr;
    std::wstring m_previewFile;
    std::wstring m_textId;
    bool m_showInSelection = true;
    StyleOverrides m_overrides;
    std::array<uint32_t, 3> m_goldLevels{0, 0, 0};
    std::array<uint32_t, 3> m_silverLevels{0, 0, 0};
    std::array<uint32_t, 3> m_bronzeLevels{0, 0, 0};
    std::array<uint32_t, 3> m_extraCards{0, 0, 0};
    uint32_t m_starCount = 0;
    bool m_extraBanner = false;
};

class SolCategorie : public Ostrel::NamedObject {
public:
    explicit SolCategorie(Ostrel::XMLNode& node);
    ~SolCategorie() override;

    SolSolitaire* findGame(const std::wstring& name) const;

    std::vector<SolSolitaire*> m_games;
    std::wstring m_textId;
    bool m_showInSelection = true;
    StyleOverrides m_overrides;
    bool m_isStory = false;
    bool m_extraBanner = false;
};

// A goal row from a list attribute: the first value fills all three columns,
// a second the last two, a third the last. Returns the number of values.
size_t readGoalRow(const Ostrel::XMLNode& node, const wchar_t* key, std::array<float, 3>& row);
size_t readGoalRow(const Ostrel::XMLNode& node, const wchar_t* key, std::array<uint32_t, 3>& row,
                   std::vector<std::wstring>* words = nullptr);

} // namespace Solitaire
