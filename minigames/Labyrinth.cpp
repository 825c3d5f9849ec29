/*
 * A sliding-tile labyrinth: pushing the spare tile into a row or column shifts it by one and frees
 * the tile at the far end, and the game is won when open sides join start and goal. The grid has a
 * ring of marker cells around the board, so board cells count from 1 and the ring lies at 0 and at
 * size + 1. buildGUI creates markers and tiles, and reset deals them until start and goal are
 * apart. Clicks lead to pushTile or to a turn of the spare, and isPathComplete then searches the
 * grid. Grid and open sides change at once, while positions and angles glide after them in update.
 */
#include "minigames/Labyrinth.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {
// Larger boards are no puzzle anyone plays; the bound keeps a typo from
// allocating without end.
constexpr int32_t kMaxLabyrinthSide = 16;
// A new board is pushed about until start and goal are apart; a tile set
// that joins them in every arrangement is dealt again a few times, then
// taken as it is (the first push wins).
constexpr int kSetupPushes = 200;
constexpr int kSetupDeals = 5;
// Draws for a goal away from the start before the first fitting cell is taken.
constexpr int kGoalDraws = 1000;

// Setup passes a rate of 0 so that tiles stand in place at once, while the player's pushes pass a
// positive rate and are seen to slide.
void sendTile(LabyrinthTile& tile, const D3DXVECTOR2& target, double rate) {
    if (rate > 0.0)
        slidePiece(tile.m_position, target, float(rate));
    else
        jumpPiece(tile.m_position, target);
}
} // namespace

Minispiel* makeLabyrinth(Ostrel::XMLNode& entry) {
    return new Labyrinth(entry);
}

// --- tiles -------------------------------------------------------------------

LabyrinthTile::LabyrinthTile(Ostrel::XMLNode& node, Labyrinth* owner)
    : m_position(D3DXVECTOR2(0.0f, 0.0f)), m_angle(0.0f), m_owner(owner) {
    m_position.m_active = true;
    m_angle.m_active = true;
    // With the two items 1 and 0, side 0 ends up open and sides 1 to 3 closed, because the second
    // item overwrites what the first one spread. A single item sets all four sides.
    if (Ostrel::XMLAttribute* sides = node.findAttribute(L"OFFENE_SEITEN")) {
        Ostrel::XMLSplitList items = sides->split();
        // Item k sets side k and every later side.
        for (uint32_t k = 0; k < 4 && k < items.getCount(); ++k)
            for (uint32_t s = k; s < 4; ++s)
                m_openSides[s] = items.get(k)->asBool();
    }
    m_animation = cloneAnimationAttribute(node, L"ANIMATION");
}

// The copy clones the animation instead of sharing the pointer. Each tile releases its own in the
// destructor and advances its own in update, and a shared one would be released twice and run
// faster with each tile.
LabyrinthTile::LabyrinthTile(const LabyrinthTile& other)
    : m_position(other.m_position), m_angle(other.m_angle), m_animation(cloneAnimation(other.m_animation)),
      m_owner(other.m_owner) {
    std::copy(std::begin(other.m_openSides), std::end(other.m_openSides), std::begin(m_openSides));
}

LabyrinthTile::~LabyrinthTile() {
    releaseAnimation(m_animation);
}

// Turns the open sides together with the picture. Clockwise, side k moves to k + 1, so with only
// side 0 open side 1 is open afterwards; the other way it is side 3. The result is built in a
// second array because writing in place would overwrite sides not yet read.
void LabyrinthTile::rotate(bool clockwise, double rate) {
    const float angle = m_angle.m_end + (clockwise ? 90.0f : -90.0f);
    bool turned[4];
    for (int k = 0; k < 4; ++k) {
        if (clockwise)
            turned[(k + 1) % 4] = m_openSides[k];
        else
            turned[k] = m_openSides[(k + 1) % 4];
    }
    std::copy(std::begin(turned), std::end(turned), std::begin(m_openSides));
    // Only the picture glides; the sides already hold their new state. The target counts from
    // m_end, so a second turn during the first still adds a full quarter.
    if (rate > 0.0) {
        m_angle.setBetween(m_angle.m_value, angle, 0.0f);
        m_angle.m_speed = float(rate);
    } else {
        m_angle.setBetween(angle, angle, 1.0f);
    }
}

