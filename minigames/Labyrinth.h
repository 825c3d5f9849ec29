#pragma once
// Shifting labyrinth: a grid of corridor tiles framed by a ring of border
// markers, with one spare tile beside the board. A click on a marker pushes
// the spare into that row or column and the tile pushed out becomes the new
// spare; a click elsewhere turns the spare. Solved when open sides join the
// start cell to the goal cell on the ring.

#include "minigames/MinispielField.h"
#include "minigames/Minispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class Labyrinth;

// A cell of the bordered grid: column 0 and C + 1, row 0 and R + 1 form the ring.
struct LabyrinthCell {
    int32_t column = 0;
    int32_t row = 0;
    bool operator==(const LabyrinthCell& o) const { return column == o.column && row == o.row; }
};

enum LabyrinthSide { kSideTop = 0, kSideRight = 1, kSideBottom = 2, kSideLeft = 3 };

struct LabyrinthTile {
    LabyrinthTile(Ostrel::XMLNode& node, Labyrinth* owner);
    LabyrinthTile(const LabyrinthTile& other);
    ~LabyrinthTile();
    LabyrinthTile& operator=(const LabyrinthTile&) = delete;

    // A quarter turn; the open sides turn with it. A rate of 0 or below turns at once.
    void rotate(bool clockwise, double rate);
    // Quarter turns clockwise (at most four) until the angle is within 20 degrees of the given one.
    void rotateTo(float angle, double rate);
    void draw(uint32_t colour) const;

    PiecePosition m_position;
    Ostrel::Interpolation<float, float> m_angle;
    bool m_openSides[4] = {false, false, false, false};
    Ostrel::Texture2DAnimation* m_animation = nullptr;
    Labyrinth* m_owner = nullptr;
};

class Labyrinth : public Minispiel {
public:
    explicit Labyrinth(Ostrel::XMLNode& entry);
    ~Labyrinth() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;
    void render() override {}

    void onFieldClicked(Ostrel::GUIWindow& window);
    void onFieldRightClicked(Ostrel::GUIWindow& window);
    void onFieldDrawn(Ostrel::GUIWindow& window, const bool& drawn);

    // Pushes the spare in from the marker at that border cell.
    void pushTile(int32_t column, int32_t row, double rate);
    // Border index (any integer, taken modulo the ring) to its cell: the top
    // row left to right, the right column top down, the bottom row left to
    // right, the left column top down.
    LabyrinthCell getBorderCell(int32_t index) const;
    bool isConnected(const LabyrinthCell& a, const LabyrinthCell& b) const;
    bool isPathComplete(const LabyrinthCell& start, const LabyrinthCell& goal);
    Ostrel::SpriteTransform getTilePlacement(const D3DXVECTOR2& position, float angle) const;

    // Without tile kinds, markers or cells there is no labyrinth.
    bool isPlayable() const { return m_playable; }
    Ostrel::GUIWindow* getField() const { return m_field; }
    int32_t getColumns() const { return m_columns; }
    int32_t getRows() const { return m_rows; }
    LabyrinthTile* tileAt(int32_t column, int32_t row) const;
    LabyrinthTile* getSpare() const { return m_spare; }
    LabyrinthCell getStartCell() const { return m_startCell; }
    LabyrinthCell getGoalCell() const { return m_goalCell; }
    const std::vector<LabyrinthTile*>& getTiles() const { return m_tiles; }
    const std::vector<LabyrinthTile*>& getTileKinds() const { return m_tileKinds; }
    const std::vector<float>& getKindThresholds() const { return m_kindThresholds; }
    const std::vector<LabyrinthTile*>& getBorderTiles() const { return m_borderTiles; }
    D3DXVECTOR2 getSpareHome() const { return m_spareHome; }

private:
    bool inside(const LabyrinthCell& c) const;
    size_t cellIndex(int32_t column, int32_t row) const { return size_t(column * (m_rows + 2) + row); }
    void expandCell(const LabyrinthCell& cell);
    void clearMarks();
    void dealBoard();
    void pickStartAndGoal();

    Ostrel::GUIWindow* m_field = nullptr;
    std::vector<LabyrinthTile*> m_tileKinds;
    std::vector<float> m_kindThresholds;
    LabyrinthTile* m_entranceTile = nullptr;
    LabyrinthTile* m_startTile = nullptr;
    LabyrinthTile* m_goalTile = nullptr;
    std::vector<LabyrinthTile*> m_borderTiles;
    std::vector<LabyrinthTile*> m_tiles;
    LabyrinthTile* m_spare = nullptr;
    std::vector<LabyrinthTile*> m_grid;
    std::vector<int32_t> m_marks;
    int32_t m_columns = 4;
    int32_t m_rows = 4;
    LabyrinthCell m_startCell;
    LabyrinthCell m_goalCell;
    D3DXVECTOR2 m_spareHome{-1.0f, 2.5f};
    bool m_playable = true;
};

} // namespace Solitaire
