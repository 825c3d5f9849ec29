#pragma once
// Short ways to the singletons the game-object tests look at.

#include "cards/rules/Karte.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/rules/Kartenstapel.h"
#include "game/SolitaireGame2.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/menus/GUIMenuN.h"
#include "engine/display/D3DInterface.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/win32/FileSystem.h"
#include "progress/Achivement.h"
#include "progress/ExtendedTutorial.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "progress/story/StoryManager.h"
#include "minigames/MinispielManager.h"
#include "engine/OstrelEngine.h"
#include "core/time/PerfTimer.h"
#include "tests/support/Image.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include <vector>

namespace gametest {

inline Ostrel::GUISystem& gui() {
    return *Ostrel::GUISystem::getInstance();
}

inline Ostrel::GUIMenuManagerN& menus() {
    return *Ostrel::GUIMenuManagerN::getInstance();
}

inline Solitaire::ProfilManager& profiles() {
    return *Solitaire::ProfilManager::instance();
}

inline Solitaire::SolitaireManager& catalogue() {
    return *Solitaire::SolitaireManager::instance();
}

inline Solitaire::Kartenmanager& cards() {
    return Solitaire::Kartenmanager::instance();
}

inline std::string narrow(const std::wstring& text) {
    return win32::wideToHost(text);
}

// The label's laid-out text lies inside its window, give or take a pixel.
inline ::testing::AssertionResult textFitsItsBox(Ostrel::GUILabel& label, const std::wstring& name) {
    const FRECT box = label.getRect();
    RECT text{};
    label.calcTextRect(text);
    if (float(text.left) >= box.left - 1.0f && float(text.right) <= box.right + 1.0f &&
        float(text.top) >= box.top - 1.0f && float(text.bottom) <= box.bottom + 1.0f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << narrow(name) << " \"" << narrow(label.getText()) << "\" needs "
                                         << text.left << "," << text.top << "-" << text.right << "," << text.bottom
                                         << " in " << box.left << "," << box.top << "-" << box.right << ","
                                         << box.bottom;
}

// What the device's render target shows now.
inline testsupport::Image readFrame() {
    return testsupport::readRenderTarget(Ostrel::D3DInterface::getInstance()->getDevice());
}

// The name of the current menu, "<none>" without one.
inline std::wstring currentMenu() {
    Ostrel::GUIMenuN* m = menus().getCurrentMenu();
    return m ? m->getName() : L"<none>";
}

// Where every card lies: per pile, its cards bottom to top as colour/value,
// with a star after a face-down card when asked.
inline std::vector<std::wstring> tableLayout(bool markFaceDown) {
    std::vector<std::wstring> out;
    for (const Solitaire::Kartenstapel* pile : Solitaire::Kartenmanager::instance().getPiles()) {
        std::wstring line = pile->getName() + L":";
        for (const Solitaire::Karte* card : pile->getCards()) {
            line += L" " + std::to_wstring(card->getColour()) + L"/" + std::to_wstring(card->getValue());
            if (markFaceDown && !card->isVisible())
                line += L"*";
        }
        out.push_back(line);
    }
    return out;
}

// How many cards lie on the table's piles.
inline size_t cardsOnPiles() {
    size_t n = 0;
    for (const Solitaire::Kartenstapel* pile : Solitaire::Kartenmanager::instance().getPiles())
        n += pile->getCards().size();
    return n;
}

// Empties what a game leaves in the process-wide managers, so the next game starts from nothing.
// Also run before a game is made, so a game never meets what an earlier suite
// of the same process left: strips shown or queued, story scenes, mini-games,
// a paused game clock.
inline void clearGameSingletons() {
    Solitaire::ExtendedTutorialList::instance()->clear();
    Solitaire::SolTutorialManager::instance()->clear();
    Solitaire::StoryManager::instance().clear();
    Solitaire::MinispielManager::getInstance()->clear();
    menus().clear();
    gui().clear();
    Ostrel::TutorialRegistry::getInstance().clear();
    Solitaire::SolitaireManager::instance()->clear();
    Solitaire::AchivementList::instance()->clear();
    profiles().clear();
    if (Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance())
        if (Ostrel::PerfTimer* timer = engine->getTimer())
            for (unsigned char slot = 0; slot < 32; ++slot)
                timer->setPause(slot, false);
}

// The campaign as the map lays it out: the names of each chapter's level
// windows, for the first CHAPTERS chapters.
inline std::vector<std::vector<std::wstring>> campaignShape(Solitaire::SolitaireGame2& game,
                                                            size_t chapters = SIZE_MAX) {
    std::vector<std::vector<std::wstring>> campaign;
    for (const auto& chapter : game.getLevelLabels()) {
        if (campaign.size() == chapters)
            break;
        campaign.emplace_back();
        for (Ostrel::GUIWindow* level : chapter)
            campaign.back().push_back(level ? level->getName() : std::wstring());
    }
    return campaign;
}

// A player as the new-profile dialog makes one (the game's campaign levels,
// tips off), not yet among the profiles.
inline Solitaire::Profil* newCampaignPlayer(Solitaire::SolitaireGame2& game, const std::wstring& name) {
    auto* profil = new Solitaire::Profil(name);
    profil->syncCampaign(campaignShape(game));
    profil->setShowTutorials(false);
    return profil;
}

// A player added to the profiles and made active.
inline Solitaire::Profil* makeActive(Solitaire::Profil* profil) {
    profiles().addProfil(profil);
    profiles().setActiveProfil(profil);
    return profil;
}

// A player as the new-profile dialog makes one (the game's campaign levels, tips off), made active.
inline Solitaire::Profil* addActivePlayer(Solitaire::SolitaireGame2& game, const std::wstring& name) {
    return makeActive(newCampaignPlayer(game, name));
}

} // namespace gametest