// Turns clockwise in quarters, so the open sides follow the angle, and stops within 20 degrees of
// the target. From 0 to 270 the difference runs 270, 180, 90, 0, which takes three turns. Four
// turns are the limit, as after them the tile is back where it began.
void LabyrinthTile::rotateTo(float angle, double rate) {
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(std::fmod(m_angle.m_end, 360.0f) - std::fmod(angle, 360.0f)) > 20.0f))
            break;
        rotate(true, rate);
    }
}

void LabyrinthTile::draw(uint32_t colour) const {
    if (m_animation && m_owner)
        drawPieceFrame(m_animation, m_owner->getTilePlacement(m_position.m_value, m_angle.m_value), colour);
}

// --- the game ----------------------------------------------------------------

Labyrinth::Labyrinth(Ostrel::XMLNode& entry) : Minispiel(entry, L"LABYRINTH") {
    float total = 0.0f;
    const uint32_t count = entry.countChildren(L"TILE");
    for (uint32_t i = 0; i < count; ++i) {
        Ostrel::XMLNode* node = entry.findChild(L"TILE", int32_t(i));
        if (!node)
            continue;
        m_tileKinds.push_back(new LabyrinthTile(*node, this));
        // A kind without PROP counts with a share of 1.
        const Ostrel::XMLAttribute* prop = node->findAttribute(L"PROP");
        const float share = prop ? prop->asFloat() : 1.0f;
        m_kindThresholds.push_back(share);
        total += share;
    }
    // Shares become rising upper bounds: 1, 1 and 2 turn into 0.25, 0.5 and 1. buildGUI picks the
    // first bound above a random number, so the third kind comes up about half the time.
    float sum = 0.0f;
    for (size_t k = 0; k < m_kindThresholds.size(); ++k) {
        sum += m_kindThresholds[k];
        // Shares that add up to nothing give every kind the same chance.
        m_kindThresholds[k] = total > 0.0f ? sum / total : float(k + 1) / float(m_kindThresholds.size());
    }
    if (Ostrel::XMLNode* n = entry.findChild(L"EINGANG"))
        m_entranceTile = new LabyrinthTile(*n, this);
    if (Ostrel::XMLNode* n = entry.findChild(L"START"))
        m_startTile = new LabyrinthTile(*n, this);
    if (Ostrel::XMLNode* n = entry.findChild(L"ZIEL"))
        m_goalTile = new LabyrinthTile(*n, this);
    readGridSize(entry, m_columns, m_rows);
    // The spare rests one cell left of the ring, halfway down. With 4 rows its top edge is at 2.5,
    // so its middle is at 3, the middle of the six rows. This needs the row count and so follows
    // readGridSize.
    m_spareHome = D3DXVECTOR2(-1.0f, float(m_rows + 1) * 0.5f);

    std::wstring fault;
    if (m_tileKinds.empty())
        fault = L"has no TILE";
    else if (!m_entranceTile || !m_startTile || !m_goalTile)
        fault = L"lacks its EINGANG, START or ZIEL";
    else if (m_columns < 1 || m_rows < 1 || m_columns > kMaxLabyrinthSide || m_rows > kMaxLabyrinthSide)
        fault = L"has a board of " + std::to_wstring(m_columns) + L" x " + std::to_wstring(m_rows) + L" cells";
    if (!fault.empty()) {
        m_playable = false;
        Ostrel::logWarning(L"The labyrinth \"" + getName() + L"\" " + fault + L"; it cannot be played, only skipped.");
    }
}

// These three lists own their tiles. m_grid and m_spare only point into them and must not be
// deleted as well.
Labyrinth::~Labyrinth() {
    for (std::vector<LabyrinthTile*>* list : {&m_tileKinds, &m_borderTiles, &m_tiles}) {
        for (LabyrinthTile* t : *list)
            delete t;
        list->clear();
    }
    delete m_entranceTile;
    delete m_startTile;
    delete m_goalTile;
}

// The marker ring counts as inside. An empty grid has no inside, which keeps callers from indexing
// it before buildGUI has run.
bool Labyrinth::inside(const LabyrinthCell& c) const {
    return c.column >= 0 && c.row >= 0 && c.column <= m_columns + 1 && c.row <= m_rows + 1 && !m_grid.empty();
}

LabyrinthTile* Labyrinth::tileAt(int32_t column, int32_t row) const {
    return inside({column, row}) ? m_grid[cellIndex(column, row)] : nullptr;
}

