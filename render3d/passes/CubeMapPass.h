#pragma once
// Draws the scene into the six faces of a cube texture from one centre: the
// frame camera's eye, the middle of a named object, or a position its owner
// sets. Each face is drawn by the pass itself or by the passes it names.

#include "render3d/passes/PassTargets.h"
#include "render3d/passes/RenderPass.h"

#include <vector>

namespace Ostrel {

class LookAtCamera;
class TextureCube;

enum CubeMapSource : int32_t { CMS_CAMERA = 0, CMS_OBJEKT = 1, CMS_POSITION = 2 };

class RenderPassCubeMap : public TargetPass {
public:
    RenderPassCubeMap(XMLNode& node, RenderManager* manager);
    ~RenderPassCubeMap() override;
    void setSceneGraph(SceneGraph* graph) override;
    void setParams(const RenderPassParams& params) override;
    void render(Camera* camera) override;
    void setResourcesCreated(const bool& created) override;
    void createTargets() override;

    void setCubeTexture(TextureCube* texture);
    void setPosition(const D3DXVECTOR3& position, const bool& usePosition);
    void setDepthRange(const double& zNear, const double& zFar);
    void renderFaces(const D3DXVECTOR3& centre);

    TextureCube* getCubeTexture() const { return m_cubeTexture; }
    CubeMapSource getSource() const { return m_source; }
    DWORD getClearFlags() const { return m_clearFlags; }
    const std::vector<RenderPass*>& getSubPasses() const { return m_subPasses; }
    const std::vector<std::wstring>& getSubPassNames() const { return m_subPassNames; }
    LookAtCamera& getFaceCamera(int face) { return *m_faceCameras[face]; }

private:
    // Whether the passes named here lead, through cube passes, back to target.
    bool leadsTo(const RenderPassCubeMap* target, std::vector<const RenderPassCubeMap*>& seen) const;

    TextureCube* m_cubeTexture = nullptr;
    LookAtCamera* m_faceCameras[6] = {};
    std::wstring m_objectName;
    D3DXVECTOR3 m_position{0, 0, 0};
    std::vector<std::wstring> m_subPassNames;
    std::vector<RenderPass*> m_subPasses;
    CubeMapSource m_source = CMS_CAMERA;
    double m_zNear = 0.1;
    double m_zFar = 50.0;
    int32_t m_madeEdge = -1;
    D3DFORMAT m_madeFormat = D3DFMT_UNKNOWN;
    DWORD m_clearFlags = D3DCLEAR_ZBUFFER;
    D3DCOLOR m_clearColour = 0xFFFFFFFF;
    int32_t m_clearStencil = 0;
    float m_clearDepth = 1.0f;
    bool m_renderingFaces = false;
};

} // namespace Ostrel
