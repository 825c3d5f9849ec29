/*
 * Builds the catalogue tree from XML and judges finished games and chapters against the goals
 * stored in it. A SolCategorie makes one SolSolitaire for each GAME child, and that makes one
 * SolVariant for each VARIANTE child; every parent releases its children in its destructor. An
 * attribute that is absent leaves the member default, which for a goal means no limit. The level
 * results in a KapitelResult are what the chapter methods count and compare with the goal rows of
 * the game.
 */
#include "progress/SolCatalogue.h"

#include "graphics2d/Texture.h"
#include "progress/CampaignResult.h"
#include "progress/CatalogueServices.h"
#include "progress/Highscore.h"
#include "progress/RecordFormat.h"
#include "progress/Statistik.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

namespace {

// Leaves out untouched when the attribute is absent, so callers can put a default there first. An
// attribute that is present but empty still overwrites it, and the result tells the two cases
// apart.
bool readText(const XMLNode& node, const wchar_t* key, std::wstring& out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (a)
        out = a->getValue();
    return a != nullptr;
}

void readBool(const XMLNode& node, const wchar_t* key, bool& out) {
    if (const XMLAttribute* a = node.findAttribute(key))
        out = a->asBool();
}

// "FILE" up to its last point; empty when it has none.
std::wstring fileStem(const std::wstring& file) {
    // Only the last point counts: "a.b.dat" gives "a.b".
    const size_t dot = file.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : file.substr(0, dot);
}

// Writes v from column i to the end. Callers must go through i in rising order, as each later
// value replaces the tail left by the one before: "500 300" first gives 500 500 500, then 500 300
// 300.
template <class T> void fillRow(std::array<T, 3>& row, size_t i, T v) {
    for (size_t c = i; c < 3; ++c)
        row[c] = v;
}

// Cards left: read as a float, truncated toward zero, kept modulo 2^32.
uint32_t truncatedCount(const std::wstring& word) {
    // The range test comes before the cast because converting a float outside the int64 range is
    // undefined; 9.2e18 lies just below 2^63. "2.9" gives 2, and "-1" gives 0xFFFFFFFF, the value
    // that stands for no limit in m_restCards.
    const float f = XMLProperty(word).asFloat();
    if (!std::isfinite(f) || std::fabs(f) >= 9.2e18f)
        return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(f));
}

} // namespace

// An absent attribute and a blank one both return 0 and leave the row as it was. The result counts
// every word, so it can exceed 3 although only three columns are filled.
size_t readGoalRow(const XMLNode& node, const wchar_t* key, std::array<float, 3>& row) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return 0;
    const std::vector<std::wstring> words = splitWords(a->getValue());
    for (size_t i = 0; i < words.size() && i < 3; ++i)
        fillRow(row, i, XMLProperty(words[i]).asFloat());
    return words.size();
}

size_t readGoalRow(const XMLNode& node, const wchar_t* key, std::array<uint32_t, 3>& row,
                   std::vector<std::wstring>* out) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return 0;
    const std::vector<std::wstring> words = splitWords(a->getValue());
    for (size_t i = 0; i < words.size() && i < 3; ++i)
        fillRow(row, i, readCounter(XMLProperty(words[i])));
    // Hands over all words, including those beyond the three columns; the variant reads its star
    // total from the fourth. Without the attribute, out is not touched.
    if (out)
        *out = words;
    return words.size();
}

void StyleOverrides::read(XMLNode& node) {
    // The separate flags record that an attribute was present, so an override set to empty text or
    // to zero still differs from no override.
    if (const XMLAttribute* a = node.findAttribute(L"OVERRIDE_GAMESTYLE")) {
        m_hasGameStyle = true;
        m_gameStyle = a->getValue();
    }
    if (const XMLAttribute* a = node.findAttribute(L"OVERRIDE_KARTENSET")) {
        m_hasKartenset = true;
        m_kartenset = a->getValue();
    }
    if (const XMLAttribute* a = node.findAttribute(L"OVERRIDE_BACKGROUND")) {
        m_hasBackground = true;
        m_background = a->getValue();
    }
    if (const XMLAttribute* a = node.findAttribute(L"OVERRIDE_STYLEPARAM")) {
        m_hasRandomFactor = true;
        m_randomFactor = a->asFloat();
    }
    if (const XMLAttribute* a = node.findAttribute(L"OVERRIDE_SCALE")) {
        m_hasScale = true;
        m_scale = a->asFloat();
    }
    // An explicit false has to become -1, because 0 already means inherit.
    if (const XMLAttribute* a = node.findAttribute(L"OVERRIDE_USE_RIGHT_MOUSE"))
        m_useRightMouse = a->asBool() ? 1 : -1;
    if (const XMLAttribute* a = node.findAttribute(L"ALTERNATIV_HG"))
        m_alternativeBackground = static_cast<int16_t>(a->asInt());
}