void Labyrinth::buildGUI() {
    // Tiles are created only once, and later calls just deal them again. A 4 by 4 board has 36
    // grid cells, 16 markers and 17 tiles; the four corners stay null.
    if (m_playable && m_grid.empty()) {
        const int32_t C = m_columns, R = m_rows;
        m_grid.assign(size_t((C + 2) * (R + 2)), nullptr);
        m_marks.assign(m_grid.size(), 0);
        for (int32_t c = 0; c <= C + 1; ++c)
            for (int32_t r = 0; r <= R + 1; ++r) {
                const bool top = r == 0, bottom = r == R + 1, left = c == 0, right = c == C + 1;
                if ((top || bottom) == (left || right))
                    continue; // the interior, or a corner
                auto* marker = new LabyrinthTile(*m_entranceTile);
                jumpPiece(marker->m_position, D3DXVECTOR2(float(c), float(r)));
                // The EINGANG tile is used unturned on the top edge, and the other edges turn it
                // by one, two or three quarters, open sides included.
                marker->rotateTo(top ? 0.0f : right ? 90.0f : bottom ? 180.0f : 270.0f, 0.0);
                m_borderTiles.push_back(marker);
                m_grid[cellIndex(c, r)] = marker;
            }
        // One tile more than the board has cells, and dealBoard leaves that one over as the spare.
        for (int32_t i = 0; i < C * R + 1; ++i) {
            // With the bounds 0.25, 0.5 and 1, an x of 0.3 picks kind 1. If no bound lies above x,
            // kind 0 stays.
            const float x = float(1.0 - minispielRandomUnit());
            size_t kind = 0;
            for (size_t k = 0; k < m_kindThresholds.size(); ++k)
                if (m_kindThresholds[k] > x) {
                    kind = k;
                    break;
                }
            m_tiles.push_back(new LabyrinthTile(*m_tileKinds[kind]));
        }
    }
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* field = findOwnTemplate(L"_SPIELFELD");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    if (m_playable && main && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        m_field = cloneWindowTree(*field);
        // The width adds the column where the spare rests, so a 4 by 4 board gives 7 to 6.
        // getTilePlacement divides the field by the same counts, which keeps the cells square.
        setFieldAspect(*m_field, float(m_columns + 2) + std::fabs(m_spareHome.x), float(m_rows + 2));
        m_window->addChild(m_field, true, true);
        m_field->sigClicked.connect(this, &Labyrinth::onFieldClicked);
        m_field->sigRightClicked.connect(this, &Labyrinth::onFieldRightClicked);
        m_field->sigDrawn.connect(this, &Labyrinth::onFieldDrawn);
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
    }
    // Comes after the grid and tiles are made, since reset returns early on an empty grid.
    reset();
    Minispiel::buildGUI();
}

// Draws without putting back: each cell takes one tile out of the pool, so no tile lies in two
// places. As there is one more tile than cells, the pool is never empty at a draw, and exactly one
// tile remains for m_spare.
void Labyrinth::dealBoard() {
    for (int32_t c = 1; c <= m_columns; ++c)
        for (int32_t r = 1; r <= m_rows; ++r)
            m_grid[cellIndex(c, r)] = nullptr;
    std::vector<LabyrinthTile*> pool = m_tiles;
    for (int32_t c = 1; c <= m_columns; ++c)
        for (int32_t r = 1; r <= m_rows; ++r) {
            const size_t index = size_t(minispielRandom()) % pool.size();
            LabyrinthTile* tile = pool[index];
            m_grid[cellIndex(c, r)] = tile;
            jumpPiece(tile->m_position, D3DXVECTOR2(float(c), float(r)));
            const int turns = minispielRandom() % 4;
            for (int i = 0; i < turns; ++i)
                tile->rotate(true, 0.0);
            pool.erase(pool.begin() + std::ptrdiff_t(index));
        }
    m_spare = pool.front();
    jumpPiece(m_spare->m_position, m_spareHome);
}

