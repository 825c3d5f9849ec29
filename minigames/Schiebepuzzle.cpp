/*
 * Runs a sliding puzzle in which only the gap matters: tiles are random copies of the templates,
 * and the game is won when the gap reaches the goal cell. reset fills the grid, takes one tile out
 * and picks a different cell as the goal. A click finds the tile under the pointer, and tryMove
 * slides it into the gap next to it. Cells are numbered column by column, as column * m_rows +
 * row, and tile positions are shares of the field that become pixels only when drawn or
 * hit-tested.
 */
#include "minigames/Schiebepuzzle.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {
// Clicks wait this long after a slide that did not solve the puzzle.
constexpr float kSlideCooldown = 0.5f;
// Larger grids are no puzzle anyone plays; the bound keeps a typo from
// allocating without end.
constexpr int32_t kMaxSlideGrid = 32;
// Draws for a goal apart from the gap before the next cell is taken.
constexpr int kGoalDraws = 1000;
} // namespace

Minispiel* makeSchiebepuzzle(Ostrel::XMLNode& entry) {
    return new Schiebepuzzle_leicht(entry);
}

KachelTeil::KachelTeil(Ostrel::XMLNode& node, Schiebepuzzle_leicht* owner)
    : m_animation(cloneAnimationAttribute(node, L"ANIMATION")), m_position(D3DXVECTOR2(0.0f, 0.0f)),
      m_owner(owner) {
    m_position.m_active = true;
}

// Each tile clones the animation, because every destructor releases its own. The owner pointer is
// shared.
KachelTeil::KachelTeil(const KachelTeil& templ)
    : m_animation(cloneAnimation(templ.m_animation)), m_position(templ.m_position), m_owner(templ.m_owner) {}

KachelTeil::~KachelTeil() {
    releaseAnimation(m_animation);
}

// A positive rate slides the tile there over the following updates; zero or less puts it there at
// once, as reset does.
void KachelTeil::moveTo(const D3DXVECTOR2& target, const double& rate) {
    if (rate > 0.0)
        slidePiece(m_position, target, float(rate));
    else
        jumpPiece(m_position, target);
}

void KachelTeil::draw(uint32_t colour) const {
    if (m_animation && m_owner)
        drawPieceFrame(m_animation, m_owner->getCellPlacement(m_position.m_value), colour);
}

Schiebepuzzle_leicht::Schiebepuzzle_leicht(Ostrel::XMLNode& entry) : Minispiel(entry, L"SCHIEBEPUZZLE") {
    const uint32_t count = entry.countChildren(L"KACHEL_TEIL");
    for (uint32_t i = 0; i < count; ++i)
        if (Ostrel::XMLNode* node = entry.findChild(L"KACHEL_TEIL", int32_t(i)))
            m_vorlagen.push_back(new KachelTeil(*node, this));
    if (Ostrel::XMLNode* goal = entry.findChild(L"ZIEL_TEIL"))
        m_zielTeil = new KachelTeil(*goal, this);
    readGridSize(entry, m_columns, m_rows);
    std::wstring fault;
    // reset picks templates modulo their number, so an empty list would mean a division by zero.
    // The size limits are checked before the product, which therefore stays at 1024 or less, and a
    // single cell would leave no other place for the goal.
    if (m_vorlagen.empty())
        fault = L"has no tile";
    else if (m_columns < 1 || m_rows < 1 || m_columns > kMaxSlideGrid || m_rows > kMaxSlideGrid)
        fault = L"has a grid of " + std::to_wstring(m_columns) + L" x " + std::to_wstring(m_rows) + L" cells";
    else if (m_columns * m_rows < 2)
        fault = L"has a single cell";
    if (!fault.empty()) {
        m_playable = false;
        Ostrel::logWarning(L"The sliding puzzle \"" + getName() + L"\" " + fault +
                           L"; it cannot be played, only skipped.");
    }
}

