#pragma once
// Rings: concentric rings around the middle of the field, each turned by its
// own angle. The player grabs a ring by its band with the left button and
// turns it by moving the pointer around the middle; the game is won as soon
// as every turnable ring stands upright within a tolerance.

#include "minigames/MausMinispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class Ring;

struct RingTeil {
    float m_radiusInner = 0.0f; // the band it is grabbed by, in the entry's radius units
    float m_radiusOuter = 0.0f; // also the drawn size
    float m_angle = 0.0f;       // degrees, clockwise; any value
    Ostrel::Texture2DAnimation* m_animation = nullptr; // own copy, or null (not drawn)
    Ring* m_owner = nullptr;
    bool m_rotierbar = true;
    bool m_startAni = false; // the upright test plays the animation

    RingTeil(const Ostrel::XMLNode& entry, Ring* owner);
    RingTeil(const RingTeil&) = delete;
    RingTeil& operator=(const RingTeil&) = delete;
    ~RingTeil();

    static bool lessOuterRadius(const RingTeil* a, const RingTeil* b);
    void draw(uint32_t colour) const;
};

class Ring : public MausMinispiel {
public:
    explicit Ring(Ostrel::XMLNode& entry);
    ~Ring() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;

    // The pointer's angle about the field's middle in degrees (-90 .. 270),
    // growing clockwise; only its changes are used.
    float getPointerAngle(const D3DXVECTOR2& pixel) const;
    // Whether every turnable ring stands upright; starts the animations of
    // rings that play on the test.
    bool checkAligned();
    Ostrel::SpriteTransform getRingPlacement(const RingTeil& ring) const;

    const std::vector<RingTeil*>& getRinge() const { return m_ringe; }
    RingTeil* getGrabbed() const { return m_grabbed; }
    float getRadiusMax() const { return m_radiusMax; }
    float getDeltaWinkel() const { return m_deltaWinkel; }
    // False for an entry whose radii cannot be laid out (it is only skipped).
    bool isPlayable() const { return m_playable; }

protected:
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void onMouseMoved(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis) override;
    void drawField(Ostrel::GUIWindow& field) override;
    Ostrel::Texture2DAnimation* fieldPicture() const override { return m_background; }

private:
    // Pixels per radius unit of the entry.
    float pixelsPerUnit() const;

    std::vector<RingTeil*> m_ringe;
    Ostrel::Texture2DAnimation* m_background = nullptr;
    RingTeil* m_grabbed = nullptr;
    float m_lastAngle = 0.0f;
    float m_radiusMax = 0.0f;
    float m_deltaWinkel = 2.0f;
    bool m_playable = true;
};

} // namespace Solitaire