void Labyrinth::pickStartAndGoal() {
    const int32_t C = m_columns, R = m_rows, P = 2 * (C + R);
    const int32_t s = minispielRandom() % P;
    m_startCell = getBorderCell(s);
    const int32_t M = std::max(C, R);
    // The goal may share neither column nor row with the start, which rules out the same edge and
    // the cell straight across.
    auto fits = [&](int32_t g) {
        const LabyrinthCell cell = getBorderCell(g);
        return g != s && cell.column != m_startCell.column && cell.row != m_startCell.row;
    };
    // The cell C + R places on lies straight across, and the draw spreads up to M places around
    // it. On a 4 by 4 board with s = 0, the start is (1, 0). A draw of 0.25 gives 2 + 8 + 0 + 16 =
    // 26, which is 10 on the ring of 16, cell (3, 5), and that fits. A draw of 0.5 gives 8, cell
    // (1, 5), in the start's column, so another draw follows.
    int32_t g = s;
    for (int i = 0; i < kGoalDraws; ++i) {
        const double u = minispielRandomUnit();
        g = int32_t((int32_t(std::trunc(double(M) - u * 2.0 * double(M))) + C + R + s + P) % P);
        if (fits(g))
            break;
    }
    // Every ring has a cell on a side next to the start's; the draws only pick which.
    for (int32_t k = 0; k < P && !fits(g); ++k)
        g = (s + C + R + k) % P;
    m_goalCell = getBorderCell(g);
    // Both tiles are only shown on top of the markers and never enter the grid. The path search
    // uses the markers' open sides at these cells.
    jumpPiece(m_startTile->m_position, D3DXVECTOR2(float(m_startCell.column), float(m_startCell.row)));
    jumpPiece(m_goalTile->m_position, D3DXVECTOR2(float(m_goalCell.column), float(m_goalCell.row)));
}

void Labyrinth::reset() {
    Minispiel::reset();
    if (!m_playable || m_grid.empty())
        return;
    const int32_t P = 2 * (m_columns + m_rows);
    // Each deal also picks a new start and goal. Random pushes at rate 0 then go on only while the
    // two are joined, and the first board that keeps them apart is used.
    for (int deal = 0; deal < kSetupDeals; ++deal) {
        dealBoard();
        pickStartAndGoal();
        for (int i = 0; i < kSetupPushes && isPathComplete(m_startCell, m_goalCell); ++i) {
            const LabyrinthCell c = getBorderCell(minispielRandom() % P);
            pushTile(c.column, c.row, 0.0);
        }
        if (!isPathComplete(m_startCell, m_goalCell))
            return;
    }
    Ostrel::logWarning(L"The labyrinth \"" + getName() +
                       L"\" joins start and goal however its tiles lie; its first push wins.");
}

// Numbers the ring edge by edge: top from the left, right from the top, bottom from the left, left
// from the top. With 4 by 4 cells 0 is (1, 0), 4 is (5, 1), 8 is (1, 5) and 12 is (0, 1). Each
// index thus has its opposite cell C + R further on. The double remainder brings negative indices
// into range, so -1 becomes 15.
LabyrinthCell Labyrinth::getBorderCell(int32_t index) const {
    const int32_t C = m_columns, R = m_rows, P = 2 * (C + R);
    const int32_t k = ((index % P) + P) % P;
    if (k < C)
        return {k + 1, 0};
    if (k < C + R)
        return {C + 1, k - C + 1};
    if (k < 2 * C + R)
        return {k - C - R + 1, R + 1};
    return {0, k - 2 * C - R + 1};
}

