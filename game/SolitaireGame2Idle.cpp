// The idle rule: a frame is drawn and presented only when the screen
// changed since the last one. What changes it is known from three sources:
// the engine's messages (input and window events), the change count that the
// GUI, the table and the game note as they step, and the few things that
// move without noting each step (particles, a story scene, the console, the
// game's own fades and pulses). When in doubt the game draws.

#include "game/SolitaireGame2.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "engine/OstrelEngine.h"
#include "engine/ScreenChanges.h"
#include "engine/display/MainWindow.h"
#include "gui/GUIWindow.h"
#include "platform/win32/Window.h"
#include "progress/story/StoryPlayback.h"

namespace Solitaire {

namespace {
// Frames drawn after a message: replies to input that show a step later
// (hover, a layout settled in the next update) are drawn without a note.
constexpr int kFramesAfterInput = 3;
} // namespace

bool SolitaireGame2::isShownOnScreen(const Ostrel::GUIWindow* window) {
    for (const Ostrel::GUIWindow* w = window; w; w = w->getParent())
        if (!w->getOptions().m_visible)
            return false;
    return window != nullptr;
}

bool SolitaireGame2::somethingMoves() const {
    if (m_engine->isConsoleActive())
        return true;
    // Particles move while the screen steps their layer; a game's sparks
    // left behind under a menu stand still and are not drawn.
    if (m_particles && m_steppedParticleLayer >= 0) {
        auto stepped = [this](uint16_t layer) {
            return m_steppedParticleLayer == 0xFFFF || layer == uint16_t(m_steppedParticleLayer);
        };
        for (const SolPartikelEmitter* e : m_particles->getLiveEmitters())
            if (stepped(e->getLayer()))
                return true;
        for (const SolPartikel* p : m_particles->getLiveParticles())
            if (stepped(p->getLayer()))
                return true;
    }
    if (m_storyPlayback && m_storyPlayback->isRunning())
        return true;
    // Fades and count-ups the game draws from its own values.
    if (m_gameNameShow != m_gameNameShowTarget || m_helpShow != m_helpShowTarget)
        return true;
    if (m_countUpLabel && m_countUp.m_progress < 1.0f)
        return true;
    if (m_edgeScrollFlags != 0)
        return true;
    for (const BuildingPop& pop : m_buildingPops)
        if (pop.timeLeft >= 0.0f)
            return true;
    // The next campaign level pulses while the map shows it.
    if (m_pulseLevelWindow && isMenuActive(L"LEVELAUSWAHLMENU") && isShownOnScreen(m_pulseLevelWindow))
        return true;
    return false;
}

bool SolitaireGame2::frameWanted() {
    const uint64_t messages = m_engine->getMessageCount();
    const uint64_t changes = Ostrel::screenChangeCounter();
    if (messages != m_drawnMessages)
        m_framesAfterInput = kFramesAfterInput;
    const Ostrel::ScreenArea& area = Ostrel::screenChangeArea();
    const bool moves = somethingMoves();
    const bool changed = m_framesAfterInput > 0 || changes != m_drawnChanges || moves;
    // Every change since the last frame stayed inside a known rectangle (a
    // label's new text): only that rectangle is drawn again, or nothing when
    // none of them was on the screen.
    m_partialFrame = changed && m_framesAfterInput == 0 && !moves && m_drawnChanges != ~uint64_t(0) &&
                     changes - m_drawnChanges == area.notes - m_drawnAreaNotes;
    m_partialArea = area.area;
    // A hidden or minimised window draws nothing; showing it again is a
    // message, which draws.
    HWND window = m_engine->getMainWindow()->getHandle();
    const bool seen = !window || (IsWindowVisible(window) && !IsIconic(window));
    const bool draw = changed && seen;
    if (draw) {
        m_drawnMessages = messages;
        m_drawnChanges = changes;
        m_drawnAreaNotes = area.notes;
        Ostrel::clearScreenChangeArea();
        if (m_framesAfterInput > 0)
            --m_framesAfterInput;
    }
    m_engine->setResting(!draw);
    return draw;
}

} // namespace Solitaire
