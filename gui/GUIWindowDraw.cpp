// Drawing a window tree: the stencil pass that gives every clipping window
// (DRAW_IN_CLIENT_ONLY) a stencil bit covering its drawn shape, then the walk
// that draws each window's layers and its children inside that shape.

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/BaseSprite.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "gui/GUIWindowDrawer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Ostrel {

namespace {

// The depth-stencil format of the device has eight stencil bits.
constexpr int kStencilBits = 8;

class PerfEvent {
public:
    explicit PerfEvent(const wchar_t* name) { D3DPERF_BeginEvent(0xFFFFFFFF, name); }
    ~PerfEvent() { D3DPERF_EndEvent(); }
    PerfEvent(const PerfEvent&) = delete;
    PerfEvent& operator=(const PerfEvent&) = delete;
};

// End and Begin again: what is queued is drawn with the present states, and
// the states set after this apply to what is queued next.
void flush(BaseSprite& sprite) {
    sprite.Restart(D3DXSPRITE_ALPHABLEND, nullptr);
}

// The pixels a clip rectangle touches, never inverted.
RECT scissorOf(const FRECT& clip) {
    RECT r{LONG(std::floor(clip.left)), LONG(std::floor(clip.top)), LONG(std::ceil(clip.right)),
           LONG(std::ceil(clip.bottom))};
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

bool outside(const FRECT& clip, const FRECT& r) {
    return clip.top >= r.bottom || r.top >= clip.bottom || clip.left >= r.right || r.left >= clip.right ||
           r.right - r.left == 0.0f || r.bottom - r.top == 0.0f;
}

// Set while a frame redraws only a part of the back buffer: a window whose
// box lies outside that part is still drawn when its drawing reaches in.
bool g_drawingScreenPart = false;
// Room for outlines, shadows and glows drawn around a window's box.
constexpr float kDrawnMargin = 16.0f;

bool drawingIntoBackBuffer(IDirect3DDevice9& device) {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* back = nullptr;
    device.GetRenderTarget(0, &target);
    device.GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    const bool same = target && target == back;
    if (target)
        target->Release();
    if (back)
        back->Release();
    return same;
}

} // namespace

void GUIWindow::drawRoot(const bool& beginSprite) {
    BaseSprite* sprite = guiSpriteRenderer();
    if (beginSprite && sprite)
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
    const FRECT screen(0.0f, 0.0f, float(m_d3d->getWidth()), float(m_d3d->getHeight()));
    int counter = 0;
    int parentBit = 0;
    createStencilBuffer(counter, parentBit, screen, true);
    // A frame that redraws a part of the back buffer skips the windows that
    // cannot reach it (a picture drawn into a texture meanwhile is whole).
    IDirect3DDevice9* device = m_d3d->getDevice();
    RECT part;
    if (device && device->getBackBufferClip(&part) && drawingIntoBackBuffer(*device)) {
        const FRECT reach(std::max(screen.left, float(part.left) - kDrawnMargin),
                          std::max(screen.top, float(part.top) - kDrawnMargin),
                          std::min(screen.right, float(part.right) + kDrawnMargin),
                          std::min(screen.bottom, float(part.bottom) + kDrawnMargin));
        g_drawingScreenPart = true;
        draw(reach);
        g_drawingScreenPart = false;
    } else {
        draw(screen);
    }
    if (beginSprite && sprite)
        sprite->End();
}

void GUIWindow::createStencilBuffer(int& counter, int& parentBit, const FRECT& clip, const bool& root) {
    m_stencilBit = -1;
    if (!m_options.m_visible)
        return;
    BaseSprite* sprite = guiSpriteRenderer();
    IDirect3DDevice9* device = m_d3d->getDevice();
    // A tree without a clipping window leaves the stencil as it is: the pass
    // would only interrupt the batch to clear it.
    const bool canDraw = sprite && device && (!root || hasClippingWindow());
    if (root && canDraw) {
        PerfEvent marker(L"createStencilBuffer");
        sprite->End();
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 1);
        sprite->Begin(D3DXSPRITE_ALPHABLEND, nullptr);
    }
    {
        // The marker's name is kept up only while a profiler records markers.
        const bool profiled = D3DPERF_GetStatus() != 0;
        if (profiled && (m_stencilMarker.size() != getName().size() + 8 ||
                         m_stencilMarker.compare(0, getName().size(), getName())))
            m_stencilMarker = getName() + L"_STENCIL";
        PerfEvent marker(profiled ? m_stencilMarker.c_str() : L"");
        int local = parentBit;
        const FRECT& r = m_rect;
        bool area = clip.top < r.bottom && r.top < clip.bottom && clip.left < r.right && r.left < clip.right &&
                    r.right - r.left != 0.0f && r.bottom - r.top != 0.0f && m_options.m_drawInClientOnly;
        const int newBit = guiQualityStencil() ? counter + 1 : parentBit + 1;
        if (area && newBit >= kStencilBits) {
            // Out of stencil bits: the window clips to its parent's area
            // instead of vanishing behind a mask of no bits.
            static bool logged = false;
            if (!logged) {
                logged = true;
                logWarning(L"GUI: more nested clipping windows than stencil bits; \"" + getName() +
                           L"\" and deeper ones clip to their parent's area");
            }
            area = false;
        }
        if (area && canDraw) {
            flush(*sprite);
            device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
            device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
            device->SetRenderState(D3DRS_STENCILREF, 0xFFFFFFFF);
            device->SetRenderState(D3DRS_STENCILMASK, 1u << parentBit);
            device->SetRenderState(D3DRS_STENCILWRITEMASK, 1u << newBit);
            device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
            device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
            device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
            device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
            drawShape();
            flush(*sprite);
            counter += 1;
            local = newBit;
            m_stencilBit = local;
        }
        PerfEvent children(L"drawSubWindows");
        if (m_options.m_drawSubWindows) {
            const FRECT cc = childClip(clip);
            for (size_t i = 0; i < m_children.size(); ++i) {
                GUIWindow* child = m_children[i];
                if (shouldDrawChild(unsigned(i), child))
                    child->createStencilBuffer(counter, local, cc, false);
            }
        }
    }
    if (root && canDraw) {
        flush(*sprite);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILREF, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_STENCILMASK, 1);
        device->SetRenderState(D3DRS_COLORWRITEENABLE, 15);
    }
}