Schiebepuzzle_leicht::~Schiebepuzzle_leicht() {
    clearTiles();
    for (KachelTeil* t : m_vorlagen)
        delete t;
    m_vorlagen.clear();
    delete m_zielTeil;
    m_zielTeil = nullptr;
}

// m_grid and m_kacheln point to the same tiles, so only the second list deletes them. Both are
// emptied together to leave no dangling pointer.
void Schiebepuzzle_leicht::clearTiles() {
    m_grid.clear();
    for (KachelTeil* t : m_kacheln)
        delete t;
    m_kacheln.clear();
}

// Null means a place outside the grid, the gap, or a grid that is not filled. With 3 rows, column
// 2 and row 1 give index 7.
KachelTeil* Schiebepuzzle_leicht::tileAt(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows || m_grid.empty())
        return nullptr;
    return m_grid[size_t(column * m_rows + row)];
}

// Every layout can be solved, since the tiles' order does not count and the gap can travel to any
// cell. An unplayable entry ends up with no tiles and an empty grid, which the click handler
// checks for.
void Schiebepuzzle_leicht::reset() {
    Minispiel::reset();
    m_cooldown = 0.0f;
    clearTiles();
    if (!m_playable)
        return;
    const int32_t cells = m_columns * m_rows;
    m_grid.assign(size_t(cells), nullptr);
    for (int32_t c = 0; c < m_columns; ++c)
        for (int32_t r = 0; r < m_rows; ++r) {
            const int n = minispielRandom();
            auto* tile = new KachelTeil(*m_vorlagen[size_t(n) % m_vorlagen.size()]);
            m_kacheln.push_back(tile);
            m_grid[size_t(c * m_rows + r)] = tile;
            // Column 2 of 4 and row 1 of 3 become the position (0.5, 0.333).
            tile->moveTo(D3DXVECTOR2(float(c) / float(m_columns), float(r) / float(m_rows)), 0.0);
        }
    m_emptyCell = minispielRandom() % cells;
    m_goalCell = m_emptyCell;
    // The number of draws is limited, so a run of equal random numbers cannot hang the game. The
    // fallback below takes the next cell and wraps around: with 9 cells, gap 8 gives goal 0.
    for (int i = 0; i < kGoalDraws && m_goalCell == m_emptyCell; ++i)
        m_goalCell = minispielRandom() % cells;
    if (m_goalCell == m_emptyCell)
        m_goalCell = (m_emptyCell + 1) % cells;
    delete m_grid[size_t(m_emptyCell)];
    m_grid[size_t(m_emptyCell)] = nullptr;
    // Works because the tiles were appended in the same order as the cell numbers, so the cell's
    // index is also the list index. Without this the list would keep a deleted tile.
    m_kacheln.erase(m_kacheln.begin() + m_emptyCell);
    if (m_zielTeil) {
        // Reverses the cell numbering: with 3 rows, goal 7 is column 2, row 1.
        const int32_t c = m_goalCell / m_rows;
        const int32_t r = m_goalCell % m_rows;
        m_zielTeil->moveTo(D3DXVECTOR2(float(c) / float(m_columns), float(r) / float(m_rows)), 0.0);
    }
}

void Schiebepuzzle_leicht::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    // The window is made once and only for a playable entry. Later calls skip to reset and deal a
    // new layout.
    if (m_playable && main && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_spielfeld = cloneWindowTree(*field);
        setFieldAspect(*m_spielfeld, float(m_columns), float(m_rows));
        m_window->addChild(m_spielfeld, true, true);
        m_spielfeld->sigClicked.connect(this, &Schiebepuzzle_leicht::onFieldClicked);
        m_spielfeld->sigDrawn.connect(this, &Schiebepuzzle_leicht::onFieldDrawn);
        addCancelAndHelpButtons();
    }
    reset();
    Minispiel::buildGUI();
}

