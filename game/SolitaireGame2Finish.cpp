// The end of a game and the goal displays: the finished-game slot turns the
// rule engine's report into what outlives the game (medal, carried cards and
// points, campaign results, unlocks, achievements, highscore, statistics, the
// profile file), starts the cards' flight and arms the evaluation delay. The
// in-game displays show the values and the next medal goal while a game runs,
// and the star bars show the running campaign chapter.

#include "game/SolitaireGame2.h"

#include "cards/styles/GameStyle.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/FlyCards.h"
#include "core/Logger.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "gui/GUIRect.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "progress/Achivement.h"
#include "progress/CampaignResult.h"
#include "progress/Figures.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

Ostrel::GUILabel* displayLabel(GUIWindow* window) {
    if (auto* label = dynamic_cast<Ostrel::GUILabel*>(window))
        return label;
    if (auto* button = dynamic_cast<Ostrel::GUIButton*>(window))
        return button->getLabel();
    return nullptr;
}

// Shows a display's goal marker. The header is brought up to date on every
// step: a window already standing at that goal is left as it is instead of
// being laid out again.
void showMarker(GUIWindow& window, const wchar_t* goal) {
    if (window.getCurrentGoal().m_name == goal && !window.isBlending())
        return;
    window.setAnimationGoal(goal);
}

D3DXVECTOR2 finishCentreOf(const GUIWindow& window) {
    const FRECT r = window.getRect();
    return D3DXVECTOR2(r.left + 0.5f * (r.right - r.left), r.top + 0.5f * (r.bottom - r.top));
}

// The language text of the label's text id, with "_GOAL" appended when the
// display shows a goal; null when there is none (the label stays as it is).
Ostrel::Text* displayText(const Ostrel::GUILabel& label, bool withGoal) {
    Ostrel::LanguageManager* texts = Ostrel::OstrelEngine::getInstance()->getLanguageManager();
    if (!texts || label.getTextId().empty())
        return nullptr;
    return texts->getText(withGoal ? label.getTextId() + L"_GOAL" : label.getTextId());
}

// Adds to an achievement's value; an absent one is skipped.
void raiseAchievement(const std::wstring& name, float amount) {
    if (Achivement* a = AchivementList::instance()->find(name))
        a->setValue(a->getValue() + amount);
}

void raiseAchievementTo(const std::wstring& name, float value) {
    if (Achivement* a = AchivementList::instance()->find(name))
        a->setValue(std::max(a->getValue(), value));
}

const wchar_t* chapterScoreGoal(int32_t chapterResult) {
    switch (chapterResult) {
    case 1: return L"NEUTRAL";
    case 2: return L"BRONZE";
    case 3: return L"SILBER";
    case 4:
    case 5: return L"GOLD";
    default: return nullptr;
    }
}

} // namespace

GoalStanding goalStanding(bool hasKind, float value, float gold, float silver, float bronze) {
    if (!hasKind)
        return {L"WEG", false, 0.0f};
    if (value < bronze)
        return {L"NIX", true, bronze};
    if (value < silver)
        return {L"BRONZE", true, silver};
    if (value < gold)
        return {L"SILBER", true, gold};
    return {L"GOLD", false, 0.0f};
}

LevelResult* SolitaireGame2::findRunningLevelResult(KapitelResult** chapter) const {
    if (chapter)
        *chapter = nullptr;
    Profil* profil = m_profiles ? m_profiles->getActiveProfil() : nullptr;
    if (!m_storyGame || !profil || m_runningChapter < 0 || m_runningLevel < 0)
        return nullptr;
    KapitelResult* record = profil->findChapterResult(uint32_t(m_runningChapter));
    LevelResult* level = record ? record->findLevelResult(uint32_t(m_runningLevel)) : nullptr;
    if (chapter && level)
        *chapter = record;
    return level;
}