// ---------------------------------------------------------------------------

SolVariant::SolVariant(XMLNode& node) : NamedObject(node) {
    CatalogueServices& services = CatalogueServices::get();
    // The names derived from FILE must be set before TUTORIAL_FILE and PREVIEW_FILE are read, so
    // that those can replace them. "x.dat" gives "x.tut" and "x.png".
    if (readText(node, L"FILE", m_file)) {
        const std::wstring stem = fileStem(m_file);
        if (!stem.empty()) {
            m_tutorialFile = stem + L".tut";
            m_previewFile = stem + L".png";
        }
    }
    m_tutorialFileNamed = readText(node, L"TUTORIAL_FILE", m_tutorialFile);
    readText(node, L"START_TUTORIAL", m_startTutorial);
    readText(node, L"SHOW_TUTORIAL", m_showTutorial);
    readText(node, L"SHOW_EXTENDEDTUTORIAL", m_extendedTutorial);
    readText(node, L"HELP_FILE", m_helpFile);
    readText(node, L"PREVIEW_FILE", m_previewFile);
    std::wstring previewName;
    // A PREVIEW name is looked up among the textures, and a hit also replaces m_previewFile with
    // the file name of that texture. Only without this attribute is the picture loaded from
    // m_previewFile, so that name must be final by now.
    if (readText(node, L"PREVIEW", previewName)) {
        m_preview = services.findTexture(previewName);
        if (m_preview)
            m_previewFile = services.textureFileName(m_preview);
    } else {
        m_preview = services.loadPreviewTexture(m_previewFile);
    }
    if (!readText(node, L"TEXT_ID", m_textId))
        m_textId = L"VAR_" + getName();
    if (!readText(node, L"GAMENAME", m_gameNameTextId))
        m_gameNameTextId = L"NAME_" + getName();
    readBool(node, L"SHOW_IN_AUSWAHL", m_showInSelection);
    m_overrides.read(node);
    readText(node, L"UNLOCKS_PRE", m_unlocksPre);
    readText(node, L"UNLOCKS", m_unlocks);
    readText(node, L"UNLOCKS_POST", m_unlocks);

    readGoalRow(node, L"PUNKTE", m_points);
    readGoalRow(node, L"COMBO", m_combo);
    readGoalRow(node, L"TIME", m_time);
    readGoalRow(node, L"VERH", m_ratio);
    std::vector<std::wstring> words;
    // The first value doubles as the star total unless a fourth is given. "5 3 1 8" sets the goals
    // 5, 3, 1 and the total 8; "5 3 1" sets the total 5. A result above 0 guarantees that words[0]
    // exists.
    if (readGoalRow(node, L"EXTRA_CARDS", m_extraCards, &words) > 0) {
        m_starCount = readCounter(XMLProperty(words[0]));
        if (words.size() >= 4)
            m_starCount = readCounter(XMLProperty(words[3]));
    }
    // Not read through readGoalRow, because these values go through the float conversion of
    // truncatedCount.
    if (const XMLAttribute* a = node.findAttribute(L"REST_CARDS")) {
        const std::vector<std::wstring> rest = splitWords(a->getValue());
        for (size_t i = 0; i < rest.size() && i < 3; ++i)
            fillRow(m_restCards, i, truncatedCount(rest[i]));
    }
    readBool(node, L"SHOW_EXTRA_BANNER", m_extraBanner);
}

SolVariant::~SolVariant() {
    CatalogueServices::get().releaseTexture(m_preview);
    for (HighscoreEintrag* h : m_highscores)
        h->release();
    if (m_statistik)
        m_statistik->release();
}

// Tries the columns from gold to bronze and returns at the first one whose six goals all pass, as
// 4, 3 or 2. With point goals 500, 300, 100 and no other goals, 350 points fail column 0 and pass
// column 1, giving 3. The time limit is strict: a time equal to it fails.
uint32_t SolVariant::computeMedal(const float& points, const float& time, const uint32_t& starsFound,
                                  const uint32_t& cardsLeft, const float& doneRatio, const Statistik& game) const {
    for (size_t i = 0; i < 3; ++i) {
        // Written so that a value that is not a number fails every float test.
        const bool passes = points >= m_points[i] && m_time[i] > time && starsFound >= m_extraCards[i] &&
                            cardsLeft <= m_restCards[i] && doneRatio >= m_ratio[i] && game.m_maxCombo >= m_combo[i];
        if (passes)
            return static_cast<uint32_t>(4 - i);
    }
    return 1;
}

