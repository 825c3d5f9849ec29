#pragma once
// The top of the window tree: the root windows (drawn in list order, hit
// from the last), the template windows of the GUI files, the tooltip windows
// that follow the pointer, and the hover, focus and captured windows. Routes
// presses, releases and moves to windows, updates and draws every root in
// one sprite batch, loads GUI files and builds windows by their TYPE.

#include "core/FRect.h"
#include "core/Sigslot.h"
#include "engine/input/InputState.h"
#include "platform/math/D3DXMath.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Ostrel {

class D3DInterface;
class GUIWindow;
class XMLNode;

// What the GUI system asks of its tooltip windows (the tooltip control
// implements it; windows that are not tooltips do not).
class GUITooltipHooks {
public:
    virtual ~GUITooltipHooks() = default;
    // The hover window changed, or was set again (may be null).
    virtual void setTippedWindow(GUIWindow* window) = 0;
    virtual void onPointerMoved(MouseState& mouse) = 0;
};

// Selects windows by NAME: every include item must be contained in it, no exclude item may be.
class WindowNameFilter {
public:
    WindowNameFilter(const std::wstring& include, const std::wstring& exclude);
    bool passes(const std::wstring& name) const;

    std::vector<std::wstring> m_include;
    std::vector<std::wstring> m_exclude;
};

class GUISystem : public sigslot::has_slots {
public:
    // Builds a window of one TYPE from its WINDOW node (reference count 1 for the caller).
    using WindowFactory = std::function<GUIWindow*(XMLNode& node)>;

    sigslot::signal1<GUIWindow*> sigHoverChanged;
    sigslot::signal1<GUIWindow*> sigFocusChanged;

    static GUISystem* getInstance();

    GUISystem();
    ~GUISystem() override;
    GUISystem(const GUISystem&) = delete;
    GUISystem& operator=(const GUISystem&) = delete;

    // --- mouse ---------------------------------------------------------------
    void onMouseDown(MouseState& mouse, const OstrelMouseButton& button);
    void onMouseUp(MouseState& mouse, const OstrelMouseButton& button);
    void onMouseMove(MouseState& mouse, const OstrelAchse& axis);

    // --- frame ---------------------------------------------------------------
    // dt: the real frame time in seconds.
    void update(const double& dt);
    void draw();
    void updateAllLayouts();

    // --- files and the window factory ----------------------------------------
    void loadGui(XMLNode& root);
    GUIWindow* createWindow(XMLNode& node);
    // The class a TYPE word builds; "WINDOW" (and any unknown word) builds a plain window.
    static void registerWindowType(const std::wstring& type, WindowFactory factory);

    // --- look-ups ------------------------------------------------------------
    GUIWindow* findWindow(const std::wstring& name) const;
    GUIWindow* findTemplate(const std::wstring& name) const;
    void findWindows(std::vector<GUIWindow*>& out, const WindowNameFilter& filter) const;
    void findTemplates(std::vector<GUIWindow*>& out, const WindowNameFilter& filter) const;
    void collectAllWindows(std::vector<GUIWindow*>& out) const;
    void collectRoots(std::vector<GUIWindow*>& out) const;
    GUIWindow* windowAt(const D3DXVECTOR2& point, const unsigned& mask) const;

    // --- roots and templates (each list holds one reference per entry) -------
    // Takes over the caller's reference; keeps the list in layer order.
    void addRoot(GUIWindow* root);
    void addTemplate(GUIWindow* templ);
    bool removeRoot(GUIWindow* root);
    void bringRootToFront(GUIWindow* root);
    void sendRootToBack(GUIWindow* root);
    const std::vector<GUIWindow*>& getRoots() const { return m_roots; }
    const std::vector<GUIWindow*>& getTemplates() const { return m_templates; }
    const std::vector<GUIWindow*>& getTooltips() const { return m_tooltips; }
    // Releases every root, template, the hover, focus and captured windows and the tooltips.
    void clear();

    // --- input state ---------------------------------------------------------
    GUIWindow* getHoverWindow() const { return m_hover; }
    GUIWindow* getFocusWindow() const { return m_focus; }
    GUIWindow* getCapturedWindow() const { return m_captured; }
    void setHoverWindow(GUIWindow* window);
    void setFocusWindow(GUIWindow* window);
    void setCapturedWindow(GUIWindow* window, const D3DXVECTOR2& pointer);
    const D3DXVECTOR2& getMousePosition() const { return m_mousePos; }

    void onDeviceReset();

private:
    void releaseCaptured();
    void trackHover(const D3DXVECTOR2& point);
    void sortRoots();
    void keepRootsInLayerOrder();
    void rebuildTooltips();
    static std::map<std::wstring, WindowFactory>& factories();

    std::vector<GUIWindow*> m_roots;
    std::vector<GUIWindow*> m_templates;
    std::vector<GUIWindow*> m_tooltips;
    GUIWindow* m_hover = nullptr;
    GUIWindow* m_focus = nullptr;
    GUIWindow* m_captured = nullptr;
    D3DXVECTOR2 m_grabOffset{0.0f, 0.0f};
    D3DXVECTOR2 m_lastDragPos{0.0f, 0.0f};
    D3DInterface* m_d3d = nullptr;
    D3DXVECTOR2 m_mousePos{0.0f, 0.0f};
};

} // namespace Ostrel
