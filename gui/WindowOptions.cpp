/*
 * Holds a window's option values together with the layout manager it owns, and copies, loads and
 * blends them. Plain values go through copyFlags, while the manager is handled apart: a copy
 * builds a new one of the same kind, a move hands the pointer over. Each path that replaces the
 * manager deletes the old one first, so there is one owner at a time. A new plain option has to be
 * added to copyFlags and to both branches of interpolate.
 */
#include "gui/WindowOptions.h"

#include "core/data/XMLNode.h"
#include "gui/GUIData.h"
#include "gui/GUILayoutManager.h"

#include <utility>

namespace Ostrel {

WindowOptions::WindowOptions(const WindowOptions& other) {
    copyFlags(other);
    copyLayoutManager(other);
}

WindowOptions& WindowOptions::operator=(const WindowOptions& other) {
    // Without this test, assigning an object to itself would lose its manager, as
    // copyLayoutManager deletes the target's before it looks at the source's.
    if (this != &other) {
        copyFlags(other);
        copyLayoutManager(other);
    }
    return *this;
}

WindowOptions::WindowOptions(WindowOptions&& other) noexcept {
    copyFlags(other);
    // The source keeps its plain values but is left without a manager, so its destructor does not
    // delete the one handed over.
    m_layoutManager = std::exchange(other.m_layoutManager, nullptr);
}

WindowOptions& WindowOptions::operator=(WindowOptions&& other) noexcept {
    if (this != &other) {
        copyFlags(other);
        delete m_layoutManager;
        m_layoutManager = std::exchange(other.m_layoutManager, nullptr);
    }
    return *this;
}

WindowOptions::~WindowOptions() {
    delete m_layoutManager;
}

void WindowOptions::copyFlags(const WindowOptions& o) {
    m_visible = o.m_visible;
    m_enabled = o.m_enabled;
    m_drawSubWindows = o.m_drawSubWindows;
    m_textureCheck = o.m_textureCheck;
    m_textureCheckValue = o.m_textureCheckValue;
    m_activateParent = o.m_activateParent;
    m_bringParentToFront = o.m_bringParentToFront;
    m_canBringToFront = o.m_canBringToFront;
    m_mouseMove = o.m_mouseMove;
    m_moveParent = o.m_moveParent;
    m_drawInClientOnly = o.m_drawInClientOnly;
    m_usableForLayoutManager = o.m_usableForLayoutManager;
    m_layoutParam = o.m_layoutParam;
    m_inputToParent = o.m_inputToParent;
    m_inputIgnore = o.m_inputIgnore;
}

void WindowOptions::setLayoutManager(const std::wstring& kind) {
    // The pointer is cleared at once, so an unknown kind leaves no manager rather than a dangling
    // pointer.
    delete m_layoutManager;
    m_layoutManager = nullptr;
    if (kind == L"DEFAULT")
        m_layoutManager = new GUILayoutFILL;
    else if (kind == L"DEFAULT_USEOFFEST")
        m_layoutManager = new GUILayoutFILL_WOffset;
}

void WindowOptions::copyLayoutManager(const WindowOptions& source) {
    delete m_layoutManager;
    m_layoutManager = nullptr;
    // The offset kind is tested first, because an object derived from the plain fill layout would
    // match the second test as well. A null source matches neither and leaves none.
    if (dynamic_cast<const GUILayoutFILL_WOffset*>(source.m_layoutManager))
        m_layoutManager = new GUILayoutFILL_WOffset;
    else if (dynamic_cast<const GUILayoutFILL*>(source.m_layoutManager))
        m_layoutManager = new GUILayoutFILL;
}

void WindowOptions::load(const XMLNode& node) {
    using namespace guidata;
    readBool(node, L"VISIBLE", m_visible);
    readBool(node, L"ENABLED", m_enabled);
    readBool(node, L"DRAW_SUBWINDOWS", m_drawSubWindows);
    readBool(node, L"ACTIVATE_PARENT", m_activateParent);
    readBool(node, L"INPUT_TO_PARENT", m_inputToParent);
    readBool(node, L"USE_TEXTURE_CHECK", m_textureCheck);
    readBool(node, L"MOUSE_MOVE", m_mouseMove);
    readBool(node, L"MOVE_PARENT", m_moveParent);
    readBool(node, L"CAN_BRING_TO_FRONT", m_canBringToFront);
    readBool(node, L"CAN_BRING_PARENT_TO_FRONT", m_bringParentToFront);
    readBool(node, L"DRAW_IN_CLIENT_ONLY", m_drawInClientOnly);
    readBool(node, L"USABLE_FOR_LAYOUTMANAGER", m_usableForLayoutManager);
    readUnsigned(node, L"INPUT_IGNORE", m_inputIgnore);
    int32_t checkValue = 0;
    // Only the low eight bits are kept: 300 becomes 44, and -1 becomes 255.
    if (readInt(node, L"TEXTURE_CHECK_VALUE", checkValue))
        m_textureCheckValue = uint8_t(uint32_t(checkValue) & 0xFF);
    std::wstring text;
    // Without the attribute the present manager stays; with it, the manager is replaced even if
    // the kind is the same.
    if (readText(node, L"LAYOUTMANAGER", text))
        setLayoutManager(text);
    readText(node, L"LAYOUT_PARAM", m_layoutParam);
}

WindowOptions WindowOptions::interpolate(const WindowOptions& a, const WindowOptions& b, const WindowOptions& base,
                                         const double& t) {
    // The layout manager and the layout parameter come from base at every t; neither branch below
    // touches them.
    WindowOptions r(base);
    if (t > 0.0 && t < 1.0) {
        // Visible if either end is, so a window fading in or out can be seen on the way.
        r.m_visible = a.m_visible || b.m_visible;
        r.m_textureCheck = a.m_textureCheck || b.m_textureCheck;
        // Values that cannot be mixed switch at the halfway point.
        const WindowOptions& half = t < 0.5 ? a : b;
        r.m_enabled = half.m_enabled;
        r.m_inputIgnore = half.m_inputIgnore;
        // This one switches later: at t = 0.55 m_enabled already comes from b, the texture check
        // value still from a.
        r.m_textureCheckValue = (t < 0.6 ? a : b).m_textureCheckValue;
        // The remaining switches are on during the blend only if both ends have them on.
        r.m_drawSubWindows = a.m_drawSubWindows && b.m_drawSubWindows;
        r.m_activateParent = a.m_activateParent && b.m_activateParent;
        r.m_canBringToFront = a.m_canBringToFront && b.m_canBringToFront;
        r.m_bringParentToFront = a.m_bringParentToFront && b.m_bringParentToFront;
        r.m_mouseMove = a.m_mouseMove && b.m_mouseMove;
        r.m_moveParent = a.m_moveParent && b.m_moveParent;
        r.m_drawInClientOnly = a.m_drawInClientOnly && b.m_drawInClientOnly;
        r.m_usableForLayoutManager = a.m_usableForLayoutManager && b.m_usableForLayoutManager;
        r.m_inputToParent = a.m_inputToParent && b.m_inputToParent;
    } else {
        // At the ends one side is taken whole: a at exactly 0, b at 1.
        const WindowOptions& s = t == 0.0 ? a : b;
        r.m_visible = s.m_visible;
        r.m_textureCheck = s.m_textureCheck;
        r.m_enabled = s.m_enabled;
        r.m_inputIgnore = s.m_inputIgnore;
        r.m_textureCheckValue = s.m_textureCheckValue;
        r.m_drawSubWindows = s.m_drawSubWindows;
        r.m_activateParent = s.m_activateParent;
        r.m_canBringToFront = s.m_canBringToFront;
        r.m_bringParentToFront = s.m_bringParentToFront;
        r.m_mouseMove = s.m_mouseMove;
        r.m_moveParent = s.m_moveParent;
        r.m_drawInClientOnly = s.m_drawInClientOnly;
        r.m_usableForLayoutManager = s.m_usableForLayoutManager;
        r.m_inputToParent = s.m_inputToParent;
    }
    return r;
}

} // namespace Ostrel
