#pragma once
// Sliding puzzle: a grid of tiles with one gap. A click on a tile beside the
// gap slides it in; the puzzle is solved when the gap reaches the goal cell.
// Cells are numbered column by column (cell = column * rows + row).

#include "minigames/MinispielField.h"
#include "minigames/Minispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class Schiebepuzzle_leicht;

// One tile, a tile template or the goal marker.
struct KachelTeil {
    KachelTeil(Ostrel::XMLNode& node, Schiebepuzzle_leicht* owner);
    // A live tile made from a template: its own copy of the picture.
    explicit KachelTeil(const KachelTeil& templ);
    ~KachelTeil();
    KachelTeil& operator=(const KachelTeil&) = delete;

    // Slides there in 1 / rate seconds; a rate of 0 or below jumps.
    void moveTo(const D3DXVECTOR2& target, const double& rate);
    void draw(uint32_t colour) const;

    Ostrel::Texture2DAnimation* m_animation = nullptr;
    PiecePosition m_position;
    Schiebepuzzle_leicht* m_owner = nullptr;
};

class Schiebepuzzle_leicht : public Minispiel {
public:
    explicit Schiebepuzzle_leicht(Ostrel::XMLNode& entry);
    ~Schiebepuzzle_leicht() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;
    void render() override {}

    void onFieldClicked(Ostrel::GUIWindow& window);
    void onFieldDrawn(Ostrel::GUIWindow& window, const bool& drawn);
    // Slides the tile of that cell into the gap beside it; false when none is.
    bool tryMove(const int32_t& column, const int32_t& row, const double& rate);
    Ostrel::SpriteTransform getCellPlacement(const D3DXVECTOR2& position) const;

    // Without tiles, or with fewer than two cells, there is no puzzle.
    bool isPlayable() const { return m_playable; }
    Ostrel::GUIWindow* getField() const { return m_spielfeld; }
    const std::vector<KachelTeil*>& getTiles() const { return m_kacheln; }
    const std::vector<KachelTeil*>& getTemplates() const { return m_vorlagen; }
    KachelTeil* getGoalMarker() const { return m_zielTeil; }
    KachelTeil* tileAt(int32_t column, int32_t row) const;
    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }
    int32_t getGoalCell() const { return m_goalCell; }
    int32_t getEmptyCell() const { return m_emptyCell; }
    float getCooldown() const { return m_cooldown; }

private:
    void clearTiles();

    Ostrel::GUIWindow* m_spielfeld = nullptr;
    std::vector<KachelTeil*> m_kacheln;
    std::vector<KachelTeil*> m_vorlagen;
    std::vector<KachelTeil*> m_grid;
    KachelTeil* m_zielTeil = nullptr;
    float m_cooldown = 0.0f;
    int32_t m_columns = 4;
    int32_t m_rows = 4;
    int32_t m_goalCell = 0;
    int32_t m_emptyCell = 0;
    bool m_playable = true;
};

} // namespace Solitaire
