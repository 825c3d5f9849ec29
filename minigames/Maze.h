#pragma once
// The maze: rooms laid out once from a small mask texture (opaque texels are
// rooms, the first green one the start, blue ones the goals), walls
// regenerated as a perfect maze at every reset. The player presses rooms to
// build a path from the start through open passages up to a goal.

#include "graphics2d/SpriteTransform.h"
#include "minigames/MausMinispiel.h"

#include <cstdint>
#include <string>
#include <vector>

class ID3DXLine;

namespace Ostrel {
class Texture2D;
class Texture2DAnimation;
} // namespace Ostrel

namespace Solitaire {

class Maze : public MausMinispiel {
public:
    struct Group;

    struct Raum {
        struct Edge {
            Raum* m_neighbour = nullptr;
            bool m_open = false;
        };

        // The prototype from a "RAUM" entry.
        Raum(Ostrel::XMLNode& entry, Maze* maze);
        // A room of the grid: a copy of the prototype at that place.
        Raum(const Raum& prototype, const D3DXVECTOR2& position);
        ~Raum();
        Raum& operator=(const Raum&) = delete;

        void setNeighbour(Raum* room, uint32_t side, bool wayBack);
        void openTo(Raum* room, bool wayBack);
        bool isOpenTo(const Raum* room) const;
        Raum* openGoalNeighbour() const;
        bool hitTest(const D3DXVECTOR2& pixel) const;
        void draw(const D3DXCOLOR& tint, bool withoutEdges) const;
        void drawWalls(const D3DXCOLOR& tint, ID3DXLine* line) const;

        std::wstring m_name;
        D3DXVECTOR2 m_position{0.0f, 0.0f};
        std::vector<Edge> m_edges;
        std::vector<Ostrel::Texture2DAnimation*> m_edgeAnimations;
        Ostrel::Texture2DAnimation* m_startAnimation = nullptr;
        Ostrel::Texture2DAnimation* m_zielAnimation = nullptr;
        Ostrel::Texture2DAnimation* m_background = nullptr;
        Ostrel::Texture2DAnimation* m_markAnimation = nullptr;
        Group* m_group = nullptr;
        int32_t m_edgeCount = 3;
        float m_delta = 0.0f;
        float m_length = 0.0f;
        Maze* m_maze = nullptr;
        bool m_onPath = false;
        D3DXCOLOR m_markColor{1.0f, 0.0f, 0.0f, 1.0f};
        D3DXCOLOR m_startColor{0.0f, 1.0f, 0.0f, 1.0f};
        D3DXCOLOR m_zielColor{0.0f, 0.0f, 1.0f, 1.0f};
        bool m_isStart = false;
        bool m_isZiel = false;
        uint32_t m_distance = 0xFFFFFFFFu;
    };

    struct Group {
        std::vector<Raum*> m_rooms;
        bool m_done = false;
    };

    explicit Maze(Ostrel::XMLNode& entry);
    ~Maze() override;

    void update(const double& dt) override;
    void reset() override;

    // Makes and links the rooms from the mask; the only place rooms are made.
    void buildRooms(Ostrel::Texture2D& mask, const D3DXVECTOR2& size);
    // A new maze over the rooms: spanning tree, extra openings, distances, goal.
    void generate();
    // The cell at that corner in pixels (top-left form, or centred).
    Ostrel::SpriteTransform cellPlacement(const D3DXVECTOR2& corner, bool centred) const;

    const std::vector<Raum*>& getRooms() const { return m_rooms; }
    const std::vector<Raum*>& getPath() const { return m_path; }
    Raum* getStart() const { return m_start; }
    Raum* getZiel() const { return m_ziel; }
    const D3DXVECTOR2& getSize() const { return m_size; }
    int32_t getDrawMode() const { return m_drawMode; }
    bool isFast() const { return m_fast; }
    ID3DXLine* getLine() const { return m_line; }

protected:
    void onMouseDown(Ostrel::MouseState& mouse, const Ostrel::OstrelMouseButton& button) override;
    void drawField(Ostrel::GUIWindow& field) override;
    Ostrel::Texture2DAnimation* fieldPicture() const override { return m_background; }

private:
    void onDeviceLost();
    void onDeviceReset();
    void clearRooms();
    void clearGroups();
    void cutPathTo(size_t length);
    void walk(Raum* cur, const D3DXVECTOR2& pixel);
    bool pathWins() const;

    std::vector<Raum*> m_rooms;
    std::vector<Group*> m_groups;
    Raum* m_prototype = nullptr;
    Ostrel::Texture2DAnimation* m_background = nullptr;
    ID3DXLine* m_line = nullptr;
    D3DXVECTOR2 m_size{2.0f, 2.0f};
    int32_t m_drawMode = -1;
    Raum* m_start = nullptr;
    Raum* m_ziel = nullptr;
    bool m_multipleGoals = false;
    int32_t m_kreuzungen = 0;
    std::vector<Raum*> m_path;
    bool m_fast = false;
    std::wstring m_fontName = L"default";
    std::wstring m_fontStyle = L"default";
};

} // namespace Solitaire
