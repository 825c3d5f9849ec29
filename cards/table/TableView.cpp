#include "cards/table/TableView.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/table/SolitaireCamera.h"

#include <algorithm>

namespace Solitaire {

void fitCameraToTable(Kartenmanager& engine, SolitaireCamera& camera) {
    const auto& v = engine.m_viewRect;
    camera.setBounds(v[0], v[1], v[2], v[3]);
    camera.setBoundsEnabled(true);
    float l, t, r, b;
    if (engine.getPlayBounds(l, t, r, b)) {
        camera.fitRect(D3DXVECTOR2(l, t), D3DXVECTOR2(r, b), 0.0f, true);
        const std::array<float, 4> cards{l, t, r, b};
        growCameraBounds(camera, v, &cards);
    }
    engine.m_viewRectDirty = false;
}

void growCameraBounds(SolitaireCamera& camera, const std::array<float, 4>& table,
                      const std::array<float, 4>* cards) {
    const RECT& view = camera.getViewRect();
    // The view's corners in table units, where the camera is headed.
    const D3DXVECTOR2 topLeft = camera.viewToTable(D3DXVECTOR2(float(view.left), float(view.top)), true);
    const D3DXVECTOR2 bottomRight = camera.viewToTable(D3DXVECTOR2(float(view.right), float(view.bottom)), true);
    std::array<float, 4> bounds = table;
    bounds[0] = std::min(bounds[0], topLeft.x);
    bounds[1] = std::min(bounds[1], topLeft.y);
    bounds[2] = std::max(bounds[2], bottomRight.x);
    bounds[3] = std::max(bounds[3], bottomRight.y);
    // The margin around the cards is room to scroll to at the fixed zoom; a
    // table whose cards all fit would otherwise glide by it whenever the
    // pointer rests near an edge, on a card of the top row as on the button bar.
    // Cards lying inside the table window (between the header and the button
    // bar) are all in sight already, also where they reach past the view
    // rectangle into its margin: on that axis the view stays where it is, or
    // a pointer resting on the lowest cards, beyond the view's bottom edge,
    // would carry the top row under the header.
    if (cards) {
        const RECT& screen = camera.getScreenRect();
        const D3DXVECTOR2 windowTopLeft =
            camera.viewToTable(D3DXVECTOR2(float(screen.left), float(screen.top)), true);
        const D3DXVECTOR2 windowBottomRight =
            camera.viewToTable(D3DXVECTOR2(float(screen.right), float(screen.bottom)), true);
        const std::array<float, 2> seen{bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
        for (size_t axis = 0; axis < 2; ++axis) {
            const float low = axis == 0 ? topLeft.x : topLeft.y;
            const float high = axis == 0 ? bottomRight.x : bottomRight.y;
            const float windowLow = axis == 0 ? windowTopLeft.x : windowTopLeft.y;
            const float windowHigh = axis == 0 ? windowBottomRight.x : windowBottomRight.y;
            if ((*cards)[axis] >= windowLow && (*cards)[axis + 2] <= windowHigh) {
                bounds[axis] = low;
                bounds[axis + 2] = high;
            } else if ((*cards)[axis + 2] - (*cards)[axis] <= seen[axis]) {
                bounds[axis] = std::min((*cards)[axis], low);
                bounds[axis + 2] = std::max((*cards)[axis + 2], high);
            }
        }
    }
    if (bounds != camera.getBounds())
        camera.setBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
}

} // namespace Solitaire