Ostrel::SpriteTransform Schiebepuzzle_leicht::getCellPlacement(const D3DXVECTOR2& position) const {
    // Before the field window exists, an empty rectangle is used in its place.
    const FRECT field = m_spielfeld ? m_spielfeld->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    return gridPlacement(field, position, m_columns, m_rows);
}

// Moves the tile into a free neighbouring cell, or returns false for the gap itself, a place
// outside the grid or a blocked tile. There is only one gap, so the order of the neighbours makes
// no difference.
bool Schiebepuzzle_leicht::tryMove(const int32_t& column, const int32_t& row, const double& rate) {
    KachelTeil* tile = tileAt(column, row);
    if (!tile)
        return false;
    const int32_t neighbours[4][2] = {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}};
    for (const auto& n : neighbours) {
        const int32_t c = n[0], r = n[1];
        // The bounds are tested before the grid is read, since a neighbour of an edge tile can lie
        // outside it.
        if (c < 0 || r < 0 || c >= m_columns || r >= m_rows || m_grid[size_t(c * m_rows + r)])
            continue;
        tile->moveTo(D3DXVECTOR2(float(c) / float(m_columns), float(r) / float(m_rows)), rate);
        // The grid changes at once while the picture is still sliding. In a 3 x 3 grid, a tile at
        // cell 4 with the gap at 7 moves to 7, and m_emptyCell becomes 4.
        m_grid[size_t(c * m_rows + r)] = tile;
        m_grid[size_t(column * m_rows + row)] = nullptr;
        m_emptyCell = column * m_rows + row;
        return true;
    }
    return false;
}

void Schiebepuzzle_leicht::onFieldClicked(GUIWindow&) {
    if (m_cooldown > 0.0f || m_solved || m_grid.empty())
        return;
    const D3DXVECTOR2 pointer = livePointer();
    for (int32_t c = 0; c < m_columns; ++c)
        for (int32_t r = 0; r < m_rows; ++r) {
            KachelTeil* tile = m_grid[size_t(c * m_rows + r)];
            // Tests the displayed position, so a tile that is still sliding is hit where the
            // player sees it. A click on the gap matches no tile and has no effect.
            if (!tile || !placementContains(getCellPlacement(tile->m_position.m_value), pointer))
                continue;
            MinispielManager* manager = MinispielManager::getInstance();
            if (tryMove(c, r, 1.0)) {
                manager->correctStep.emit(*this);
                // tryMove has already updated m_emptyCell, so this compares the gap's new place.
                // The pause is set only when the game goes on.
                if (m_emptyCell == m_goalCell)
                    markSolved();
                else
                    m_cooldown = kSlideCooldown;
            } else {
                manager->moveMade.emit(*this);
            }
            return;
        }
}

void Schiebepuzzle_leicht::onFieldDrawn(GUIWindow& window, const bool& drawn) {
    if (!drawn)
        return;
    const double a = window.getEffectiveAlpha();
    // The goal piece does not fade with the window: it is fully visible from an alpha of 0.95 and
    // hidden below that. It is drawn first, so a tile on the goal cell covers it.
    if (m_zielTeil)
        m_zielTeil->draw(colourArgb(a >= 0.95 ? 1.0f : 0.0f, 1.0f, 1.0f, 1.0f));
    const uint32_t colour = fieldTint(window);
    for (const KachelTeil* tile : m_kacheln)
        tile->draw(colour);
}

void Schiebepuzzle_leicht::update(const double& dt) {
    for (KachelTeil* tile : m_kacheln) {
        if (tile->m_animation)
            tile->m_animation->update(dt);
        tile->m_position.update(float(dt));
    }
    // May end slightly below zero: 0.5 with steps of 0.2 becomes 0.3, 0.1 and -0.1. Clicks are
    // accepted again once it is no longer positive.
    if (m_cooldown > 0.0f)
        m_cooldown -= float(dt);
    finishDelayStep(dt);
}

} // namespace Solitaire
