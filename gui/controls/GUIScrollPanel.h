#pragma once
// A clipping panel that shows a larger set of content windows through up to
// three scroll bars (right, optionally left, and bottom), each two arrow
// buttons and a thumb in a track; the content scrolls by the buttons, the
// thumb, the wheel or by request, at once or smoothly. Content windows are
// moved by their pixel offsets; windows given to the scroll panel go into
// its content panel.

#include "core/FRect.h"
#include "gui/GUIWindow.h"

#include <array>
#include <string>

namespace Ostrel {

class GUIButton;

// Step directions: the bit names the way the view moves.
enum ScrollDirection : uint32_t { SCROLL_LEFT = 1, SCROLL_RIGHT = 2, SCROLL_UP = 4, SCROLL_DOWN = 8 };

class GUIScrollPanel : public GUIWindow {
public:
    sigslot::signal1<GUIScrollPanel&> sigScrolledUp;
    sigslot::signal1<GUIScrollPanel&> sigScrolledDown;
    sigslot::signal1<GUIScrollPanel&> sigScrolledLeft;
    sigslot::signal1<GUIScrollPanel&> sigScrolledRight;
    sigslot::signal1<GUIScrollPanel&> sigScrolledVertical;
    sigslot::signal1<GUIScrollPanel&> sigScrolledHorizontal;
    sigslot::signal1<GUIScrollPanel&> sigScrolled;

    explicit GUIScrollPanel(XMLNode& node);
    GUIScrollPanel(const GUIScrollPanel& other);
    ~GUIScrollPanel() override;

    GUIWindow* clone() override;
    void setUserId(const std::wstring& id) override;
    void onMouseMove(MouseState& mouse, const int& axis) override;
    void update(const double& dt) override;
    bool addChild(GUIWindow* child, const bool& handOver, const bool& append) override;
    bool removeChild(GUIWindow* child) override;
    void removeAllChildren() override;
    void reapplyTemplates() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;

    void setScrollbars(bool horizontal, bool vertical);
    void updateScrollbars();
    void scrollStep(uint32_t direction, float distance);
    void setScrollPosition(float x, float y);
    // Border: left, right, top, bottom as shares of the window's size.
    void scrollIntoView(GUIWindow* window, const FRECT& border);

    GUIWindow* getPanel() const { return m_panel; }
    GUIButton* getButtonUp() const { return m_buttonUp; }
    GUIButton* getButtonDown() const { return m_buttonDown; }
    GUIButton* getButtonLeft() const { return m_buttonLeft; }
    GUIButton* getButtonRight() const { return m_buttonRight; }
    GUIWindow* getThumbV() const { return m_thumbV; }
    GUIWindow* getTrackV() const { return m_trackV; }
    GUIWindow* getThumbH() const { return m_thumbH; }
    GUIWindow* getTrackH() const { return m_trackH; }
    D3DXVECTOR2 getScrollPosition() const { return m_scrollOffset; }
    bool isVerticalShown() const { return m_appliedVertical; }
    bool isHorizontalShown() const { return m_appliedHorizontal; }
    // left, right, up, down
    const float* getPending() const { return m_pending; }
    uint32_t getFocusBorder() const { return m_focusBorder; }
    const float* getScrollChange() const { return m_scrollChange; }
    // The vertical step of the arrows and of one wheel notch, in pixels
    // (neither a share of the panel any more).
    void setVerticalSteps(float arrow, float wheel) {
        m_scrollChange[0] = arrow;
        m_scrollChange[1] = 0.0f;
        m_wheelChange[0] = wheel;
        m_wheelChange[1] = 0.0f;
    }
    D3DXVECTOR2 getSizeRelative() const { return m_sizeRelative; }

private:
    enum Room { ROOM_LEFT, ROOM_UP, ROOM_RIGHT, ROOM_DOWN };
    enum Pending { PENDING_LEFT, PENDING_RIGHT, PENDING_UP, PENDING_DOWN };

    // In field order: panel, up, up left, down, down left, thumb, thumb left,
    // track, track left, left, right, horizontal thumb, horizontal track.
    std::array<GUIWindow*, 13> subWindows() const;
    void wireBars();
    void connectPanel();
    bool contentBounds(FRECT& panel, FRECT& content, bool truncate) const;
    void computeRooms(bool truncate = false);
    void moveContent(float dx, float dy);
    void step(uint32_t direction, float distance);
    void onScrollButtonClicked(GUIWindow& button);
    void onThumbMoved(GUIWindow& thumb);
    void onContentLayoutUpdated(GUIWindow& window);
    void onPanelChildAdded(GUIWindow& child, const bool& added);
    void onPanelChildRemoved(GUIWindow& child, const bool& found);
    void setTarget(GUIWindow* window);

    GUIWindow* m_panel = nullptr;
    GUIButton* m_buttonUp = nullptr;
    GUIButton* m_buttonUpLeft = nullptr;
    GUIButton* m_buttonDown = nullptr;
    GUIButton* m_buttonDownLeft = nullptr;
    GUIWindow* m_thumbV = nullptr;
    GUIWindow* m_thumbVLeft = nullptr;
    GUIWindow* m_trackV = nullptr;
    GUIWindow* m_trackVLeft = nullptr;
    GUIButton* m_buttonLeft = nullptr;
    GUIButton* m_buttonRight = nullptr;
    GUIWindow* m_thumbH = nullptr;
    GUIWindow* m_trackH = nullptr;
    bool m_noButtons = false;
    bool m_useLeftRight = false;
    float m_room[4] = {0, 0, 0, 0};
    D3DXVECTOR2 m_scrollOffset{0.0f, 0.0f};
    float m_scrollChange[4] = {20.0f, 0.0f, 20.0f, 0.0f};
    float m_wheelChange[4] = {0.0f, 0.1f, 0.0f, 0.1f};
    uint8_t m_scrollRaster[2] = {0, 0};
    std::wstring m_layoutManagerName;
    bool m_useLayoutManager = false;
    std::wstring m_layoutManagerParams;
    D3DXVECTOR2 m_sizeAbsolute{50.0f, 50.0f};
    D3DXVECTOR2 m_sizeRelative{0.0f, 0.0f};
    D3DXVECTOR2 m_scrollSizeRelative{1.0f, 1.0f};
    bool m_verticalScroll = false;
    bool m_horizontalScroll = false;
    bool m_appliedVertical = false;
    bool m_appliedHorizontal = false;
    bool m_barsApplied = false;
    bool m_barsLocked = false;
    bool m_scrolling = false;
    bool m_autoScroll = false;
    GUIWindow* m_scrollTarget = nullptr;
    FRECT m_scrollTargetBorder{0.0f, 0.0f, 1.0f, 1.0f};
    bool m_autoFocus = false;
    uint32_t m_focusBorder = 0;
    float m_pending[4] = {0, 0, 0, 0};
    float m_scrollSpeed = -1.0f;
    bool m_panelClips = true;
    bool m_moving = false; // content windows are being moved one by one
    bool m_constructing = false;
};

} // namespace Ostrel
