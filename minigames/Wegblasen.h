#pragma once
// Blowing: objects lie at random places on a field; while a mouse button is
// held over the field, every object near the pointer is pushed away from it,
// harder the longer the button is held and the closer the object. Objects
// glide, brake and stop at the border; the game is won when every object
// touches the border at the same moment.

#include "minigames/MausMinispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class Wegblasen;

// A pair value of an entry: one number sets both, a second the second; a
// missing key keeps both.
void readMausPair(const Ostrel::XMLNode& node, const wchar_t* key, float& first, float& second);

// One object: places and sizes in field fractions, speeds in field fractions
// per second.
struct WegblasenTeil {
    D3DXVECTOR2 m_force{0.0f, 0.0f};
    D3DXVECTOR2 m_velocity{0.0f, 0.0f};
    D3DXVECTOR2 m_position{0.0f, 0.0f};
    D3DXVECTOR2 m_size{0.0f, 0.0f};
    float m_rotation = 0.0f; // degrees
    float m_mass = 1.0f;
    float m_brems = 1.0f;
    Ostrel::Texture2DAnimation* m_animation = nullptr; // own copy, or null (not drawn, still moves)
    Wegblasen* m_owner = nullptr;

    WegblasenTeil(const Ostrel::XMLNode& entry, Wegblasen* owner);
    // A copy with its own copy of the animation; the place comes from the next reset.
    WegblasenTeil(const WegblasenTeil& other);
    WegblasenTeil& operator=(const WegblasenTeil&) = delete;
    ~WegblasenTeil();

    // Whether one of its edges lies on the field's border.
    bool touchesBorder() const;
    void draw(uint32_t colour) const;
};

class Wegblasen : public MausMinispiel {
public:
    explicit Wegblasen(Ostrel::XMLNode& entry);
    ~Wegblasen() override;

    void update(const double& dt) override;
    void reset() override;
    void hide() override;

    // The distance of a field point from the pointer, and the offset from the
    // pointer to it in d; without the pointer over the field d is (0, 0) and
    // the distance the largest float.
    float getPointerOffset(const D3DXVECTOR2& point, D3DXVECTOR2& d) const;
    // Where an object is drawn (pixels), turned about its middle.
    Ostrel::SpriteTransform getPlacement(const WegblasenTeil& object) const;

    const std::vector<WegblasenTeil*>& getObjekte() const { return m_objekte; }
    float getStrength() const { return m_strength; }
    float getPressTime() const { return m_pressTime; }
    bool isBlowing() const { return m_blowing; }
    float getPow() const { return m_pow; }
    Ostrel::Texture2DAnimation* getBackground() const { return m_background; }
    Ostrel::Texture2DAnimation* getMouseAni() const { return m_mouseAni; }

protected:
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void drawField(Ostrel::GUIWindow& field) override;
    Ostrel::Texture2DAnimation* fieldPicture() const override { return m_background; }
    bool fieldShowsPicture() const override { return true; }

private:
    // Whether the pointer is over the field (edges included), and where as a field fraction.
    bool pointerOnField(D3DXVECTOR2* fraction) const;

    std::vector<WegblasenTeil*> m_objekte;
    Ostrel::Texture2DAnimation* m_background = nullptr;
    Ostrel::Texture2DAnimation* m_mouseAni = nullptr;
    float m_strength = 0.0f;
    float m_strengthMin = 0.0f;
    float m_strengthMax = 0.0f;
    float m_pressTime = 0.0f;
    float m_strengthTimerStart = 1.0f;
    float m_strengthTimerEnd = 1.0f;
    bool m_blowing = false;
    float m_pow = 1.0f;
};

} // namespace Solitaire
