#include "game/TableMouseAdapter.h"

namespace Solitaire {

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
