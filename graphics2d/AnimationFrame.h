#pragma once
// The frames of texture animations: a frame is one or more parts, each a
// rectangle of a texture placed inside the frame's virtual rectangle. Frames
// are read part by part (FRAME), cut from a texture used as a sheet of equal
// cells (FRAMES) and reordered by an ORDER list.

#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class Texture2D;
class Texture2DAnimation;
class TextureManager;
class XMLAttribute;
class XMLNode;

// One reference on a texture for as long as the holder lives; copies take their own.
class AnimationTextureRef {
public:
    AnimationTextureRef() = default;
    explicit AnimationTextureRef(Texture2D* texture);
    AnimationTextureRef(const AnimationTextureRef& other);
    AnimationTextureRef(AnimationTextureRef&& other) noexcept;
    AnimationTextureRef& operator=(const AnimationTextureRef& other);
    AnimationTextureRef& operator=(AnimationTextureRef&& other) noexcept;
    ~AnimationTextureRef();

    Texture2D* get() const { return m_texture; }
    void reset(Texture2D* texture = nullptr);

private:
    Texture2D* m_texture = nullptr;
};

struct AnimationFramePart {
    AnimationTextureRef m_texture;
    RECT m_rect{0, 0, 0, 0};
    // Offsets from the frame's top-left and bottom-right corners, frame pixels.
    D3DXVECTOR2 m_tl{0.0f, 0.0f};
    D3DXVECTOR2 m_rb{0.0f, 0.0f};

    AnimationFramePart() = default;
    AnimationFramePart(Texture2D* texture, const RECT& rect);
    // A FRAME_PART entry; `texture` (the frame's) serves when it names none that is found.
    AnimationFramePart(XMLNode& node, TextureManager* textureManager, Texture2D* texture);

    Texture2D* getTexture() const { return m_texture.get(); }
};

class AnimationFrame {
public:
    AnimationFrame() = default;
    // One part showing the whole frame.
    AnimationFrame(Texture2D* texture, const RECT& rect);
    // A FRAME entry.
    AnimationFrame(XMLNode& node, TextureManager* textureManager);

    // Users that draw a frame as one image take the first part's texture and rectangle.
    Texture2D* getTexture() const { return m_texture.get(); }
    const RECT& getRect() const { return m_rect; }

    std::vector<AnimationFramePart> m_parts;
    float m_width = 0.0f;
    float m_height = 0.0f;
    AnimationTextureRef m_texture;
    RECT m_rect{0, 0, 0, 0};
};

using AnimationFrameList = std::vector<AnimationFrame>;

// Asks the given manager (may be null), the animation library's and then the
// device interface's, by exact name; null when none knows it.
Texture2D* findAnimationTexture(TextureManager* textureManager, const std::wstring& name);

// Appends the frames of one FRAMES entry.
void readFrameSheet(XMLNode& node, const Texture2DAnimation& animation, TextureManager* textureManager,
                    AnimationFrameList& frames);

// The frames an ORDER list picks from the source list, in its order.
AnimationFrameList applyFrameOrder(XMLNode& order, const AnimationFrameList& source);

// Bad data cannot make lists longer than this; the rest is dropped with a log line.
constexpr uint32_t kMaxAnimationFrames = 65536;

// The words of a list value (items separated by blanks).
std::vector<std::wstring> splitAnimationWords(const std::wstring& text);
// The blank-separated numbers of an attribute, read leniently; empty when it is absent.
std::vector<float> readAnimationNumbers(const XMLAttribute* attribute);
// Toward zero, held inside the 32-bit range (not-a-number gives 0).
int32_t truncateToInt32(double value);

} // namespace Ostrel
