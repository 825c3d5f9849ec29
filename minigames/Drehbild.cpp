/*
 * A picture is cut into equal pieces that each turn about their own middle, and the game is solved
 * when every target angle is upright again. The constructor reads the picture and the grid size,
 * buildGUI creates the pieces and the field window, and reset turns the pieces at random. Clicks
 * on the field go through turn, which finds the piece under the pointer and sets a new target
 * angle. update moves the shown angles towards their targets, and onFieldDrawn draws each piece
 * from its own part of the picture. An angle thus has two readings: m_value is what is seen and
 * clicked, m_end is what decides the game.
 */
#include "minigames/Drehbild.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {
// A quarter turn takes a quarter of a second.
constexpr float kTurnRate = 4.0f;
// Within this many degrees of upright a piece counts as upright.
constexpr float kUprightTolerance = 20.0f;
// Larger grids are no puzzle anyone plays; the bound keeps a typo from
// allocating without end.
constexpr int32_t kMaxTurnGrid = 32;
} // namespace

Minispiel* makeDrehbild(Ostrel::XMLNode& entry) {
    return new Drehbild(entry);
}

// Takes a reference of its own on the shared picture, which the destructor gives back, so a piece
// and the game can be destroyed in either order.
DrehbildTeil::DrehbildTeil(Drehbild* owner, Ostrel::Texture2DAnimation* animation, const FRECT& rect)
    : m_angle(0.0f), m_animation(animation), m_rect(rect), m_owner(owner) {
    m_angle.m_active = true;
    if (m_animation)
        m_animation->addRef();
}

DrehbildTeil::~DrehbildTeil() {
    releaseAnimation(m_animation);
}

// Tests against the shown angle rather than the target, so a piece still turning is hit where the
// player sees it.
bool DrehbildTeil::contains(const D3DXVECTOR2& pixel) const {
    return m_owner && placementContains(m_owner->getPiecePlacement(m_rect, m_angle.m_value), pixel);
}

// Without a SIZE attribute the grid keeps its default of 4 by 4. A size out of range only marks
// the game unplayable, and buildGUI then creates neither pieces nor window.
Drehbild::Drehbild(Ostrel::XMLNode& entry) : Minispiel(entry, L"DREHBILD") {
    m_animation = cloneAnimationAttribute(entry, L"ANIMATION");
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"USE_ANIM_VERH"))
        m_useAnimationAspect = a->asBool();
    readGridSize(entry, m_columns, m_rows);
    if (m_columns < 1 || m_rows < 1 || m_columns > kMaxTurnGrid || m_rows > kMaxTurnGrid) {
        m_playable = false;
        Ostrel::logWarning(L"The rotating tiles game \"" + getName() + L"\" has a grid of " +
                           std::to_wstring(m_columns) + L" x " + std::to_wstring(m_rows) +
                           L" pieces; it cannot be played, only skipped.");
    }
}

Drehbild::~Drehbild() {
    for (DrehbildTeil* p : m_pieces)
        delete p;
    m_pieces.clear();
    releaseAnimation(m_animation);
}

void Drehbild::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    GUIWindow* background = findOwnTemplate(L"_SPIELFELD_HG");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    // Pieces are made once and kept when buildGUI runs again. In a 4 by 4 grid the piece at column
    // 1, row 2 gets the fractions 0.25, 0.5, 0.75 and 0.5 for left, top, bottom and right.
    if (m_playable && m_pieces.empty())
        for (int32_t i = 0; i < m_columns; ++i)
            for (int32_t j = 0; j < m_rows; ++j) {
                const float c = float(m_columns), r = float(m_rows);
                m_pieces.push_back(new DrehbildTeil(
                    this, m_animation, FRECT(float(i) / c, float(j) / r, float(i + 1) / c, float(j + 1) / r)));
            }
    if (m_playable && main && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        m_field = cloneWindowTree(*field);
        // The field takes the proportions of the grid, which makes the cells square, unless the
        // entry asks for those of the picture's current frame.
        float w = float(m_columns), h = float(m_rows);
        if (m_useAnimationAspect && m_animation) {
            const RECT r = m_animation->getCurrentFrame().getRect();
            w = float(r.right - r.left);
            h = float(r.bottom - r.top);
        }
        setFieldAspect(*m_field, w, h);
        if (background) {
            GUIWindow* holder = cloneWindowTree(*background);
            holder->addChild(m_field, true, true);
            m_window->addChild(holder, true, true);
        } else {
            m_window->addChild(m_field, true, true);
        }
        m_field->sigClicked.connect(this, &Drehbild::onFieldClicked);
        m_field->sigRightClicked.connect(this, &Drehbild::onFieldRightClicked);
        m_field->sigDrawn.connect(this, &Drehbild::onFieldDrawn);
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
    }
    reset();
    Minispiel::buildGUI();
}

