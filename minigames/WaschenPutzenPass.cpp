/*
 * Holds one layer of the washing picture and does the brush arithmetic on its mask. The
 * constructor reads the entry and the start mask; reset() copies that mask into an array in memory
 * and creates the texture that is drawn. brush() changes the array and widens a dirty rectangle,
 * and uploadMask() later copies just that rectangle to the texture. check() counts the pixels
 * close to the goal colour and compares them with the counts taken by reset(), so reset() has to
 * run before painting and checking have anything to work on.
 */
#include "minigames/WaschenPutzenPass.h"

#include "core/data/XMLNode.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUIRect.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "minigames/FeldTeile.h"
#include "minigames/Minispiel.h"
#include "minigames/MinispielField.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

namespace {

// The layer's texture of that name: its own textures first, then the device's.
// One reference for the caller; null when neither has it.
Ostrel::Texture2D* takeTexture(Ostrel::TextureManager* own, const std::wstring& name) {
    Ostrel::Texture2D* t = own ? own->getTexture2D(name) : nullptr;
    if (!t) {
        Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
        if (Ostrel::TextureManager* shared = d3d ? d3d->getTextureManager() : nullptr)
            t = shared->getTexture2D(name);
    }
    // The caller's reference keeps the texture alive when the layer's own manager is destroyed at
    // the end of the constructor.
    if (t)
        t->addRef();
    return t;
}

// Takes the pointer by reference and clears it, so calling it twice releases once.
void releaseTexture(Ostrel::Texture2D*& t) {
    if (t)
        t->release();
    t = nullptr;
}

// The number is read as alpha, red, green, blue from the top byte down: FF800000 is opaque with
// red at about 0.5. Callers pass the member itself as fallback, which keeps its default when the
// attribute is absent.
D3DXCOLOR readColour(const XMLNode& node, const wchar_t* key, const D3DXCOLOR& fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? D3DXCOLOR(DWORD(uint32_t(a->asHex()))) : fallback;
}

// A share of a step as whole units of 1/255: cut, not rounded; 255 from 1 up, 0 from 0 down.
uint32_t wholeUnits(float v) {
    if (v >= 1.0f)
        return 255u;
    if (v <= 0.0f)
        return 0u;
    // 0.01 is 2.55 units and gives 2. The part cut off here is what brush() carries to the next
    // step.
    return uint32_t(v * 255.0f);
}

uint32_t channel(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

// The colour of a texel as a mask pixel, each channel as its byte.
uint32_t argbOf(const D3DXCOLOR& c) {
    return (uint32_t(fieldColourByte(c.a)) << 24) | (uint32_t(fieldColourByte(c.r)) << 16) |
           (uint32_t(fieldColourByte(c.g)) << 8) | uint32_t(fieldColourByte(c.b));
}

} // namespace

// Attributes that are absent leave the members' defaults in place. The working mask is not made
// here but in reset().
WaschenPutzenPass::WaschenPutzenPass(XMLNode& node) {
    // Textures of the layer's own live only while it is made: what it does
    // not take goes with them.
    std::unique_ptr<Ostrel::TextureManager> own;
    if (XMLNode* textures = node.findChild(L"TEXTUREN")) {
        own = std::make_unique<Ostrel::TextureManager>();
        own->load(*textures, Ostrel::TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
    }
    if (const XMLAttribute* a = node.findAttribute(L"MASK_NAME")) {
        m_mask = takeTexture(own.get(), a->getValue());
        if (m_mask) {
            // The mask's size is the brush's coordinate system; it need not match the size of the
            // picture.
            m_maskWidth = m_mask->getWidth();
            m_maskHeight = m_mask->getHeight();
        }
    }
    if (const XMLAttribute* a = node.findAttribute(L"BLEND_NAME"))
        m_blend = takeTexture(own.get(), a->getValue());
    if (const XMLAttribute* a = node.findAttribute(L"RADIUS"))
        m_radius = a->asFloat();
    m_goalColor = readColour(node, L"GOAL_COLOR", m_goalColor);
    m_drawColor = readColour(node, L"DRAW_COLOR", m_drawColor);
    m_distColor = readColour(node, L"DIST_COLOR", m_distColor);
    if (const XMLAttribute* a = node.findAttribute(L"TIME_FAKTOR"))
        m_timeFactor = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"DRAW_MODE"))
        m_drawMode = a->asInt();
    if (const XMLAttribute* a = node.findAttribute(L"TEXT_FERTIG"))
        m_textFertig = a->getValue();
    if (const XMLAttribute* a = node.findAttribute(L"TEXT_NFERTIG"))
        m_textNichtFertig = a->getValue();
    if (const XMLAttribute* a = node.findAttribute(L"FERTIG_PERCENT"))
        m_fertigPercent = a->asFloat();
    // Read as hexadecimal, unlike the other numbers here: a value written 100 means 256 pixels.
    if (const XMLAttribute* a = node.findAttribute(L"FERTIG_PIXELS"))
        m_fertigPixels = uint32_t(a->asHex());
    Ostrel::GUIRect rect;
    if (const XMLNode* r = node.findChild(L"GUIRECT"))
        rect.load(*r);
    if (const XMLAttribute* a = node.findAttribute(L"TOOL")) {
        if (Ostrel::GUIWindow* templ = Ostrel::GUISystem::getInstance()->findTemplate(a->getValue())) {
            m_tool = cloneWindowTree(*templ);
            // The entry's rectangle replaces the template's, and without a GUIRECT child a default
            // one does. If the template is missing, m_tool stays null.
            m_tool->getGUIRect() = rect;
        }
    }
    m_animation = cloneAnimationAttribute(node, L"ANIMATION");
    if (const XMLAttribute* a = node.findAttribute(L"USE_AS_CURSOR"))
        m_useAsCursor = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"CURSOR_SIZE")) {
        m_hasCursorSize = true;
        Ostrel::XMLSplitList items = a->split();
        // One value sets a square, the second replaces the height, the third sets both offsets and
        // the fourth replaces the vertical one. So 32, 48, -4 means 32 by 48, shifted by -4 each
        // way. Values after the fourth are ignored; setPointerImage() uses the count to see what
        // was given.
        m_cursorValues = std::min<uint32_t>(items.getCount(), 4u);
        if (m_cursorValues >= 1)
            m_cursorSize.x = m_cursorSize.y = items.get(0)->asFloat();
        if (m_cursorValues >= 2)
            m_cursorSize.y = items.get(1)->asFloat();
        if (m_cursorValues >= 3)
            m_cursorOffset.x = m_cursorOffset.y = items.get(2)->asFloat();
        if (m_cursorValues >= 4)
            m_cursorOffset.y = items.get(3)->asFloat();
    }
    if (const XMLAttribute* a = node.findAttribute(L"EMITTER")) {
        m_hasEmitter = true;
        m_emitterName = a->getValue();
    }
    if (const XMLAttribute* a = node.findAttribute(L"USE_AS_HG"))
        m_useAsBackground = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"PERCENT_MULT"))
        m_percentMult = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"PERCENT_OFF"))
        m_percentOff = a->asFloat();

    // A start mask of no size (an image that failed, or none named) is an
    // empty square of its own.
    if (!m_mask || m_maskWidth == 0 || m_maskHeight == 0) {
        releaseTexture(m_mask);
        m_maskWidth = m_maskHeight = 12;
        m_mask = new Ostrel::Texture2D();
        if (!m_mask->create(m_maskWidth, m_maskHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))
            releaseTexture(m_mask);
    }
    // One carried fraction per mask pixel. This has to follow the fallback above, which may still
    // change the size.
    m_carry.assign(size_t(m_maskWidth) * m_maskHeight, 0u);
    buildNearTable();
}

