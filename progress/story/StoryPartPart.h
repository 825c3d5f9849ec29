#pragma once
// One element of a story scene: a picture (a frame animation), extra
// animations inside it and a text box, placed in the story picture window.
// Its numbered position keys, texture rectangles and colour keys are what
// the scene's steps switch between; three blends carry it from one to the
// next. An element may start as a copy of a template ("VORLAGE").

#include "core/FRect.h"
#include "core/Interpolation.h"
#include "core/NamedObject.h"
#include "graphics2d/SpriteTransform.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class GUIWindow;
class PlayingSoundCue;
class Texture2DAnimation;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class SolPartikel;
class StoryColor;
class StoryManager;
class StoryPosition;

// One extra animation inside an element, with an optional frame-rate curve.
struct StoryAnimationEntry {
    StoryAnimationEntry();
    // An "ANIMATION" child of an element.
    explicit StoryAnimationEntry(const Ostrel::XMLNode& node);
    // The same rectangle, modes, flags and curve, and a clone of the animation.
    StoryAnimationEntry(const StoryAnimationEntry& other);
    StoryAnimationEntry& operator=(const StoryAnimationEntry&) = delete;
    ~StoryAnimationEntry();

    void update(const float& dt);
    // Draws the current frame into its part of the element's rectangle.
    void draw(const FRECT& elementRect, const D3DXCOLOR& colour);

    // Left, top, right, bottom inside the element; a side not given keeps the whole element's.
    D3DXVECTOR4 rect{0.0f, 0.0f, 1.0f, 1.0f};
    Ostrel::Texture2DAnimation* animation = nullptr;
    Ostrel::SpriteDrawMode drawX = Ostrel::SDP_SCALE;
    Ostrel::SpriteDrawMode drawY = Ostrel::SDP_SCALE;
    bool useCurve = false;
    bool loop = false;
    Ostrel::MultiInterpolation<float> frameRate; // frames per second
};

class StoryPartPart : public Ostrel::NamedObject {
public:
    // A "PART_PART" entry; templates are looked up in `templates` (null: none).
    StoryPartPart(Ostrel::XMLNode& node, const StoryManager* templates);
    ~StoryPartPart() override;
    StoryPartPart(const StoryPartPart&) = delete;
    StoryPartPart& operator=(const StoryPartPart&) = delete;

    void copyFromTemplate(const StoryPartPart& t);

    // Blends to key n at speed v (0 or less jumps); the rectangle overshoots
    // by `percent` of the way over `overshootTime`. An index outside the list does nothing.
    void useDrawRect(int32_t n, float v, float percent, float overshootTime);
    void useTexRect(int32_t n, float v);
    void useColor(int32_t n, float v);
    // Rebuilds the running rectangle blend toward a moving key, keeping its time.
    void retargetDrawRect();
    void update(const float& dt);
    // The element's rectangle in pixels inside the parent rectangle (the
    // parent element's, when there is one).
    FRECT getDrawRect(const FRECT& parent) const;
    void draw(Ostrel::GUIWindow& window);

    void startEmitter();
    void stopEmitter();
    void playSounds();
    void stopSounds();

    // Set by the scene once all its elements exist; null breaks a cycle.
    void setParent(StoryPartPart* parent) { m_parent = parent; }
    StoryPartPart* getParent() const { return m_parent; }
    const std::wstring& getParentName() const { return m_parentName; }

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // The current rectangle (fractions of the parent), colour and texture part.
    const D3DXVECTOR4& getRect() const { return m_rectBlend.getValue(); }
    const D3DXCOLOR& getColor() const { return m_colorBlend.m_value; }
    const D3DXVECTOR4& getTexRect() const { return m_texBlend.m_value; }
    const Ostrel::MultiInterpolation<D3DXVECTOR4>& getRectBlend() const { return m_rectBlend; }

    const std::vector<StoryPosition*>& getPositions() const { return m_positions; }
    const std::vector<D3DXVECTOR4>& getTexRects() const { return m_texRects; }
    const std::vector<StoryColor*>& getColors() const { return m_colors; }
    const std::vector<StoryAnimationEntry*>& getEntries() const { return m_entries; }
    Ostrel::Texture2DAnimation* getAnimation() const { return m_animation; }
    const std::wstring& getAnimationName() const { return m_animationName; }
    Ostrel::SpriteDrawMode getDrawModeX() const { return m_drawX; }
    Ostrel::SpriteDrawMode getDrawModeY() const { return m_drawY; }
    const std::wstring& getTextId() const { return m_textId; }
    const std::wstring& getFontName() const { return m_fontName; }
    const std::wstring& getFontStyle() const { return m_fontStyle; }
    const std::wstring& getMusic() const { return m_music; }
    const std::wstring& getEmitterName() const { return m_emitterName; }
    const D3DXVECTOR2& getEmitterStart() const { return m_emitterStart; }
    SolPartikel* getRunningEmitter() const { return m_emitter; }
    const std::vector<std::wstring>& getSounds() const { return m_sounds; }
    size_t getPlayingCueCount() const { return m_playingCues.size(); }
    const D3DXVECTOR4& getTextRect() const { return m_textRect; }
    int32_t getParticleLayer() const { return m_particleLayer; }
    bool hasParticleLayer() const { return m_particleLayerGiven; }
    const FRECT& getDrawnRect() const { return m_drawnRect; }
    const FRECT& getWindowRect() const { return m_windowRect; }
    int32_t getCurrentPosition() const { return m_currentPosition; }
    int32_t getCurrentColor() const { return m_currentColor; }

private:
    void rebuildRectKeys(const D3DXVECTOR4& start);

    std::vector<StoryPosition*> m_positions;
    std::vector<D3DXVECTOR4> m_texRects;
    std::vector<StoryColor*> m_colors;
    bool m_visible = true;
    Ostrel::SpriteDrawMode m_drawX = Ostrel::SDP_SCALE;
    Ostrel::SpriteDrawMode m_drawY = Ostrel::SDP_SCALE;
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    std::wstring m_animationName; // what "ANIMATION" asked for, found or not
    std::wstring m_textId;
    std::wstring m_fontName = L"default";
    std::wstring m_fontStyle = L"default";
    std::wstring m_music;
    Ostrel::MultiInterpolation<D3DXVECTOR4> m_rectBlend;
    Ostrel::Interpolation<D3DXVECTOR4, float> m_texBlend;
    Ostrel::Interpolation<D3DXCOLOR, float> m_colorBlend;
    std::vector<StoryAnimationEntry*> m_entries;
    D3DXVECTOR4 m_textRect{0.0f, 0.0f, 1.0f, 1.0f};
    StoryPartPart* m_parent = nullptr;
    std::wstring m_parentName;
    std::wstring m_emitterName;
    SolPartikel* m_emitter = nullptr;
    bool m_particleLayerGiven = false;
    int32_t m_particleLayer = 0;
    D3DXVECTOR2 m_emitterStart{0.0f, 0.0f};
    FRECT m_drawnRect;
    FRECT m_windowRect;
    int32_t m_currentPosition = 0;
    float m_overshootPercent = 0.0f;
    float m_overshootTime = 0.0f;
    D3DXVECTOR4 m_blendStartRect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_currentColor = 0;
    D3DXCOLOR m_blendStartColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<std::wstring> m_sounds;
    std::vector<Ostrel::PlayingSoundCue*> m_playingCues;
};

} // namespace Solitaire