void Drehbild::reset() {
    Minispiel::reset();
    // The deal generator was seeded once at start-up; seeding it again here
    // would repeat the layouts of every game drawn after this one.
    for (DrehbildTeil* piece : m_pieces) {
        // Zero to three quarter turns are added to the old target. Start and end are set to the
        // same angle, so the piece stands there at once instead of turning visibly.
        const int k = minispielRandom() % 4;
        for (int i = 0; i < k; ++i) {
            const float angle = piece->m_angle.m_end + 90.0f;
            piece->m_angle.setBetween(angle, angle, 1.0f);
        }
    }
}

// Before the field window exists the rectangle is empty, and the placement has no extent.
Ostrel::SpriteTransform Drehbild::getPiecePlacement(const FRECT& rect, float angle) const {
    const FRECT field = m_field ? m_field->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    return gridPlacement(field, D3DXVECTOR2(rect.left, rect.top), m_columns, m_rows, angle);
}

// Angles are never wrapped, so the remainder is taken here: 720 gives 0 and counts as upright,
// while 450 gives 90 and does not. The second comparison accepts angles just short of a full turn,
// such as 350. As targets are read, the answer does not wait for a turn to finish.
bool Drehbild::allUpright() const {
    for (const DrehbildTeil* piece : m_pieces) {
        const float r = std::fmod(piece->m_angle.m_end, 360.0f);
        if (!(std::fabs(r) < kUprightTolerance || std::fabs(360.0f - r) < kUprightTolerance))
            return false;
    }
    return true;
}

void Drehbild::turn(GUIWindow& window, bool clockwise) {
    if (&window != m_field || m_solved)
        return;
    const D3DXVECTOR2 pointer = livePointer();
    MinispielManager* manager = MinispielManager::getInstance();
    // A piece in mid-turn reaches over its neighbours, so the pointer can lie in two pieces. The
    // first one in creation order, column by column, takes the click, and the loop ends there.
    for (DrehbildTeil* piece : m_pieces) {
        if (!piece->contains(pointer))
            continue;
        Ostrel::Interpolation<float, float>& a = piece->m_angle;
        // The turn starts from the shown angle but adds to the old target, so quick clicks add up.
        // A second click at 30 degrees on the way to 90 leads on to 180, and the target stays a
        // multiple of 90.
        a.setBetween(a.m_value, a.m_end + (clockwise ? 90.0f : -90.0f), 0.0f);
        a.m_speed = kTurnRate;
        if (allUpright())
            markSolved();
        manager->correctStep.emit(*this);
        return;
    }
    manager->moveMade.emit(*this);
}

void Drehbild::onFieldClicked(GUIWindow& window) {
    turn(window, true);
}

void Drehbild::onFieldRightClicked(GUIWindow& window) {
    turn(window, false);
}

// Neighbouring pieces compute their common edge from the same fraction, so rounding leaves no gap
// between them. For a frame 130 pixels wide starting at 100, with 4 columns, the first piece spans
// 100 to 132 and the second 132 to 165.
RECT Drehbild::pieceSource(const DrehbildTeil& piece) const {
    RECT source{0, 0, 0, 0};
    if (!m_animation)
        return source;
    // The frame's own corner counts, so a frame cut from a shared sheet
    // shows its own part.
    const RECT frame = m_animation->getCurrentFrame().getRect();
    const float w = float(frame.right - frame.left);
    const float h = float(frame.bottom - frame.top);
    source.left = frame.left + LONG(piece.m_rect.left * w);
    source.top = frame.top + LONG(piece.m_rect.top * h);
    source.right = frame.left + LONG(piece.m_rect.right * w);
    source.bottom = frame.top + LONG(piece.m_rect.bottom * h);
    return source;
}

// Draws with the shown angle, the same one contains uses, so picture and click area stay together.
void Drehbild::onFieldDrawn(GUIWindow& window, const bool& drawn) {
    if (!drawn)
        return;
    const uint32_t colour = fieldTint(window);
    for (const DrehbildTeil* piece : m_pieces) {
        if (!piece->m_animation)
            continue;
        const RECT source = pieceSource(*piece);
        drawPieceFrame(piece->m_animation, getPiecePlacement(piece->m_rect, piece->m_angle.m_value), colour,
                       &source);
    }
}

void Drehbild::update(const double& dt) {
    for (DrehbildTeil* piece : m_pieces)
        piece->m_angle.update(float(dt));
    finishDelayStep(dt);
}

} // namespace Solitaire