WaschenPutzenPass::~WaschenPutzenPass() {
    releaseTexture(m_blend);
    releaseTexture(m_workMask);
    releaseTexture(m_mask);
    if (m_tool)
        m_tool->release();
    m_tool = nullptr;
    releaseAnimation(m_animation);
}

// Works out once, for each channel and each of its 256 values, whether it lies near the goal, so
// that counting a mask needs just lookups. With a goal of 1.0 and a distance of 0.1, 230 is near
// (off by 0.098) and 229 is not (0.102). The comparison is strict: a distance of 0 makes no value
// near, not even the goal itself.
void WaschenPutzenPass::buildNearTable() {
    const float goal[4] = {m_goalColor.a, m_goalColor.r, m_goalColor.g, m_goalColor.b};
    const float dist[4] = {m_distColor.a, m_distColor.r, m_distColor.g, m_distColor.b};
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 256; ++v)
            m_near[size_t(k)][size_t(v)] = std::fabs(float(v) / 255.0f - goal[k]) < dist[k];
}

bool WaschenPutzenPass::isNear(uint32_t argb) const {
    // All four channels must be near. The indices 0 to 3 stand for alpha, red, green and blue, in
    // the order buildNearTable() fills them.
    return m_near[0][channel(argb, 24)] && m_near[1][channel(argb, 16)] && m_near[2][channel(argb, 8)] &&
           m_near[3][channel(argb, 0)];
}

