#pragma once
// Sequence: the game shows a random order of its items one after another
// (each lights through its show window, maybe with a particle effect); the
// player clicks them in the same order. A right repetition starts a longer
// stage; a wrong click shows the same order again. Solved after repeating
// the first stage longer than the longest asked for.

#include "minigames/Minispiel.h"

#include <cstdint>
#include <vector>

namespace Solitaire {

class SolPartikel;

class Sequenz : public Minispiel {
public:
    explicit Sequenz(Ostrel::XMLNode& entry);
    ~Sequenz() override;

    void update(const double& dt) override;
    void render() override {}
    void buildGUI() override;
    void reset() override;
    void hide() override;

    void onWindowClicked(Ostrel::GUIWindow& window);
    void nextStage(float delay);

    const std::vector<Ostrel::GUIWindow*>& getWindows() const { return m_windows; }
    const std::vector<Ostrel::GUIWindow*>& getShowWindows() const { return m_showWindows; }
    const std::vector<uint32_t>& getSequence() const { return m_sequence; }
    uint32_t getLength() const { return m_length; }
    uint32_t getShowPos() const { return m_showPos; }
    bool isInputEnabled() const { return m_inputEnabled; }

    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The layer of the particles the stones start: screen pixels, a layer of
    // its own ("IGNORE_CAMERA" 3 in the particle file), stepped and drawn by
    // the game while it runs, over its windows.
    static constexpr uint16_t kParticleLayer = 3;
    const std::vector<SolPartikel*>& getParticleTemplates() const { return m_particles; }

private:
    void endParticle();
    void onParticlesDrawn(Ostrel::GUIWindow& window, const bool& drawn);
    double blendSpeed() const;

    std::vector<Ostrel::GUIWindow*> m_windows;
    std::vector<Ostrel::GUIWindow*> m_showWindows;
    std::vector<SolPartikel*> m_particles;
    Ostrel::GUIWindow* m_playWindow = nullptr;
    SolPartikel* m_particle = nullptr;
    bool m_showOnIsClickOn = true;
    uint32_t m_length = 0;
    uint32_t m_maxLength = 5;
    uint32_t m_minLength = 5;
    std::vector<uint32_t> m_sequence;
    uint32_t m_inputPos = 0;
    uint32_t m_showPos = kNone;
    float m_showTime = 0.5f;
    float m_showTimer = 0.0f;
    bool m_inputEnabled = false;
    bool m_hideShowWindows = false;
    bool m_changeAnimGoal = false;
    float m_changeAnimGoalTimer = 0.25f;
    bool m_changeAnimGoalBefore = true;
};

} // namespace Solitaire