void SolitaireGame2::onGameFinished(const bool won, const float score, const float time, const uint32_t starsFound,
                                    const uint32_t cardsLeft, const float doneRatio) {
    // How it ended, for the log: the evaluation's title says the same.
    const int8_t state = m_cards->getGameState();
    Ostrel::logInfo(std::wstring(L"Game over: ") +
                    (state > 0 ? L"won" : state < 0 ? L"lost, no move left" : L"ended by the player") + L", " +
                    std::to_wstring(cardsLeft) + L" cards left");

    // 1. The displays show the final values.
    updateLevelGoals();
    if (m_endGameButton)
        m_endGameButton->setAnimationGoal(L"AUS");

    // 2. The player's cards and points go back into the profile.
    Profil* profil = m_profiles ? m_profiles->getActiveProfil() : nullptr;
    if (profil) {
        std::vector<std::pair<int32_t, int32_t>> cards;
        m_cards->collectWildcards(cards);
        profil->setWildcards(cards);
        cards.clear();
        m_cards->collectJokers(cards);
        profil->setJokers(cards);
        profil->setPoints(m_cards->getPoints());
    } else {
        Ostrel::logWarning(L"A game ended with no active profile: its cards, points and results are not kept");
    }

    m_nextLevelOpened = false;
    m_campaignResultStored = false;
    int32_t medal = 1;
    m_nextChapter = m_runningChapter;
    m_nextLevel = m_runningLevel;
    bool pointsMissed = false, comboMissed = false, starsMissed = false;

    SolVariant* variant = m_catalogue->getCurrentVariant();
    Statistik* record = m_catalogue->getGameStatistik();
    if (m_storyGame) {
        const Statistik none(L"NONE");
        const Statistik& stats = record ? *record : none;
        if (won)
            medal = 5;
        else if (variant)
            medal = int32_t(variant->computeMedal(score, time, starsFound, cardsLeft, doneRatio, stats));
        if (!won && medal < 2 && variant) {
            pointsMissed = variant->m_points[2] > score;
            starsMissed = starsFound < variant->m_extraCards[2];
            comboMissed = stats.m_maxCombo < variant->m_combo[2];
        }
        if (won)
            raiseAchievement(L"LEVEL_PERFECT", 1.0f);
        raiseAchievement(L"LEVEL_PLAYED", 1.0f);

        KapitelResult* chapter = nullptr;
        LevelResult* level = findRunningLevelResult(&chapter);
        if (!level && profil)
            Ostrel::logWarning(L"The profile holds no record of campaign level " + std::to_wstring(m_runningLevel) +
                               L" of chapter " + std::to_wstring(m_runningChapter) + L"; its result is not kept");
        if (level && chapter) {
            // The best result and the most stars stay.
            level->m_result = std::max(level->m_result, medal);
            level->m_bestStars = std::max(starsFound, level->m_bestStars);
            level->m_runStars = level->m_bestStars;
            SolSolitaire* game = m_catalogue->getCurrentGame();
            if (game)
                chapter->m_result = game->computeChapterMedal(*chapter);
            if (m_levelScoreWindow)
                if (const wchar_t* goal = chapterScoreGoal(chapter->m_result))
                    m_levelScoreWindow->setAnimationGoal(goal);
            const std::wstring number = std::to_wstring(m_runningChapter);
            if (chapter->m_result > 1)
                profil->addUnlock(L"KAPITEL_" + number + L"_FINISHED", false);
            if (level->m_result > 1) {
                uint32_t nextChapter = uint32_t(m_runningChapter), nextLevel = uint32_t(m_runningLevel);
                m_nextLevelOpened = profil->openNextLevel(uint32_t(m_runningChapter), uint32_t(m_runningLevel),
                                                          nextChapter, nextLevel, chapter->m_result > 1);
                if (m_nextLevelOpened) {
                    m_nextChapter = int32_t(nextChapter);
                    m_nextLevel = int32_t(nextLevel);
                }
                m_campaignResultStored = true;
                if (variant && !variant->m_unlocks.empty())
                    profil->addUnlock(variant->m_unlocks, false);
                raiseAchievement(L"EXTRACARDS_CPT_ACCUM_" + number, float(starsFound));
                if (game) {
                    ChapterProgress progress;
                    game->computeChapterProgress(*chapter, progress, true);
                    raiseAchievementTo(L"EXTRACARDS_CPT_" + number, float(progress.m_starsFound));
                }
                raiseAchievement(L"EXTRACARDS", float(starsFound));
            }
        }
    } else {
        medal = won ? 5 : 1;
    }

    updateChapterStates();
    m_gameEndState = won ? 1 : -1;

    // The cards fly off only after a medal.
    float flight = 0.0f;
    if (medal >= 2)
        if (Style* style = StyleManager::instance().getStyle())
            flight = flyCards(*m_cards, medal == 5 ? style->m_flyWin : style->m_flyLose, m_tableCamera);
    m_evaluationDelay = (m_storyGame ? m_storyEvaluationDelay : m_freePlayEvaluationDelay) + flight;
    m_skipEvaluationDelay = false;

    fillEvaluationScreen(medal, m_storyGame || won, !m_storyGame, pointsMissed, comboMissed, starsMissed);
    m_catalogue->addHighscore();
    m_catalogue->endGame(won);
    if (profil)
        saveProfiles();
}

