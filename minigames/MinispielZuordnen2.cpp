/*
 * Runs a drag game in which each item has at most one target area. A press takes the item off its
 * area; a drop looks up the area under it, and a hit on the target gives both the found look and
 * moves the item's window into the work area. The drop then checks all items for the end. While
 * m_solved is set, presses and drops change nothing.
 */
#include "minigames/MinispielZuordnen2.h"

#include "core/Logger.h"
#include "gui/GUIWindow.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

namespace Solitaire {

using Ostrel::GUIWindow;

Minispiel* makeZuordnen2(Ostrel::XMLNode& entry) {
    return new MinispielZuordnen2(entry);
}

MinispielZuordnen2::MinispielZuordnen2(Ostrel::XMLNode& entry) : MinispielZuordnen(entry, L"ZUORDNEN2", true) {}

MinispielZuordnen2::~MinispielZuordnen2() = default;

void MinispielZuordnen2::update(const double& dt) {
    finishDelayStep(dt);
}

void MinispielZuordnen2::reset() {
    Minispiel::reset();
    for (Gegenstand* item : m_gegenstaende) {
        item->leaveGebiet();
        // Without a tray there is nowhere to put the items: they keep their places.
        if (m_ablagen.empty()) {
            item->setFound(false, nullptr);
            continue;
        }
        // The empty check above also keeps this modulo from dividing by zero.
        item->setFound(false, m_ablagen[size_t(minispielRandom()) % m_ablagen.size()]);
        if (GUIWindow* w = item->m_gui) {
            Ostrel::GUIRect& r = w->getGUIRect();
            const double width = r.getSizeParams().m_rel.x;
            const double height = r.getSizeParams().m_rel.y;
            const double r1 = minispielRandomUnit();
            const double r2 = minispielRandomUnit();
            r.getPosParams().m_off = D3DXVECTOR2(0.0f, 0.0f);
            // r1 = 0 gives 1 - width and r1 = 1 gives 0, so an item smaller than its tray starts
            // inside it: width 0.2 and r1 = 0.25 give x = 0.8 - 0.2 = 0.6.
            r.getPosParams().m_rel = D3DXVECTOR2(float((1.0 - width) + r1 * (0.0 - (1.0 - width))),
                                                 float((1.0 - height) + r2 * (0.0 - (1.0 - height))));
            w->updateLayout();
        }
    }
    for (Gebiet* area : m_gebiete)
        area->setFound(false);
}

void MinispielZuordnen2::onGegenstandPressed(GUIWindow& window, const bool&) {
    if (m_solved)
        return;
    if (Gegenstand* item = itemOf(window))
        item->leaveGebiet();
}

void MinispielZuordnen2::onGegenstandDropped(GUIWindow& window, const bool&) {
    if (m_solved)
        return;
    if (Gegenstand* item = itemOf(window)) {
        item->leaveGebiet();
        if (Gebiet* area = chooseGebiet(window)) {
            item->setGebiet(area);
            MinispielManager* manager = MinispielManager::getInstance();
            manager->correctStep.emit(*this);
            if (area != item->zielGebiet()) {
                manager->moveMade.emit(*this);
            } else {
                area->setFound(true);
                item->setFound(true, m_arbeitsFlaeche);
            }
        }
    }
    if (allOnTarget() && !m_gegenstaende.empty())
        markSolved();
}

bool MinispielZuordnen2::allOnTarget() const {
    // Null equals null here, so an item without a target passes while it lies on no area. An empty
    // list returns true, which is why the drop handler also asks for at least one item.
    for (auto it = m_gegenstaende.rbegin(); it != m_gegenstaende.rend(); ++it)
        if ((*it)->m_gebiet != (*it)->zielGebiet())
            return false;
    return true;
}

} // namespace Solitaire
