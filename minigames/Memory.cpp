/*
 * Runs a pair-matching card game from its XML entry to the solved state. The constructor reads one
 * template per pair, and each reset deals two copies of every template into a shuffled grid.
 * Clicks on the field window turn cards up and compare pair ids, while update counts down the time
 * a mismatch stays visible. Click handling, timer and drawing share the two open-card pointers,
 * the face-up flags and the timer. Cards are hit-tested and drawn through the same placement, so
 * what is seen is what is clicked.
 */
#include "minigames/Memory.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "platform/crt/Random.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {
// Pair ids are unique across every memory game of the run.
int32_t g_lastPairId = 0;
// A mismatched pair stays visible this long.
constexpr float kMismatchShowTime = 2.0f;
} // namespace

Minispiel* makeMemory(Ostrel::XMLNode& entry) {
    return new Memory(entry);
}

// The id is taken once per template; both dealt cards copy it, and equal ids are what makes a
// match.
MemoryTeil::MemoryTeil(Ostrel::XMLNode& node, Memory* owner)
    : m_pairId(++g_lastPairId), m_animation(cloneAnimationAttribute(node, L"ANIMATION")),
      m_animation2(cloneAnimationAttribute(node, L"ANIMATION_2")),
      m_animationBack(cloneAnimationAttribute(node, L"ANIMATION_BACK")), m_owner(owner) {}

// The cell rectangle is not copied; it stays empty until reset has shuffled the cards and assigned
// their places.
MemoryTeil::MemoryTeil(const MemoryTeil& templ, bool isSecond)
    : m_pairId(templ.m_pairId), m_animation(cloneAnimation(templ.m_animation)),
      m_animation2(cloneAnimation(templ.m_animation2)), m_animationBack(cloneAnimation(templ.m_animationBack)),
      m_isSecond(isSecond), m_owner(templ.m_owner), m_faceUp(templ.m_faceUp) {}

MemoryTeil::~MemoryTeil() {
    releaseAnimation(m_animation);
    releaseAnimation(m_animation2);
    releaseAnimation(m_animationBack);
}

float MemoryTeil::getFrameAspect() const {
    return frameAspect(m_animation ? m_animation : m_animationBack);
}

Ostrel::Texture2DAnimation* MemoryTeil::shownAnimation() const {
    if (!m_faceUp)
        return m_animationBack;
    // A pair may show two different pictures; without a second one, both cards show the first.
    return m_isSecond && m_animation2 ? m_animation2 : m_animation;
}

Memory::Memory(Ostrel::XMLNode& entry) : Minispiel(entry, L"MEMORY") {
    const uint32_t count = entry.countChildren(L"MEMORY_TEIL");
    for (uint32_t i = 0; i < count; ++i)
        if (Ostrel::XMLNode* node = entry.findChild(L"MEMORY_TEIL", int32_t(i)))
            m_templates.push_back(new MemoryTeil(*node, this));
    if (const Ostrel::XMLAttribute* a = entry.findAttribute(L"SPALTEN"))
        m_columns = a->asInt();
    // The column count must be at least 1 before any layout, because reset divides and takes
    // remainders by it.
    if (m_columns < 1) {
        Ostrel::logWarning(L"The memory game \"" + getName() + L"\" has " + std::to_wstring(m_columns) +
                           L" columns; it lays its cards out in one.");
        m_columns = 1;
    }
    m_rows = rowsForCount(m_templates.size() * 2, m_columns);
    if (m_templates.empty())
        Ostrel::logWarning(L"The memory game \"" + getName() + L"\" has no pair of cards; it cannot be played, only "
                                                               L"skipped.");
}

Memory::~Memory() {
    clearCards();
    for (MemoryTeil* t : m_templates)
        delete t;
    m_templates.clear();
}

// Only m_cards owns the dealt cards. The remaining list and both open-card pointers refer into it,
// so they are emptied along with it.
void Memory::clearCards() {
    for (MemoryTeil* c : m_cards)
        delete c;
    m_cards.clear();
    m_remaining.clear();
    m_first = nullptr;
    m_second = nullptr;
}

// Deletes every card of the previous deal, so card pointers kept from before a reset are no longer
// valid.
void Memory::reset() {
    Minispiel::reset();
    m_mismatchTimer = 0.0f;
    clearCards();
    for (const MemoryTeil* t : m_templates) {
        m_cards.push_back(new MemoryTeil(*t, false));
        m_cards.push_back(new MemoryTeil(*t, true));
    }
    crt::shuffleDeal(m_cards);
    m_rows = rowsForCount(m_cards.size(), m_columns);
    // Cells are fractions of the field, filled row by row. With 4 columns and 3 rows, card 5 gets
    // column 1, row 1, and so the rectangle 0.25, 0.33, 0.5, 0.67.
    for (size_t i = 0; i < m_cards.size(); ++i) {
        const float c = float(int32_t(i) % m_columns);
        const float r = float(int32_t(i) / m_columns);
        const float cols = float(m_columns);
        const float rows = float(m_rows);
        m_cards[i]->m_rect = FRECT(c / cols, r / rows, (c + 1.0f) / cols, (r + 1.0f) / rows);
    }
    m_remaining = m_cards;
}

