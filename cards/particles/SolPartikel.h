#pragma once
// One animated sprite of a particle effect. A template read from a particle
// file gives random ranges for everything a particle starts with; every live
// particle is a clone of a template, started at a point, and then moves
// (freely under gravity or along a path), turns, ages, is tinted and scaled
// over its life and ends.

#include "cards/TableDrawable.h"
#include "core/FRect.h"
#include "core/Interpolation.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class Spline;
class Texture2DAnimation;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class SolPartikel : public TableDrawable {
public:
    // Every field at its default.
    SolPartikel();
    // Name from "NAME", then the template element is read.
    explicit SolPartikel(Ostrel::XMLNode& node);
    SolPartikel(const SolPartikel& other);
    SolPartikel& operator=(const SolPartikel&) = delete;
    ~SolPartikel() override;

    // Reads a template element over the current fields; missing keys keep them.
    void load(Ostrel::XMLNode& node) override;
    void save(Ostrel::XMLNode& node) override;

    void addToRenderList(RenderContext& context, RenderList& list) override;
    // Nothing without an animation.
    void render(RenderContext& context) override;
    // Position, drawn size, rotation and rotation centre (relative to the size).
    Ostrel::SpriteTransform getTransform() override;
    // Where render puts the picture of a particle drawn over the table (a
    // layer other than 0), shifted by `offset`, turning included; false when
    // it draws nothing or lies on the table layer.
    bool getScreenBounds(const D3DXVECTOR2& offset, FRECT& out) const;
    Ostrel::Texture2D* getTexture() override { return nullptr; }

    virtual SolPartikel* clone() const;
    virtual bool isEmitter() const { return false; }
    // Draws every random value, places the particle at point plus its start
    // offset and starts its animation. Without a direction the particle
    // takes an angle of its direction range.
    virtual void start(const D3DXVECTOR2& point, const D3DXVECTOR2* direction = nullptr);
    // dt in seconds. Nothing once the particle is finished.
    virtual void update(const float& dt);

    // Takes over the path (no reference added; the particle releases it) and its follow mode:
    // 0 the path places the particle, 1 it adds to the velocity, 2 to the gravity.
    void setSpline(Ostrel::Spline* path, const int32_t& mode);
    void setFinished(const bool& finished) { m_finished = finished; }
    // 0: natural end; positive: finished now; negative: never finished.
    void setFinishOverride(const int8_t& value) { m_finishOverride = value; }
    bool isFinished() const;
    void setPosition(const D3DXVECTOR2& position) { m_position = position; }
    void onAnimationEnd(Ostrel::Texture2DAnimation& animation);

    uint16_t getLayer() const { return m_layer; }
    const D3DXVECTOR2& getPosition() const { return m_position; }
    const D3DXVECTOR2& getVelocity() const { return m_velocity; }
    const D3DXVECTOR2& getGravity() const { return m_gravity; }
    const D3DXVECTOR2& getStartOffset() const { return m_startOffset; }
    const D3DXVECTOR2& getSize() const { return m_size; }
    const D3DXCOLOR& getColour() const { return m_colour; }
    float getRotation() const { return m_rotation; }
    float getRotationSpeed() const { return m_rotationSpeed; }
    const D3DXVECTOR2& getRotationCentre() const { return m_rotationCentre; }
    float getAge() const { return m_age; }
    float getLifetime() const { return m_lifetime; }
    float getRenderSortKey() const { return m_sortKey; }
    void setRenderSortKey(const float& key) { m_sortKey = key; }
    int8_t getFinishOverride() const { return m_finishOverride; }
    const std::wstring& getSound() const { return m_sound; }
    const std::vector<std::wstring>& getAnimationNames() const { return m_animationNames; }
    Ostrel::Texture2DAnimation* getAnimation() const { return m_animation; }
    Ostrel::Spline* getSpline() const { return m_spline; }
    int32_t getSplineMode() const { return m_splineMode; }
    bool isSyncWithAnimation() const { return m_syncWithAnimation; }
    bool isEndWithAnimation() const { return m_endWithAnimation; }
    // The colour and scale curves at the current life fraction.
    const D3DXCOLOR& getColourFactor() const { return m_colourCurve.getValue(); }
    const D3DXVECTOR2& getScaleFactor() const { return m_scaleCurve.getValue(); }
    // Drawn colour times the colour curve, and drawn size times the scale curve.
    D3DXCOLOR getCurrentColour() const;
    D3DXVECTOR2 getCurrentSize() const;

