#pragma once
// Building: a grid of square cells in the middle of the field, shapes lying
// around it. A shape is a block of cells, each cut along its diagonals into
// four triangles that may be filled. The player drags shapes with the left
// button; a shape dropped over the grid snaps to the nearest cell corner.
// The game is won when, after a drop, every shape lies wholly on the grid and
// no two shapes fill the same triangle.

#include "minigames/MausMinispiel.h"

#include <cstdint>
#include <vector>

namespace Ostrel {
class SpriteTransform;
class Texture2DAnimation;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class Bauen;

// The triangles of a cell, each between the cell's middle and one edge.
constexpr int32_t kBauenTop = 1;
constexpr int32_t kBauenRight = 2;
constexpr int32_t kBauenBottom = 4;
constexpr int32_t kBauenLeft = 8;

struct BauenTeil {
    D3DXVECTOR2 m_position{0.0f, 0.0f}; // top-left corner, field fractions
    std::vector<int32_t> m_werte;       // cell masks row by row
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_cellX = -1; // grid cell of the top-left cell, -1 off the grid
    int32_t m_cellY = -1;
    Ostrel::Texture2DAnimation* m_animation = nullptr; // own copy, or null (not drawn)
    Bauen* m_owner = nullptr;

    BauenTeil(Ostrel::XMLNode& entry, Bauen* owner);
    BauenTeil(const BauenTeil&) = delete;
    BauenTeil& operator=(const BauenTeil&) = delete;
    ~BauenTeil();

    // The mask of a cell; 0 outside the shape.
    int32_t cell(int32_t column, int32_t row) const;
    void draw(uint32_t colour) const;
};

class Bauen : public MausMinispiel {
public:
    // The largest grid or shape side an entry may ask for.
    static constexpr int32_t kMaxSide = 64;

    explicit Bauen(Ostrel::XMLNode& entry);
    ~Bauen() override;

    void update(const double& dt) override;
    void buildGUI() override;
    void reset() override;

    // A top-left corner (field fractions) with a size in cells, in pixels.
    Ostrel::SpriteTransform getPlacement(const D3DXVECTOR2& corner, float columns, float rows) const;
    // The top-left corner of a grid cell, field fractions.
    D3DXVECTOR2 gridCellCorner(int32_t column, int32_t row) const;
    // Keeps a free corner inside the field for a shape of that size.
    D3DXVECTOR2 limitToField(const BauenTeil& shape, D3DXVECTOR2 corner) const;
    // Snaps the shape to the grid cell nearest its corner, or marks it off the grid.
    void snap(BauenTeil& shape) const;
    // Every shape wholly on the grid, no triangle filled twice.
    bool checkGrid();

    const std::vector<BauenTeil*>& getTeile() const { return m_teile; }
    BauenTeil* getDragged() const { return m_dragged; }
    int32_t getGridWidth() const { return m_gridWidth; }
    int32_t getGridHeight() const { return m_gridHeight; }
    D3DXVECTOR2 getSpace() const { return m_space; }
    D3DXVECTOR2 getGridOrigin() const { return m_gridOrigin; }
    const std::vector<int32_t>& getGrid() const { return m_grid; }
    bool isPlayable() const { return m_playable; }

protected:
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void onMouseUp(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void onMouseMoved(Ostrel::MouseState& mouse, const Ostrel::OstrelAchse& axis) override;
    void drawField(Ostrel::GUIWindow& field) override;
    Ostrel::Texture2DAnimation* fieldPicture() const override { return m_background; }
    bool fieldShowsPicture() const override { return true; }

private:
    // Whether the pointer lies in a filled triangle of the shape.
    bool hits(const BauenTeil& shape, const D3DXVECTOR2& pointer) const;
    // The dragged shape's corner for the pointer, limited to the field.
    D3DXVECTOR2 dragCorner(const D3DXVECTOR2& pointer) const;
    void moveToEnd(BauenTeil* shape);
    void moveToFront(BauenTeil* shape);

    std::vector<BauenTeil*> m_teile;
    Ostrel::Texture2DAnimation* m_background = nullptr;
    BauenTeil* m_dragged = nullptr;
    D3DXVECTOR2 m_grabOffset{0.0f, 0.0f}; // pixels
    std::vector<int32_t> m_grid;
    int32_t m_gridWidth = 0;
    int32_t m_gridHeight = 0;
    D3DXVECTOR2 m_space{0.75f, 0.75f};
    D3DXVECTOR2 m_gridOrigin{0.125f, 0.125f};
    bool m_playable = true;
};

} // namespace Solitaire
