#pragma once
// One layer of the washing game's picture: an image laid over what lies
// below it, a working mask that decides pixel by pixel how strongly the image
// shows, and the tool whose brush paints that mask. The layer is done when
// enough of the pixels that were away from the goal colour at the start have
// come near it.
//
// The brush works on the layer's own copy of the mask in memory, beside the
// fraction of a step each pixel carries over to the next; the texture the
// picture is composed from takes what the brush changed once per frame
// (uploadMask), however many brush points the frame had.

#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUIWindow;
class Texture2D;
class Texture2DAnimation;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

struct WaschenPutzenPass {
    // Reads a PASS entry; the tool window is a copy of the TOOL template.
    explicit WaschenPutzenPass(Ostrel::XMLNode& node);
    ~WaschenPutzenPass();
    WaschenPutzenPass(const WaschenPutzenPass&) = delete;
    WaschenPutzenPass& operator=(const WaschenPutzenPass&) = delete;

    // A new working mask copied from the start mask, the carry cleared, the
    // start's near and far pixels counted, no progress and no announcement.
    void reset();
    // A point in fractions of the picture as mask pixels (not rounded);
    // (0, 0) without a working mask.
    D3DXVECTOR2 toPixel(const D3DXVECTOR2& relative) const;
    // One brush step at a point in mask pixels for `seconds` of brushing:
    // every pixel whose corner lies within the radius. True when a pixel changed.
    bool brush(const D3DXVECTOR2& point, float seconds);
    // The coverage check: progress and done from the near and far pixels of
    // the working mask, shown on the tool window. Returns m_done.
    bool check();
    // Writes what the brush changed since the last upload into the working
    // mask's texture (one rectangle around it); the whole mask after a reset.
    void uploadMask();
    // Whether a colour lies within the tolerance of the goal in all four channels.
    bool isNear(uint32_t argb) const;
    // The progress on the tool window: a bar's value and the label's percent.
    void showProgress();

    uint32_t maskPixel(uint32_t x, uint32_t y) const { return m_work[size_t(y) * m_maskWidth + x]; }
    uint32_t carryPixel(uint32_t x, uint32_t y) const { return m_carry[size_t(y) * m_maskWidth + x]; }
    // The part of the working mask the brush changed and the texture does not show yet.
    const RECT& getDirtyRect() const { return m_dirty; }
    // How often the working mask's texture took changed pixels.
    uint32_t getUploadCount() const { return m_uploads; }

    Ostrel::Texture2D* m_workMask = nullptr; // bound to the composition as "g_Static_MSK"
    Ostrel::Texture2D* m_mask = nullptr;     // the start mask
    Ostrel::Texture2D* m_blend = nullptr;    // the layer's image, "g_Static_DST"; may be null
    // The working mask's pixels (0xAARRGGBB) and each pixel's carried fraction
    // of a step (in units of 2^-32), row by row.
    std::vector<uint32_t> m_work;
    std::vector<uint32_t> m_carry;
    uint32_t m_maskWidth = 12;
    uint32_t m_maskHeight = 12;
    float m_radius = 0.5f;
    float m_timeFactor = 1.0f;
    bool m_done = false;
    D3DXCOLOR m_goalColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_drawMode = 0; // 1 add, 2 subtract, any other set
    D3DXCOLOR m_drawColor{1.0f, 1.0f, 1.0f, 1.0f};
    D3DXCOLOR m_distColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fertigPercent = 0.9f;
    uint32_t m_fertigPixels = 0xFFFFFFFFu;
    uint32_t m_nearAtStart = 0;
    uint32_t m_farAtStart = 0;
    Ostrel::GUIWindow* m_tool = nullptr;
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    bool m_hasCursorSize = false;
    // How many values CURSOR_SIZE gave: a size and an offset it leaves out
    // follow the pointer picture (its frame's size, centred on the pointer).
    uint32_t m_cursorValues = 0;
    D3DXVECTOR2 m_cursorSize{0.0f, 0.0f};
    D3DXVECTOR2 m_cursorOffset{0.0f, 0.0f};
    bool m_hasEmitter = false;
    std::wstring m_emitterName;
    bool m_useAsCursor = true;
    bool m_useAsBackground = true;
    bool m_announced = false;
    std::wstring m_textFertig;
    std::wstring m_textNichtFertig;
    float m_progress = 0.0f;
    float m_percentMult = 1.0f;
    float m_percentOff = 0.0f;

private:
    void markDirty(LONG left, LONG top, LONG right, LONG bottom);
    // Whether each byte of a channel lies near the goal: alpha, red, green, blue.
    void buildNearTable();

    RECT m_dirty{0, 0, 0, 0};
    uint32_t m_uploads = 0;
    std::array<std::array<bool, 256>, 4> m_near{};
};

} // namespace Solitaire
