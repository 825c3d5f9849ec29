// Starting a game: a free game or a campaign level, with a due story scene
// first, the seed, the tutorials, the player's carried cards and points, and
// the in-game displays; and the card tooltip the rule engine offers.

#include "game/SolitaireGame2.h"

#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/TableView.h"
#include "core/Logger.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "game/MyGlobals.h"
#include "graphics2d/Texture.h"
#include "gui/GUIRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "progress/CampaignResult.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

Ostrel::LanguageManager* languages() {
    return Ostrel::OstrelEngine::getInstance()->getLanguageManager();
}

// The label of a window that is a label, or the label of a button.
Ostrel::GUILabel* playLabelOf(GUIWindow* window) {
    if (auto* label = dynamic_cast<Ostrel::GUILabel*>(window))
        return label;
    if (auto* button = dynamic_cast<Ostrel::GUIButton*>(window))
        return button->getLabel();
    return nullptr;
}

// The language text of a text id, or empty.
std::wstring playLanguageString(const std::wstring& id) {
    return id.empty() ? std::wstring() : languages()->getString(id);
}

// Carried cards the deal can place: a pair that names no card (a profile
// written by a broken or foreign program) is dropped with a log line.
CardPairList placeableCards(const CardPairList& pairs, const wchar_t* what) {
    CardPairList out;
    for (const CardPair& pair : pairs) {
        if (pair.first >= 0 && pair.first <= 3 && pair.second >= 0 && pair.second <= 12)
            out.push_back(pair);
        else
            Ostrel::logWarning(std::wstring(L"The profile carries a ") + what + L" (" + std::to_wstring(pair.first) +
                               L", " + std::to_wstring(pair.second) + L") that names no card; it is left out.");
    }
    return out;
}

} // namespace

uint32_t SolitaireGame2::startGame(bool seedFromField, bool storyGame, const std::wstring& seed, bool showTutorial,
                                   bool storyFirst) {
    SolitaireManager* catalogue = SolitaireManager::instance();
    Profil* profil = ProfilManager::instance()->getActiveProfil();

    // 1.
    if (!storyGame) {
        m_chapterResult = nullptr;
        m_levelResult = nullptr;
    }

    // 2. A due story scene goes first, also one the level's own unlock opens.
    SolVariant* variant = catalogue->getCurrentVariant();
    if (variant && storyGame && storyFirst) {
        if (startStoryPartIfDue())
            return 2;
        if (!variant->m_unlocksPre.empty() && profil)
            profil->addUnlock(variant->m_unlocksPre, false);
        if (startStoryPartIfDue())
            return 2;
    }

    // 3.
    if (!catalogue->startVariant()) {
        Ostrel::logWarning(L"No game could be started: the current variant cannot be loaded.");
        return 0;
    }
    variant = catalogue->getCurrentVariant();
    SolSolitaire* game = catalogue->getCurrentGame();

    // 4.
    m_gameAbandoned = false;
    m_storyGame = storyGame;
    m_seedText = seed;

    // 5. A field that still shows its prompt keeps the seed as it was.
    if (seedFromField) {
        if (Ostrel::GUILabel* field = playLabelOf(bindWindow(L"FG_SEED"))) {
            const std::wstring shown = field->getText();
            if (shown != languages()->getString(field->getTextId()))
                m_seedText = shown;
        }
    }

    // 6. and 7.
    if (m_endGameButton)
        m_endGameButton->setAnimationGoal(L"AUS");
    activateMenu(L"INGAMEMENU");

    // 8. The hands-on tutorial of an earlier game ends with that game.
    ExtendedTutorialList::instance()->stop();
    bool tutorialStarted = false;
    if (!variant->m_extendedTutorial.empty()) {
        if (showTutorial)
            tutorialStarted = ExtendedTutorialList::instance()->start(variant->m_extendedTutorial);
    } else if (showTutorial) {
        tutorialStarted = catalogue->showVariantTutorial(false);
    }

    // 9. Without a profile nothing is carried in.
    const CardPairList wildcards = profil ? placeableCards(profil->getWildcards(), L"wildcard") : CardPairList();
    const CardPairList jokers = profil ? placeableCards(profil->getJokers(), L"joker") : CardPairList();
    m_cards->startGame(m_seedText, tutorialStarted, wildcards, jokers, profil ? profil->getPoints() : 0.0f);
    fitCameraToTable(*m_cards, m_tableCamera);

    // 10.
    if (showTutorial)
        m_cards->reportLockedCards();

    // 11.
    if (m_hintBar)
        m_hintBar->getOptions().m_enabled = false;
    m_hintRecharge.setProgress(0.0f);

    // 12.
    if (Ostrel::GUILabel* levelName = playLabelOf(bindWindow(L"I_LevelName"))) {
        Ostrel::Text* format = languages()->getText(storyGame ? L"INGAME_LEVELNAME_STORY" : L"INGAME_LEVELNAME_FG");
        levelName->setText(format ? format->format(2, playLanguageString(game ? game->m_textId : std::wstring()),
                                                   playLanguageString(variant->m_textId))
                                  : std::wstring());
    }

    // 13. The help text; it stands centred unless a tutorial or the game name takes the place.
    m_helpShow = m_helpShowTarget = 0.0f;
    m_gameNameShow = m_gameNameShowTarget = 0.0f;
    m_helpCentred = false;
    bool mayCentreHelp = true;
    if (Ostrel::GUILabel* help = dynamic_cast<Ostrel::GUILabel*>(m_helpButton)) {
        if (languages()->getText(help->getTextId())) {
            const std::wstring text = SolTutorialManager::instance()->getTutorialText(variant->m_startTutorial, false);
            if (!text.empty() && text != help->getText()) {
                help->setText(text);
                if (!tutorialStarted)
                    m_helpCentred = true;
            }
        }
    }

    // 14.
    if (storyGame && m_gameNameWindow) {
        if (auto* label = dynamic_cast<Ostrel::GUILabel*>(m_gameNameWindow)) {
            Ostrel::Text* format = languages()->getText(label->getTextId());
            const std::wstring name = playLanguageString(variant->m_gameNameTextId);
            if (format && !name.empty())
                label->setText(format->format(1, name));
        }
        if (!tutorialStarted) {
            m_gameNameWindow->blendToAnimationGoal(L"AN", 1.0, false);
            m_gameNameShow = m_gameNameShowTarget = 1.0f;
            mayCentreHelp = false;
        }
    }

    // 15.
    if (m_helpCentred && mayCentreHelp)
        centerHelpButton();

    // 16.
    if (m_godsWindow)
        m_godsWindow->setAnimationGoal(storyGame ? L"AN" : L"AUS");

    // 17.
    if (storyGame) {
        for (size_t n = 0; n < m_godBars.size(); ++n) {
            Ostrel::GUIProgressBar* bar = m_godBars[n];
            if (!bar || !profil)
                continue;
            bar->setAnimationGoal(profil->hasUnlock(L"GOD" + std::to_wstring(n)) ? L"AN" : L"AUS");
            bar->setFraction(profil->getGodPercent(uint32_t(n)));
        }
        const Kartenset* set = StyleManager::instance().getKartenset();
        const Kartenset::Slot* star = set ? set->starSlot(m_cards->getStarTexture()) : nullptr;
        Ostrel::Texture2D* starTexture = star ? star->texture : nullptr;
        if (m_itemDisplay) {
            Ostrel::DrawOptions& draw = m_itemDisplay->getDrawOptions();
            draw.setTexBackground(starTexture);
            if (starTexture) {
                starTexture->getRect(draw.m_backSource);
                draw.m_useBackSource = true;
                m_itemDisplay->storeStateAsCurrentGoal();
                m_itemDisplay->storeStateAsDefaultGoal();
            }
        }
        if (m_medalsDisplay)
            m_medalsDisplay->setAnimationGoal(L"NIX");
    }

    // 18. to 20.
    for (auto& medal : m_medalWindows)
        if (medal.first)
            medal.first->setAnimationGoal(L"AUS");
    updateLevelGoals();
    if (!variant->m_showTutorial.empty())
        SolTutorialManager::instance()->showTutorial(variant->m_showTutorial, false);

    // 21. The time spent loading does not reach the first frame.
    m_engine->getTimer()->update();
    m_engine->getTimer()->update();
    return 1;
}

