#pragma once
// The mini-games' definitions file with its resource files on arbitrary
// bytes. The input holds the definitions first, then resource files, each
// part after a form feed; every resource part is read as a language file and
// as a GUI file. The games are made, built, started one after the other,
// their help closed, clicked over a grid of points, run past their time
// limit, skipped, and dropped again. Runs without a device: nothing is drawn.

#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "engine/input/InputState.h"
#include "gui/GUISystem.h"
#include "minigames/Minispiel.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"
#include "platform/crt/Utf16.h"

#include <string>
#include <vector>

namespace ostrelfuzz {

inline Ostrel::MouseState minigameMouseAt(float x, float y, bool down) {
    Ostrel::MouseState m;
    m.m_raw = DIMOUSESTATE2{};
    m.m_pixelX = x;
    m.m_pixelY = y;
    if (down)
        m.m_raw.rgbButtons[0] = 0x80;
    return m;
}

inline int minigameDefinitions(const uint8_t* data, size_t size) {
    using namespace Ostrel;
    using Solitaire::MinispielManager;
    const std::wstring text = crt::decodeTextFile(data, size);
    std::vector<std::wstring> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(L'\f', start);
        parts.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    GUISystem* gui = GUISystem::getInstance();
    for (size_t i = 1; i < parts.size() && i < 8; ++i) {
        XMLNode file;
        if (!file.load(parts[i], 1))
            continue;
        OstrelEngine::getInstance()->getLanguageManager()->load(file);
        gui->loadGui(file);
    }
    XMLNode root;
    if (!root.load(parts[0], 1)) {
        gui->clear();
        return 0;
    }
    MinispielManager* manager = MinispielManager::getInstance();
    Solitaire::seedMinispielRandom(1);
    manager->load(root);
    manager->initGUI();
    manager->shuffle();
    gui->updateAllLayouts();
    const std::vector<Solitaire::Minispiel*> games = manager->getGames();
    for (size_t g = 0; g < games.size() && g < 8; ++g) {
        manager->setActiveGame(games[g]);
        manager->update(0.1);
        manager->showHelp(false, 0.0f);
        for (float y = 0.0f; y < 768.0f; y += 64.0f)
            for (float x = 0.0f; x < 1024.0f; x += 64.0f) {
                MouseState m = minigameMouseAt(x, y, false);
                gui->onMouseMove(m, OstrelAchse(0));
                MouseState d = minigameMouseAt(x, y, true);
                gui->onMouseDown(d, MOUSE_LEFT);
                gui->onMouseUp(m, MOUSE_LEFT);
            }
        for (int i = 0; i < 8; ++i) {
            gui->update(0.5);
            manager->update(0.5);
        }
        manager->update(1000.0);
        manager->render();
        if (manager->getActiveGame())
            manager->getActiveGame()->skip();
        manager->update(0.1);
    }
    manager->setActiveGame(nullptr);
    manager->clear();
    gui->clear();
    return 0;
}

} // namespace ostrelfuzz
