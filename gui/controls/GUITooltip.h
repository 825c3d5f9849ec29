#pragma once
// A window that shows the tooltip text of the window under the pointer in a
// label of its own, after the pointer has rested there for a delay, next to
// the pointer, sized to the text and kept inside its parent or the screen.
// The GUI system tells it the hover window and every pointer move; it shows
// and hides itself by blending to its goals "AN" and "AUS".

#include "gui/GUIRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"

namespace Ostrel {

class GUILabel;
class GUITooltipParam;

class GUITooltip : public GUIWindow, public GUITooltipHooks {
public:
    explicit GUITooltip(XMLNode& node);
    // A live copy: the copied tooltip's children are copied with it and the
    // label is found again among them.
    GUITooltip(const GUITooltip& other);
    ~GUITooltip() override;

    GUIWindow* clone() override;
    void update(const double& dt) override;

    void setTippedWindow(GUIWindow* window) override;
    void onPointerMoved(MouseState& mouse) override;

    GUIWindow* getTippedWindow() const { return m_tippedWindow; }
    GUITooltipParam* getActiveParam() const { return m_activeParam; }
    GUILabel* getLabel() const { return m_label; }
    bool isShown() const { return m_shown; }
    double getShowTime() const { return m_showTime; }

    // Position: at the pointer plus POS_OFFSET, kept inside; size: the text's plus SIZE_OFFSET.
    void placeAndSize(bool position, bool size);

private:
    void arm();
    void keepInside();
    void writeRecordsIntoBlend();

    GUIWindow* m_tippedWindow = nullptr;
    GUITooltipParam* m_activeParam = nullptr;
    GUILabel* m_label = nullptr;
    int32_t m_tooltipId = 0;
    double m_showTime = 1.0;
    double m_delay = 1.0;
    GUIRectParams m_posOffset;
    GUIRectParams m_sizeOffset;
    GUIRectParams m_defaultSize;
    bool m_useDefaultTip = true;
    bool m_shown = false;
    D3DXVECTOR2 m_pointerRel{0.0f, 0.0f};
    D3DXVECTOR2 m_pointer{0.0f, 0.0f};
    D3DXVECTOR2 m_restPos{0.0f, 0.0f};
    float m_onlyStaticMaxDist = 5.0f;
    bool m_onlyStatic = true;
};

} // namespace Ostrel
