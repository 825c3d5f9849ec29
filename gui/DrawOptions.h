#pragma once
// The DRAWOPTIONS block of a window: opacity, tint, hover fade times, the
// layer (EBENE), draw modes, and the eight textures and four texture
// animations the drawer combines. Textures hold one reference each; an
// animation pointer holds an animation object of its own (copies clone it,
// template copies and blends share it with one more reference).

#include "graphics2d/SpriteTransform.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

namespace Ostrel {

class Texture2D;
class Texture2DAnimation;
class XMLNode;

class DrawOptions {
public:
    double m_alpha = 1.0;
    D3DXCOLOR m_modulateColor{1.0f, 1.0f, 1.0f, 1.0f};
    double m_activeBlend = 0.0;
    double m_inactiveBlend = 0.0;
    bool m_playAniOnFocus = false;
    bool m_crossBlend = false;
    bool m_drawUseFRect = true;
    RECT m_normalSource{0, 0, 0, 0};
    bool m_useNormalSource = false;
    SpriteDrawMode m_drawType[2] = {SDP_SCALE, SDP_SCALE};
    SpriteDrawMode m_shapeDrawType[2] = {SDP_SCALE, SDP_SCALE};
    RECT m_backSource{0, 0, 0, 0};
    bool m_useBackSource = false;
    SpriteDrawMode m_backDrawType[2] = {SDP_STRETCH, SDP_STRETCH};
    RECT m_foreSource{0, 0, 0, 0};
    bool m_useForeSource = false;
    SpriteDrawMode m_foreDrawType[2] = {SDP_STRETCH, SDP_STRETCH};
    int32_t m_layer = 0; // EBENE
    Texture2D* m_texNormal = nullptr;
    Texture2D* m_texPress = nullptr;
    Texture2D* m_texMark = nullptr;
    Texture2D* m_texPressMark = nullptr;
    Texture2D* m_texDisable = nullptr;
    Texture2D* m_texShape = nullptr;
    Texture2D* m_texBackground = nullptr;
    Texture2D* m_texForeground = nullptr;
    Texture2DAnimation* m_aniNormal = nullptr;
    Texture2DAnimation* m_aniMark = nullptr;
    Texture2DAnimation* m_aniBackground = nullptr;
    Texture2DAnimation* m_aniForeground = nullptr;

    DrawOptions() = default;
    DrawOptions(const DrawOptions& other);
    DrawOptions& operator=(const DrawOptions& other);
    DrawOptions(DrawOptions&& other) noexcept;
    DrawOptions& operator=(DrawOptions&& other) noexcept;
    ~DrawOptions();

    // Reads a DRAWOPTIONS node on top of the present values.
    void load(XMLNode& node);
    // The texture part of the reading: TEXTURE_2D_NODE, the TEX_ and ANI_ keys.
    void loadTextures(XMLNode& node);
    void releaseResources();

    void setTexNormal(Texture2D* t) { assignShared(m_texNormal, t); }
    void setTexMark(Texture2D* t) { assignShared(m_texMark, t); }
    void setTexPress(Texture2D* t) { assignShared(m_texPress, t); }
    void setTexPressMark(Texture2D* t) { assignShared(m_texPressMark, t); }
    void setTexDisable(Texture2D* t) { assignShared(m_texDisable, t); }
    void setTexShape(Texture2D* t) { assignShared(m_texShape, t); }
    void setTexBackground(Texture2D* t) { assignShared(m_texBackground, t); }
    void setTexForeground(Texture2D* t) { assignShared(m_texForeground, t); }
    void setAniNormal(Texture2DAnimation* a) { assignShared(m_aniNormal, a); }
    void setAniMark(Texture2DAnimation* a) { assignShared(m_aniMark, a); }
    void setAniBackground(Texture2DAnimation* a) { assignShared(m_aniBackground, a); }
    void setAniForeground(Texture2DAnimation* a) { assignShared(m_aniForeground, a); }

    Texture2D*& getTexNormal() { return m_texNormal; }
    Texture2D*& getTexMark() { return m_texMark; }
    Texture2D*& getTexPress() { return m_texPress; }
    Texture2D*& getTexDisable() { return m_texDisable; }
    Texture2D*& getTexShape() { return m_texShape; }
    Texture2D*& getTexBackground() { return m_texBackground; }
    Texture2D*& getTexForeground() { return m_texForeground; }
    Texture2DAnimation*& getAniNormal() { return m_aniNormal; }
    Texture2DAnimation*& getAniMark() { return m_aniMark; }
    Texture2DAnimation*& getAniBackground() { return m_aniBackground; }
    Texture2DAnimation*& getAniForeground() { return m_aniForeground; }

    void setDrawType(SpriteDrawMode x, SpriteDrawMode y) {
        m_drawType[0] = x;
        m_drawType[1] = y;
    }
    void setBackDrawType(SpriteDrawMode x, SpriteDrawMode y) {
        m_backDrawType[0] = x;
        m_backDrawType[1] = y;
    }

    // Alpha, tint and hover times blend; EBENE blends truncated; the texture
    // groups switch by their modes (0 STATIC, 1 START_GOAL, 2 STATIC_GOAL, 3 START_STATIC).
    static DrawOptions interpolate(const DrawOptions& a, const DrawOptions& b, const DrawOptions& base,
                                   const double& t, const int& mainMode, const int& backForeMode);

    // The main texture group and the back and fore group, taken shared from another record.
    void takeMainGroup(const DrawOptions& from);
    void takeBackForeGroup(const DrawOptions& from);

    // Release the old object, store the new one and add a reference to it.
    static void assignShared(Texture2D*& slot, Texture2D* value);
    static void assignShared(Texture2DAnimation*& slot, Texture2DAnimation* value);

private:
    void copyValues(const DrawOptions& o);
    void copyResources(const DrawOptions& o); // textures shared, animations cloned
    void moveResources(DrawOptions& o);
};

} // namespace Ostrel
