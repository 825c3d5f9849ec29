#pragma once
// The two-dimensional view onto the card table: a pan and a zoom that map
// table coordinates (where piles and cards are laid out) to view coordinates
// (pixels of the table window): view = pan + table x zoom. Pan and zoom
// glide towards their targets; every target is first clamped to the bounds
// and the zoom limits. The camera scrolls while the pointer rests near the
// edges of its view rectangle, pans while a chosen button is held and zooms
// with the wheel around the point under the pointer.

#include "core/Interpolation.h"
#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "engine/input/InputState.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>

namespace Solitaire {

class SolitaireCamera : public Ostrel::NamedObject {
public:
    using Glide = Ostrel::Interpolation<float, float>;

    // Bits of update's result: which way the edges scrolled.
    enum ScrollBits : uint32_t { SCROLL_LEFT = 1, SCROLL_TOP = 2, SCROLL_RIGHT = 4, SCROLL_BOTTOM = 8 };
    // Pan button values beyond the real buttons.
    static constexpr int32_t kPanAlways = -1;
    static constexpr int32_t kEdgeScroll = -2;

    SolitaireCamera(const float& defaultSpeed, const float& defaultExponent);
    ~SolitaireCamera() override = default;
    SolitaireCamera(const SolitaireCamera&) = delete;
    SolitaireCamera& operator=(const SolitaireCamera&) = delete;

    // Converts a pointer position into view coordinates before a wheel zoom.
    sigslot::signal2<const D3DXVECTOR2&, D3DXVECTOR2&> sigScreenToView;

    D3DXVECTOR2 tableToView(const D3DXVECTOR2& point, const bool& useTarget) const;
    D3DXVECTOR2 viewToTable(const D3DXVECTOR2& point, const bool& useTarget) const;
    // Fractions of the screen rectangle to table coordinates.
    D3DXVECTOR2 relativeToTable(const D3DXVECTOR2& fractions, const bool& useTarget) const;

    D3DXVECTOR2 getPan() const { return D3DXVECTOR2(m_panX.m_value, m_panY.m_value); }
    D3DXVECTOR2 getPanTarget() const { return D3DXVECTOR2(m_panX.m_end, m_panY.m_end); }
    float getZoom() const { return m_zoom.m_value; }
    float getZoomTarget() const { return m_zoom.m_end; }
    // min x, min y, max x, max y.
    const std::array<float, 4>& getBounds() const { return m_bounds; }

    void setBounds(const float& minX, const float& minY, const float& maxX, const float& maxY);
    void setBoundsEnabled(const bool& enabled) { m_boundsEnabled = enabled; }
    bool isBoundsEnabled() const { return m_boundsEnabled; }
    void setZoomMax(const float& zoom) { m_zoomMax = zoom; }
    void setZoomMin(const float& zoom) { m_zoomMin = zoom; }
    void setMouseButtons(const int32_t& panButton, const int32_t& zoomButton);
    void setEdgeScrollZones(const float& left, const float& top, const float& right, const float& bottom);
    void setEdgeScrollSpeed(const float& x, const float& y);
    // With bounds enabled the targets are clamped again and reached at once.
    void setViewRect(const RECT& rect);
    void setScreenRect(const RECT& rect) { m_screenRect = rect; }
    const RECT& getViewRect() const { return m_viewRect; }
    const RECT& getScreenRect() const { return m_screenRect; }

    // Each returns whether the (clamped) target changed noticeably; the glide
    // restarts either way. A speed factor of 0 jumps.
    bool zoomTo(const float& zoom, const float& speedFactor);
    bool panXTo(const float& x, const float& speedFactor);
    bool panYTo(const float& y, const float& speedFactor);
    // Fits the table rectangle min..max into the view rectangle (or target):
    // whole inside it, or covering it.
    bool fitRect(const D3DXVECTOR2& min, const D3DXVECTOR2& max, const float& speedFactor, const bool& cover);
    bool fitRectInto(const D3DXVECTOR2& min, const D3DXVECTOR2& max, const RECT& target, const float& speedFactor,
                     const bool& cover);

    // Never consumes a button.
    bool onMouseButton(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button);
    // Pans on moves while the pan button is held, zooms on the wheel; true when handled.
    bool onMouseAxis(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis);
    // Advances the glides; in edge-scroll mode scrolls by the pointer (view
    // units, null for none) and returns the ScrollBits that changed the pan.
    uint32_t update(const double& dt, const D3DXVECTOR2* pointer, const bool& enabled);

    const Glide& panXGlide() const { return m_panX; }
    const Glide& panYGlide() const { return m_panY; }
    const Glide& zoomGlide() const { return m_zoom; }

private:
    bool clampView(D3DXVECTOR2& pan, float& zoom) const;
    void startGlide(Glide& glide, float target, float speedFactor);
    static void retarget(Glide& glide, float target);

    Glide m_panX;
    Glide m_panY;
    Glide m_zoom;
    float m_defaultSpeed;
    float m_defaultExponent;
    int32_t m_panButton = 0;
    int32_t m_zoomButton = 0;
    RECT m_viewRect{0, 0, 1024, 768};
    RECT m_screenRect{0, 0, 1024, 768};
    std::array<float, 4> m_bounds;
    bool m_boundsEnabled = true;
    float m_zoomMax;
    float m_zoomMin = 0.0f;
    std::array<float, 4> m_edgeZones{0.1f, 0.1f, 0.1f, 0.1f}; // left, top, right, bottom
    D3DXVECTOR2 m_edgeSpeed{50.0f, 50.0f};
};

} // namespace Solitaire
