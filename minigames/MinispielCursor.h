#pragma once
// The mini-games' pointer picture: while a game sets an image, the game
// draws it in place of the pointer (or, with the second position switched
// on, beside it at that position). Sizes and positions are pixels of the
// 1024 x 768 reference screen.

#include "platform/math/D3DXMath.h"

namespace Ostrel {
class Texture2DAnimation;
}

namespace Solitaire {

class MinispielCursor {
public:
    static MinispielCursor& instance();

    MinispielCursor() = default;
    ~MinispielCursor();
    MinispielCursor(const MinispielCursor&) = delete;
    MinispielCursor& operator=(const MinispielCursor&) = delete;

    // Holds one reference to the image; null ends the override.
    void setImage(Ostrel::Texture2DAnimation* image);
    Ostrel::Texture2DAnimation* getImage() const { return m_image; }

    bool m_useSize = false;
    bool m_useSecondPosition = false;
    D3DXVECTOR2 m_size{100.0f, 100.0f};
    D3DXVECTOR2 m_centreOffset{0.0f, 0.0f};
    D3DXVECTOR2 m_secondPosition{0.0f, 0.0f};

private:
    Ostrel::Texture2DAnimation* m_image = nullptr;
};

} // namespace Solitaire
