#include "graphics2d/SpriteSet.h"

namespace Ostrel {

bool SpriteSet::create() {
    // Text and splash images may do without the D3DX renderer; the batched one draws the GUI.
    m_d3dxSprite.Create();
    return m_sprite.Create();
}

} // namespace Ostrel
