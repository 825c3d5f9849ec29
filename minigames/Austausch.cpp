/*
 * Runs a tile-swapping puzzle on a grid of slots. The constructor makes each piece's place in the
 * entry its home slot, buildGUI clones the windows and connects the field's signals, and reset
 * shuffles. A click changes picks and slots, update slides the rectangles, and onFieldDrawn paints
 * them. A piece's slot changes at once while its rectangle follows, so the win is judged by slots,
 * not by what is on screen. The order of m_pieces is the drawing order, with the last on top.
 */
#include "minigames/Austausch.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {
// A swap takes a quarter of a second.
constexpr float kSwapRate = 4.0f;

D3DXVECTOR4 rectAsVector(const FRECT& r) {
    return D3DXVECTOR4(r.left, r.top, r.right, r.bottom);
}
} // namespace

Minispiel* makeAustausch(Ostrel::XMLNode& entry) {
    return new Austausch(entry);
}

AustauschTeil::AustauschTeil(Ostrel::XMLNode& node, Austausch* owner)
    : m_rect(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f)), m_animation(cloneAnimationAttribute(node, L"ANIMATION")),
      m_owner(owner) {
    m_rect.m_active = true;
}

AustauschTeil::~AustauschTeil() {
    releaseAnimation(m_animation);
}

void AustauschTeil::moveTo(const FRECT& target, int32_t slot, float rate) {
    const D3DXVECTOR4 end = rectAsVector(target);
    if (rate > 0.0f) {
        // Starting from the present value lets a piece that is still sliding turn towards the new
        // target without a jump. At a rate of 4 the way takes 1 / 4 = 0.25 seconds.
        m_rect.setBetween(m_rect.m_value, end, 0.0f);
        m_rect.m_speed = rate;
    } else {
        m_rect.setBetween(end, end, 1.0f);
    }
    m_slot = slot;
}

bool AustauschTeil::contains(const D3DXVECTOR2& pixel) const {
    // The test uses the moving rectangle, as the drawing does, so a sliding piece is hit where it
    // is seen.
    return m_owner && placementContains(m_owner->getPiecePlacement(m_rect.m_value), pixel);
}

float AustauschTeil::getFrameAspect() const {
    return frameAspect(m_animation);
}

Austausch::Austausch(Ostrel::XMLNode& entry) : Minispiel(entry, L"AUSTAUSCH") {
    const uint32_t count = entry.countChildren(L"AUSTAUSCH_TEIL");
    for (uint32_t i = 0; i < count; ++i)
        if (Ostrel::XMLNode* node = entry.findChild(L"AUSTAUSCH_TEIL", int32_t(i)))
            m_pieces.push_back(new AustauschTeil(*node, this));
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"SPALTEN"))
        m_columns = a->asInt();
    if (m_columns < 1) {
        Ostrel::logWarning(L"The swap game \"" + getName() + L"\" has " + std::to_wstring(m_columns) +
                           L" columns; it lays its pieces out in one.");
        m_columns = 1;
    }
    // slotRect divides by both columns and rows, so each is at least 1 before the loop below asks
    // for the first slot.
    m_rows = std::max(1, rowsForCount(m_pieces.size(), m_columns));
    for (size_t k = 0; k < m_pieces.size(); ++k) {
        m_pieces[k]->moveTo(slotRect(int32_t(k)), int32_t(k), 0.0f);
        m_pieces[k]->m_homeSlot = int32_t(k);
    }
    if (!isPlayable())
        Ostrel::logWarning(L"The swap game \"" + getName() + L"\" has " + std::to_wstring(m_pieces.size()) +
                           L" pieces, too few to swap; it cannot be played, only skipped.");
}

Austausch::~Austausch() {
    for (AustauschTeil* p : m_pieces)
        delete p;
    m_pieces.clear();
}

FRECT Austausch::slotRect(int32_t slot) const {
    // With 3 columns and 2 rows, slot 4 is column 1, row 1, which gives (1/3, 1/2, 2/3, 1).
    const float c = float(slot % m_columns);
    const float r = float(slot / m_columns);
    const float cols = float(m_columns);
    const float rows = float(m_rows);
    return FRECT(c / cols, r / rows, (c + 1.0f) / cols, (r + 1.0f) / rows);
}

void Austausch::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    // Windows are built once, and not at all for a game with too few pieces or a missing template;
    // reset still runs in each case.
    if (isPlayable() && main && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_field = cloneWindowTree(*field);
        float h = float(m_rows);
        if (m_usePictureAspect)
            h /= m_pieces.front()->getFrameAspect();
        setFieldAspect(*m_field, float(m_columns), h);
        m_window->addChild(m_field, true, true);
        m_field->sigClicked.connect(this, &Austausch::onFieldClicked);
        m_field->sigDrawn.connect(this, &Austausch::onFieldDrawn);
        addCancelAndHelpButtons();
    }
    reset();
    Minispiel::buildGUI();
}

