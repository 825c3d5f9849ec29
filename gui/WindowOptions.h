#pragma once
// The OPTIONS block of a window: visibility, input routing, dragging,
// clipping and the layout manager that arranges the children.

#include <cstdint>
#include <string>

namespace Ostrel {

class GUILayoutManager;
class XMLNode;

// INPUT_IGNORE bits.
constexpr uint32_t INPUT_IGNORE_SELF = 1;     // the window ignores presses and is not hit
constexpr uint32_t INPUT_IGNORE_CHILDREN = 2; // its children are not hit

class WindowOptions {
public:
    bool m_visible = true;
    bool m_enabled = true;
    bool m_drawSubWindows = true;
    bool m_textureCheck = false;
    uint8_t m_textureCheckValue = 16;
    bool m_activateParent = false;
    bool m_bringParentToFront = false;
    bool m_canBringToFront = true;
    bool m_mouseMove = false;
    bool m_moveParent = false;
    bool m_drawInClientOnly = false;
    bool m_usableForLayoutManager = true;
    GUILayoutManager* m_layoutManager = nullptr; // owned
    std::wstring m_layoutParam = L"NULL";
    bool m_inputToParent = false;
    uint32_t m_inputIgnore = 0;

    WindowOptions() = default;
    // A copy gets a new layout manager of the same kind.
    WindowOptions(const WindowOptions& other);
    WindowOptions& operator=(const WindowOptions& other);
    WindowOptions(WindowOptions&& other) noexcept;
    WindowOptions& operator=(WindowOptions&& other) noexcept;
    ~WindowOptions();

    // "DEFAULT" a fill layout, "DEFAULT_USEOFFEST" the fill layout with
    // offset, anything else none; the previous manager is destroyed first.
    void setLayoutManager(const std::wstring& kind);
    void copyLayoutManager(const WindowOptions& source);
    GUILayoutManager* getLayoutManager() const { return m_layoutManager; }

    // Reads the attributes of an OPTIONS node on top of the present values.
    void load(const XMLNode& node);

    static WindowOptions interpolate(const WindowOptions& a, const WindowOptions& b, const WindowOptions& base,
                                     const double& t);

private:
    void copyFlags(const WindowOptions& o);
};

} // namespace Ostrel
