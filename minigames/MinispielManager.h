#pragma once
// The mini-games played between the chapters of the campaign, and the
// manager that starts one by name and reports its end. The games themselves
// (their data, screens and play) come with their own subsystem; until then a
// game is its name, and the manager only keeps the list, the active game and
// the two end signals the game object listens to.

#include "core/NamedObject.h"
#include "core/Sigslot.h"

#include <string>
#include <vector>

namespace Solitaire {

class Minispiel : public Ostrel::NamedObject {
public:
    explicit Minispiel(const std::wstring& name) : Ostrel::NamedObject(name) {}
};

class MinispielManager {
public:
    static MinispielManager* getInstance();

    MinispielManager() = default;
    ~MinispielManager();
    MinispielManager(const MinispielManager&) = delete;
    MinispielManager& operator=(const MinispielManager&) = delete;

    // Takes one reference. Several games may share a name; the first one wins.
    void add(Minispiel* game);
    // Releases every game; none is active afterwards.
    void clear();

    // The first game of exactly that name ("MINIGAME_" and a number), or null.
    Minispiel* findByName(const std::wstring& name) const;
    // Makes the game the running one (one reference held).
    void setActiveGame(Minispiel& game);
    Minispiel* getActiveGame() const { return m_active; }

    // The running game was solved or skipped: the game, the fraction of its
    // time left, whether it was skipped.
    sigslot::signal3<Minispiel&, const float&, const bool&> sigFinished;
    // The running game was cancelled.
    sigslot::signal1<Minispiel&> sigCancelled;

private:
    std::vector<Minispiel*> m_games;
    Minispiel* m_active = nullptr;
};

} // namespace Solitaire