// Detects a goal by comparing each column with its default, so one differing column is enough. A
// goal written in the data with the default value, such as 0 points, counts as no goal.
void SolVariant::getGoalKinds(bool& points, bool& time, bool& stars, bool& cardsLeft, bool& combo) const {
    points = time = stars = cardsLeft = combo = false;
    const float maxFloat = std::numeric_limits<float>::max();
    for (size_t i = 0; i < 3; ++i) {
        points = points || m_points[i] != 0.0f;
        time = time || m_time[i] != maxFloat;
        stars = stars || m_extraCards[i] != 0;
        // A cards-left goal is any column below "no limit".
        cardsLeft = cardsLeft || m_restCards[i] != 0xFFFFFFFFu;
        combo = combo || m_combo[i] != 0;
    }
}

// ---------------------------------------------------------------------------

SolSolitaire::SolSolitaire(XMLNode& node) : NamedObject(node) {
    CatalogueServices& services = CatalogueServices::get();
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() != L"VARIANTE")
            continue;
        auto* variant = new SolVariant(*child);
        m_variants.push_back(variant);
        // The first variant lends its picture to the game. The extra reference is needed because
        // both the game and the variant release the texture when destroyed.
        if (m_variants.size() == 1) {
            m_previewFile = variant->m_previewFile;
            m_preview = variant->m_preview;
            if (m_preview)
                m_preview->addRef();
        }
    }
    readText(node, L"PREVIEW_FILE", m_previewFile);
    std::wstring previewName;
    // The borrowed picture is released before the pointer is replaced. If the named texture is not
    // found, m_preview becomes null and the load from file below takes over.
    if (readText(node, L"PREVIEW", previewName)) {
        services.releaseTexture(m_preview);
        m_preview = services.findTexture(previewName);
        if (m_preview)
            m_previewFile = services.textureFileName(m_preview);
    }
    if (!m_preview)
        m_preview = services.loadPreviewTexture(m_previewFile);
    if (!readText(node, L"TEXT_ID", m_textId))
        m_textId = L"GAME_" + getName();
    readBool(node, L"SHOW_EXTRA_BANNER", m_extraBanner);
    readBool(node, L"SHOW_IN_AUSWAHL", m_showInSelection);
    m_overrides.read(node);
    // Sums the totals of the variants, so it must run after the child loop. Without EXTRA_CARDS
    // the total stays 0.
    if (readGoalRow(node, L"EXTRA_CARDS", m_extraCards) > 0) {
        m_starCount = 0;
        for (const SolVariant* v : m_variants)
            m_starCount += v->m_starCount;
    }
    readGoalRow(node, L"GOLD", m_goldLevels);
    readGoalRow(node, L"SILVER", m_silverLevels);
    readGoalRow(node, L"BRONZE", m_bronzeLevels);
}

SolSolitaire::~SolSolitaire() {
    CatalogueServices::get().releaseTexture(m_preview);
    for (SolVariant* v : m_variants)
        v->release();
}

// Returns the first match, or null when there is none. No reference is added for the caller.
SolVariant* SolSolitaire::findVariant(const std::wstring& name) const {
    for (SolVariant* v : m_variants)
        if (v->getName() == name)
            return v;
    return nullptr;
}

// One level with result 0 or 1 ends the count at once, with 1 for an open chapter and 0 for a
// locked one. Otherwise the counts are cumulative: a gold level also counts as silver and bronze,
// so gold, silver and bronze results give g=1, s=2, b=3.
int32_t SolSolitaire::computeChapterMedal(const KapitelResult& chapter) const {
    const int32_t open = chapter.m_result != 0 ? 1 : 0;
    uint32_t g = 0, s = 0, b = 0, e = 0;
    for (const LevelResult& level : chapter.m_levels) {
        e += level.m_runStars;
        switch (level.m_result) {
        case 0:
        case 1:
            return open;
        case 2:
            ++b;
            break;
        case 3:
            ++s;
            ++b;
            break;
        case 4:
        case 5:
            ++g;
            ++s;
            ++b;
            break;
        default:
            break;
        }
    }
    // Starts at gold and lets each missed goal lower the medal; taking the minimum makes the order
    // of the rows irrelevant. With gold-level goals 5, 2, 0 and three gold levels, 5 > 3 caps the
    // result at 3 and the other columns pass. rows and counts must stay in the same order.
    int32_t m = 4;
    const std::array<uint32_t, 3>* rows[] = {&m_goldLevels, &m_silverLevels, &m_bronzeLevels, &m_extraCards};
    const uint32_t counts[] = {g, s, b, e};
    for (size_t r = 0; r < 4; ++r) {
        const auto& t = *rows[r];
        if (t[0] > counts[r])
            m = std::min(m, 3);
        if (t[1] > counts[r])
            m = std::min(m, 2);
        if (t[2] > counts[r])
            m = std::min(m, open);
    }
    return m;
}