// Pushing spare S from the left into a row A B C D gives S A B C with D as the new spare; from the
// right it gives B C D S with A as the spare. The markers themselves stay where they are.
void Labyrinth::pushTile(int32_t column, int32_t row, double rate) {
    const int32_t C = m_columns, R = m_rows;
    if (m_grid.empty() || !m_spare)
        return;
    const bool sideColumn = column == 0 || column == C + 1;
    const bool sideRow = row == 0 || row == R + 1;
    if (sideColumn == sideRow || column < 0 || row < 0 || column > C + 1 || row > R + 1)
        return; // only the markers push
    // Kept aside because the loops below replace m_spare before the old spare is put into the
    // board.
    LabyrinthTile* const incoming = m_spare;
    auto at = [&](int32_t c, int32_t r) -> LabyrinthTile*& { return m_grid[cellIndex(c, r)]; };
    if (column == 0) {
        // Runs from the far end back to the marker, so each cell is read before its neighbour's
        // tile overwrites it. The tile in the last cell must be saved as the spare before that
        // cell is refilled.
        for (int32_t k = C; k >= 1; --k) {
            sendTile(*at(k, row), D3DXVECTOR2(float(k + 1), float(row)), rate);
            if (k == C)
                m_spare = at(k, row);
            at(k, row) = at(k - 1, row);
        }
        // The loop's last step copied the marker's pointer into this cell, and the incoming tile
        // replaces it.
        at(1, row) = incoming;
        sendTile(*incoming, D3DXVECTOR2(1.0f, float(row)), rate);
    } else if (column == C + 1) {
        // The mirror case counts upwards, again starting at the cell whose tile drops out.
        for (int32_t k = 1; k <= C; ++k) {
            sendTile(*at(k, row), D3DXVECTOR2(float(k - 1), float(row)), rate);
            if (k == 1)
                m_spare = at(k, row);
            at(k, row) = at(k + 1, row);
        }
        at(C, row) = incoming;
        sendTile(*incoming, D3DXVECTOR2(float(C), float(row)), rate);
    } else if (row == 0) {
        // A push from the top treats the column as the first case treats the row, starting at the
        // bottom cell.
        for (int32_t k = R; k >= 1; --k) {
            sendTile(*at(column, k), D3DXVECTOR2(float(column), float(k + 1)), rate);
            if (k == R)
                m_spare = at(column, k);
            at(column, k) = at(column, k - 1);
        }
        at(column, 1) = incoming;
        sendTile(*incoming, D3DXVECTOR2(float(column), 1.0f), rate);
    } else {
        for (int32_t k = 1; k <= R; ++k) {
            sendTile(*at(column, k), D3DXVECTOR2(float(column), float(k - 1)), rate);
            if (k == 1)
                m_spare = at(column, k);
            at(column, k) = at(column, k + 1);
        }
        at(column, R) = incoming;
        sendTile(*incoming, D3DXVECTOR2(float(column), float(R)), rate);
    }
    // The tile pushed out always glides to the spare's place.
    slidePiece(m_spare->m_position, m_spareHome, 1.0f);
}

// Two cells are joined only if they share an edge and both tiles are open on it; one open side
// against a closed one does not connect. Diagonal cells, a cell with itself and the empty corners
// all give false.
bool Labyrinth::isConnected(const LabyrinthCell& a, const LabyrinthCell& b) const {
    if (!inside(a) || !inside(b))
        return false;
    const int32_t dc = b.column - a.column, dr = b.row - a.row;
    if (std::abs(dc) + std::abs(dr) != 1)
        return false;
    const LabyrinthTile* ta = m_grid[cellIndex(a.column, a.row)];
    const LabyrinthTile* tb = m_grid[cellIndex(b.column, b.row)];
    if (!ta || !tb)
        return false;
    if (dc == 1)
        return ta->m_openSides[kSideRight] && tb->m_openSides[kSideLeft];
    if (dc == -1)
        return ta->m_openSides[kSideLeft] && tb->m_openSides[kSideRight];
    if (dr == 1)
        return ta->m_openSides[kSideBottom] && tb->m_openSides[kSideTop];
    return ta->m_openSides[kSideTop] && tb->m_openSides[kSideBottom];
}

void Labyrinth::clearMarks() {
    std::fill(m_marks.begin(), m_marks.end(), 0);
}

// Marks are 0 for unreached, 1 for reached and 2 for expanded. Only unreached neighbours become 1,
// so an expanded cell is not queued again.
void Labyrinth::expandCell(const LabyrinthCell& cell) {
    if (!inside(cell))
        return;
    m_marks[cellIndex(cell.column, cell.row)] = 2;
    const LabyrinthCell next[4] = {{cell.column + 1, cell.row},
                                   {cell.column - 1, cell.row},
                                   {cell.column, cell.row + 1},
                                   {cell.column, cell.row - 1}};
    for (const LabyrinthCell& n : next)
        if (isConnected(cell, n) && m_marks[cellIndex(n.column, n.row)] == 0)
            m_marks[cellIndex(n.column, n.row)] = 1;
}

// Floods outwards from the start and overwrites m_marks on every call. After each expansion the
// scan begins again at the first cell, since the newly reached neighbours may lie before the
// current one.
bool Labyrinth::isPathComplete(const LabyrinthCell& start, const LabyrinthCell& goal) {
    if (!inside(start) || !inside(goal))
        return false;
    clearMarks();
    expandCell(start);
    // Each pass expands one reached cell; a cell is expanded once, so the
    // search ends after at most one pass per cell.
    for (bool found = true; found;) {
        found = false;
        for (int32_t c = 0; c <= m_columns + 1 && !found; ++c)
            for (int32_t r = 0; r <= m_rows + 1 && !found; ++r)
                if (m_marks[cellIndex(c, r)] == 1) {
                    expandCell({c, r});
                    found = true;
                }
    }
    return m_marks[cellIndex(goal.column, goal.row)] != 0;
}