void WaschenPutzenPass::markDirty(LONG left, LONG top, LONG right, LONG bottom) {
    // An empty rectangle is replaced, not joined: joining with 0,0 would stretch the area to the
    // mask's corner. Otherwise 10 to 20 and 30 to 40 become 10 to 40. Right and bottom lie one
    // past the last pixel.
    if (m_dirty.right <= m_dirty.left || m_dirty.bottom <= m_dirty.top) {
        m_dirty = RECT{left, top, right, bottom};
        return;
    }
    m_dirty.left = std::min(m_dirty.left, left);
    m_dirty.top = std::min(m_dirty.top, top);
    m_dirty.right = std::max(m_dirty.right, right);
    m_dirty.bottom = std::max(m_dirty.bottom, bottom);
}

// Puts the layer back to its start mask. If the texture cannot be created, m_work stays empty, and
// brush() and uploadMask() then do nothing.
void WaschenPutzenPass::reset() {
    releaseTexture(m_workMask);
    m_work.clear();
    m_dirty = RECT{0, 0, 0, 0};
    auto* work = new Ostrel::Texture2D();
    if (!work->create(m_maskWidth, m_maskHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)) {
        work->release();
        return;
    }
    // Its pixels exist nowhere else: it must never give its image back while idle.
    work->setCanSuspend(false);
    m_workMask = work;
    m_work.assign(size_t(m_maskWidth) * m_maskHeight, 0u);
    // Fractions left from an earlier round would otherwise add to the first strokes of the new
    // one.
    std::fill(m_carry.begin(), m_carry.end(), 0u);
    m_nearAtStart = m_farAtStart = 0;

    // The start mask's pixels, read in whatever format its image has.
    bool read = false;
    if (m_mask) {
        RECT area;
        m_mask->getRect(area);
        D3DLOCKED_RECT locked;
        // The loops below rely on the locked area having exactly the mask's size. If the mask
        // cannot be read, m_work stays at zero and both start counts stay 0.
        if (uint32_t(area.right - area.left) == m_maskWidth && uint32_t(area.bottom - area.top) == m_maskHeight &&
            m_mask->lockRect(0, locked, area, D3DLOCK_READONLY)) {
            read = true;
            for (uint32_t y = 0; y < m_maskHeight; ++y)
                for (uint32_t x = 0; x < m_maskWidth; ++x) {
                    D3DXCOLOR c;
                    // A pixel that cannot be read keeps the value 0.
                    if (m_mask->readLockedPixel(c, x, y))
                        m_work[size_t(y) * m_maskWidth + x] = argbOf(c);
                }
            m_mask->unlockRect(0);
        }
    }
    // The new texture holds nothing yet, so the first uploadMask() must send the whole mask.
    markDirty(0, 0, LONG(m_maskWidth), LONG(m_maskHeight));
    // These counts are the baseline from which check() measures the gain.
    if (read)
        for (uint32_t v : m_work)
            ++(isNear(v) ? m_nearAtStart : m_farAtStart);
    m_progress = 0.0f;
    m_announced = false;
    m_done = false;
    showProgress();
}

// A quarter of the way across a mask 640 wide gives 160. Fractions outside 0 to 1 are not clamped;
// brush() sorts them out.
D3DXVECTOR2 WaschenPutzenPass::toPixel(const D3DXVECTOR2& relative) const {
    if (!m_workMask)
        return D3DXVECTOR2(0.0f, 0.0f);
    return D3DXVECTOR2(float(m_maskWidth) * relative.x, float(m_maskHeight) * relative.y);
}