void SolitaireGame2::updateLevelGoals() {
    SolVariant* variant = m_catalogue->getCurrentVariant();
    bool hasPoints = false, hasTime = false, hasStars = false, hasCardsLeft = false, hasCombo = false;
    if (variant)
        variant->getGoalKinds(hasPoints, hasTime, hasStars, hasCardsLeft, hasCombo);
    Statistik* record = m_catalogue->getGameStatistik();
    ScoreStyle* style = StyleManager::instance().getGameStyle();
    if (!style)
        style = &m_cards->gameStyle();

    // While a game runs untouched its points drain a little every moment,
    // out of step with the clock: each would redraw on its own, two frames a
    // second. The drain alone shows with the clock's next tick, so both
    // change in one frame; a gain or loss from play shows at once.
    Ostrel::GUILabel* clock = m_timeDisplay && record ? displayLabel(m_timeDisplay) : nullptr;
    Ostrel::Text* clockText = clock ? displayText(*clock, false) : nullptr;
    // The time as the results show it: minutes and seconds.
    const std::wstring clockShows = clockText ? clockText->format(1, durationText(record->m_time)) : std::wstring();
    const bool drainOnly = clockText && clock->isShownOnScreen() && m_cards->getGameState() == 0 &&
                           std::fabs(m_cards->getScore() - m_cards->getDisplayedScore()) < 1.0f &&
                           std::fabs(m_cards->getPoints() - m_cards->getDisplayedPoints()) < 1.0f;
    const bool holdDrain = drainOnly && clock->getText() == clockShows;
    auto show = [holdDrain](Ostrel::GUILabel& label, const std::wstring& text) {
        if (!holdDrain || label.getText().empty())
            label.setText(text);
    };

    // Points and the next points goal.
    if (m_pointsDisplay && m_pointsAnimWindow)
        if (Ostrel::GUILabel* label = displayLabel(m_pointsDisplay)) {
            g_scorePoint = finishCentreOf(*label);
            const float v = m_cards->getDisplayedScore();
            const GoalStanding s = variant ? goalStanding(hasPoints, v, variant->m_points[0], variant->m_points[1],
                                                          variant->m_points[2])
                                           : goalStanding(false, v, 0.0f, 0.0f, 0.0f);
            showMarker(*m_pointsAnimWindow, s.marker);
            if (Ostrel::Text* text = displayText(*label, s.hasGoal))
                show(*label, text->format(2, double(v), double(s.hasGoal ? s.goal : v)));
        }

    // The points to spend.
    if (m_points2Display)
        if (Ostrel::GUILabel* label = displayLabel(m_points2Display)) {
            g_scorePoint = finishCentreOf(*label);
            if (Ostrel::Text* text = displayText(*label, false)) {
                std::wstring grouped;
                show(*label, text->format(1, formatPoints(grouped, int32_t(m_cards->getDisplayedPoints()))));
            }
        }

    if (m_multiplierDisplay)
        if (Ostrel::GUILabel* label = displayLabel(m_multiplierDisplay)) {
            g_multiplierPoint = finishCentreOf(*label);
            if (Ostrel::Text* text = displayText(*label, false))
                label->setText(text->format(1, double(style->getMultiplier())));
        }

    if (m_timeDisplay)
        if (Ostrel::GUILabel* label = displayLabel(m_timeDisplay)) {
            g_timePoint = finishCentreOf(*label);
            if (clockText)
                label->setText(clockShows);
        }

    // The combo display needs the game's record.
    if (m_comboDisplay && m_comboAnimWindow && record)
        if (Ostrel::GUILabel* label = displayLabel(m_comboDisplay)) {
            g_comboPoint = finishCentreOf(*label);
            const float v = float(record->m_maxCombo);
            const GoalStanding s =
                variant ? goalStanding(hasCombo, v, float(variant->m_combo[0]), float(variant->m_combo[1]),
                                       float(variant->m_combo[2]))
                        : goalStanding(false, v, 0.0f, 0.0f, 0.0f);
            showMarker(*m_comboAnimWindow, s.marker);
            if (Ostrel::Text* text = displayText(*label, s.hasGoal))
                label->setText(text->format(2, int32_t(style->getComboStreak()),
                                            int32_t(s.hasGoal ? s.goal : v)));
        }

    // Stars: the effects fly to the display's place on the table.
    if (m_itemDisplay && m_itemAnimWindow) {
        const D3DXVECTOR2 onScreen = finishCentreOf(*m_itemDisplay);
        g_starPoint = m_tableCamera.viewToTable(m_tableRenderer.screenToTable(onScreen), false);
        if (Ostrel::GUILabel* label = displayLabel(m_itemDisplay)) {
            const uint32_t found = m_cards->getStarsFound();
            const GoalStanding s =
                variant ? goalStanding(hasStars, float(found), float(variant->m_extraCards[0]),
                                       float(variant->m_extraCards[1]), float(variant->m_extraCards[2]))
                        : goalStanding(false, float(found), 0.0f, 0.0f, 0.0f);
            showMarker(*m_itemAnimWindow, s.marker);
            const int32_t shown = s.hasGoal ? int32_t(s.goal) : int32_t(variant ? variant->m_starCount : 0);
            if (Ostrel::Text* text = displayText(*label, s.hasGoal))
                label->setText(text->format(2, int32_t(found), shown));
        }
    }

    // The medal the game would earn now.
    if (m_medalsDisplay && record && variant) {
        const uint32_t medal = variant->computeMedal(m_cards->getScore(), record->m_time, m_cards->getStarsFound(),
                                                     m_cards->getCardsLeft(), m_cards->getDoneRatio(), *record);
        const wchar_t* goal = medal == 2 ? L"BRONZE" : medal == 3 ? L"SILBER" : medal == 4 ? L"GOLD" : L"NIX";
        showMarker(*m_medalsDisplay, goal);
    }
}