// The windows are made only once, and only if there is a pair and both main templates exist. The
// deal and the base class step run in any case.
void Memory::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    if (isPlayable() && main && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        m_field = cloneWindowTree(*field);
        // Square cells give a field of columns by rows. With card proportions, 4 columns, 3 rows
        // and a frame aspect of 0.75 give 4 by 4, so each cell is 1 wide and 1.33 high.
        float h = float(m_rows);
        if (m_keepCardAspect)
            h /= m_templates.front()->getFrameAspect();
        setFieldAspect(*m_field, float(m_columns), h);
        m_window->addChild(m_field, true, true);
        m_field->sigClicked.connect(this, &Memory::onFieldClicked);
        m_field->sigDrawn.connect(this, &Memory::onFieldDrawn);
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
    }
    reset();
    Minispiel::buildGUI();
}

// Only the cell's top-left corner is passed on; the size follows from the field and the grid
// counts. Before the field exists, an empty rectangle stands in for it.
Ostrel::SpriteTransform Memory::getCardPlacement(const FRECT& cell) const {
    const FRECT field = m_field ? m_field->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    return gridPlacement(field, D3DXVECTOR2(cell.left, cell.top), m_columns, m_rows);
}

void Memory::onFieldClicked(GUIWindow&) {
    if (m_solved)
        return;
    // A click during the mismatch delay turns both cards back at once, then goes on below, so the
    // same click can already open the next card.
    if (m_mismatchTimer > 0.0f && m_first && m_second) {
        m_first->m_faceUp = false;
        m_second->m_faceUp = false;
        m_first = nullptr;
        m_second = nullptr;
        m_mismatchTimer = 0.0f;
    }
    const D3DXVECTOR2 pointer = livePointer();
    for (MemoryTeil* card : m_remaining) {
        if (!placementContains(getCardPlacement(card->m_rect), pointer))
            continue;
        if (!m_first) {
            m_first = card;
            card->m_faceUp = true;
            return;
        }
        // Clicking the open first card again changes nothing: it stays up and the turn waits for a
        // different card.
        if (!m_second && card != m_first) {
            m_second = card;
            card->m_faceUp = true;
            MinispielManager* manager = MinispielManager::getInstance();
            if (m_first->m_pairId == m_second->m_pairId) {
                MemoryTeil* a = m_first;
                MemoryTeil* b = m_second;
                // Matched cards leave only the clickable list; m_cards still holds them, so they
                // stay drawn face up. Erasing invalidates the iterators of the surrounding loop,
                // which is why the branch must end in the return below.
                m_remaining.erase(std::remove_if(m_remaining.begin(), m_remaining.end(),
                                                 [&](MemoryTeil* c) { return c == a || c == b; }),
                                  m_remaining.end());
                if (m_remaining.empty())
                    markSolved();
                // The turn is closed before the signal goes out, so listeners find no open cards.
                // After a mismatch they find both still open and the timer running.
                m_first = nullptr;
                m_second = nullptr;
                m_mismatchTimer = 0.0f;
                manager->correctStep.emit(*this);
            } else {
                m_mismatchTimer = kMismatchShowTime;
                manager->moveMade.emit(*this);
            }
            return;
        }
    }
}

void Memory::update(const double& dt) {
    for (MemoryTeil* card : m_cards)
        for (Ostrel::Texture2DAnimation* a : {card->m_animation, card->m_animation2, card->m_animationBack})
            if (a)
                a->update(dt);
    // The countdown runs only while positive, so the cards are turned back once, in the step that
    // reaches zero or passes it.
    if (m_mismatchTimer > 0.0f) {
        m_mismatchTimer -= float(dt);
        if (m_mismatchTimer <= 0.0f) {
            if (m_first)
                m_first->m_faceUp = false;
            if (m_second)
                m_second->m_faceUp = false;
            m_first = nullptr;
            m_second = nullptr;
        }
    }
    finishDelayStep(dt);
}

// Walks all dealt cards, not just the remaining ones, so that found pairs stay on the field.
void Memory::onFieldDrawn(GUIWindow& window, const bool& drawn) {
    if (!drawn)
        return;
    const uint32_t colour = fieldTint(window);
    for (const MemoryTeil* card : m_cards)
        if (Ostrel::Texture2DAnimation* a = card->shownAnimation())
            drawPieceFrame(a, getCardPlacement(card->m_rect), colour);
}

} // namespace Solitaire