// Changes the pixels within the radius around p and reports whether any value is different
// afterwards. The sign of the radius does not matter, since it is used as a magnitude and squared.
bool WaschenPutzenPass::brush(const D3DXVECTOR2& p, float seconds) {
    if (!m_workMask || m_work.empty())
        return false;
    const float reach = std::fabs(m_radius);
    const float r2 = m_radius * m_radius;
    // Infinity or NaN has to stop here: converting it to an unsigned pixel index below would be
    // undefined.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(reach))
        return false;
    // Only the square around the point can hold pixels within the radius.
    const float fx0 = std::floor(p.x - reach), fx1 = std::ceil(p.x + reach);
    const float fy0 = std::floor(p.y - reach), fy1 = std::ceil(p.y + reach);
    // A square wholly outside the mask ends here; past this point, cutting it to the mask leaves
    // valid indices.
    if (fx1 < 0.0f || fy1 < 0.0f || fx0 >= float(m_maskWidth) || fy0 >= float(m_maskHeight))
        return false;
    const uint32_t x0 = uint32_t(std::max(fx0, 0.0f)), y0 = uint32_t(std::max(fy0, 0.0f));
    // The last column and row are included in the loops, hence the limit of width - 1.
    const uint32_t x1 = uint32_t(std::min(fx1, float(m_maskWidth - 1)));
    const uint32_t y1 = uint32_t(std::min(fy1, float(m_maskHeight - 1)));

    // Any mode other than 1 and 2 sets pixels straight to the draw colour, whatever the time; in
    // that mode even a step of 0 seconds paints.
    const bool adds = m_drawMode == 1, subtracts = m_drawMode == 2;
    // Each channel's share of this step (red, green, blue, alpha as the colour holds them).
    const float share[4] = {m_drawColor.r * seconds * m_timeFactor, m_drawColor.g * seconds * m_timeFactor,
                            m_drawColor.b * seconds * m_timeFactor, m_drawColor.a * seconds * m_timeFactor};
    const uint32_t setTo = argbOf(m_drawColor);
    bool changed = false;
    // The bounds start inside out, so the first changed pixel sets all four.
    LONG cl = LONG(m_maskWidth), ct = LONG(m_maskHeight), cr = 0, cb = 0;
    for (uint32_t y = y0; y <= y1; ++y)
        for (uint32_t x = x0; x <= x1; ++x) {
            // With a radius of 2, a pixel 1 across and 1 down is inside (2 <= 4), one 2 across and
            // 1 down is outside (5 > 4).
            const float dx = p.x - float(x), dy = p.y - float(y);
            if (dx * dx + dy * dy > r2)
                continue;
            const size_t i = size_t(y) * m_maskWidth + x;
            const uint32_t old = m_work[i];
            uint32_t now = setTo;
            if (adds || subtracts) {
                // The fraction carried over from earlier steps joins every
                // channel's share; only red's remainder is carried on.
                const float carried = float(m_carry[i]) * (1.0f / 4294967296.0f);
                // A share of 0.003 is 0.765 units, so the first step changes nothing and carries
                // 0.003. The second has 0.006, which is 1.53 units, and moves the channel by 1.
                // Without the carry, such a slow brush would never show.
                float v[4];
                uint32_t d[4];
                for (int k = 0; k < 4; ++k) {
                    v[k] = share[k] + carried;
                    d[k] = wholeUnits(v[k]);
                }
                // Index 0 is red. The rest is scaled by 2 to the 32nd, so a fraction below 1 fills
                // the 32 bits of m_carry.
                const float rest = (v[0] - float(d[0]) / 255.0f) * 4294967296.0f;
                // A rest beyond what 64 bits hold (a rate from broken data) carries nothing.
                const int64_t n = std::isfinite(rest) && std::fabs(rest) < 9.2e18f ? int64_t(rest) : 0;
                // Keeps the low 32 bits, the fraction alone: a share of 2.5 is cut to 255 units,
                // leaves 1.5 and carries 0.5.
                m_carry[i] = uint32_t(uint64_t(n));
                const uint32_t a = channel(old, 24), r = channel(old, 16), g = channel(old, 8), b = channel(old, 0);
                // Reordered to red, green, blue, alpha to match share[]; the line that packs the
                // result undoes this.
                const uint32_t in[4] = {r, g, b, a};
                uint32_t out[4];
                // Channels stop at their ends instead of wrapping into the neighbouring byte: 250
                // + 10 gives 255 and 5 - 10 gives 0.
                for (int k = 0; k < 4; ++k)
                    out[k] = adds ? std::min(in[k] + d[k], 255u) : (in[k] > d[k] ? in[k] - d[k] : 0u);
                now = (out[3] << 24) | (out[0] << 16) | (out[1] << 8) | out[2];
            }
            // Pixels already at their limit do not count as changed, so rubbing over a finished
            // spot causes no upload and no particles.
            if (now != old) {
                m_work[i] = now;
                changed = true;
                cl = std::min(cl, LONG(x));
                ct = std::min(ct, LONG(y));
                // One past the pixel, as the rectangle's right and bottom are exclusive.
                cr = std::max(cr, LONG(x) + 1);
                cb = std::max(cb, LONG(y) + 1);
            }
        }
    if (changed)
        markDirty(cl, ct, cr, cb);
    return changed;
}