int32_t SolitaireGame2::startCampaignLevel(uint32_t chapter, uint32_t level, bool showTutorial) {
    SolitaireManager* catalogue = SolitaireManager::instance();
    if (!catalogue->selectVariant(L"KAMPAGNE", L"KAPITEL_" + std::to_wstring(chapter),
                                  L"LEVEL_" + std::to_wstring(level)))
        return 0;

    // The records of the running level live in the active profile; with no
    // profile there are none (an earlier profile's records may be gone).
    m_chapterResult = nullptr;
    m_levelResult = nullptr;
    if (Profil* profil = ProfilManager::instance()->getActiveProfil()) {
        profil->syncStarsFound();
        m_chapterResult = profil->findChapterResult(chapter);
        if (m_chapterResult)
            m_levelResult = m_chapterResult->findLevelResult(level);
    }

    const uint32_t result = startGame(false, true, std::wstring(), showTutorial, true);
    if (result == 1) {
        m_musicRestart = true;
        m_runningChapter = m_nextChapter = int32_t(chapter);
        m_runningLevel = m_nextLevel = int32_t(level);
        if (m_levelResult)
            m_levelResult->m_runStars = 0;
        updateProgressBars();
    }
    return int32_t(result);
}

void SolitaireGame2::onCardTooltip(const std::wstring& text, const bool show) {
    if (!m_cardTooltipAnchor)
        return;
    m_cardTooltipText = text;
    m_cardTooltipShown = show && !text.empty() && !m_storyGame;
    if (!m_cardTooltipShown) {
        // Out of sight until the next card asks for it.
        m_cardTooltipAnchor->getGUIRect().getPosParams().m_off = D3DXVECTOR2(-1000.0f, -1000.0f);
        m_cardTooltipAnchor->updateLayout();
    }
}

} // namespace Solitaire
