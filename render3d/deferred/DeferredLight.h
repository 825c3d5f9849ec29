#pragma once
// A light of the deferred stage: point, directional, spot, or a combination
// that only groups child lights. Lights are read from LIGHT elements, made
// by the console's light commands or copied from a template; they may hang
// on an attach point and then move with it. Shadow settings are kept per
// quality level, and the shadow maps last rendered for the light are kept
// with it so that a shadow that does not change is not drawn again.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "platform/math/D3DXMath.h"
#include "render3d/RenderTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class IDirect3DCubeTexture9;
class IDirect3DSurface9;
class IDirect3DTexture9;

namespace Ostrel {

class AttachPoint;
class XMLNode;

enum DeferredLightType : uint32_t {
    DLT_POINT = 1,
    DLT_DIR = 2,
    DLT_SPOT = 4,
    DLT_COMBINATION = 8,
};

enum DeferredShadowType : uint32_t {
    DST_NONE = 0,
    DST_STATIC = 1,
    DST_TIMED = 2,
    DST_DYNAMIC = 3,
};

class DeferredLight : public NamedObject {
public:
    explicit DeferredLight(XMLNode& node);
    DeferredLight(const std::wstring& name, const int& type);
    // A deep copy of the settings and children; unattached, no stored shadow maps.
    DeferredLight(const DeferredLight& other);
    ~DeferredLight() override;
    DeferredLight& operator=(const DeferredLight&) = delete;

    DeferredLight* clone() const;

    void setAttachPoint(AttachPoint* point);
    AttachPoint* getAttachPoint() const { return m_attachPoint; }
    void onAttachPointDestroyed(NamedObject* object);

    D3DXVECTOR3 getWorldPosition() const;
    D3DXVECTOR3 getWorldDirection() const;
    // The intensity after fading with the camera distance.
    float getIntensity() const;
    uint32_t getShadowMapSize() const;
    // May mark the stored shadow maps as out of date (timed, moved static lights).
    uint32_t getShadowType();
    bool needsShadowUpdate() const;
    bool usesCameraDistance() const { return m_degradeEnabled || m_fadingEnabled; }
    void updateForCamera(const D3DXVECTOR3& cameraPosition);

    uint32_t getChildCount() const { return uint32_t(m_children.size()); }
    DeferredLight* getChild(uint32_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    std::vector<DeferredLight*>& getChildren() { return m_children; }

    // Stored shadow maps: copies taken from the renderer's working maps.
    void releaseShadowMaps();
    void storeDirShadowMaps(const std::vector<IDirect3DSurface9*>& surfaces, const std::vector<D3DXMATRIX>& matrices,
                            const std::vector<float>& positions);
    void storeCubeShadowMap(IDirect3DCubeTexture9*& source);
    void storeSpotShadowMap(IDirect3DSurface9*& source);
    std::vector<IDirect3DTexture9*> getSplitTextures() const { return m_splitTextures; }
    std::vector<D3DXMATRIX> getSplitMatrices() const { return m_splitMatrices; }
    std::vector<float> getSplitPositions() const { return m_splitPositions; }
    IDirect3DTexture9* getStoredSpotMap() const { return m_spotTexture; }
    IDirect3DCubeTexture9* getStoredCubeMap() const { return m_cubeTexture; }

    void onQualityChanged(const MyQuality& level, const MyQuality& old);
    static void setQualityLevel(const MyQuality& level);
    static MyQuality getQualityLevel() { return s_qualityLevel; }
    static sigslot::signal2<const MyQuality&, const MyQuality&> sigQualityLevelChanged;

    // The quality index the shadow tables are read at, after degrading with distance.
    uint32_t effectiveQualityIndex() const;

    // Settings, read directly by the light passes and the shadow-map code.
    uint32_t m_type = DLT_DIR;
    D3DXVECTOR3 m_position{0, 0, 0};
    D3DXVECTOR3 m_direction{0, 1, 0};
    float m_theta = 45.0f;
    float m_radius = 1.0f;
    float m_intensity = 1.0f;
    D3DXCOLOR m_colour{1, 1, 1, 1};
    D3DXCOLOR m_ambient{0, 0, 0, 0};
    bool m_skyLight = false;
    float m_falloffRadius = 1.0f;
    float m_falloffTheta = 1.0f;
    D3DXVECTOR3 m_capturedPosition;
    D3DXVECTOR3 m_capturedDirection;
    uint32_t m_capturedTick = 0;
    uint32_t m_shadowTypes[4] = {0, 0, 0, 0};
    uint32_t m_shadowMapSizes[4] = {0, 128, 256, 512};
    bool m_degradeEnabled = false;
    float m_degradeDistances[3];
    bool m_fadingEnabled = false;
    float m_fadeStart;
    float m_fadeEnd;
    float m_cameraDistance = 0.0f;
    bool m_softShadows = true;
    D3DXVECTOR3 m_shadowDensity{1, 0, 0};
    bool m_shadowDirty = true;
    int32_t m_splitCount = 1;
    float m_splitLambda = 0.85f;
    float m_specular[2] = {1, 1};

private:
    void initDefaults();
    void connectSignals();
    void read(XMLNode& node);

    AttachPoint* m_attachPoint = nullptr;
    IDirect3DTexture9* m_spotTexture = nullptr;
    IDirect3DSurface9* m_spotSurface = nullptr;
    IDirect3DCubeTexture9* m_cubeTexture = nullptr;
    std::vector<IDirect3DTexture9*> m_splitTextures;
    std::vector<IDirect3DSurface9*> m_splitSurfaces;
    std::vector<D3DXMATRIX> m_splitMatrices;
    std::vector<float> m_splitPositions;
    std::vector<DeferredLight*> m_children;

    static MyQuality s_qualityLevel;
};

// A colour of the form AARRGGBB as four floats.
D3DXCOLOR colourFromARGB(uint32_t argb);

} // namespace Ostrel
