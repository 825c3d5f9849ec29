#pragma once
// The level catalogue and the achievement list on arbitrary bytes; the first
// byte picks the reader. The catalogue is walked, every variant selected,
// started and ended, and its records written; the achievements are counted
// up, their state written and read back.

#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"
#include "progress/Achivement.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

#include <cstdlib>

namespace ostrelfuzz {

inline void levelCatalogue(Ostrel::XMLNode& root) {
    Solitaire::SolitaireManager* catalogue = Solitaire::SolitaireManager::instance();
    catalogue->clear();
    catalogue->load(root);
    size_t started = 0;
    for (Solitaire::SolCategorie* category : catalogue->getCategories())
        for (Solitaire::SolSolitaire* game : category->m_games)
            for (Solitaire::SolVariant* variant : game->m_variants) {
                if (++started > 64)
                    break;
                catalogue->setCurrent(category, game, variant);
                catalogue->isStoryCategory();
                catalogue->startVariant();
                catalogue->endGame(started % 2 == 0);
                catalogue->addHighscore();
            }
    Ostrel::XMLNode highscores(L"HIGHSCORES"), block(L"PROFILE_DATA");
    catalogue->saveHighscores(highscores);
    catalogue->saveVariantData(block);
    catalogue->loadVariantData(block);
    catalogue->loadHighscores(highscores);
    catalogue->clear();
}

inline void achievementList(Ostrel::XMLNode& root) {
    Solitaire::AchivementList* list = Solitaire::AchivementList::instance();
    list->clear();
    list->load(root);
    for (Solitaire::Achivement* a : list->getAll()) {
        list->add(a->getName(), 1.0f);
        list->raiseTo(a->getName(), 1e6f);
        a->getMedal();
    }
    Ostrel::XMLNode state(L"ACHIVEMENT_DATA");
    list->saveState(state);
    list->resetAll();
    list->loadState(state);
    list->clear();
}

inline int catalogueFiles(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Ostrel::XMLNode root;
    if (!root.load(crt::decodeTextFile(data + 1, size - 1), 1))
        return 0;
    if (data[0] & 1)
        achievementList(root);
    else
        levelCatalogue(root);
    return 0;
}

} // namespace ostrelfuzz
