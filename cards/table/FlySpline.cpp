/*
 * Reads named flight paths from XML, keeps them in a process-wide list and moves single cards
 * along them. A loaded file becomes FlySpline objects holding entries; flyCards finds one by name,
 * has makeFlightPath turn each entry into a spline on the table, and gives each card it takes off
 * a pile a KartenFlight on one of them. Step then advances that card's position, rotation and
 * scale until it reports the end. Splines are shared by reference count, so a running flight does
 * not depend on the list.
 */
#include "cards/table/FlySpline.h"

#include "cards/rules/DataReading.h"
#include "cards/table/SolitaireCamera.h"
#include "core/Logger.h"
#include "core/Spline.h"
#include "core/data/XMLNode.h"

#include <sstream>

namespace Solitaire {

// Words are matched by exact case and ORed together, so order and repeats don't matter: "USE_POS
// ADD_ROT" gives 1 | 256 = 257.
uint32_t parseFlyParams(const std::wstring& text) {
    uint32_t flags = 0;
    std::wistringstream words(text);
    std::wstring w;
    while (words >> w) {
        if (w == L"USE_POS")
            flags |= FLY_USE_POS;
        else if (w == L"USE_ROT")
            flags |= FLY_USE_ROT;
        else if (w == L"USE_SCALE")
            flags |= FLY_USE_SCALE;
        else if (w == L"ADD_ROT")
            flags |= FLY_ADD_ROT;
        else if (w == L"MULT_SCALE")
            flags |= FLY_MULT_SCALE;
    }
    return flags;
}

FlySpline::FlySpline(Ostrel::XMLNode& node) : NamedObject(node) {
    const std::wstring where = L"flight path " + getName();
    data::readBool(node, L"USE_MODULO", m_useModulo);
    data::readFloat(node, L"START_AT_PARAM_LAST", m_startAtParamLast);
    for (Ostrel::XMLNode* child : node.getChildren()) {
        if (child->getName() != L"KARTEN_FLY_SPLINE")
            continue;
        Entry e;
        int32_t together = 0;
        data::readFloat(*child, L"WAIT_TIMER_MAX", e.waitTimerMax);
        // Any non-zero number counts as true; the default stays when the read fails.
        if (data::readInt(*child, L"CONSTANT_END_TIME", together))
            e.constantEndTime = together != 0;
        data::readFloat(*child, L"TO_SPEED", e.toSpeed);
        data::readFloat(*child, L"ALONG_SPEED", e.alongSpeed);
        // A path no card could ever finish: the stretch takes one second instead.
        if (!(e.alongSpeed > 0.0f)) {
            Ostrel::logWarning(where + L": ALONG_SPEED must be above 0; 1 is used");
            // The negated test above also catches NaN, which a plain "<= 0" would let through.
            e.alongSpeed = 1.0f;
        }
        std::wstring params;
        // The parsed flags replace the default FLY_USE_POS rather than add to it, so PARAMS has to
        // name USE_POS for the card to travel.
        if (data::readText(*child, L"PARAMS", params))
            e.flags = parseFlyParams(params);
        for (Ostrel::XMLNode* cp : child->getChildren()) {
            if (cp->getName() != L"CONTROL_POINT")
                continue;
            ControlPoint p;
            data::readFloat(*cp, L"X", p.x);
            data::readFloat(*cp, L"Y", p.y);
            data::readFloat(*cp, L"ROT", p.rotation);
            data::readFloat(*cp, L"SCALE", p.scale);
            e.points.push_back(p);
        }
        m_entries.push_back(std::move(e));
    }
}

FlySplineList& FlySplineList::instance() {
    static FlySplineList list;
    return list;
}

FlySplineList::~FlySplineList() {
    clear();
}

// Earlier paths stay in place, so after a second load the older of two equal names is still the
// one find returns.
void FlySplineList::load(Ostrel::XMLNode& root) {
    for (Ostrel::XMLNode* child : root.getChildren())
        if (child->getName() == L"FLY_SPLINE")
            m_paths.push_back(new FlySpline(*child));
}

bool FlySplineList::loadFile(const std::wstring& path) {
    Ostrel::XMLNode root;
    if (!root.load(path)) {
        Ostrel::logWarning(L"Flight path file \"" + path + L"\" cannot be read; cards end a game without flying");
        return false;
    }
    load(root);
    return true;
}

// The pointer is borrowed: no reference is added, and clear gives up the list's own.
FlySpline* FlySplineList::find(const std::wstring& name) const {
    for (FlySpline* p : m_paths)
        if (p->getName() == name)
            return p;
    return nullptr;
}

void FlySplineList::clear() {
    for (FlySpline* p : m_paths)
        p->release();
    m_paths.clear();
}

Ostrel::Spline* makeFlightPath(const FlySpline::Entry& entry, const SolitaireCamera& camera) {
    auto* path = new Ostrel::Spline();
    for (const FlySpline::ControlPoint& cp : entry.points) {
        Ostrel::SplineControlPoint p;
        // The camera is applied once, here; later camera changes leave a finished path as it is.
        const D3DXVECTOR2 at = camera.relativeToTable(D3DXVECTOR2(cp.x, cp.y), true);
        p.m_position = D3DXVECTOR3(at.x, at.y, 0.0f);
        p.m_userData = D3DXVECTOR3(cp.rotation, cp.scale, 0.0f);
        path->getControlPoints().push_back(p);
    }
    path->update();
    return path;
}

// No reference is added here, so the caller must hand one over, as flyCards does with addRef
// before each flight.
KartenFlight::KartenFlight(const Karte& card, Ostrel::Spline* path, float startDelay, float alongSpeed,
                           float pull, uint32_t flags)
    : m_path(path), m_startDelay(startDelay), m_alongSpeed(alongSpeed), m_pull(pull),
      m_startPosition(card.getPosition(true)), m_startRotation(card.getRotation(true)),
      m_startScale(card.getScale(true)), m_flags(flags) {}

KartenFlight::~KartenFlight() {
    if (m_path)
        m_path->release();
}

bool KartenFlight::step(float dt, D3DXVECTOR2& position, float& rotation, float& scale) {
    m_startDelay -= dt;
    if (m_startDelay > 0.0f)
        return false;
    m_progress += m_alongSpeed * dt;
    // Without points there is nothing to follow, but progress still runs so that the flight ends.
    if (!m_path || m_path->getControlPoints().empty())
        return m_progress >= 1.0f;
    // Progress is a share of the path's length, not of its points: at 0.25 on a length of 800 the
    // distance is 200.
    const float t = m_path->getParamAtDistance(m_path->getLength() * m_progress);
    const Ostrel::SplineControlPoint p = m_path->getPointAt(t);
    // Each call closes the share m_pull of the remaining gap: with 0.25, a card at 100 heading for
    // 200 moves to 125. At 1 it lands on the point.
    if (m_flags & FLY_USE_POS)
        position += (D3DXVECTOR2(p.m_position.x, p.m_position.y) - position) * m_pull;
    // With ADD_ROT the path's angle is added to the starting one and the pull is not used: 10 and
    // 90 give 100.
    if (m_flags & FLY_USE_ROT)
        rotation = (m_flags & FLY_ADD_ROT) ? m_startRotation + p.m_userData.x
                                           : rotation + (p.m_userData.x - rotation) * m_pull;
    // MULT_SCALE likewise works from the starting scale, so repeated calls don't compound: 0.5
    // times 2 stays 1.
    if (m_flags & FLY_USE_SCALE)
        scale = (m_flags & FLY_MULT_SCALE) ? m_startScale * p.m_userData.y
                                           : scale + (p.m_userData.y - scale) * m_pull;
    return m_progress >= 1.0f;
}

} // namespace Solitaire
