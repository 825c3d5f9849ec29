#pragma once
// Arranges a window's children after the window's own rectangle is resolved
// and before the children are (chosen by the option LAYOUTMANAGER): the fill
// layouts dock the children whose LAYOUT_PARAM is TOP, BOTTOM, LEFT, RIGHT or
// FILL against the edges of the space still free inside the window.

#include "platform/math/D3DXMath.h"

namespace Ostrel {

class GUIWindow;

class GUILayoutManager {
public:
    virtual ~GUILayoutManager() = default;
    virtual void layout(GUIWindow& window) { (void)window; }
};

class GUILayoutFILL : public GUILayoutManager {
public:
    void layout(GUIWindow& window) override;
};

// As the fill layout, but a RIGHT child is placed by its declared width, and
// every handled child's position gets the pixel offset added.
class GUILayoutFILL_WOffset : public GUILayoutManager {
public:
    void layout(GUIWindow& window) override;
    D3DXVECTOR2 m_offset{0.0f, 0.0f};
};

} // namespace Ostrel
