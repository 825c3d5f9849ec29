#pragma once
// Target drop: built like the assignment game, but each item has one target
// area. Dropped on it, item and area switch to their found look and the item
// stays put in the work area; solved when every item lies on its target,
// reported after the finish delay. No OK button, no checks, no frames.

#include "minigames/MinispielZuordnen.h"

namespace Solitaire {

class MinispielZuordnen2 : public MinispielZuordnen {
public:
    explicit MinispielZuordnen2(Ostrel::XMLNode& entry);
    ~MinispielZuordnen2() override;

    void update(const double& dt) override;
    void reset() override;

    void onGegenstandPressed(Ostrel::GUIWindow& window, const bool& flag) override;
    void onGegenstandDropped(Ostrel::GUIWindow& window, const bool& flag) override;

    // Every item on its target (an item without target: on no area).
    bool allOnTarget() const;

protected:
    const wchar_t* okEnding() const override { return nullptr; }
    bool placesOnGrid() const override { return false; }
};

} // namespace Solitaire
