/*
 * Holds the GUI's shared sprite pointer and stencil switch and packs colours; the pointer is
 * borrowed, so nothing here releases it.
 */
#include "gui/GUISprite.h"

namespace Ostrel {

namespace {
BaseSprite* g_guiSprite = nullptr;

uint32_t channel(float c) {
    if (c >= 1.0f)
        return 255;
    if (c <= 0.0f)
        return 0;
    // 0.5 gives 127.5 + 0.5 = 128.
    return uint32_t(c * 255.0f + 0.5f);
}
} // namespace

BaseSprite* guiSpriteRenderer() {
    return g_guiSprite;
}

void setGuiSpriteRenderer(BaseSprite* sprite) {
    g_guiSprite = sprite;
}

bool& guiQualityStencil() {
    static bool on = false;
    return on;
}

D3DCOLOR guiColour(const D3DXCOLOR& c) {
    return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

} // namespace Ostrel
