/*
 * Passes events between the card table and the rest of the game in two directions. Mouse events
 * given to the adapter go unchanged to the GameTable it owns, while what the table counts or
 * achieves goes out to the statistics and achievement singletons. Nothing is tallied here, so a
 * new counter needs a case in the switch and a matching call on the records.
 */
#include "game/TableMouseAdapter.h"

#include "progress/Achivement.h"
#include "progress/Statistik.h"

#include <cstdint>

namespace Solitaire {

// Counters fed with n lose the fraction, so 2.9 adds 2, and a zero, negative or not-a-number
// amount gives 0. MaxMultiplier and PlayTime take the float itself and keep the fraction. The
// cases that pass no argument record one event per call, whatever the amount is.
void GameTable::count(PlayCounter counter, float amount) {
    StatistikSet* records = StatistikSet::instance();
    const uint32_t n = amount > 0.0f ? uint32_t(amount) : 0u;
    switch (counter) {
    case PlayCounter::Undo: records->addUndos(n); break;
    case PlayCounter::Tipps: records->countTip(); break;
    case PlayCounter::Combos: records->countCombos(); break;
    case PlayCounter::AnzCombos: records->countAnzCombos(); break;
    case PlayCounter::MaxCombo: records->updateMaxCombo(n); break;
    case PlayCounter::MaxMultiplier: records->updateMaxMultiplier(amount); break;
    case PlayCounter::Mix: records->countMix(); break;
    case PlayCounter::PlayTime: records->addTime(amount); break;
    case PlayCounter::Click: records->countClick(); break;
    case PlayCounter::DblClick: records->countDoubleClick(); break;
    case PlayCounter::FailDblClick: records->countFailedDoubleClick(); break;
    case PlayCounter::Moved: records->addMoved(n); break;
    case PlayCounter::MouseKm: records->addMouseDistance(n); break;
    }
}

// A null name is dropped before the achievement list is asked for.
void GameTable::raiseAchievement(const wchar_t* name, float amount) {
    if (name)
        AchivementList::instance()->add(name, amount);
}

TableMouseAdapter::TableMouseAdapter(Kartenmanager& engine, SolitaireCamera& camera, SolitaireRenderer* renderer,
                                     StyleManager* styles)
    : m_table(engine, camera, renderer, styles) {}

TableMouseAdapter::~TableMouseAdapter() = default;

void TableMouseAdapter::onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                                    const D3DXVECTOR2& tablePoint) {
    m_table.onMouseDown(mouse, button, tablePoint);
}

void TableMouseAdapter::onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                                  const D3DXVECTOR2& tablePoint) {
    m_table.onMouseUp(mouse, button, tablePoint);
}

void TableMouseAdapter::onMouseMove(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis,
                                    const D3DXVECTOR2& tablePoint) {
    m_table.onMouseMove(mouse, axis, tablePoint);
}

void TableMouseAdapter::onMouseDoubleClick(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button,
                                           const D3DXVECTOR2& tablePoint) {
    m_table.onMouseDoubleClick(mouse, button, tablePoint);
}

} // namespace Solitaire
