/*
 * Runs a maze drawn over a field picture, in which the player lays a path from the start room to a
 * goal. The constructor reads the settings and cuts the rooms out of a mask texture; reset then
 * has generate close every side, open a new random set of passages and measure distances from the
 * start. A left press extends or shortens m_path, and pathWins decides after it whether the game
 * is solved. m_path and the rooms' m_onPath flags describe the same path and must change together.
 * Rooms are owned by m_rooms; groups, path, start and goal only point at them.
 */
#include "minigames/Maze.h"

#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "gui/fonts/FontInterface.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielRandom.h"
#include "platform/d3dx9/D3DXLine.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace Solitaire {

using Ostrel::GUIWindow;
using Ostrel::Texture2DAnimation;

Minispiel* makeMaze(Ostrel::XMLNode& entry) {
    return new Maze(entry);
}

namespace {

// The largest value, so a distance found by the search in generate is smaller and replaces it.
// Rooms the start cannot reach keep it.
constexpr uint32_t kUnreached = 0xFFFFFFFFu;

Texture2DAnimation* copyOfAnimation(const std::wstring& name) {
    if (name.empty())
        return nullptr;
    Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(name);
    return found ? found->clone() : nullptr;
}

Texture2DAnimation* copyOf(Texture2DAnimation* a) {
    return a ? a->clone() : nullptr;
}

// Takes the pointer by reference and clears it, so a second call does nothing.
void releaseRoomAnimation(Texture2DAnimation*& a) {
    if (a)
        a->release();
    a = nullptr;
}

// Reads the value as alpha, red, green, blue from the top byte down: 80FF0000 is red at alpha
// 128/255, about 0.5. Written without the top byte, FF0000 has alpha 0.
D3DXCOLOR colourFromHex(const Ostrel::XMLAttribute& a) {
    const auto v = uint32_t(a.asHex());
    return D3DXCOLOR(float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float(v & 0xFF) / 255.0f,
                     float(v >> 24) / 255.0f);
}

uint32_t argb(const D3DXCOLOR& c) {
    return colourArgb(c.a, c.r, c.g, c.b);
}

D3DXCOLOR times(const D3DXCOLOR& a, const D3DXCOLOR& b) {
    return D3DXCOLOR(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Sides of this room that lead to a room of another group and are closed.
std::vector<uint32_t> closedSidesToOtherGroups(const Maze::Raum& room) {
    std::vector<uint32_t> sides;
    for (uint32_t k = 0; k < room.m_edges.size(); ++k) {
        const Maze::Raum::Edge& e = room.m_edges[k];
        if (e.m_neighbour && !e.m_open && e.m_neighbour->m_group != room.m_group)
            sides.push_back(k);
    }
    return sides;
}

// Unlike the function above this ignores groups, so it also offers walls between rooms that are
// already joined by another way. generate uses it to make loops.
std::vector<uint32_t> closedSidesWithNeighbour(const Maze::Raum& room) {
    std::vector<uint32_t> sides;
    for (uint32_t k = 0; k < room.m_edges.size(); ++k)
        if (room.m_edges[k].m_neighbour && !room.m_edges[k].m_open)
            sides.push_back(k);
    return sides;
}

} // namespace

// --- rooms --------------------------------------------------------------------

Maze::Raum::Raum(Ostrel::XMLNode& entry, Maze* maze) : m_maze(maze) {
    if (const auto* a = entry.findAttribute(L"EDGES"))
        m_edgeCount = a->asInt();
    // A negative count is treated as no sides, since it would turn into a huge size here.
    const size_t sides = size_t(std::max(0, m_edgeCount));
    m_edges.assign(sides, Edge{});
    // Two pictures for each side: index 2k for side k closed, 2k + 1 for it open. With four sides,
    // index 2 is side 1 closed and index 3 is side 1 open.
    m_edgeAnimations.assign(sides * 2, nullptr);
    if (const auto* a = entry.findAttribute(L"START_COLOR"))
        m_startColor = colourFromHex(*a);
    if (const auto* a = entry.findAttribute(L"ZIEL_COLOR"))
        m_zielColor = colourFromHex(*a);
    if (const auto* a = entry.findAttribute(L"MARK_COLOR"))
        m_markColor = colourFromHex(*a);
    if (Ostrel::XMLNode* ani = entry.findChild(L"ANIMATION")) {
        // Surplus entries are ignored; sides without an entry keep a null picture and draw
        // nothing.
        const uint32_t items = std::min<uint32_t>(ani->getPropertyCount(), uint32_t(m_edgeAnimations.size()));
        for (uint32_t i = 0; i < items; ++i)
            m_edgeAnimations[i] = copyOfAnimation(ani->getProperty(i)->getValue());
        if (const auto* a = ani->findAttribute(L"BACKGROUND"))
            m_background = copyOfAnimation(a->getValue());
        if (const auto* a = ani->findAttribute(L"START"))
            m_startAnimation = copyOfAnimation(a->getValue());
        if (const auto* a = ani->findAttribute(L"ZIEL"))
            m_zielAnimation = copyOfAnimation(a->getValue());
        if (const auto* a = ani->findAttribute(L"MARK"))
            m_markAnimation = copyOfAnimation(a->getValue());
    }
    if (const auto* a = entry.findAttribute(L"DELTA"))
        m_delta = a->asFloat();
    if (const auto* a = entry.findAttribute(L"LENGTH"))
        m_length = a->asFloat();
}

// Takes over looks and side count but no neighbours: the edges start empty until buildRooms links
// them. Each animation is cloned because every room releases its own in the destructor.
Maze::Raum::Raum(const Raum& prototype, const D3DXVECTOR2& position)
    : m_position(position), m_edges(prototype.m_edges.size(), Edge{}), m_startAnimation(copyOf(prototype.m_startAnimation)),
      m_zielAnimation(copyOf(prototype.m_zielAnimation)), m_background(copyOf(prototype.m_background)),
      m_markAnimation(copyOf(prototype.m_markAnimation)), m_edgeCount(prototype.m_edgeCount), m_delta(prototype.m_delta),
      m_length(prototype.m_length), m_maze(prototype.m_maze), m_markColor(prototype.m_markColor),
      m_startColor(prototype.m_startColor), m_zielColor(prototype.m_zielColor) {
    for (Texture2DAnimation* a : prototype.m_edgeAnimations)
        m_edgeAnimations.push_back(copyOf(a));
}

Maze::Raum::~Raum() {
    for (Texture2DAnimation*& a : m_edgeAnimations)
        releaseRoomAnimation(a);
    releaseRoomAnimation(m_startAnimation);
    releaseRoomAnimation(m_zielAnimation);
    releaseRoomAnimation(m_background);
    releaseRoomAnimation(m_markAnimation);
}

// The way back uses the opposite side, half the side count further on: with four sides, 1 answers
// to 3 and 2 to 0. A side out of range is ignored. The second call passes false, or the two rooms
// would call each other without end.
void Maze::Raum::setNeighbour(Raum* room, uint32_t side, bool wayBack) {
    if (side < m_edges.size())
        m_edges[side].m_neighbour = room;
    if (wayBack && room && !room->m_edges.empty()) {
        const uint32_t e = uint32_t(room->m_edges.size());
        room->setNeighbour(this, (e / 2 + side) % e, false);
    }
}

// A passage is stored in both rooms, and walking reads only the side of the room being left, so
// generate passes wayBack to keep the two in step.
void Maze::Raum::openTo(Raum* room, bool wayBack) {
    for (Edge& e : m_edges)
        if (e.m_neighbour == room)
            e.m_open = true;
    if (room && wayBack)
        room->openTo(this, false);
}

// A null room matches an edge without a neighbour. generate leaves those closed, so the answer is
// false for a maze that has no start.
bool Maze::Raum::isOpenTo(const Raum* room) const {
    for (const Edge& e : m_edges)
        if (e.m_neighbour == room)
            return e.m_open;
    return false;
}

Maze::Raum* Maze::Raum::openGoalNeighbour() const {
    for (const Edge& e : m_edges)
        if (e.m_neighbour && e.m_neighbour->m_isZiel && e.m_open)
            return e.m_neighbour;
    return nullptr;
}

// Uses the same uncentred placement as draw, so the clickable area follows the drawn picture.
bool Maze::Raum::hitTest(const D3DXVECTOR2& pixel) const {
    return m_maze && m_maze->cellPlacement(m_position, false).toQuad().contains(pixel);
}

void Maze::Raum::draw(const D3DXCOLOR& tint, bool withoutEdges) const {
    if (!m_maze)
        return;
    // The goal's colour comes before the start's, while the pictures further down test the start
    // first. A room that is both gets the goal's colour and the start's picture, if there is one.
    const D3DXCOLOR c = m_isZiel    ? times(m_zielColor, tint)
                        : m_isStart ? times(m_startColor, tint)
                        : m_onPath  ? times(m_markColor, tint)
                                    : tint;
    const uint32_t colour = argb(c);
    const Ostrel::SpriteTransform placement = m_maze->cellPlacement(m_position, false);
    auto draw = [&](Texture2DAnimation* a) {
        if (a)
            MausMinispiel::drawRecord(a, placement, colour);
    };
    draw(m_background);
    if (!withoutEdges) {
        // Open sides are drawn in a pass of their own before the closed ones, so wall pictures lie
        // over passage pictures where they overlap.
        for (size_t k = 0; k < m_edges.size(); ++k)
            if (m_edges[k].m_open && 2 * k + 1 < m_edgeAnimations.size())
                draw(m_edgeAnimations[2 * k + 1]);
        for (size_t k = 0; k < m_edges.size(); ++k)
            if (!m_edges[k].m_open && 2 * k < m_edgeAnimations.size())
                draw(m_edgeAnimations[2 * k]);
    }
    if (m_isStart && m_startAnimation)
        draw(m_startAnimation);
    else if (m_isZiel && m_zielAnimation)
        draw(m_zielAnimation);
    else if (m_onPath && m_markAnimation)
        draw(m_markAnimation);
}

void Maze::Raum::drawWalls(const D3DXCOLOR& tint, ID3DXLine* line) const {
    if (!m_maze || !line || m_edges.empty())
        return;
    const Ostrel::SpriteTransform placement = m_maze->cellPlacement(m_position, true);
    const D3DXMATRIX matrix = placement.toMatrix();
    const float w = placement.size.x, h = placement.size.y;
    const auto n = float(m_edges.size());
    const float toRadians = 3.14159265358979f / 180.0f;
    // Angles run clockwise from the top, as y grows downwards. In a cell of 100 by 100 with DELTA
    // -45 and LENGTH 1.414, side 0 runs from about (-50, -50) to (50, -50), the top wall, and side
    // 1 follows down the right.
    auto corner = [&](float degrees) {
        const float t = degrees * toRadians;
        return D3DXVECTOR2(std::sin(t) * w / 2.0f * m_length, -std::cos(t) * h / 2.0f * m_length);
    };
    const uint32_t colour = argb(tint);
    for (size_t k = 0; k < m_edges.size(); ++k) {
        if (m_edges[k].m_open)
            continue;
        const float a = float(k) / n * 360.0f + m_delta;
        // The modulo brings the last wall back to the corner where the first one began.
        const float b = float((k + 1) % m_edges.size()) / n * 360.0f + m_delta;
        D3DXVECTOR2 ends[2] = {corner(a), corner(b)};
        D3DXVec2TransformCoordArray(ends, sizeof(D3DXVECTOR2), ends, sizeof(D3DXVECTOR2), &matrix, 2);
        line->Draw(ends, 2, colour);
    }
}

// --- the game -----------------------------------------------------------------

Maze::Maze(Ostrel::XMLNode& entry) : MausMinispiel(entry, L"MAZE") {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    d3d->sigBeforeReset.connect(this, &Maze::onDeviceLost);
    d3d->sigAfterReset.connect(this, &Maze::onDeviceReset);
    // Without a device or on failure m_line stays null; drawField then leaves out the line walls.
    if (d3d->getDevice() && D3DXCreateLine(d3d->getDevice(), &m_line) != D3D_OK)
        m_line = nullptr;

    if (Ostrel::XMLNode* raum = entry.findChild(L"RAUM"))
        m_prototype = new Raum(*raum, this);
    if (Ostrel::XMLAttribute* a = entry.findAttribute(L"SIZE")) {
        // A single number sets both directions; a second one replaces the rows.
        Ostrel::XMLSplitList items = a->split();
        if (items.getCount() > 0)
            m_size.x = m_size.y = items.get(0)->asFloat();
        if (items.getCount() > 1)
            m_size.y = items.get(1)->asFloat();
    }
    if (const auto* a = entry.findAttribute(L"BACKGROUND"))
        m_background = copyOfAnimation(a->getValue());
    if (const auto* a = entry.findAttribute(L"DRAW_MODE"))
        m_drawMode = a->asInt();
    if (const auto* a = entry.findAttribute(L"KREUZUNGEN"))
        m_kreuzungen = a->asInt();
    if (const auto* a = entry.findAttribute(L"FAST"))
        m_fast = a->asBool();
    if (const auto* a = entry.findAttribute(L"MULTIPLE_GOALS"))
        m_multipleGoals = a->asBool();
    // Has to come after RAUM, SIZE and MULTIPLE_GOALS: buildRooms copies the prototype, takes the
    // grid from m_size and asks m_multipleGoals while it reads the mask.
    if (const auto* a = entry.findAttribute(L"TEXTUR")) {
        Ostrel::TextureManager* textures = d3d->getTextureManager();
        if (Ostrel::Texture2D* mask = textures ? textures->getTexture2D(a->getValue()) : nullptr)
            buildRooms(*mask, m_size);
    }
    if (const auto* a = entry.findAttribute(L"FONTNAME"))
        m_fontName = a->getValue();
    if (const auto* a = entry.findAttribute(L"FONTSTYLE"))
        m_fontStyle = a->getValue();
}

Maze::~Maze() {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    d3d->sigBeforeReset.disconnect(this);
    d3d->sigAfterReset.disconnect(this);
    // Groups go first, because clearGroups still writes to the rooms' m_group.
    clearGroups();
    clearRooms();
    delete m_prototype;
    releaseRoomAnimation(m_background);
    if (m_line)
        m_line->Release();
}

// The line object holds device resources, which must be let go before a Direct3D 9 device can be
// reset; onDeviceReset takes them up again.
void Maze::onDeviceLost() {
    if (m_line)
        m_line->OnLostDevice();
}

void Maze::onDeviceReset() {
    if (m_line)
        m_line->OnResetDevice();
}

void Maze::clearRooms() {
    for (Raum* r : m_rooms)
        delete r;
    // Path, start and goal point into the rooms just deleted and are emptied with them.
    m_rooms.clear();
    m_path.clear();
    m_start = m_ziel = nullptr;
}

void Maze::clearGroups() {
    for (Group* g : m_groups)
        delete g;
    m_groups.clear();
    for (Raum* r : m_rooms)
        r->m_group = nullptr;
}

// Samples the mask once for each cell. Alpha 0 leaves a hole, green marks the start (the first one
// found counts) and blue a goal. With several goals allowed, m_ziel is the last one found until
// generate picks the nearest.
void Maze::buildRooms(Ostrel::Texture2D& mask, const D3DXVECTOR2& size) {
    clearGroups();
    clearRooms();
    const auto columns = uint32_t(std::max(0.0f, size.x));
    const auto rows = uint32_t(std::max(0.0f, size.y));
    if (!m_prototype || columns == 0 || rows == 0)
        return;
    RECT whole{};
    mask.getRect(whole);
    D3DLOCKED_RECT locked{};
    if (!mask.lockRect(0, locked, whole, 0))
        return;
    std::vector<Raum*> grid(size_t(columns) * rows, nullptr);
    auto cell = [&](uint32_t i, uint32_t j) -> Raum*& { return grid[size_t(i) * rows + j]; };
    bool startFound = false, goalFound = false;
    for (uint32_t i = 0; i < columns; ++i)
        for (uint32_t j = 0; j < rows; ++j) {
            // The cell's top left corner as a fraction of the field, which also becomes the room's
            // m_position. In a grid of 4 by 4, column 1 and row 2 give (0.25, 0.5).
            const D3DXVECTOR2 uv(float(i) / float(columns), float(j) / float(rows));
            D3DXCOLOR texel;
            if (!mask.sampleLocked(texel, uv, 0) || texel.a == 0.0f)
                continue;
            auto* room = new Raum(*m_prototype, uv);
            room->m_name = std::to_wstring(i) + L" " + std::to_wstring(j);
            m_rooms.push_back(room);
            cell(i, j) = room;
            if (texel.g != 0.0f && !startFound) {
                startFound = true;
                room->m_isStart = true;
                m_start = room;
            }
            if (texel.b != 0.0f && (!goalFound || m_multipleGoals)) {
                goalFound = true;
                room->m_isZiel = true;
                m_ziel = room;
            }
        }
    mask.unlockRect(0);
    // Linking waits until all rooms exist. Side 1 leads right and side 2 down; each pair is linked
    // once from its left or upper room, which also sets the way back. With four sides that is side
    // 3 for the right neighbour and side 0 for the lower one. Holes stay null neighbours.
    for (uint32_t i = 0; i < columns; ++i)
        for (uint32_t j = 0; j < rows; ++j) {
            Raum* p = cell(i, j);
            if (!p)
                continue;
            const auto e = uint32_t(p->m_edges.size());
            if (i + 1 < columns && e >= 2) {
                Raum* q = cell(i + 1, j);
                p->setNeighbour(q, 1, false);
                if (q && !q->m_edges.empty())
                    q->setNeighbour(p, (e / 2 + 1) % e, false);
            }
            if (j + 1 < rows && e >= 3) {
                Raum* q = cell(i, j + 1);
                p->setNeighbour(q, 2, false);
                if (q && !q->m_edges.empty())
                    q->setNeighbour(p, (e / 2 + 2) % e, false);
            }
        }
}

// Builds a new maze in the existing rooms: one group for each room, a random merge into a spanning
// tree, extra openings, then a breadth-first search for the distances. Clearing m_onPath here goes
// with emptying m_path at the end.
void Maze::generate() {
    clearGroups();
    for (Raum* room : m_rooms) {
        for (Raum::Edge& e : room->m_edges)
            e.m_open = false;
        room->m_onPath = false;
        room->m_distance = kUnreached;
        auto* g = new Group();
        g->m_rooms.push_back(room);
        room->m_group = g;
        m_groups.push_back(g);
    }

    // A spanning tree: groups grow over a random closed side into a
    // neighbouring group until none can grow.
    size_t done = 1;
    // Groups that cannot grow are islands cut off by holes. done starts at 1 because the last
    // group needs no test: with three islands the loop ends once two are marked. No rooms or a
    // single one skip it altogether.
    while (m_groups.size() > done) {
        Group* g = m_groups[size_t(minispielRandom()) % m_groups.size()];
        if (g->m_done)
            continue;
        const size_t n = g->m_rooms.size();
        // Shuffles by moving random rooms to the end, 30 moves for a group of four, so that growth
        // does not always start from the same room. A single room needs no shuffle.
        for (size_t s = 0; n > 1 && s < (n - 1) * 10; ++s) {
            const size_t at = size_t(minispielRandom()) % n;
            Raum* r = g->m_rooms[at];
            g->m_rooms.erase(g->m_rooms.begin() + std::ptrdiff_t(at));
            g->m_rooms.push_back(r);
        }
        bool grown = false;
        for (Raum* p : g->m_rooms) {
            const std::vector<uint32_t> sides = closedSidesToOtherGroups(*p);
            if (sides.empty())
                continue;
            Raum* q = p->m_edges[sides[size_t(minispielRandom()) % sides.size()]].m_neighbour;
            p->openTo(q, true);
            Group* other = q->m_group;
            // Every room changes its group pointer before the old group is deleted. The appending
            // may move the list that the surrounding loop runs over, so the break below must
            // follow without another step.
            for (Raum* r : other->m_rooms) {
                g->m_rooms.push_back(r);
                r->m_group = g;
            }
            m_groups.erase(std::find(m_groups.begin(), m_groups.end(), other));
            delete other;
            grown = true;
            break;
        }
        if (!grown) {
            g->m_done = true;
            ++done;
        }
    }

    // Extra openings close loops; they stop when no closed passage is left.
    for (uint32_t k = 0; k < uint32_t(m_kreuzungen); ++k) {
        // The search below repeats until it hits a room with a closed side and would never end
        // without one. This test also stops an empty maze before the modulo by the room count.
        const bool anyClosed = std::any_of(m_rooms.begin(), m_rooms.end(),
                                           [](const Raum* r) { return !closedSidesWithNeighbour(*r).empty(); });
        if (!anyClosed)
            break;
        for (;;) {
            Raum* p = m_rooms[size_t(minispielRandom()) % m_rooms.size()];
            const std::vector<uint32_t> sides = closedSidesWithNeighbour(*p);
            if (sides.empty())
                continue;
            p->openTo(p->m_edges[sides[size_t(minispielRandom()) % sides.size()]].m_neighbour, true);
            break;
        }
    }

    // Breadth-first search through open sides, counting steps from the start. Only rooms with a
    // known distance are queued, so adding 1 cannot overflow kUnreached.
    if (m_start) {
        m_start->m_distance = 0;
        std::deque<Raum*> queue{m_start};
        while (!queue.empty()) {
            Raum* f = queue.front();
            queue.pop_front();
            for (const Raum::Edge& e : f->m_edges) {
                Raum* m = e.m_neighbour;
                if (m && f->m_distance + 1 < m->m_distance && e.m_open) {
                    m->m_distance = f->m_distance + 1;
                    queue.push_back(m);
                }
            }
        }
    }

    // Moves m_ziel to the goal nearest the start; with goals at distances 9, 5 and 7 it is the one
    // at 5. On a tie the current one stays.
    for (Raum* room : m_rooms)
        if (room->m_isZiel && m_ziel && room->m_distance < m_ziel->m_distance)
            m_ziel = room;
    m_path.clear();
}

void Maze::reset() {
    Minispiel::reset();
    generate();
}

void Maze::update(const double& dt) {
    if (m_background)
        m_background->update(dt);
    finishDelayStep(dt);
}

// Turns a fraction of the field into pixels at its present size. With a 400 by 300 field at (100,
// 50) and a 4 by 3 grid, corner (0.25, 0) gives (200, 50) with a cell of 100 by 100; centred moves
// it to (250, 100).
Ostrel::SpriteTransform Maze::cellPlacement(const D3DXVECTOR2& corner, bool centred) const {
    const FRECT r = fieldRect();
    const float w = r.right - r.left, h = r.bottom - r.top;
    const D3DXVECTOR2 cell(w / m_size.x, h / m_size.y);
    D3DXVECTOR2 at(corner.x * w + r.left, corner.y * h + r.top);
    if (centred)
        at += cell * 0.5f;
    return Ostrel::SpriteTransform(at, cell, 0.0f, D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

// Keeps the first rooms up to the given length and clears the flag of each room taken off, so they
// can be entered again.
void Maze::cutPathTo(size_t length) {
    while (m_path.size() > length) {
        m_path.back()->m_onPath = false;
        m_path.pop_back();
    }
}

void Maze::onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) {
    if (!pressIsForField(mouse) || button != Ostrel::MOUSE_LEFT || m_solved)
        return;
    const FRECT field = fieldRect();
    // walk divides by the field's size, so a field that has collapsed is left alone.
    if (field.right - field.left < 1.0f || field.bottom - field.top < 1.0f)
        return;
    const D3DXVECTOR2 pixel = pointerPixels(mouse);
    // The start is not part of m_path; with an empty path the walk begins there.
    Raum* cur = m_path.empty() ? m_start : m_path.back();

    bool pressed = false;
    for (Raum* p : m_rooms) {
        if (!p->hitTest(pixel))
            continue;
        if (!p->m_onPath) {
            // Only a room joined to the path's end by an open side extends it. Start and goal are
            // kept off the path here and in walk, and the counting in pathWins relies on that.
            if (p->isOpenTo(cur) && !p->m_isStart && !p->m_isZiel) {
                m_path.push_back(p);
                p->m_onPath = true;
                pressed = true;
            }
        } else if (p == cur) {
            // A press on the path's end takes that room off again.
            if (!cur->m_isStart && !cur->m_isZiel)
                cutPathTo(m_path.size() - 1);
            pressed = true;
        } else {
            // A press further back makes that room the new end: the second of five rooms has index
            // 1, so two remain.
            const auto at = std::find(m_path.begin(), m_path.end(), p);
            cutPathTo(size_t(at - m_path.begin()) + 1);
            pressed = true;
        }
    }
    if (!pressed && cur)
        walk(cur, pixel);

    if (pathWins())
        markSolved();
}

// Extends the path in a straight line towards a press that hit no usable room, along the axis with
// the larger distance. It does not turn corners, and it stops before a wall, a hole, the start, a
// goal or a room already on the path.
void Maze::walk(Raum* cur, const D3DXVECTOR2& pixel) {
    const FRECT field = fieldRect();
    const float fx = (pixel.x - field.left) / (field.right - field.left);
    const float fy = (pixel.y - field.top) / (field.bottom - field.top);
    if (!(fx > 0.0f && fx < 1.0f && fy > 0.0f && fy < 1.0f))
        return;
    const float columns = m_size.x, rows = m_size.y;
    // Snaps the press to its cell's corner, to compare with m_position: with 8 columns, 0.4
    // becomes trunc(3.2) / 8 = 0.375, column 3.
    const float tx = std::trunc(columns * fx) / columns;
    const float ty = std::trunc(rows * fy) / rows;
    const float dx = tx - cur->m_position.x;
    const float dy = ty - cur->m_position.y;
    uint32_t side = 0;
    // Distances are fractions of the field, not cell counts, and a tie goes to the vertical.
    if (std::fabs(dx) > std::fabs(dy))
        side = dx > 0.0f ? 1 : 3;
    else
        side = dy > 0.0f ? 2 : 0;
    const float stepX = 1.0f / columns, stepY = 1.0f / rows;
    bool reached = false;
    Raum* at = cur;
    while (side < at->m_edges.size()) {
        const Raum::Edge& s = at->m_edges[side];
        Raum* m = s.m_neighbour;
        if (!m || !s.m_open || m->m_onPath || m->m_isStart || m->m_isZiel)
            break;
        m_path.push_back(m);
        m->m_onPath = true;
        if (reached)
            break;
        const float ox = std::fabs(tx - m->m_position.x);
        const float oy = std::fabs(ty - m->m_position.y);
        // Set one room early, so the next round adds the last room and then stops. From column 0
        // to column 3 of 8 in the same row: column 1 is 0.25 away, column 2 is 0.125 away and sets
        // it, column 3 is added and ends the loop.
        reached = ox > oy ? ox <= stepX : oy <= stepY;
        at = m;
    }
}

bool Maze::pathWins() const {
    const Raum* last = m_path.empty() ? m_start : m_path.back();
    if (!last)
        return false;
    // Without m_fast an open side to any goal is enough, whatever the path's length.
    if (!m_fast)
        return last->openGoalNeighbour() != nullptr || last->m_isZiel;
    if (!m_ziel)
        return false;
    // With m_fast the path must be a shortest one to the nearest goal. Start and goal are not in
    // m_path, so a goal at distance 5 needs exactly 4 rooms. The sum is done in 64 bits, so it
    // cannot wrap round.
    const uint64_t rooms = m_path.size();
    return (last->isOpenTo(m_ziel) && rooms + 1 == uint64_t(m_ziel->m_distance)) ||
           (last == m_ziel && rooms == m_ziel->m_distance);
}

void Maze::drawField(GUIWindow& field) {
    const auto alpha = float(field.getEffectiveAlpha());
    const D3DXCOLOR tint(1.0f, 1.0f, 1.0f, alpha);
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (m_background && sprite) {
        Ostrel::AnimationFrame& frame = m_background->getCurrentFrame();
        if (frame.getTexture()) {
            const FRECT r = wholePixelRect(field.getRect());
            const RECT source = frame.getRect();
            sprite->DrawTiledInRect(frame.getTexture(), &source, &r, Ostrel::SDP_STRETCH, Ostrel::SDP_STRETCH,
                                    colourArgb(alpha, 1.0f, 1.0f, 1.0f));
        }
    }
    // Mode 1 draws rooms with their side pictures, mode 2 draws rooms without them and adds line
    // walls, and mode 3 draws side pictures and lines together.
    if ((m_drawMode & 1) || m_drawMode == 2)
        for (const Raum* room : m_rooms)
            room->draw(tint, m_drawMode == 2);
    if ((m_drawMode & 2) && m_line && sprite) {
        // The lines are not drawn through the sprite, so its batch is closed first to put the
        // rooms beneath them. It is opened again because drawing after this expects it open.
        sprite->End();
        m_line->SetWidth(2.0f);
        m_line->Begin();
        for (const Raum* room : m_rooms)
            room->drawWalls(tint, m_line);
        m_line->End();
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
    }
    if (m_fast)
        if (Ostrel::D3DXFontInterface* fonts = Ostrel::OstrelEngine::getInstance()->getFontInterface())
            for (size_t p = 0; p < m_path.size(); ++p) {
                const FRECT b = cellPlacement(m_path[p]->m_position, false).getBoundingRect();
                RECT rect{LONG(b.left), LONG(b.top), LONG(b.right), LONG(b.bottom)};
                fonts->drawText(m_fontName, std::to_wstring(p + 1), rect, 5u, m_fontStyle);
            }
}

} // namespace Solitaire
