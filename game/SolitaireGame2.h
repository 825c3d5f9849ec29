#pragma once
// The game object, as far as the engine needs it until the game itself
// exists: it loads the engine's data, drives the phases at 60 steps per
// second, shows the splash images and clears the table to its cloth colour
// on every render step.

#include "core/Sigslot.h"

#include <cstdint>

namespace Ostrel {
class OstrelEngine;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class SolitaireGame2 : public sigslot::has_slots {
public:
    // The colour the table is cleared to.
    static constexpr uint32_t kClothColour = 0xFF1F6B3Au;

    SolitaireGame2();
    ~SolitaireGame2() override;
    SolitaireGame2(const SolitaireGame2&) = delete;
    SolitaireGame2& operator=(const SolitaireGame2&) = delete;

    void onFrameTick();
    void onUpdate();
    void onRender();

    uint32_t getRenderCount() const { return m_renders; }

private:
    // Handles the messages that arrived while loading; a quit ends the program.
    bool pumpMessages();
    // Reads the effect file and gives the batched renderer its effect.
    void useEffects(Ostrel::XMLNode& root);

    Ostrel::OstrelEngine* m_engine;
    double m_textureTickTime = 0.0;
    uint32_t m_renders = 0;
};

} // namespace Solitaire
