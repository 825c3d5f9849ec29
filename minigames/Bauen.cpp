/*
 * Runs a puzzle in which shapes are dragged onto a grid until each lies inside it without overlap.
 * Positions are top-left corners in fractions of the field; getPlacement turns them into pixels
 * and dragCorner turns the pointer back. A press picks the topmost shape that hits accepts, and
 * the release snaps it to a cell and lets checkGrid judge the whole layout. Cell values are bit
 * sets, one bit for each of four triangles, so two shapes may share a cell. The order of m_teile
 * serves drawing and picking alike, with the last on top.
 */
#include "minigames/Bauen.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/UserGlobals.h"
#include "graphics2d/Shapes.h"
#include "graphics2d/SpriteTransform.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIWindow.h"
#include "minigames/FeldTeile.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielRandom.h"
#include "minigames/Wegblasen.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

Minispiel* makeBauen(Ostrel::XMLNode& entry) {
    return new Bauen(entry);
}

namespace {

// Truncation toward zero of a cell coordinate; anything beyond any grid is -1.
int32_t truncCell(double v) {
    // The negated test also catches NaN, which fails both comparisons, and keeps the cast within
    // the range of int32_t. 2.9 gives 2, and -0.7 gives 0 rather than -1.
    if (!(v > -1.0e6 && v < 1.0e6))
        return -1;
    return int32_t(v);
}

} // namespace

// --- a shape -------------------------------------------------------------------

BauenTeil::BauenTeil(Ostrel::XMLNode& entry, Bauen* owner) : m_owner(owner) {
    if (entry.findAttribute(L"SIZE")) {
        readGridSize(entry, m_width, m_height);
        // The limits are tested before the product below sizes the array, so a negative side
        // cannot turn into a huge allocation.
        if (m_width < 0 || m_height < 0 || m_width > Bauen::kMaxSide || m_height > Bauen::kMaxSide) {
            Ostrel::logWarning(L"A building shape of " + std::to_wstring(m_width) + L" x " +
                               std::to_wstring(m_height) + L" cells is left without cells.");
            m_width = m_height = 0;
        }
        // Cells the values do not reach stay empty.
        m_werte.assign(size_t(m_width) * size_t(m_height), 0);
        if (Ostrel::XMLAttribute* a = entry.findAttribute(L"WERTE")) {
            Ostrel::XMLSplitList items = a->split();
            for (uint32_t i = 0; i < items.getCount() && i < m_werte.size(); ++i)
                m_werte[i] = items.get(i)->asInt();
        }
    }
    m_animation = cloneAnimationAttribute(entry, L"ANIMATION");
}

BauenTeil::~BauenTeil() {
    releaseAnimation(m_animation);
}

int32_t BauenTeil::cell(int32_t column, int32_t row) const {
    // Outside the shape counts as empty. Inside, values run row by row: with width 3, column 1 of
    // row 2 is entry 7.
    if (column < 0 || row < 0 || column >= m_width || row >= m_height)
        return 0;
    return m_werte[size_t(row) * size_t(m_width) + size_t(column)];
}

void BauenTeil::draw(uint32_t colour) const {
    if (m_owner && m_animation)
        drawPieceFrame(m_animation, m_owner->getPlacement(m_position, float(m_width), float(m_height)), colour);
}

// --- the game ------------------------------------------------------------------

Bauen::Bauen(Ostrel::XMLNode& entry) : MausMinispiel(entry, L"BAUEN") {
    const uint32_t count = entry.countChildren(L"OBJEKT");
    for (uint32_t i = 0; i < count; ++i)
        if (Ostrel::XMLNode* child = entry.findChild(L"OBJEKT", int32_t(i)))
            m_teile.push_back(new BauenTeil(*child, this));
    readGridSize(entry, m_gridWidth, m_gridHeight);
    m_background = cloneAnimationAttribute(entry, L"BACKGROUND");
    readMausPair(entry, L"SPACE", m_space.x, m_space.y);
    std::wstring fault;
    if (m_gridWidth < 1 || m_gridHeight < 1 || m_gridWidth > kMaxSide || m_gridHeight > kMaxSide)
        fault = L"has a grid of " + std::to_wstring(m_gridWidth) + L" x " + std::to_wstring(m_gridHeight) + L" cells";
    else if (!(m_space.x > 0.0f && m_space.y > 0.0f && std::isfinite(m_space.x) && std::isfinite(m_space.y)))
        fault = L"gives its grid no room (SPACE)";
    if (!fault.empty()) {
        m_playable = false;
        Ostrel::logWarning(L"The building game \"" + getName() + L"\" " + fault +
                           L"; it cannot be played, only skipped.");
    }
}