    // The template ranges, for tests and tools.
    struct Ranges {
        D3DXVECTOR2 position[2]{{0.0f, 0.0f}, {0.0f, 0.0f}};
        float speed[2]{0.0f, 0.0f};
        float direction[2]{0.0f, 0.0f};
        D3DXVECTOR2 size[2]{{0.0f, 0.0f}, {0.0f, 0.0f}};
        bool proportionalSize = true;
        D3DXCOLOR colour[2]{{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
        bool perComponentColour = true;
        D3DXVECTOR2 gravity[2]{{0.0f, 0.0f}, {0.0f, 0.0f}};
        float rotation[2]{0.0f, 0.0f};
        float rotationSpeed[2]{0.0f, 0.0f};
        D3DXVECTOR2 rotationCentre[2]{{0.5f, 0.5f}, {0.5f, 0.5f}};
        float lifetime[2]{0.0f, 0.0f};
    };
    const Ranges& getRanges() const { return m_ranges; }
    const Ostrel::MultiInterpolation<D3DXCOLOR>& getColourCurve() const { return m_colourCurve; }
    const Ostrel::MultiInterpolation<D3DXVECTOR2>& getScaleCurve() const { return m_scaleCurve; }

protected:
    // Name from "NAME"; the keys are read only when asked (emitters read theirs in their own order).
    SolPartikel(Ostrel::XMLNode& node, bool readKeys);
    // Copies every field; the path and the animation are duplicated.
    void assign(const SolPartikel& other);
    // Reads the particle keys; `inheritFrom` looks "VORLAGE" up among the particle templates.
    void loadParticleKeys(Ostrel::XMLNode& node);
    // Keeps the animation's current frame at hand for drawing, so that the
    // draw does not walk from the particle to its animation and frame list.
    void takeCurrentFrame();
    // Size and colour as drawn now, from the curves.
    void takeLook();
    // The life fraction the curves and the path use: age / lifetime (1 for a
    // lifetime of 0, which ends at once).
    float lifeFraction() const;

    // What every frame reads first: the layer, the drawing and the motion.
    uint16_t m_layer = 0;
    bool m_finished = false;
    int8_t m_finishOverride = 0;
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    Ostrel::Texture2D* m_frameTexture = nullptr; // the animation's current frame
    RECT m_frameSource{0, 0, 0, 0};
    D3DXVECTOR2 m_drawSize{0.0f, 0.0f}; // size times the scale curve
    D3DCOLOR m_drawColour = 0;          // colour times the colour curve, as bytes
    D3DXVECTOR2 m_position{0.0f, 0.0f};
    float m_rotation = 0.0f;
    D3DXVECTOR2 m_rotationCentre{0.5f, 0.5f};
    D3DXVECTOR2 m_velocity{0.0f, 0.0f};
    D3DXVECTOR2 m_gravity{0.0f, 0.0f};
    float m_rotationSpeed = 0.0f;
    float m_age = 0.0f;
    float m_lifetime = 0.0f;
    Ostrel::Spline* m_spline = nullptr;
    int32_t m_splineMode = 0;

    std::vector<std::wstring> m_animationNames;
    bool m_syncWithAnimation = true;
    bool m_endWithAnimation = false;
    Ranges m_ranges;
    D3DXVECTOR2 m_startOffset{0.0f, 0.0f};
    D3DXVECTOR2 m_startVelocity{0.0f, 0.0f};
    D3DXVECTOR2 m_size{0.0f, 0.0f};
    Ostrel::MultiInterpolation<D3DXVECTOR2> m_scaleCurve;
    D3DXCOLOR m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    Ostrel::MultiInterpolation<D3DXCOLOR> m_colourCurve;
    D3DXVECTOR2 m_startGravity{0.0f, 0.0f};
    float m_sortKey = RenderObjekt::kLastSortKey;
    std::wstring m_sound;
};

// A fresh number of the visual generator between a and b: r x (a - b) + b.
float particleBetween(const float& a, const float& b);
// Plays a cue of the default sound bank once; an empty or unknown name plays nothing.
void playParticleCue(const std::wstring& name);

} // namespace Solitaire
