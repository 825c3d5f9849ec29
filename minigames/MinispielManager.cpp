#include "minigames/MinispielManager.h"

namespace Solitaire {

MinispielManager* MinispielManager::getInstance() {
    static MinispielManager instance;
    return &instance;
}

MinispielManager::~MinispielManager() {
    clear();
}

void MinispielManager::add(Minispiel* game) {
    if (!game)
        return;
    game->addRef();
    m_games.push_back(game);
}

void MinispielManager::clear() {
    if (m_active)
        m_active->release();
    m_active = nullptr;
    for (Minispiel* game : m_games)
        game->release();
    m_games.clear();
}

Minispiel* MinispielManager::findByName(const std::wstring& name) const {
    for (Minispiel* game : m_games)
        if (game->getName() == name)
            return game;
    return nullptr;
}

void MinispielManager::setActiveGame(Minispiel& game) {
    if (m_active == &game)
        return;
    game.addRef();
    if (m_active)
        m_active->release();
    m_active = &game;
}

} // namespace Solitaire
