/*
 * Runs a game of joining points with lines until every point has its goal connections. The points
 * are read from XML with places and sizes as fractions of the field, and pointPlacement() turns
 * these into pixels for both drawing and hit testing. Mouse presses select points and make or
 * remove lines; a press that touches lines is followed by a comparison with the goals. A line is
 * stored at both of its points, so changes must go through connect() and disconnect(). The line
 * object depends on the graphics device and follows its resets.
 */
#include "minigames/Punkteverbinden.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "platform/d3dx9/D3DXLine.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

Minispiel* makePunkteverbinden(Ostrel::XMLNode& entry) {
    return new Punkteverbinden(entry);
}

namespace {

// Reads one or two numbers: a single 0.1 sets both axes, while 0.1 and 0.2 set x and y. The result
// only tells whether the attribute exists; without it, out keeps its value.
bool readPointPair(Ostrel::XMLNode& entry, const wchar_t* key, D3DXVECTOR2& out) {
    Ostrel::XMLAttribute* a = entry.findAttribute(key);
    if (!a)
        return false;
    Ostrel::XMLSplitList items = a->split();
    if (items.getCount() > 0)
        out.x = out.y = items.get(0)->asFloat();
    if (items.getCount() > 1)
        out.y = items.get(1)->asFloat();
    return true;
}

std::vector<int32_t> readPointIds(Ostrel::XMLNode& entry, const wchar_t* key) {
    std::vector<int32_t> ids;
    if (Ostrel::XMLAttribute* a = entry.findAttribute(key)) {
        Ostrel::XMLSplitList items = a->split();
        for (uint32_t i = 0; i < items.getCount(); ++i)
            if (!items.get(i)->getValue().empty())
                ids.push_back(items.get(i)->asInt());
    }
    return ids;
}

bool holdsId(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// --- points -------------------------------------------------------------------

Punkteverbinden::Punkt::Punkt(Ostrel::XMLNode& entry, Punkteverbinden* owner) : m_owner(owner) {
    readPointPair(entry, L"POSITION", m_position);
    readPointPair(entry, L"SIZE", m_size);
    if (const auto* a = entry.findAttribute(L"ID"))
        m_id = a->asInt();
    m_validConnections = readPointIds(entry, L"VALID_CONNECTIONS");
    m_goalConnections = readPointIds(entry, L"GOAL_CONNECTIONS");
    if (const auto* a = entry.findAttribute(L"ANIMATION"))
        if (Ostrel::Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(a->getValue()))
            m_animation = found->clone();
}

Punkteverbinden::Punkt::~Punkt() {
    if (m_animation)
        m_animation->release();
}

// An id of -1 in either list stands for every other point, but a point never accepts itself. The
// answer covers this point's lists only, so the caller asks both points.
bool Punkteverbinden::Punkt::accepts(const Punkt& other) const {
    if (&other == this)
        return false;
    return holdsId(m_validConnections, other.m_id) || holdsId(m_validConnections, -1) ||
           holdsId(m_goalConnections, other.m_id) || holdsId(m_goalConnections, -1);
}

void Punkteverbinden::Punkt::addConnection(Punkt& other) {
    if (std::find(m_connections.begin(), m_connections.end(), &other) == m_connections.end())
        m_connections.push_back(&other);
}

void Punkteverbinden::Punkt::removeConnection(Punkt& other) {
    const auto it = std::find(m_connections.begin(), m_connections.end(), &other);
    if (it != m_connections.end())
        m_connections.erase(it);
}

// Records the line at both points, which drawing and isSolved() rely on. Returns false and changes
// nothing if this point already holds the line; addConnection() keeps the other side free of
// duplicates.
bool Punkteverbinden::Punkt::connect(Punkt& other) {
    if (std::find(m_connections.begin(), m_connections.end(), &other) != m_connections.end())
        return false;
    m_connections.push_back(&other);
    other.addConnection(*this);
    return true;
}

bool Punkteverbinden::Punkt::disconnect(Punkt& other) {
    const auto it = std::find(m_connections.begin(), m_connections.end(), &other);
    if (it == m_connections.end()) {
        // Even when this side holds no line, the other side is cleared, so no half of a line is
        // left behind.
        other.removeConnection(*this);
        return false;
    }
    m_connections.erase(it);
    other.removeConnection(*this);
    return true;
}

void Punkteverbinden::Punkt::draw(bool selected, float alpha) const {
    if (!m_animation || !m_owner)
        return;
    // The selected point is red at the full window alpha, the others white at half of it: alpha
    // 0.8 gives 0.4.
    const uint32_t colour = selected ? colourArgb(alpha, 1.0f, 0.0f, 0.0f) : colourArgb(alpha * 0.5f, 1.0f, 1.0f, 1.0f);
    MausMinispiel::drawRecord(m_animation, m_owner->pointPlacement(*this), colour);
}

// --- the game -----------------------------------------------------------------

Punkteverbinden::Punkteverbinden(Ostrel::XMLNode& entry) : MausMinispiel(entry, L"PUNKTEVERBINDEN") {
    const uint32_t count = entry.countChildren(L"PUNKT");
    for (uint32_t i = 0; i < count; ++i)
        m_points.push_back(new Punkt(*entry.findChild(L"PUNKT", int32_t(i)), this));
    if (const auto* a = entry.findAttribute(L"BACKGROUND"))
        if (Ostrel::Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(a->getValue()))
            m_background = found->clone();
    if (const auto* a = entry.findAttribute(L"ONLY_GOALS_TO_FINISH"))
        m_onlyGoalsToFinish = a->asBool();
    D3DXVECTOR2 abs(1.0f, 1.0f);
    // With ABS_SIZE, places and sizes are written in pixels of a picture of that size and are
    // turned into fractions here, after all points are read. For 800 by 600, the position 400, 300
    // becomes 0.5, 0.5. Without it the values are already taken as fractions.
    if (readPointPair(entry, L"ABS_SIZE", abs)) {
        // A zero picture size would divide by zero: that axis stays as written.
        const float w = abs.x != 0.0f ? abs.x : 1.0f, h = abs.y != 0.0f ? abs.y : 1.0f;
        for (Punkt* p : m_points) {
            p->m_position = D3DXVECTOR2(p->m_position.x / w, p->m_position.y / h);
            p->m_size = D3DXVECTOR2(p->m_size.x / w, p->m_size.y / h);
        }
    }
}

Punkteverbinden::~Punkteverbinden() {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    // The device signals are cut first, so that no reset can call into this object while its line
    // is being released.
    d3d->sigBeforeReset.disconnect(this);
    d3d->sigAfterReset.disconnect(this);
    for (Punkt* p : m_points)
        delete p;
    if (m_background)
        m_background->release();
    if (m_line)
        m_line->Release();
}

// A D3DX line holds device resources that must be given up before the device is reset and taken
// back afterwards; the two handlers form that pair.
void Punkteverbinden::onDeviceLost() {
    if (m_line)
        m_line->OnLostDevice();
}

void Punkteverbinden::onDeviceReset() {
    if (m_line)
        m_line->OnResetDevice();
}

void Punkteverbinden::buildGUI() {
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    // A repeated call must not leak the earlier line object, so it is released first. If there is
    // no device or creation fails, m_line stays null and drawField() shows the points without
    // lines.
    if (m_line)
        m_line->Release();
    m_line = nullptr;
    if (d3d->getDevice() && D3DXCreateLine(d3d->getDevice(), &m_line) != D3D_OK)
        m_line = nullptr;
    // Disconnecting before connecting keeps a second buildGUI() from registering the handlers
    // twice.
    d3d->sigBeforeReset.disconnect(this);
    d3d->sigAfterReset.disconnect(this);
    d3d->sigBeforeReset.connect(this, &Punkteverbinden::onDeviceLost);
    d3d->sigAfterReset.connect(this, &Punkteverbinden::onDeviceReset);
    MausMinispiel::buildGUI();
}

void Punkteverbinden::reset() {
    Minispiel::reset();
    // Clearing each list directly is enough here: all points are emptied, so both halves of every
    // line go together.
    for (Punkt* p : m_points)
        p->m_connections.clear();
    m_selected = nullptr;
    m_blinking = false;
    m_blinkTime = 0.0f;
}

void Punkteverbinden::update(const double& dt) {
    if (m_background && m_spielfeld) {
        m_background->update(dt);
        showPictureOnField(m_background);
    }
    for (Punkt* p : m_points)
        if (p->m_animation)
            p->m_animation->update(dt);
    finishDelayStep(dt);
    // The blink clock only runs once the game is solved; drawField() derives the on and off phases
    // from it.
    if (m_blinking)
        m_blinkTime += float(dt);
}

Ostrel::SpriteTransform Punkteverbinden::pointPlacement(const Punkt& point) const {
    const FRECT r = fieldRect();
    const float w = r.right - r.left, h = r.bottom - r.top;
    // The stored position is the point's centre, so half the size is taken off to get the top left
    // corner. On an 800 by 600 field at 0, 0, position 0.5, 0.5 and size 0.1, 0.1 give 80 by 60
    // pixels at 360, 270.
    const D3DXVECTOR2 size(point.m_size.x * w, point.m_size.y * h);
    return Ostrel::SpriteTransform(
        D3DXVECTOR2(point.m_position.x * w + r.left - size.x / 2.0f, point.m_position.y * h + r.top - size.y / 2.0f),
        size, 0.0f, D3DXVECTOR2(0.5f, 0.5f), Ostrel::SPRITE_CENTRE_RELATIVE);
}

// Gives the same centre that pointPlacement() builds its rectangle around, so lines end in the
// middle of the points.
D3DXVECTOR2 Punkteverbinden::pointCentre(const Punkt& point) const {
    const FRECT r = fieldRect();
    return D3DXVECTOR2(point.m_position.x * (r.right - r.left) + r.left,
                       point.m_position.y * (r.bottom - r.top) + r.top);
}

// Compares the ids connected to each point with its goal ids, regardless of order; an extra line
// fails as much as a missing one. Since a line is held by both points, a goal line between 1 and 2
// needs 2 in the goals of 1 and 1 in the goals of 2.
bool Punkteverbinden::isSolved() const {
    for (const Punkt* p : m_points) {
        if (p->m_connections.size() != p->m_goalConnections.size())
            return false;
        // Works on a copy and strikes out each matched id, so one goal entry cannot be used for
        // two connections.
        std::vector<int32_t> wanted = p->m_goalConnections;
        for (const Punkt* q : p->m_connections) {
            const auto it = std::find(wanted.begin(), wanted.end(), q->m_id);
            if (it == wanted.end())
                return false;
            wanted.erase(it);
        }
        if (!wanted.empty())
            return false;
    }
    return true;
}

void Punkteverbinden::onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) {
    // Once solved the lines stay as they are: a later press could break the
    // solution while the end is still reported.
    if (!pressIsForField(mouse) || m_solved)
        return;
    MinispielManager* manager = MinispielManager::getInstance();
    const D3DXVECTOR2 pointer = pointerPixels(mouse);
    bool pressed = false;
    bool tested = false;
    for (Punkt* p : m_points) {
        if (!pointPlacement(*p).toQuad().contains(pointer))
            continue;
        if (button == Ostrel::MOUSE_LEFT) {
            Punkt* s = m_selected;
            // Either point may allow the line, so a connection listed at only one of them is
            // enough.
            if (s && (s->accepts(*p) || p->accepts(*s))) {
                s->connect(*p);
                // The new end becomes the selection, so a chain of points can be joined by
                // pressing one after the other.
                m_selected = p;
                manager->correctStep.emit(*this);
                tested = true;
                break;
            }
            m_selected = p;
        } else if (button == Ostrel::MOUSE_RIGHT) {
            for (Punkt* q : p->getConnections())
                p->disconnect(*q);
            manager->correctStep.emit(*this);
            tested = true;
            break;
        } else if (button == Ostrel::MOUSE_MIDDLE) {
            m_selected = p;
            manager->correctStep.emit(*this);
            pressed = true;
        }
    }
    // A left press that merely selects sets neither flag, so like a press beside all points it is
    // reported as a plain move and skips the goal check.
    if (!tested && !pressed) {
        manager->moveMade.emit(*this);
        return;
    }
    // The check also follows a right press, since removing a surplus line can complete the
    // solution.
    if (isSolved()) {
        markSolved();
        m_blinking = true;
        m_blinkTime = 0.0f;
    }
}

void Punkteverbinden::drawField(GUIWindow& field) {
    const auto a = float(field.getEffectiveAlpha());
    for (const Punkt* p : m_points)
        p->draw(p == m_selected, a);
    if (!m_line)
        return;
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!sprite)
        return;
    float g = a;
    // Each 0.2 of blink time is half on, half off: 0.25 leaves 0.05 and shows the goal lines, 0.35
    // leaves 0.15 and hides them. Only the green lines use this alpha; the grey ones stay visible.
    if (m_blinking && std::fmod(m_blinkTime, 0.2f) >= 0.1f)
        g = 0.0f;
    const uint32_t grey = colourArgb(a, 0.5f, 0.5f, 0.5f);
    const uint32_t green = colourArgb(g, 0.0f, 1.0f, 0.0f);
    // The sprite batch is closed while the line object draws and opened again below, because the
    // caller expects it to be open. The early returns stand before this point so that they leave
    // the batch untouched.
    sprite->End();
    m_line->SetWidth(4.0f);
    m_line->Begin();
    for (const Punkt* p : m_points)
        for (const Punkt* q : p->m_connections) {
            const D3DXVECTOR2 ends[2] = {pointCentre(*p), pointCentre(*q)};
            // The colour follows the goals of the point the line is drawn from, with -1 marking
            // all its lines as wanted. Each line is drawn twice, once from either end, because
            // both points hold it.
            const bool wanted = holdsId(p->m_goalConnections, q->m_id) || holdsId(p->m_goalConnections, -1);
            m_line->Draw(ends, 2, wanted ? green : grey);
        }
    m_line->End();
    sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
}

} // namespace Solitaire