// The caller sets m_target beforehand; the level and star counts are always filled. best selects
// which stars are counted here, while the medal comes from computeChapterMedal, which uses the
// stars of the run.
int32_t SolSolitaire::computeChapterProgress(const KapitelResult& chapter, ChapterProgress& p, const bool& best) const {
    const int32_t medal = computeChapterMedal(chapter);
    uint32_t g = 0, s = 0, b = 0, e = 0;
    for (const LevelResult& level : chapter.m_levels) {
        e += best ? level.m_bestStars : level.m_runStars;
        if (level.m_result >= 4 && level.m_result <= 5)
            ++g;
        if (level.m_result >= 3 && level.m_result <= 5)
            ++s;
        if (level.m_result >= 2 && level.m_result <= 5)
            ++b;
    }
    p.m_gold = g;
    p.m_silver = s;
    p.m_bronze = b;
    p.m_starsFound = e;
    p.m_starsTotal = m_starCount;
    // For results 2 and 1 the missing counts keep whatever the caller had in them.
    if (medal >= p.m_target)
        return 2;
    if (p.m_target < 2 || p.m_target > 4)
        return 1;
    // Target 4 maps to column 0, 3 to 1 and 2 to 2; the check above keeps the index in range.
    const size_t c = static_cast<size_t>(4 - p.m_target);
    // When have exceeds goal, the unsigned difference wraps and turns negative in the signed cast,
    // then is clamped: goal 2 and have 5 give -3, so 0.
    auto missing = [](uint32_t goal, uint32_t have) {
        const int32_t d = static_cast<int32_t>(goal - have);
        return static_cast<uint32_t>(std::max(0, d));
    };
    p.m_goldMissing = missing(m_goldLevels[c], g);
    p.m_silverMissing = missing(m_silverLevels[c], s);
    p.m_bronzeMissing = missing(m_bronzeLevels[c], b);
    p.m_starsMissing = missing(m_extraCards[c], e);
    // Each missing gold level will also serve as silver and bronze, so the overlap is taken off.
    // Missing 2, 3 and 4 become 2, 1 and 1. Silver must be reduced first because the bronze line
    // uses the new value, and the minimum keeps the unsigned counts from going below zero.
    p.m_silverMissing -= std::min(p.m_goldMissing, p.m_silverMissing);
    p.m_bronzeMissing -= std::min(p.m_goldMissing + p.m_silverMissing, p.m_bronzeMissing);
    return 0;
}

// ---------------------------------------------------------------------------

SolCategorie::SolCategorie(XMLNode& node) : NamedObject(node) {
    for (XMLNode* child : node.getChildren())
        if (child->getName() == L"GAME")
            m_games.push_back(new SolSolitaire(*child));
    if (!readText(node, L"TEXT_ID", m_textId))
        m_textId = L"CAT_" + getName();
    readBool(node, L"SHOW_EXTRA_BANNER", m_extraBanner);
    readBool(node, L"SHOW_IN_AUSWAHL", m_showInSelection);
    readBool(node, L"IS_STORY", m_isStory);
    m_overrides.read(node);
}

SolCategorie::~SolCategorie() {
    for (SolSolitaire* g : m_games)
        g->release();
}

// Compares names exactly and returns the first match or null, without adding a reference.
SolSolitaire* SolCategorie::findGame(const std::wstring& name) const {
    for (SolSolitaire* g : m_games)
        if (g->getName() == name)
            return g;
    return nullptr;
}

// ---------------------------------------------------------------------------

KapitelResult::KapitelResult(uint32_t index, uint32_t levelCount) : m_chapterIndex(index) {
    m_levels.resize(levelCount);
    for (uint32_t i = 0; i < levelCount; ++i)
        m_levels[i].m_levelIndex = i;
}

// Searches by the stored index, not by position in the vector. The pointer refers into m_levels
// and becomes invalid if that vector reallocates.
LevelResult* KapitelResult::findLevelResult(uint32_t levelIndex) {
    for (LevelResult& l : m_levels)
        if (l.m_levelIndex == levelIndex)
            return &l;
    return nullptr;
}

} // namespace Solitaire