// Maps cell units to pixels over a range widened to take in the spare's place. For a 4 by 4 board
// x runs from -1 to 6 and y from 0 to 6. In a field of 700 by 600 pixels at the origin, the tile
// at (1, 1) has its corner at (200, 100) and the spare at (0, 250).
Ostrel::SpriteTransform Labyrinth::getTilePlacement(const D3DXVECTOR2& position, float angle) const {
    const FRECT field = m_field ? m_field->getRect() : FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    const float x0 = std::min(0.0f, m_spareHome.x), x1 = std::max(float(m_columns + 2), m_spareHome.x);
    const float y0 = std::min(0.0f, m_spareHome.y), y1 = std::max(float(m_rows + 2), m_spareHome.y);
    const float cw = (field.right - field.left) / (x1 - x0);
    const float ch = (field.bottom - field.top) / (y1 - y0);
    return Ostrel::SpriteTransform(
        D3DXVECTOR2(field.left + (position.x - x0) * cw, field.top + (position.y - y0) * ch), D3DXVECTOR2(cw, ch),
        angle, D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

// Only the markers are tested for a hit. A click anywhere else on the field, not just on the
// spare, turns the spare clockwise.
void Labyrinth::onFieldClicked(GUIWindow& window) {
    if (&window != m_field || m_solved || m_grid.empty())
        return;
    const D3DXVECTOR2 pointer = livePointer();
    MinispielManager* manager = MinispielManager::getInstance();
    for (int32_t c = 0; c <= m_columns + 1; ++c)
        for (int32_t r = 0; r <= m_rows + 1; ++r) {
            const bool border = c == 0 || r == 0 || c == m_columns + 1 || r == m_rows + 1;
            LabyrinthTile* marker = border ? m_grid[cellIndex(c, r)] : nullptr;
            if (!marker ||
                !placementContains(getTilePlacement(marker->m_position.m_value, marker->m_angle.m_value), pointer))
                continue;
            pushTile(c, r, 1.0);
            // The grid is already shifted here although the tiles are still sliding, so the result
            // is known at once. Turning the spare needs no such test, as it is not part of the
            // grid.
            if (isPathComplete(m_startCell, m_goalCell))
                markSolved();
            manager->correctStep.emit(*this);
            return;
        }
    if (m_spare) {
        m_spare->rotate(true, 1.0);
        manager->correctStep.emit(*this);
    } else {
        manager->moveMade.emit(*this);
    }
}

void Labyrinth::onFieldRightClicked(GUIWindow& window) {
    if (&window != m_field || m_solved || !m_spare)
        return;
    m_spare->rotate(false, 1.0);
    MinispielManager::getInstance()->correctStep.emit(*this);
}

void Labyrinth::onFieldDrawn(GUIWindow& window, const bool& drawn) {
    if (!drawn || m_grid.empty())
        return;
    const uint32_t colour = fieldTint(window);
    const int32_t P = 2 * (m_columns + m_rows);
    // The order sets what covers what: start and goal share their cells with markers and must be
    // drawn after them, and the spare comes last.
    for (int32_t k = 0; k < P; ++k) {
        const LabyrinthCell c = getBorderCell(k);
        if (const LabyrinthTile* marker = m_grid[cellIndex(c.column, c.row)])
            marker->draw(colour);
    }
    if (m_startTile)
        m_startTile->draw(colour);
    if (m_goalTile)
        m_goalTile->draw(colour);
    for (int32_t c = 1; c <= m_columns; ++c)
        for (int32_t r = 1; r <= m_rows; ++r)
            if (const LabyrinthTile* tile = m_grid[cellIndex(c, r)])
                tile->draw(colour);
    if (m_spare)
        m_spare->draw(colour);
}

void Labyrinth::update(const double& dt) {
    // m_tiles holds the spare along with the board, so its glide home and its turns advance here
    // too.
    for (const std::vector<LabyrinthTile*>* list : {&m_tiles, &m_borderTiles})
        for (LabyrinthTile* tile : *list) {
            if (tile->m_animation)
                tile->m_animation->update(dt);
            tile->m_position.update(float(dt));
            tile->m_angle.update(float(dt));
        }
    finishDelayStep(dt);
}

} // namespace Solitaire
