#pragma once
// Rotating tiles: a picture cut into a grid of pieces that stay in place but
// start turned by quarter turns. A left click turns a piece clockwise, a
// right click counter-clockwise; solved when every piece stands upright.

#include "core/FRect.h"
#include "core/Interpolation.h"
#include "minigames/Minispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class Drehbild;

struct DrehbildTeil {
    DrehbildTeil(Drehbild* owner, Ostrel::Texture2DAnimation* animation, const FRECT& rect);
    ~DrehbildTeil();
    DrehbildTeil(const DrehbildTeil&) = delete;
    DrehbildTeil& operator=(const DrehbildTeil&) = delete;

    bool contains(const D3DXVECTOR2& pixel) const;

    // Degrees, clockwise on the screen; never brought back into 0 .. 360.
    Ostrel::Interpolation<float, float> m_angle;
    // The game's picture, one reference held.
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    // The piece's part of the picture in fractions.
    FRECT m_rect{0.0f, 0.0f, 0.0f, 0.0f};
    Drehbild* m_owner = nullptr;
};

class Drehbild : public Minispiel {
public:
    explicit Drehbild(Ostrel::XMLNode& entry);
    ~Drehbild() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;
    void render() override {}

    void onFieldClicked(Ostrel::GUIWindow& window);
    void onFieldRightClicked(Ostrel::GUIWindow& window);
    void onFieldDrawn(Ostrel::GUIWindow& window, const bool& drawn);

    Ostrel::SpriteTransform getPiecePlacement(const FRECT& rect, float angle) const;
    bool allUpright() const;

    // A grid without cells has nothing to turn.
    bool isPlayable() const { return m_playable; }
    Ostrel::GUIWindow* getField() const { return m_field; }
    const std::vector<DrehbildTeil*>& getPieces() const { return m_pieces; }
    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }
    // The part of the picture's texture the piece shows (pixels).
    RECT pieceSource(const DrehbildTeil& piece) const;

private:
    void turn(Ostrel::GUIWindow& window, bool clockwise);

    Ostrel::GUIWindow* m_field = nullptr;
    std::vector<DrehbildTeil*> m_pieces;
    int32_t m_columns = 4;
    int32_t m_rows = 4;
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    bool m_useAnimationAspect = false;
    bool m_playable = true;
};

} // namespace Solitaire