void SolitaireGame2::updateProgressBars() {
    auto* bar = bindWindow(L"I_PROGRESS_BAR", kProgressBar);
    SolSolitaire* chapter = m_catalogue->getCurrentGame();
    KapitelResult* result = nullptr;
    findRunningLevelResult(&result);
    if (!bar || !chapter || !result)
        return;
    const uint32_t total = chapter->m_starCount;
    bar->setMaxValue(float(total));
    if (auto* best = bindWindow(L"I_PROGRESS_BAR2", kProgressBar)) {
        ChapterProgress progress;
        chapter->computeChapterProgress(*result, progress, true);
        best->setMaxValue(float(total));
        best->setValue(float(progress.m_starsFound));
    }
    ChapterProgress run;
    chapter->computeChapterProgress(*result, run, false);
    bar->setValue(float(run.m_starsFound));

    // The bars fill from the bottom: a mark sits where its threshold is reached.
    struct Mark {
        const wchar_t* name;
        uint32_t threshold;
    };
    const Mark marks[] = {{L"I_PROGRESS_BRONZE", chapter->m_extraCards[2]},
                          {L"I_PROGRESS_SILBER", chapter->m_extraCards[1]},
                          {L"I_PROGRESS_GOLD", chapter->m_extraCards[0]}};
    for (const Mark& mark : marks) {
        GUIWindow* window = bindWindow(mark.name);
        if (!window)
            continue;
        // A chapter without star cards has nowhere to put its marks.
        window->getOptions().m_visible = total > 0;
        if (total == 0)
            continue;
        Ostrel::GUIRect& rect = window->getGUIRect();
        rect.getPosParams().m_rel.y =
            1.0f - float(mark.threshold) / float(total) - 0.5f * rect.getSizeParams().m_rel.y;
        window->updateLayout();
    }
}

} // namespace Solitaire
