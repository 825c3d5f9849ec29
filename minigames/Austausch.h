#pragma once
// Swap tiles: pieces of a picture, each with its own slot of a grid, start
// shuffled. A click picks a piece (it turns red), a click on another swaps
// the two; a click on the picked piece drops the pick. Solved when every
// piece is back in its own slot.

#include "core/FRect.h"
#include "core/Interpolation.h"
#include "minigames/Minispiel.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class Austausch;

struct AustauschTeil {
    AustauschTeil(Ostrel::XMLNode& node, Austausch* owner);
    ~AustauschTeil();
    AustauschTeil(const AustauschTeil&) = delete;
    AustauschTeil& operator=(const AustauschTeil&) = delete;

    // Sends the piece to the rectangle (in 1 / rate seconds; at once for a
    // rate of 0 or below) and gives it the slot.
    void moveTo(const FRECT& target, int32_t slot, float rate);
    bool contains(const D3DXVECTOR2& pixel) const;
    float getFrameAspect() const;

    // (left, top, right, bottom) in fractions of the field.
    Ostrel::Interpolation<D3DXVECTOR4, float> m_rect;
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    int32_t m_slot = 0;
    int32_t m_homeSlot = 0;
    Austausch* m_owner = nullptr;
    bool m_selected = false;
};

class Austausch : public Minispiel {
public:
    explicit Austausch(Ostrel::XMLNode& entry);
    ~Austausch() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;
    void render() override {}

    void onFieldClicked(Ostrel::GUIWindow& window);
    void onFieldDrawn(Ostrel::GUIWindow& window, const bool& drawn);

    Ostrel::SpriteTransform getPiecePlacement(const D3DXVECTOR4& rect) const;
    // The slot's rectangle in fractions of the field.
    FRECT slotRect(int32_t slot) const;

    // Fewer than two pieces give nothing to swap.
    bool isPlayable() const { return m_pieces.size() >= 2; }
    Ostrel::GUIWindow* getField() const { return m_field; }
    const std::vector<AustauschTeil*>& getPieces() const { return m_pieces; }
    AustauschTeil* getFirstPick() const { return m_firstPick; }
    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }

private:
    void moveToEnd(AustauschTeil* piece);

    Ostrel::GUIWindow* m_field = nullptr;
    std::vector<AustauschTeil*> m_pieces;
    AustauschTeil* m_firstPick = nullptr;
    AustauschTeil* m_secondPick = nullptr;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    // Slots take the first piece's proportions instead of squares; no key sets it.
    bool m_usePictureAspect = false;
};

} // namespace Solitaire
