// Drawing of story elements: inside the GUI's sprite batch, in the after-draw
// of the story picture window.

#include "core/FRect.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "gui/fonts/FontInterface.h"
#include "gui/fonts/FontStyle.h"
#include "core/text/LanguageManager.h"
#include "engine/OstrelEngine.h"
#include "progress/story/StoryPartPart.h"
#include "progress/story/StoryReading.h"

namespace Solitaire {

namespace {

// A part of `outer` given by fractions (left, top, right, bottom).
FRECT partOf(const FRECT& outer, const D3DXVECTOR4& r) {
    // Fractions are measured from the left top corner: (0.25, 0, 0.75, 0.5) of the rectangle (100,
    // 50, 300, 150) gives (150, 50, 250, 100). Nothing is clamped, so values outside 0..1 reach
    // past the outer rectangle.
    const float w = outer.right - outer.left;
    const float h = outer.bottom - outer.top;
    return FRECT(outer.left + w * r.x, outer.top + h * r.y, outer.left + w * r.z, outer.top + h * r.w);
}

RECT truncated(const FRECT& r) {
    return RECT{Ostrel::truncateToInt32(r.left), Ostrel::truncateToInt32(r.top), Ostrel::truncateToInt32(r.right),
                Ostrel::truncateToInt32(r.bottom)};
}

D3DXCOLOR times(const D3DXCOLOR& a, const D3DXCOLOR& b) {
    return D3DXCOLOR(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

} // namespace

// The colour comes in with the window's alpha already multiplied in. The whole frame is the source
// here; the element's texture keys don't apply to its entries.
void StoryAnimationEntry::draw(const FRECT& elementRect, const D3DXCOLOR& colour) {
    if (!animation)
        return;
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!sprite)
        return;
    const FRECT destination = partOf(elementRect, rect);
    Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
    if (!frame.getTexture())
        return;
    const RECT source = frame.getRect();
    sprite->DrawTiledInRect(frame.getTexture(), &source, &destination, drawX, drawY, storyColorToArgb(colour));
}

void StoryPartPart::draw(Ostrel::GUIWindow& window) {
    if (!m_visible)
        return;
    // Both rectangles stay in members for the getters. A hidden element returned above, so this
    // call leaves its former values alone.
    m_windowRect = window.getRect();
    m_drawnRect = getDrawRect(m_windowRect);
    const FRECT& d = m_drawnRect;
    D3DXCOLOR k = m_colorBlend.m_value;
    // The fade goes into a copy; multiplying the blend's own value would darken it further with
    // each draw.
    k.a = float(double(k.a) * window.getEffectiveAlpha());

    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (m_animation && sprite) {
        Ostrel::AnimationFrame& frame = m_animation->getCurrentFrame();
        if (frame.getTexture()) {
            // The frame's rectangle is the outer one, so a texture key picks a part of the current
            // frame and not of the whole texture.
            const FRECT s(frame.getRect());
            const D3DXVECTOR4& t = m_texBlend.m_value;
            const RECT shown = truncated(partOf(s, t));
            sprite->DrawTiledInRect(frame.getTexture(), &shown, &d, m_drawX, m_drawY, storyColorToArgb(k));
        }
    }
    // Entries come after the picture and lie over it; they are drawn even when the element has no
    // picture of its own.
    for (StoryAnimationEntry* e : m_entries)
        e->draw(d, k);

    if (m_textId.empty())
        return;
    RECT textRect = truncated(partOf(d, m_textRect));
    Ostrel::D3DXFontInterface* fonts = Ostrel::D3DXFontInterface::getInstance();
    Ostrel::FontStyle* found = fonts ? fonts->findFontStyle(m_fontStyle) : nullptr;
    if (!found)
        return;
    // The lookup returns a pointer to a style others may use too, so the tint is applied to a
    // local copy.
    Ostrel::FontStyle style(*found);
    style.m_colorVG = times(style.m_colorVG, k);
    style.m_colorHG = times(style.m_colorHG, k);
    std::wstring text;
    if (Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::existingInstance())
        text = engine->getLanguageManager()->getString(m_textId);
    // Centred both ways, words wrapped; into the GUI's open batch as a label's
    // text goes, so it lands on the pictures queued there before it.
    Ostrel::BaseSprite* const saved = Ostrel::textSpriteRenderer;
    if (sprite)
        Ostrel::textSpriteRenderer = sprite;
    fonts->drawText(m_fontName, text, textRect, 0x15u, &style);
    // The text renderer is a global; left redirected, later text elsewhere would go into this
    // batch as well.
    Ostrel::textSpriteRenderer = saved;
}

} // namespace Solitaire
