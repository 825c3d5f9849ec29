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
#include "engine/display/D3DInterface.h"
#include "engine/display/MainWindow.h"
#include "engine/input/DirectInputInterface.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "minigames/MinispielManager.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Window.h"
#include "progress/story/StoryPlayback.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

namespace {
// Frames drawn after a message: replies to input that show a step later
// (hover, a layout settled in the next update) are drawn without a note.
constexpr int kFramesAfterInput = 3;
// The particle layer drawn over the table in screen pixels.
constexpr uint16_t kScreenParticleLayer = 1;
constexpr LONG kParticleMargin = 2;
// Left alone this long, the player sees the screen's own small motions (a
// reminder's sparkle, the filling hint bar) at a third of the render rate.
constexpr uint32_t kQuietBeforeSlowStepsMs = 2000;
constexpr uint32_t kQuietStride = 3;

} // namespace

bool SolitaireGame2::isShownOnScreen(const Ostrel::GUIWindow* window) {
    return window && window->isShownOnScreen();
}

SolitaireGame2::ParticleMotion SolitaireGame2::particleMotion(Ostrel::ScreenParts& area, bool& onTable) const {
    area.clear();
    onTable = false;
    // Particles move while the screen steps their layer; a game's sparks
    // left behind under a menu stand still and are not drawn.
    if (!m_particles || m_steppedParticleLayer < 0)
        return ParticleMotion::None;
    bool moving = false;
    auto add = [&](const SolPartikel& p) {
        if (m_steppedParticleLayer != 0xFFFF && p.getLayer() != uint16_t(m_steppedParticleLayer))
            return true;
        // The table's layer is drawn among the cards: the table finds where.
        if (p.getLayer() == 0) {
            onTable = true;
            return true;
        }
        moving = true;
        // Only the layer over the table is drawn where it stands, unshifted.
        if (p.getLayer() != kScreenParticleLayer)
            return false;
        FRECT r;
        if (p.getScreenBounds(D3DXVECTOR2(0.0f, 0.0f), r))
            // Filtering reaches a pixel beyond the picture's edge.
            area.add(RECT{LONG(std::floor(r.left)) - kParticleMargin, LONG(std::floor(r.top)) - kParticleMargin,
                          LONG(std::ceil(r.right)) + kParticleMargin, LONG(std::ceil(r.bottom)) + kParticleMargin});
        return true;
    };
    for (const SolPartikelEmitter* e : m_particles->getLiveEmitters())
        if (!add(*e))
            return ParticleMotion::Anywhere;
    for (const SolPartikel* p : m_particles->getLiveParticles())
        if (!add(*p))
            return ParticleMotion::Anywhere;
    return moving ? ParticleMotion::InArea : ParticleMotion::None;
}

bool SolitaireGame2::pointerRepliesArePlaced() const {
    if (!isMenuActive(L"INGAMEMENU") || (m_minigames && m_minigames->isRunning()) || guiTakesInput())
        return false;
    return !m_guiSystem || m_guiSystem->getHoverWindow() == m_drawnHover;
}

Ostrel::SpriteRecorder::Sum SolitaireGame2::cursorLook() {
    m_cursorRecorder.restart();
    Ostrel::DirectInputInterface* input = m_engine->getDirectInput();
    if (m_d3d && input && input->isSystemCursorHidden()) {
        RECT screen{0, 0, LONG(m_d3d->getWidth()), LONG(m_d3d->getHeight())};
        m_d3d->getScreenRect(&screen);
        drawCursor(m_cursorRecorder, screen, pointerPosition());
    }
    return m_cursorRecorder.sum();
}

