#pragma once
// The one mini-game service: reads the definitions file (the language, font,
// animation, texture and GUI files the games need, and one entry per game),
// makes the games through the kind table, builds their windows into the
// shared mini-game screen, starts a game by name behind its help screen,
// runs its time limit, timer bars and skip buttons, and reports its end.

#include "core/Sigslot.h"
#include "minigames/Minispiel.h"
#include "platform/math/D3DXMath.h"

#include <functional>
#include <string>
#include <vector>

namespace Ostrel {
class GUIButton;
class GUILabel;
class GUIProgressBar;
class GUIWindow;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class MinispielManager : public sigslot::has_slots {
public:
    sigslot::signal1<const bool&> activeChanged;
    // The game, the share of its time limit left at solving, whether skipped.
    sigslot::signal3<Minispiel&, const float&, const bool&> sigFinished;
    sigslot::signal1<Minispiel&> wrongAnswer;
    sigslot::signal1<Minispiel&> sigCancelled;
    sigslot::signal1<Minispiel&> correctStep;
    sigslot::signal1<Minispiel&> moveMade;

    static MinispielManager* getInstance();

    MinispielManager();
    ~MinispielManager() override;
    MinispielManager(const MinispielManager&) = delete;
    MinispielManager& operator=(const MinispielManager&) = delete;

    // Reads the definitions file's root: resource files, games, skip offsets.
    void load(Ostrel::XMLNode& root);
    // A new game of the entry's TYPE, or null (no TYPE, or a kind this
    // program does not have).
    Minispiel* createMinispiel(Ostrel::XMLNode& entry);
    // Finds the shared screens and buttons and builds every game's windows.
    void initGUI();
    // Mixes the list, so games sharing a name are alternatives, one per run.
    void shuffle();
    // The first game of exactly that name, or null.
    Minispiel* findByName(const std::wstring& name) const;
    // Ends the running game's activity and starts the given one (null: none).
    void setActiveGame(Minispiel* game);
    Minispiel* getActiveGame() const { return m_activeGame; }
    void showHelp(const bool& show, const float& speed);
    bool isHelpShown() const { return m_helpShown; }
    bool isRunning() const { return m_running; }
    void onHelpOkClicked(Ostrel::GUIWindow& button);
    void onSkipClicked(Ostrel::GUIWindow& button);
    // dt: the frame time of the game clock in seconds.
    void update(const double& dt);
    void render();

    // Appends a game (the list takes over the caller's reference).
    void add(Minispiel* game);
    // Releases every game, the screens and the bars; nothing is active afterwards.
    void clear();
    const std::vector<Minispiel*>& getGames() const { return m_games; }
    Ostrel::GUIButton* getSkipButton2() const { return m_skipButton2; }
    Ostrel::GUIWindow* getHelpScreen() const { return m_helpScreen; }
    Ostrel::GUIWindow* getGameScreen() const { return m_gameScreen; }
    bool getSkipBarRelative() const { return m_skipBarRelative; }
    D3DXVECTOR2 getSkipOffsetRelative() const { return m_skipOffsetRelative; }
    D3DXVECTOR2 getSkipOffsetPixels() const { return m_skipOffsetPixels; }

private:
    void releaseScreens();
    void releaseTimerBars();

    std::vector<Minispiel*> m_games;
    Minispiel* m_activeGame = nullptr;
    Ostrel::GUIWindow* m_gameScreen = nullptr;
    Ostrel::GUIWindow* m_darkOverlay = nullptr;
    Ostrel::GUIWindow* m_screen = nullptr;
    Ostrel::GUIWindow* m_helpScreen = nullptr;
    Ostrel::GUILabel* m_helpLabel = nullptr;
    Ostrel::GUIButton* m_skipButton = nullptr;
    Ostrel::GUIButton* m_skipButton2 = nullptr;
    bool m_skipBarRelative = true;
    D3DXVECTOR2 m_skipOffsetRelative{0.0f, 0.0f};
    D3DXVECTOR2 m_skipOffsetPixels{0.0f, 0.0f};
    std::vector<Ostrel::GUIProgressBar*> m_timerBars;
    bool m_running = false;
    bool m_helpShown = true;
};

} // namespace Solitaire