void Austausch::reset() {
    Minispiel::reset();
    for (AustauschTeil* p : m_pieces)
        p->m_selected = false;
    const size_t n = m_pieces.size();
    // Two pieces are the least: with one, the search for a different b would never end. Six pieces
    // get 60 exchanges, and as each trades two slots, no slot is left empty or taken twice.
    if (n >= 2)
        for (size_t i = 0; i < 10 * n; ++i) {
            const size_t a = size_t(minispielRandom()) % n;
            size_t b = size_t(minispielRandom()) % n;
            while (b == a)
                b = size_t(minispielRandom()) % n;
            AustauschTeil* pa = m_pieces[a];
            AustauschTeil* pb = m_pieces[b];
            const int32_t slotA = pa->m_slot;
            pa->moveTo(slotRect(pb->m_slot), pb->m_slot, 0.0f);
            pb->moveTo(slotRect(slotA), slotA, 0.0f);
        }
    m_firstPick = nullptr;
    m_secondPick = nullptr;
}

Ostrel::SpriteTransform Austausch::getPiecePlacement(const D3DXVECTOR4& rect) const {
    const FRECT field = m_field ? m_field->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    return gridPlacement(field, D3DXVECTOR2(rect.x, rect.y), m_columns, m_rows);
}

void Austausch::moveToEnd(AustauschTeil* piece) {
    // The piece has to be in the list, as erasing the end iterator is undefined. Indices shift
    // here, so the click loop is left after either call.
    m_pieces.erase(std::find(m_pieces.begin(), m_pieces.end(), piece));
    m_pieces.push_back(piece);
}

void Austausch::onFieldClicked(GUIWindow&) {
    if (m_solved)
        return;
    const D3DXVECTOR2 pointer = livePointer();
    for (size_t i = 0; i < m_pieces.size(); ++i) {
        AustauschTeil* piece = m_pieces[i];
        if (!piece->contains(pointer))
            continue;
        if (!m_firstPick) {
            m_firstPick = piece;
            piece->m_selected = true;
            moveToEnd(piece);
            return;
        }
        // The picked piece has been last in the list since it was picked, so continuing ends the
        // loop and goes on to the check below.
        if (piece == m_firstPick) {
            piece->m_selected = false;
            m_firstPick = nullptr;
            continue;
        }
        m_secondPick = piece;
        moveToEnd(piece);
        // Each piece heads for the rectangle of its new slot, so a swap begun
        // mid-move still ends exactly in the slots.
        const int32_t firstSlot = m_firstPick->m_slot;
        // Both slots are read before either moveTo, which overwrites them: with 2 and 5, the first
        // piece goes to 5 and the second to 2.
        const int32_t secondSlot = m_secondPick->m_slot;
        m_firstPick->moveTo(slotRect(secondSlot), secondSlot, kSwapRate);
        m_secondPick->moveTo(slotRect(firstSlot), firstSlot, kSwapRate);
        m_firstPick->m_selected = false;
        m_firstPick = nullptr;
        m_secondPick = nullptr;
        break;
    }
    // The slots are already exchanged, so the win is found on the click itself while the pieces
    // still slide.
    const bool home = std::all_of(m_pieces.begin(), m_pieces.end(),
                                  [](const AustauschTeil* p) { return p->m_slot == p->m_homeSlot; });
    if (home)
        markSolved();
}

void Austausch::onFieldDrawn(GUIWindow& window, const bool& drawn) {
    if (!drawn)
        return;
    const float alpha = float(window.getEffectiveAlpha());
    for (const AustauschTeil* piece : m_pieces) {
        if (!piece->m_animation)
            continue;
        const bool picked = piece == m_firstPick;
        const uint32_t colour = colourArgb(alpha, 1.0f, picked ? 0.0f : 1.0f, picked ? 0.0f : 1.0f);
        drawPieceFrame(piece->m_animation, getPiecePlacement(piece->m_rect.m_value), colour);
    }
}

void Austausch::update(const double& dt) {
    // There is no stop after the win, so the last swap can slide to its end.
    for (AustauschTeil* piece : m_pieces) {
        if (piece->m_animation)
            piece->m_animation->update(dt);
        piece->m_rect.update(float(dt));
    }
    finishDelayStep(dt);
}

} // namespace Solitaire
