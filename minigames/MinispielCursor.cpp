/*
 * Keeps one program-wide pointer image and balances its references whenever the image changes.
 */
#include "minigames/MinispielCursor.h"

#include "graphics2d/Texture2DAnimation.h"

namespace Solitaire {

MinispielCursor& MinispielCursor::instance() {
    static MinispielCursor cursor;
    return cursor;
}

MinispielCursor::~MinispielCursor() {
    setImage(nullptr);
}

void MinispielCursor::setImage(Ostrel::Texture2DAnimation* image) {
    if (image == m_image)
        return;
    if (image)
        image->addRef();
    // The old image goes only after the new one is held.
    if (m_image)
        m_image->release();
    m_image = image;
}

} // namespace Solitaire
