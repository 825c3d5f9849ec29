/*
 * Owns the root windows, templates and tooltip list, and drives them through input, update and
 * draw. loadGui fills the lists from a GUI file, templates before roots, because a window looks
 * its templates up while it is being read. Mouse events are turned into a window by windowAt; the
 * hover, focus and captured slots then decide whether it may react and where a drag goes. Each
 * slot and each list entry holds one reference, so whatever replaces or removes one must release
 * it. Roots stay sorted by layer, since list order is the drawing order and, reversed, the hit
 * order.
 */
#include "gui/GUISystem.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/SpriteSet.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIControls.h"

#include <algorithm>

namespace Ostrel {

namespace {

// Strictly less, as the standard sorts require: roots of equal layer count as equivalent, which
// lets a stable sort keep their order.
bool lessByEbene(const GUIWindow* a, const GUIWindow* b) {
    return a->getDrawOptions().m_layer < b->getDrawOptions().m_layer;
}

void releaseSlot(GUIWindow*& w) {
    if (w)
        w->release();
    w = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Name filter

WindowNameFilter::WindowNameFilter(const std::wstring& include, const std::wstring& exclude) {
    // The include text is stored even when empty: an empty text is found in every name, so it
    // filters nothing out.
    m_include.push_back(include);
    // An empty exclude text must stay out of the list, because it would be found in every name and
    // reject them all.
    if (!exclude.empty())
        m_exclude.push_back(exclude);
}

bool WindowNameFilter::passes(const std::wstring& name) const {
    for (const std::wstring& s : m_include)
        if (name.find(s) == std::wstring::npos)
            return false;
    for (const std::wstring& s : m_exclude)
        if (name.find(s) != std::wstring::npos)
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Life

GUISystem* GUISystem::getInstance() {
    static GUISystem instance;
    return &instance;
}

// The sprite set may still be missing here; draw() then fetches the renderer later.
GUISystem::GUISystem() : m_d3d(D3DInterface::getInstance()) {
    if (SpriteSet* sprites = m_d3d->getSprites())
        setGuiSpriteRenderer(&sprites->getD3DXSprite());
    m_d3d->sigAfterReset.connect(this, &GUISystem::onDeviceReset);
}

GUISystem::~GUISystem() {
    clear();
}

// The lists are swapped into locals first, so a window that calls back into the system while it is
// released finds empty lists instead of entries already given up. Tooltips go last, after the
// three input slots.
void GUISystem::clear() {
    std::vector<GUIWindow*> roots, templates, tooltips;
    roots.swap(m_roots);
    templates.swap(m_templates);
    tooltips.swap(m_tooltips);
    for (GUIWindow* w : roots)
        w->release();
    for (GUIWindow* w : templates)
        w->release();
    releaseSlot(m_hover);
    releaseSlot(m_focus);
    releaseSlot(m_captured);
    for (GUIWindow* w : tooltips)
        w->release();
}

// Rects depend on the screen size, which a reset may change, so the layout of every root is
// computed again.
void GUISystem::onDeviceReset() {
    updateAllLayouts();
}

// ---------------------------------------------------------------------------
// Factory and files

std::map<std::wstring, GUISystem::WindowFactory>& GUISystem::factories() {
    // Built on the first call, so a type can be registered before the system itself exists, and
    // the control types are present before any look-up.
    static std::map<std::wstring, WindowFactory> table = [] {
        std::map<std::wstring, WindowFactory> t = {
            {L"WINDOW", [](XMLNode& node) -> GUIWindow* { return new GUIWindow(node); }},
        };
        addControlFactories(t);
        return t;
    }();
    return table;
}

// A later registration under the same word replaces the earlier one, the built-in types included.
void GUISystem::registerWindowType(const std::wstring& type, WindowFactory factory) {
    factories()[type] = std::move(factory);
}

// A missing TYPE, an unknown word and an empty factory all end in the plain window. A registered
// factory may still return null, which is why the callers test the result.
GUIWindow* GUISystem::createWindow(XMLNode& node) {
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    if (type) {
        const auto it = factories().find(type->getValue());
        if (it != factories().end() && it->second)
            return it->second(node);
    }
    return new GUIWindow(node);
}

void GUISystem::loadGui(XMLNode& root) {
    TextureManager* textures = m_d3d->getTextureManager();
    const TextureSizeLimits limits(0, 0xFFFFFFFFu, true, true);
    if (XMLNode* files = root.findChild(L"TEXTURE_2DFILES")) {
        for (XMLNode* entry : files->getChildren()) {
            if (entry->getName() != L"TEXTURE_2D_FILE")
                continue;
            const XMLAttribute* name = entry->findAttribute(L"FILENAME");
            XMLNode file;
            if (file.load(name ? name->getValue() : std::wstring()) && textures)
                textures->load(file, limits);
        }
    }
    for (XMLNode* entry : root.getChildren()) {
        if (entry->getName() != L"ANIMATION")
            continue;
        if (const XMLAttribute* name = entry->findAttribute(L"FILE")) {
            XMLNode file;
            file.load(name->getValue());
            AnimationLibrary::instance().load(file);
        }
    }
    for (XMLNode* entry : root.getChildren()) {
        if (entry->getName() != L"TEXTURES")
            continue;
        if (const XMLAttribute* name = entry->findAttribute(L"FILE")) {
            XMLNode file;
            file.load(name->getValue());
            if (textures)
                textures->load(file, limits);
        }
    }
    // Templates are read in file order, and each joins the list only after it is complete. A
    // template can therefore build on those before it, but not on itself or on later ones.
    if (XMLNode* templates = root.findChild(L"VORLAGEN")) {
        for (XMLNode* entry : templates->getChildren()) {
            if (entry->getName() != L"WINDOW")
                continue;
            GUIWindow* w = createWindow(*entry);
            if (!w)
                continue;
            w->reapplyTemplates();
            m_templates.push_back(w);
        }
    }
    for (XMLNode* entry : root.getChildren()) {
        if (entry->getName() != L"WINDOW")
            continue;
        GUIWindow* w = createWindow(*entry);
        if (!w)
            continue;
        m_roots.push_back(w);
        // VORLAGE_POST is applied only now, when the whole subtree exists, and the layout follows
        // because the template may have changed position or size.
        w->reapplyTemplates();
        w->updateLayout();
    }
    // Without the attribute the switch keeps the value it had before this file.
    if (const XMLAttribute* a = root.findAttribute(L"USE_QUALITY_STENCIL"))
        guiQualityStencil() = a->asBool();
    rebuildTooltips();
    // The roots were appended directly, without the sort addRoot does, so one sort at the end puts
    // them in layer order.
    sortRoots();
}

// Collects the list anew from the root trees; templates are not searched. The hooks interface, not
// a TYPE word, marks a window as a tooltip. Each entry takes a reference of its own, because
// collectAllWindows hands out borrowed pointers.
void GUISystem::rebuildTooltips() {
    std::vector<GUIWindow*> old;
    old.swap(m_tooltips);
    for (GUIWindow* w : old)
        w->release();
    std::vector<GUIWindow*> all;
    collectAllWindows(all);
    for (GUIWindow* w : all) {
        if (dynamic_cast<GUITooltipHooks*>(w)) {
            w->addRef();
            m_tooltips.push_back(w);
        }
    }
}

// ---------------------------------------------------------------------------
// Look-ups

GUIWindow* GUISystem::findWindow(const std::wstring& name) const {
    // Depth first through the roots in list order, so with duplicate names the match in the
    // rearmost root wins.
    for (GUIWindow* r : m_roots)
        if (GUIWindow* w = r->findChild(name))
            return w;
    return nullptr;
}

GUIWindow* GUISystem::findTemplate(const std::wstring& name) const {
    // Searches inside the templates too, so a child window of a template can serve as a template;
    // findTemplates looks at the top level only.
    for (GUIWindow* t : m_templates)
        if (GUIWindow* w = t->findChild(name))
            return w;
    return nullptr;
}

// Parents come before their children. The pointers carry no reference, so a caller that keeps them
// must add one.
void GUISystem::collectAllWindows(std::vector<GUIWindow*>& out) const {
    for (GUIWindow* r : m_roots) {
        out.push_back(r);
        r->collectDescendants(out);
    }
}

void GUISystem::collectRoots(std::vector<GUIWindow*>& out) const {
    out.insert(out.end(), m_roots.begin(), m_roots.end());
}

void GUISystem::findWindows(std::vector<GUIWindow*>& out, const WindowNameFilter& filter) const {
    std::vector<GUIWindow*> all;
    collectAllWindows(all);
    for (GUIWindow* w : all)
        if (filter.passes(w->getName()))
            out.push_back(w);
}

void GUISystem::findTemplates(std::vector<GUIWindow*>& out, const WindowNameFilter& filter) const {
    for (GUIWindow* t : m_templates)
        if (filter.passes(t->getName()))
            out.push_back(t);
}

// Goes from the last root to the first, because the last is drawn on top. The whole screen is the
// starting clip rectangle, and its size is read anew each time. Returns null when no root is hit.
GUIWindow* GUISystem::windowAt(const D3DXVECTOR2& point, const unsigned& mask) const {
    const FRECT screen(0.0f, 0.0f, float(m_d3d->getWidth()), float(m_d3d->getHeight()));
    for (size_t i = m_roots.size(); i-- > 0;)
        if (GUIWindow* w = m_roots[i]->hitTest(point, screen, mask))
            return w;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Roots and templates

void GUISystem::sortRoots() {
    std::stable_sort(m_roots.begin(), m_roots.end(), lessByEbene);
}

// A root hidden on a goal of a lower layer and shown on a higher one would
// otherwise stay where it was sorted while hidden, under the screens it
// belongs over. The sort is stable: roots of one layer keep their order.
void GUISystem::keepRootsInLayerOrder() {
    if (!std::is_sorted(m_roots.begin(), m_roots.end(), lessByEbene))
        sortRoots();
}

void GUISystem::addRoot(GUIWindow* root) {
    if (!root)
        return;
    m_roots.push_back(root);
    sortRoots();
}

// Templates are not sorted: the list order decides which one findTemplate meets first.
void GUISystem::addTemplate(GUIWindow* templ) {
    if (templ)
        m_templates.push_back(templ);
}

// The entry leaves the list before its reference is dropped, so the list never points at a
// destroyed window. Returns false, and releases nothing, for a window that is no root.
bool GUISystem::removeRoot(GUIWindow* root) {
    const auto it = std::find(m_roots.begin(), m_roots.end(), root);
    if (it == m_roots.end())
        return false;
    m_roots.erase(it);
    root->release();
    return true;
}

// Moves the entry without touching its reference. The sort then limits the move to the root's own
// layer: with A and B on layer 0 and C on layer 1, raising A gives B, C, A and, once sorted, B, A,
// C.
void GUISystem::bringRootToFront(GUIWindow* root) {
    const auto it = std::remove(m_roots.begin(), m_roots.end(), root);
    const bool found = it != m_roots.end();
    m_roots.erase(it, m_roots.end());
    if (found)
        m_roots.push_back(root);
    sortRoots();
}

// The mirror case: with A and B on layer 0 and C on layer 1, lowering B gives B, A, C, while
// lowering C leaves it last.
void GUISystem::sendRootToBack(GUIWindow* root) {
    const auto it = std::remove(m_roots.begin(), m_roots.end(), root);
    const bool found = it != m_roots.end();
    m_roots.erase(it, m_roots.end());
    if (found)
        m_roots.insert(m_roots.begin(), root);
    sortRoots();
}

// ---------------------------------------------------------------------------
// Hover, focus and capture

void GUISystem::setHoverWindow(GUIWindow* window) {
    const bool changed = window != m_hover;
    // The new reference is taken before the old one is dropped; setting the same window again
    // could otherwise destroy it.
    if (window)
        window->addRef();
    releaseSlot(m_hover);
    m_hover = window;
    if (changed)
        sigHoverChanged.emit(window);
    // Tooltips are told even when the window is unchanged, unlike the signal. The size is read on
    // every pass, since a hook may change the list.
    for (size_t i = 0; i < m_tooltips.size(); ++i)
        if (auto* hooks = dynamic_cast<GUITooltipHooks*>(m_tooltips[i]))
            hooks->setTippedWindow(window);
}

// Same reference order as for the hover window; the slot is already updated when the signal goes
// out, so a slot that asks for the focus sees the new window.
void GUISystem::setFocusWindow(GUIWindow* window) {
    const bool changed = window != m_focus;
    if (window)
        window->addRef();
    releaseSlot(m_focus);
    m_focus = window;
    if (changed)
        sigFocusChanged.emit(window);
}

void GUISystem::setCapturedWindow(GUIWindow* window, const D3DXVECTOR2& pointer) {
    if (window)
        window->addRef();
    releaseSlot(m_captured);
    m_captured = window;
    if (window) {
        // Measured from the window a drag moves (MOVE_PARENT walks up), so
        // that window keeps its place under the pointer.
        GUIWindow* moved = window;
        while (moved->getOptions().m_moveParent && moved->getParent())
            moved = moved->getParent();
        const FRECT r = moved->getRect();
        // The offset from pointer to window corner: a left edge at 100 pressed at 130 gives -30.
        // onMouseMove adds the pointer back, so at 150 the edge belongs at 120.
        m_grabOffset = D3DXVECTOR2(r.left - pointer.x, r.top - pointer.y);
        m_lastDragPos = pointer;
    }
}

void GUISystem::releaseCaptured() {
    releaseSlot(m_captured);
}

// ---------------------------------------------------------------------------
// Mouse

void GUISystem::onMouseDown(MouseState& mouse, const OstrelMouseButton& button) {
    const D3DXVECTOR2 pointer(mouse.m_pixelX, mouse.m_pixelY);
    GUIWindow* pressed = windowAt(pointer, HITTEST_INPUT);
    // A new press ends any earlier capture, even when it hits no window.
    releaseCaptured();
    if (!pressed)
        return;
    // Keeps the window alive while its handlers run, since they may remove it from the tree.
    pressed->addRef();
    const bool vetoed = (m_hover && !m_hover->allowHoverChange()) ||
                        (m_focus && !m_focus->allowPressWhenFocused()) || !pressed->allowPress();
    if (!vetoed) {
        // Hover is set before the usable test, so an unusable window can be hovered but gets no
        // press and no capture.
        pressed->setHover(true, nullptr);
        if (pressed->isUsable()) {
            pressed->bringToFront();
            if (button == MOUSE_LEFT)
                pressed->onLeftDown(mouse);
            else if (button == MOUSE_RIGHT)
                pressed->onRightDown(mouse);
            // Captured after the handler has run, so the grab offset is measured from where the
            // window stands then. Any button captures, not just the left one.
            setCapturedWindow(pressed, pointer);
        }
    }
    pressed->release();
}

void GUISystem::onMouseUp(MouseState& mouse, const OstrelMouseButton& button) {
    const D3DXVECTOR2 pointer(mouse.m_pixelX, mouse.m_pixelY);
    GUIWindow* hit = windowAt(pointer, HITTEST_INPUT);
    GUIWindow* captured = m_captured;
    m_captured = nullptr; // the capture ends in every case; its reference is dropped below
    // A release counts only over the window that was pressed; dragging off it before letting go
    // cancels the click. The slot is already empty here, so a handler may set a new capture
    // without losing it.
    if (captured && hit == captured) {
        if (button == MOUSE_LEFT)
            captured->onLeftUp(mouse);
        else if (button == MOUSE_RIGHT)
            captured->onRightUp(mouse);
    }
    if (captured)
        captured->release();
}

// The present hover window can refuse to give up the hover, both to another window and to empty
// space.
void GUISystem::trackHover(const D3DXVECTOR2& point) {
    GUIWindow* hit = windowAt(point, HITTEST_INPUT | 4);
    if (hit) {
        if (m_hover && !m_hover->allowHoverChange())
            return;
        hit->setHover(true, nullptr);
    } else if (m_hover && m_hover->allowHoverChange()) {
        m_hover->setHover(false, nullptr);
    }
}

void GUISystem::onMouseMove(MouseState& mouse, const OstrelAchse& axis) {
    const D3DXVECTOR2 pointer(mouse.m_pixelX, mouse.m_pixelY);
    // Remembered so that update() can track the hover again while the pointer rests.
    m_mousePos = pointer;
    for (size_t i = 0; i < m_tooltips.size(); ++i)
        if (auto* hooks = dynamic_cast<GUITooltipHooks*>(m_tooltips[i]))
            hooks->onPointerMoved(mouse);
    if (GUIWindow* hover = m_hover) {
        // The handler may change the hover slot and so drop its reference; this one keeps the
        // window alive until the call returns.
        hover->addRef();
        hover->onMouseMove(mouse, int(axis));
        hover->release();
    }
    // While the left button holds a capture, the branch always returns, so the hover does not
    // wander to windows the pointer passes over.
    if (mouse.isButtonDown(MOUSE_LEFT) && m_captured) {
        if (!m_captured->getOptions().m_mouseMove)
            return;
        if (pointer.x == m_lastDragPos.x && pointer.y == m_lastDragPos.y)
            return;
        GUIWindow* reference = m_captured->getMoveReferenceParent();
        const FRECT origin = reference ? reference->getRect() : FRECT();
        // Turns the screen position into one relative to the reference window: with an offset of
        // -30, the pointer at 150 and a reference left edge at 80, the result is 40.
        const D3DXVECTOR2 position(m_grabOffset.x + pointer.x - origin.left,
                                   m_grabOffset.y + pointer.y - origin.top);
        m_captured->setPixelPosition(position);
        m_lastDragPos = pointer;
        return;
    }
    trackHover(pointer);
}

// ---------------------------------------------------------------------------
// Frame

void GUISystem::update(const double& dt) {
    // Indexed, with the size read each time, because an update may add or remove roots; the extra
    // reference covers a root that removes itself.
    for (size_t i = 0; i < m_roots.size(); ++i) {
        GUIWindow* root = m_roots[i];
        root->addRef();
        root->update(dt);
        root->release();
    }
    // A blend may have carried a root to another layer.
    keepRootsInLayerOrder();
    // Windows can move, appear or vanish under a resting pointer, so the hover is checked every
    // frame, except during a capture.
    if (!m_captured)
        trackHover(m_mousePos);
}

void GUISystem::updateAllLayouts() {
    for (size_t i = 0; i < m_roots.size(); ++i)
        m_roots[i]->updateLayout();
}

void GUISystem::draw() {
    D3DPERF_BeginEvent(0xFFFFFFFF, L"GUISystem::draw()");
    // Catches up when the sprite set did not exist at construction.
    if (!guiSpriteRenderer())
        if (SpriteSet* sprites = m_d3d->getSprites())
            setGuiSpriteRenderer(&sprites->getD3DXSprite());
    BaseSprite* sprite = guiSpriteRenderer();
    if (sprite)
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
    // Layers may have changed since update(), and the list order decides what covers what.
    keepRootsInLayerOrder();
    for (size_t i = 0; i < m_roots.size(); ++i)
        m_roots[i]->drawRoot(false);
    if (sprite)
        sprite->End();
    D3DPERF_EndEvent();
}

} // namespace Ostrel