bool SolitaireGame2::somethingMoves() const {
    if (m_engine->isConsoleActive())
        return true;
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
    const uint64_t pointerMessages = m_engine->getPointerMessageCount();
    const uint64_t changes = Ostrel::screenChangeCounter();
    const Ostrel::ScreenArea& area = Ostrel::screenChangeArea();
    // New input since the last look. The pointer moving or pressing over
    // the table is answered in known places: the cursor, the cards, what the
    // GUI notes. Other input may be answered a step later without a note.
    const bool input = messages != m_seenMessages;
    const bool pointerOnly = input && m_seenMessages != ~uint64_t(0) &&
                             messages - m_seenMessages == pointerMessages - m_seenPointerMessages &&
                             pointerRepliesArePlaced();
    if (input) {
        if (!pointerOnly)
            m_framesAfterInput = kFramesAfterInput;
        m_lastMessageTick = crt::getTickCount();
    }
    m_seenMessages = messages;
    m_seenPointerMessages = pointerMessages;
    Ostrel::ScreenParts particles;
    bool tableParticles = false;
    const ParticleMotion sparks = particleMotion(particles, tableParticles);
    const bool moves = somethingMoves() || sparks == ParticleMotion::Anywhere;
    // Sparks over the table redraw where they are and where the last frame
    // showed them, and once more where they were after the last is gone.
    const bool sparksChanged = sparks == ParticleMotion::InArea || m_drawnParticleParts.count > 0;
    const bool known = m_drawnChanges != ~uint64_t(0);
    // Changes the table places itself, and all others.
    const uint64_t drawerNotes = area.drawerNotes - m_drawnDrawerNotes;
    const uint64_t otherChanges = known ? changes - m_drawnChanges - drawerNotes : 1;
    const bool mustDraw = m_framesAfterInput > 0 || otherChanges > 0 || moves || sparksChanged;
    // The table and the cursor are looked at when they may have changed, and
    // before every frame, which shows them as they are now.
    Ostrel::ScreenParts tableParts;
    Ostrel::ScreenParts beneath;
    bool tablePlaced = true;
    bool looked = false;
    Ostrel::SpriteRecorder::Sum cursor = m_drawnCursor;
    if (mustDraw || drawerNotes > 0 || tableParticles || m_tableParticlesShown || pointerOnly) {
        looked = true;
        tablePlaced = m_tableRenderer.findChangedPlaces(tableParts, &beneath);
        cursor = cursorLook();
    }
    const bool cursorMoved =
        cursor.fingerprint != m_drawnCursor.fingerprint || cursor.quads != m_drawnCursor.quads;
    const bool changed = mustDraw || !tablePlaced || tableParts.count > 0 || beneath.count > 0 || cursorMoved;
    // Every change since the last frame stayed inside a known rectangle (a
    // label's new text, a spark, a card): only those rectangles are drawn
    // again, or nothing when none of them was on the screen.
    m_partialFrame = changed && m_framesAfterInput == 0 && !moves && known && tablePlaced && !cursor.unplaced &&
                     otherChanges == area.notes - m_drawnAreaNotes && !m_tableRenderer.wantsWholeFrame();
    // The GUI's own places and those where the table beneath its moving
    // cards changed are drawn in full, first: what lies beneath may have
    // changed there. Then the places that changed over it, the sparks' and
    // the cursor's. Places near each other are drawn as one.
    m_placesInFull = area.parts;
    m_placesInFull.add(beneath);
    m_guiPlaces = area.parts;
    m_partialAreas.clear();
    // Each group of sparks where it is and where it was, apart from groups
    // far away: sparks flying off in several places draw only those.
    m_partialAreas.add(particles);
    m_partialAreas.add(m_drawnParticleParts);
    m_partialAreas.add(tableParts);
    if (cursorMoved) {
        m_partialAreas.add(m_drawnCursor.box);
        m_partialAreas.add(cursor.box);
    }
    // A place drawn in full draws all that the frame shows there: the places
    // inside it are not drawn again.
    for (size_t i = m_partialAreas.count; i-- > 0;)
        for (const RECT& full : m_placesInFull)
            if (Ostrel::screenAreaHolds(full, m_partialAreas.rects[i])) {
                m_partialAreas.remove(i);
                break;
            }
    // A hidden or minimised window draws nothing; showing it again is a
    // message, which draws.
    HWND window = m_engine->getMainWindow()->getHandle();
    const bool seen = !window || (IsWindowVisible(window) && !IsIconic(window));
    bool draw = changed && seen;
    if (draw) {
        if (!looked) {
            Ostrel::ScreenParts unused;
            m_tableRenderer.findChangedPlaces(unused);
            cursor = cursorLook();
        }
        m_tableRenderer.changesShown();
        m_drawnCursor = cursor;
        m_drawnHover = m_guiSystem ? m_guiSystem->getHoverWindow() : nullptr;
        m_drawnChanges = changes;
        m_drawnAreaNotes = area.notes;
        m_drawnDrawerNotes = area.drawerNotes;
        m_drawnParticleParts = particles;
        m_tableParticlesShown = tableParticles;
        Ostrel::clearScreenChangeArea();
        if (m_framesAfterInput > 0)
            --m_framesAfterInput;
    }
    if (!draw)
        m_wholeFrameShown = false;
    m_engine->setResting(!draw);
    // A part of the screen moving on its own (a spark, a bar, a clock) needs
    // no frame ticks between the steps that draw it. While nobody plays it
    // goes on at a third of the rates: the loop wakes a third as often, and
    // each step moves it as far as three.
    m_engine->setRestingBetweenSteps(draw && m_partialFrame);
    const bool quiet = crt::getTickCount() - m_lastMessageTick >= kQuietBeforeSlowStepsMs;
    m_engine->setRestingStride(draw && m_partialFrame && quiet ? kQuietStride : 1);
    return draw;
}

} // namespace Solitaire