Bauen::~Bauen() {
    for (BauenTeil* shape : m_teile)
        delete shape;
    releaseAnimation(m_background);
}

void Bauen::buildGUI() {
    // The grid is centred: a SPACE of 0.8 leaves 0.1 on either side. This is set before shapes are
    // placed, since snap measures from it.
    m_gridOrigin = D3DXVECTOR2((1.0f - m_space.x) / 2.0f, (1.0f - m_space.y) / 2.0f);
    if (!m_playable) {
        reset();
        Minispiel::buildGUI();
        return;
    }
    m_grid.assign(size_t(m_gridWidth) * size_t(m_gridHeight), 0);
    MausMinispiel::buildGUI();
}

void Bauen::reset() {
    Minispiel::reset();
    m_dragged = nullptr;
    for (BauenTeil* shape : m_teile) {
        const double r1 = minispielRandomUnit();
        const double r2 = minispielRandomUnit();
        if (!m_playable)
            continue;
        // snap may put the shape on a cell straight away; reset does not check for a win, which is
        // left to the next release.
        shape->m_position = limitToField(*shape, D3DXVECTOR2(float(1.0 - r1), float(1.0 - r2)));
        snap(*shape);
    }
}

Ostrel::SpriteTransform Bauen::getPlacement(const D3DXVECTOR2& corner, float columns, float rows) const {
    const FRECT r = fieldRect();
    const float w = r.right - r.left, h = r.bottom - r.top;
    // A grid without cells counts as 1 to avoid dividing by zero. For a field 800 pixels wide, a
    // SPACE of 0.8 and 10 columns, one cell is 1 / 10 * 800 * 0.8 = 64 pixels.
    const float gw = m_gridWidth > 0 ? float(m_gridWidth) : 1.0f, gh = m_gridHeight > 0 ? float(m_gridHeight) : 1.0f;
    return Ostrel::SpriteTransform(D3DXVECTOR2(corner.x * w + r.left, corner.y * h + r.top),
                                   D3DXVECTOR2(columns / gw * w * m_space.x, rows / gh * h * m_space.y), 0.0f,
                                   D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

D3DXVECTOR2 Bauen::gridCellCorner(int32_t column, int32_t row) const {
    return D3DXVECTOR2(m_gridOrigin.x + float(column) / float(m_gridWidth) * m_space.x,
                       m_gridOrigin.y + float(row) / float(m_gridHeight) * m_space.y);
}

D3DXVECTOR2 Bauen::limitToField(const BauenTeil& shape, D3DXVECTOR2 corner) const {
    // The far edge must not leave the field: 3 of 10 columns at a SPACE of 0.8 take 0.24, so x
    // ends at 0.76. The max is applied last, so a shape wider than the field is held at 0.
    const float maxX = 1.0f - float(shape.m_width) / float(m_gridWidth) * m_space.x;
    const float maxY = 1.0f - float(shape.m_height) / float(m_gridHeight) * m_space.y;
    corner.x = std::max(0.0f, std::min(corner.x, maxX));
    corner.y = std::max(0.0f, std::min(corner.y, maxY));
    return corner;
}

void Bauen::snap(BauenTeil& shape) const {
    // Adding 0.5 before truncation rounds to the nearest column. With origin 0.1, SPACE 0.8 and 10
    // columns, x = 0.29 gives 2.375 + 0.5 = 2.875, so cell 2 at 0.26.
    const int32_t cx = truncCell(double((shape.m_position.x - m_gridOrigin.x) / m_space.x * float(m_gridWidth) + 0.5f));
    const int32_t cy =
        truncCell(double((shape.m_position.y - m_gridOrigin.y) / m_space.y * float(m_gridHeight) + 0.5f));
    if (cx >= 0 && cx < m_gridWidth && cy >= 0 && cy < m_gridHeight) {
        shape.m_cellX = cx;
        shape.m_cellY = cy;
        shape.m_position = gridCellCorner(cx, cy);
    } else {
        // Off the grid the shape stays where it was dropped, and -1 makes checkGrid fail.
        shape.m_cellX = shape.m_cellY = -1;
    }
}

bool Bauen::checkGrid() {
    std::fill(m_grid.begin(), m_grid.end(), 0);
    if (m_grid.size() != size_t(m_gridWidth) * size_t(m_gridHeight) || m_grid.empty())
        return false;
    bool passes = true;
    for (const BauenTeil* shape : m_teile) {
        // snap tested just the top-left cell, so the far edges are tested here: a shape 3 wide at
        // column 8 of 10 reaches 11 and fails. The 64-bit sum cannot overflow.
        if (shape->m_cellX < 0 || shape->m_cellY < 0 || int64_t(shape->m_cellX) + shape->m_width > m_gridWidth ||
            int64_t(shape->m_cellY) + shape->m_height > m_gridHeight) {
            passes = false;
            continue;
        }
        for (int32_t r = 0; r < shape->m_height; ++r)
            for (int32_t c = 0; c < shape->m_width; ++c) {
                const int32_t v = shape->cell(c, r);
                int32_t& g = m_grid[size_t(shape->m_cellY + r) * size_t(m_gridWidth) + size_t(shape->m_cellX + c)];
                // Shapes may share a cell while their bits differ: 1 and 2 join to 3, but a
                // further 1 collides, as 3 & 1 is not 0. Cells left uncovered do not affect the
                // result.
                if ((v & g) != 0)
                    passes = false;
                else
                    g |= v;
            }
    }
    return passes;
}

bool Bauen::hits(const BauenTeil& shape, const D3DXVECTOR2& p) const {
    // The outline is a quick first test; the cells then decide, so a press on an empty part goes
    // through to a shape below.
    if (!getPlacement(shape.m_position, float(shape.m_width), float(shape.m_height)).toQuad().contains(p))
        return false;
    const float cellW = m_space.x / float(m_gridWidth), cellH = m_space.y / float(m_gridHeight);
    for (int32_t c = 0; c < shape.m_width; ++c)
        for (int32_t r = 0; r < shape.m_height; ++r) {
            const D3DXVECTOR2 corner(shape.m_position.x + float(c) * cellW, shape.m_position.y + float(r) * cellH);
            const Ostrel::PlanoQuad quad = getPlacement(corner, 1.0f, 1.0f).toQuad();
            if (!quad.contains(p))
                continue;
            const int32_t v = shape.cell(c, r);
            const D3DXVECTOR2 middle = quad.getCorner(4);
            // Corners top-left, top-right, bottom-right, bottom-left; each
            // triangle runs from the middle along one edge.
            const int32_t bits[4] = {kBauenTop, kBauenRight, kBauenBottom, kBauenLeft};
            // Triangle k lies between corners k and k + 1, with % 4 leading the left edge from
            // corner 3 back to 0. It counts when its bit is set.
            for (unsigned k = 0; k < 4; ++k)
                if ((v & bits[k]) != 0 &&
                    Ostrel::PlanoTriangle(middle, quad.getCorner(k), quad.getCorner((k + 1) % 4)).contains(p))
                    return true;
        }
    return false;
}

void Bauen::moveToEnd(BauenTeil* shape) {
    auto it = std::find(m_teile.begin(), m_teile.end(), shape);
    if (it == m_teile.end())
        return;
    m_teile.erase(it);
    m_teile.push_back(shape);
}

void Bauen::moveToFront(BauenTeil* shape) {
    auto it = std::find(m_teile.begin(), m_teile.end(), shape);
    if (it == m_teile.end())
        return;
    m_teile.erase(it);
    // Now drawn first and searched last, a dropped shape lies beneath the others and does not
    // cover them.
    m_teile.insert(m_teile.begin(), shape);
}

void Bauen::onMouseDown(Ostrel::MouseState& m, const Ostrel::OstrelMouseButton& button) {
    // Only a left press on the field itself while the game is played: not on
    // the help screen, not on a button, not after the win.
    if (button != Ostrel::MOUSE_LEFT || m_solved || !pressIsForField(m))
        return;
    m_dragged = nullptr;
    const D3DXVECTOR2 p = pointerPixels(m);
    for (size_t i = m_teile.size(); i-- > 0;) {
        BauenTeil* shape = m_teile[i];
        if (!hits(*shape, p))
            continue;
        m_dragged = shape;
        // The pixel distance from corner to pointer is kept for the drag: pressed at 320 with the
        // corner at 300, it stays 20, so the shape does not jump to the pointer.
        m_grabOffset = p - getPlacement(shape->m_position, 1.0f, 1.0f).position;
        moveToEnd(shape);
        return;
    }
}

D3DXVECTOR2 Bauen::dragCorner(const D3DXVECTOR2& p) const {
    const FRECT r = fieldRect();
    const float w = r.right - r.left, h = r.bottom - r.top;
    D3DXVECTOR2 corner(0.0f, 0.0f);
    // This reverses getPlacement. A field without extent would divide by zero, so the corner then
    // stays at 0, 0. m_dragged must be set, which both callers check.
    if (w != 0.0f && h != 0.0f)
        corner = D3DXVECTOR2(((p.x - m_grabOffset.x) - r.left) / w, ((p.y - m_grabOffset.y) - r.top) / h);
    return limitToField(*m_dragged, corner);
}

void Bauen::onMouseMoved(Ostrel::MouseState& m, const Ostrel::OstrelAchse&) {
    if (!m_shown || !m_dragged)
        return;
    m_dragged->m_position = dragCorner(pointerPixels(m));
}

void Bauen::onMouseUp(Ostrel::MouseState& m, const Ostrel::OstrelMouseButton& button) {
    if (!m_shown || button != Ostrel::MOUSE_LEFT || !m_dragged)
        return;
    BauenTeil* shape = m_dragged;
    // The pointer may have moved since the last move event, so the corner is taken anew. m_dragged
    // is cleared after that, since dragCorner reads it.
    shape->m_position = dragCorner(pointerPixels(m));
    snap(*shape);
    moveToFront(shape);
    m_dragged = nullptr;
    if (checkGrid() && !m_solved)
        markSolved();
}

void Bauen::update(const double& dt) {
    if (m_background)
        m_background->update(dt);
    for (BauenTeil* shape : m_teile)
        if (shape->m_animation)
            shape->m_animation->update(dt);
    finishDelayStep(dt);
}

void Bauen::drawField(Ostrel::GUIWindow& field) {
    Ostrel::UserGlobals* globals = Ostrel::OstrelEngine::getInstance()->getUserGlobals();
    if (m_background && globals)
        for (int32_t i = 0; i < m_gridWidth; ++i)
            for (int32_t j = 0; j < m_gridHeight; ++j) {
                const FRECT b = getPlacement(gridCellCorner(i, j), 1.0f, 1.0f).getBoundingRect();
                const RECT cell{int32_t(b.left), int32_t(b.top), int32_t(b.right), int32_t(b.bottom)};
                // The sheet's grid cells (row 2): a grey plate and a black
                // line along the edge, the solid middle layer left out.
                const D3DCOLOR plate = 0x40808080, line = 0xff000000, solid = 0;
                globals->drawFrame(cell, 20, plate, line, solid, 2, 0, 0, 0);
            }
    const uint32_t colour = fieldTint(field);
    // Shapes follow the grid in list order, so the one being dragged, moved to the end by the
    // press, comes out on top.
    for (const BauenTeil* shape : m_teile)
        shape->draw(colour);
}

} // namespace Solitaire
