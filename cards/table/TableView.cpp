#include "cards/table/TableView.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/table/SolitaireCamera.h"

namespace Solitaire {

void fitCameraToTable(Kartenmanager& engine, SolitaireCamera& camera) {
    const auto& v = engine.m_viewRect;
    camera.setBounds(v[0], v[1], v[2], v[3]);
    camera.setBoundsEnabled(true);
    float l, t, r, b;
    if (engine.getPlayBounds(l, t, r, b))
        camera.fitRect(D3DXVECTOR2(l, t), D3DXVECTOR2(r, b), 0.0f, true);
    engine.m_viewRectDirty = false;
}

} // namespace Solitaire