// Counts the whole mask and updates progress and the finished state. The state is not kept once
// reached: painting that moves pixels away from the goal can undo it. Without a working mask the
// previous state is returned.
bool WaschenPutzenPass::check() {
    if (m_workMask && !m_work.empty()) {
        uint32_t nearCount = 0, farCount = 0;
        for (uint32_t v : m_work)
            ++(isNear(v) ? nearCount : farCount);
        // Subtracted as signed numbers, because a stroke can leave fewer near pixels than at the
        // start.
        const float gained = float(int64_t(nearCount) - int64_t(m_nearAtStart));
        if (m_farAtStart == 0) {
            // Nothing was away from the goal: done while nothing is.
            m_progress = farCount == 0 ? 1.0f : 0.0f;
            m_done = farCount == 0 && farCount < m_fertigPixels;
        } else {
            const float share = float(farCount) / float(m_farAtStart);
            // A required share of 0 (or less) is met by any gain.
            const float progress = m_fertigPercent > 0.0f
                                       ? gained / float(m_farAtStart) / m_fertigPercent
                                       : (gained > 0.0f ? 1.0f : 0.0f);
            m_progress = std::clamp(progress, 0.0f, 1.0f);
            // Both limits must hold. With 1000 pixels away at the start and a required share of
            // 0.75, fewer than 250 may remain, and fewer than m_fertigPixels as well. Gaining 375
            // of them shows as 0.375 / 0.75, half the progress.
            m_done = share < 1.0f - m_fertigPercent && farCount < m_fertigPixels;
        }
    }
    showProgress();
    return m_done;
}

// The tool may be a progress bar with a label or a label itself; with any other tool, or none,
// nothing is shown.
void WaschenPutzenPass::showProgress() {
    Ostrel::GUILabel* label = nullptr;
    if (auto* bar = dynamic_cast<Ostrel::GUIProgressBar*>(m_tool)) {
        // The multiplier and offset adjust the bar alone: with 0.8 and 0.1, half progress puts it
        // at 50. The label below shows the plain progress.
        bar->setValue((m_percentMult * m_progress + m_percentOff) * 100.0f);
        label = bar->getLabel();
    } else {
        label = dynamic_cast<Ostrel::GUILabel*>(m_tool);
    }
    if (!label)
        return;
    // Cut, not rounded, so 0.999 shows 99 and 100 appears at full progress.
    const int32_t percent = int32_t(m_progress * 100.0f);
    Ostrel::LanguageManager* languages = Ostrel::OstrelEngine::getInstance()->getLanguageManager();
    const Ostrel::Text* text = languages ? languages->getText(label->getTextId()) : nullptr;
    // The label's own text is used as the pattern if the language has one; otherwise the number
    // appears with a percent sign.
    label->setText(text ? text->format(1, percent) : std::to_wstring(percent) + L"%");
}

// Called by the game's render() before the layers are drawn, so many brush steps in one frame cost
// a single upload.
void WaschenPutzenPass::uploadMask() {
    if (!m_workMask || m_work.empty() || m_dirty.right <= m_dirty.left || m_dirty.bottom <= m_dirty.top)
        return;
    IDirect3DTexture9* texture = m_workMask->getD3DTextureRef();
    if (!texture)
        return;
    // Points at the first changed pixel while the row length stays that of the whole mask. In a
    // mask 100 wide, left 5 and top 2 start at element 205, with 400 bytes per row.
    const uint32_t* first = m_work.data() + size_t(m_dirty.top) * m_maskWidth + size_t(m_dirty.left);
    // The rectangle is emptied only after a successful write; otherwise it stays dirty and the
    // next call sends it again.
    if (texture->writeRect(0, m_dirty, first, size_t(m_maskWidth) * 4u)) {
        m_dirty = RECT{0, 0, 0, 0};
        ++m_uploads;
    }
}

} // namespace Solitaire
