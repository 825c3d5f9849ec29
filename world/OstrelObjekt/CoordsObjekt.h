#pragma once
// The editor's coordinate frame: up to ten world objects of its own (three
// world axes, three local axes, the move, scale, rotate and velocity
// handles) built from its entry, placed with the frame and drawn over
// everything else with the depth test off. The children belong to the frame
// alone: neither registered nor in the scene graph.

#include "world/OstrelObjekt/BaseObjekt.h"

#include <array>

namespace Ostrel {

class CoordsObjekt : public WorldObjekt {
public:
    // Which handle is shown.
    enum EditMode { EDIT_NONE = 0, EDIT_MOVE = 1, EDIT_SCALE = 2, EDIT_ROTATE = 3, EDIT_VELOCITY = 4 };
    // An axis mode that hides the world axes.
    static constexpr int32_t kHideWorldAxes = 3;

    CoordsObjekt(XMLNode& node, ObjektManager* manager);
    // Copies of the source's children; no handle shown.
    CoordsObjekt(const CoordsObjekt& source);
    ~CoordsObjekt() override;
    CoordsObjekt& operator=(const CoordsObjekt&) = delete;

    WorldObjekt* clone() override { return new CoordsObjekt(*this); }
    void render(Camera* camera) override;
    void calcBoundingBox() override;
    void calcBoundingSphere() override;
    bool setPosition(const D3DXVECTOR3& position) override;
    void calcCameraParams(Camera& camera, const D3DXVECTOR3* position) override;
    void setAlpha(const float& alpha) override;
    void getTechnique(const int32_t& kind, const int32_t& quality) override;
    // The common part, "COORDS" and each child's own entry under "COORDS_DATA".
    void save(XMLNode& node) override;

    void setEditMode(int32_t mode) { m_editMode = mode; }
    int32_t getEditMode() const { return m_editMode; }
    void setAxisMode(int32_t mode) { m_axisMode = mode; }
    int32_t getAxisMode() const { return m_axisMode; }

    WorldObjekt* getWorldX() const { return m_worldX; }
    WorldObjekt* getWorldY() const { return m_worldY; }
    WorldObjekt* getWorldZ() const { return m_worldZ; }
    WorldObjekt* getLokalX() const { return m_lokalX; }
    WorldObjekt* getLokalY() const { return m_lokalY; }
    WorldObjekt* getLokalZ() const { return m_lokalZ; }
    WorldObjekt* getMove() const { return m_move; }
    WorldObjekt* getScaleHandle() const { return m_scaleHandle; }
    WorldObjekt* getRotate() const { return m_rotate; }
    WorldObjekt* getVelocity() const { return m_velocity; }

private:
    // The children in the order every operation visits them, nulls included.
    std::array<WorldObjekt*, 10> children() const;
    std::array<WorldObjekt*, 6> axes() const;

    WorldObjekt* m_worldX = nullptr;
    WorldObjekt* m_worldY = nullptr;
    WorldObjekt* m_worldZ = nullptr;
    WorldObjekt* m_lokalX = nullptr;
    WorldObjekt* m_lokalY = nullptr;
    WorldObjekt* m_lokalZ = nullptr;
    WorldObjekt* m_move = nullptr;
    WorldObjekt* m_scaleHandle = nullptr;
    WorldObjekt* m_rotate = nullptr;
    WorldObjekt* m_velocity = nullptr;
    int32_t m_editMode = EDIT_NONE;
    int32_t m_axisMode = 0;
};

} // namespace Ostrel