bool GUIWindow::hasClippingWindow() {
    if (!m_options.m_visible)
        return false;
    if (m_options.m_drawInClientOnly)
        return true;
    if (m_options.m_drawSubWindows)
        for (size_t i = 0; i < m_children.size(); ++i)
            if (shouldDrawChild(unsigned(i), m_children[i]) && m_children[i]->hasClippingWindow())
                return true;
    return false;
}

void GUIWindow::draw(const FRECT& clip) {
    PerfEvent marker(getName().c_str());
    if (!m_options.m_visible)
        return;
    addRef();
    BaseSprite* sprite = guiSpriteRenderer();
    IDirect3DDevice9* device = m_d3d->getDevice();
    bool clipping = m_stencilBit >= 0 && sprite && device;
    if (clipping) {
        if (!m_stateBlock) {
            if (FAILED(device->CreateStateBlock(D3DSBT_PIXELSTATE, &m_stateBlock)))
                m_stateBlock = nullptr;
            else
                m_d3d->sigBeforeReset.connect(this, &GUIWindow::onDeviceReset);
        } else {
            m_stateBlock->Capture();
        }
        clipping = m_stateBlock != nullptr;
    }
    // Without the quality switch sibling clipping windows share their bit, so
    // the bit alone lets a child that reaches past its window draw over a
    // sibling's area (an entry scrolled half out of one list over the list
    // beside it): the window's rectangle cuts what it draws as well.
    const bool cut = clipping && !guiQualityStencil();
    DWORD scissorWas = FALSE;
    RECT scissorRectWas{};
    if (cut) {
        device->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissorWas);
        device->GetScissorRect(&scissorRectWas);
    }
    if (clipping) {
        flush(*sprite);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        device->SetRenderState(D3DRS_STENCILREF, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_STENCILMASK, 1u << m_stencilBit);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    }
    if (cut) {
        const RECT box = scissorOf(childClip(clip));
        device->SetScissorRect(&box);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    }
    // What others draw for the window (a table, particles) may reach past its box.
    const bool drawn = !outside(clip, m_rect) ||
                       (g_drawingScreenPart &&
                        (!sigBeforeDraw.empty() || !sigDrawn.empty() || !outside(clip, getDrawnRect())));
    if (drawn) {
        PerfEvent self(L"drawSelf()");
        bool drawSelfFlag = true;
        bool second = false;
        sigBeforeDraw.emit(*this, drawSelfFlag, second);
        if (drawSelfFlag)
            drawSelf();
    }
    sigDrawn.emit(*this, drawn);
    {
        PerfEvent children(L"drawSubWindows");
        if (m_options.m_drawSubWindows) {
            const FRECT cc = childClip(clip);
            for (size_t i = 0; i < m_children.size(); ++i) {
                GUIWindow* child = m_children[i];
                if (shouldDrawChild(unsigned(i), child))
                    child->draw(cc);
            }
        }
    }
    sigSubWindowsDrawn.emit(*this, drawn);
    if (clipping && m_stateBlock) {
        flush(*sprite);
        m_stateBlock->Apply();
        if (cut) {
            device->SetScissorRect(&scissorRectWas);
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, scissorWas);
        }
    }
    release();
}

void GUIWindow::drawSelf() {
    FRECT r = m_rect;
    if (!m_drawOptions.m_drawUseFRect) {
        r.left = std::trunc(r.left);
        r.right = std::trunc(r.right);
        r.top = std::trunc(r.top);
        r.bottom = std::trunc(r.bottom);
    }
    if (m_drawer)
        m_drawer->draw(*this, r);
}

void GUIWindow::drawShape() {
    if (m_drawer)
        m_drawer->drawShape(*this, m_rect);
}

void GUIWindow::onDeviceReset() {
    if (m_stateBlock) {
        m_stateBlock->Release();
        m_stateBlock = nullptr;
    }
    m_d3d->sigBeforeReset.disconnect(this);
}

} // namespace Ostrel
