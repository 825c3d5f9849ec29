#pragma once
// The world object every object of the 3D world derives from: name and
// reference count, a transform with its world matrix and change signals,
// lazily computed bounds, the render settings of the passes and the instance
// group of objects copied from one another. The render pipeline sees it as
// its BaseObjekt; cameras follow it as an AttachPointOwner.

#include "core/BoundingVolumes.h"
#include "core/Sigslot.h"
#include "core/data/XMLNode.h"
#include "platform/math/D3DXMath.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/AttachPoint.h"
#include "render3d/camera/AttachPointOwner.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ostrel {

class Camera;
class DeferredLight;
class DeferredRenderer;
class PlayingSoundCue;
class SoundInterface;
class Effect;
class EffectBundle;
class ObjektManager;
class OctreeNode;
class TextureCube;
class WorldSceneGraph;
class XMLNode;

// One entry of an object's pass filter: a pass (or a step nested in a pass)
// and the entries for the next name of a pass path.
class RenderPassEntry {
public:
    RenderPassEntry() = default;
    explicit RenderPassEntry(const XMLNode& node);

    // 1 admits, -1 refuses, 0 does not speak to the path.
    int32_t match(const std::vector<std::wstring>& path, size_t level) const;
    // The pass name becomes the element's name, the nested entries its children.
    void save(XMLNode& node) const;

    bool m_enabled = true;
    std::wstring m_name;
    std::vector<RenderPassEntry> m_children;
};

class RenderPassList {
public:
    RenderPassList() = default;
    explicit RenderPassList(const XMLNode& node);

    // The last entry that speaks to the path decides; else the default.
    bool isEnabled(const std::vector<std::wstring>& path) const;
    void save(XMLNode& node) const;

    std::vector<RenderPassEntry> m_entries;
    bool m_default = false;
};

// The four "FAR_DIST" distances.
struct FarDistance {
    float nearStart = 0.0f;
    float nearEnd = 0.0f;
    float farStart = FLT_MAX;
    float farEnd = FLT_MAX;
};

// Reads a "FAR_DIST" value into the switch and distances; an empty value changes nothing.
void parseFarDistance(const std::wstring& value, bool& enabled, FarDistance& distance);
// A packed AARRGGBB colour as four floats.
D3DXCOLOR colorFromArgb(uint32_t argb);
// Heading about y, attitude about z, bank about x, in degrees; not normalised.
D3DXQUATERNION quaternionFromEuler(float heading, float attitude, float bank);
// Read-backs of a rotation, in degrees: (heading, attitude, bank) and (yaw, pitch, roll) in [0, 360).
D3DXVECTOR3 eulerFromQuaternion(const D3DXQUATERNION& rotation);
D3DXVECTOR3 yawPitchRollFromQuaternion(const D3DXQUATERNION& rotation);

// The permutation a technique kind asks for; empty for a kind outside the table.
std::wstring permutationForTechnique(int32_t kind, int32_t quality);

class WorldObjekt : public BaseObjekt, public AttachPointOwner {
public:
    static constexpr int32_t kNeverStamped = INT_MIN;
    static constexpr int32_t kNoPassKind = -1;

    // A light of the deferred stage on a point in the object's space: made
    // from its template when first switched on, handed to the renderer while
    // it burns, between the times of day "LIGHT_ON" and "LIGHT_OFF".
    class LightAttachPoint : public AttachPoint {
    public:
        explicit LightAttachPoint(XMLNode& node);
        // No light yet, switched off; the times as the source's.
        LightAttachPoint(const LightAttachPoint& other);
        ~LightAttachPoint() override;
        LightAttachPoint& operator=(const LightAttachPoint&) = delete;

        void switchOn();
        void switchOff();
        void save(XMLNode& node) override;
        // New effective times around the bases, within the spreads, from two deal draws.
        void drawEffectiveTimes();

        const std::wstring& getLightName() const { return m_lightName; }
        DeferredLight* getLight() const { return m_light; }
        bool isOn() const { return m_on; }
        float getOnTime() const { return m_onTime; }
        float getOffTime() const { return m_offTime; }
        float getOnTimeSpread() const { return m_onTimeSpread; }
        float getOffTimeSpread() const { return m_offTimeSpread; }

    private:
        std::wstring m_lightName;
        DeferredLight* m_light = nullptr;
        float m_offTime = 1.5f;
        float m_offTimeBase = 1.5f;
        float m_offTimeSpread = 0.0f;
        float m_onTime = 3.5f;
        float m_onTimeBase = 3.5f;
        float m_onTimeSpread = 0.0f;
        bool m_on = false;
    };

    // A named entry of a sound bank and cue the object plays at its place.
    class PlayableSound : public NamedObject {
    public:
        explicit PlayableSound(XMLNode& node);
        PlayableSound(const PlayableSound& other);
        ~PlayableSound() override;
        PlayableSound& operator=(const PlayableSound&) = delete;

        void save(XMLNode& node) override;
        void stopAll();
        void onCueStopped(PlayingSoundCue& cue);
        void addCue(PlayingSoundCue* cue, WorldObjekt** requester);

        const std::wstring& getSoundbank() const { return m_soundbank; }
        const std::wstring& getCueName() const { return m_cueName; }
        const std::vector<PlayingSoundCue*>& getPlayingCues() const { return m_playingCues; }

    private:
        std::wstring m_soundbank;
        std::wstring m_cueName;
        std::vector<PlayingSoundCue*> m_playingCues;
        std::vector<WorldObjekt**> m_requesters;
    };

    // Where lights and sounds go; null (the default) finds the engine's
    // deferred renderer and the program's sound service at each use.
    static void setDeferredRenderer(DeferredRenderer* renderer) { s_deferredRenderer = renderer; }
    static DeferredRenderer* getDeferredRenderer();
    static void setSoundService(SoundInterface* sound) { s_soundService = sound; }
    static SoundInterface* getSoundService();

    WorldObjekt(XMLNode& node, ObjektManager* manager);
    // Joins the source's instance group.
    WorldObjekt(const WorldObjekt& source);
    ~WorldObjekt() override;
    WorldObjekt& operator=(const WorldObjekt&) = delete;

    // Writes the common keys.
    void save(XMLNode& node) override;
    // A new copy with one reference for the caller, or null for classes that cannot be copied.
    virtual WorldObjekt* clone() = 0;
    virtual int32_t getCreationStageCount() { return 1; }
    virtual void create(const int32_t& /*stage*/) {}
    virtual void update(Camera& camera, const double& timeStep);
    void render(Camera* /*camera*/) override {}
    virtual bool canInstance() { return false; }
    virtual void drawBoundingBox(const uint32_t& colour, const bool& solid);
    virtual void switchLightsOn();
    virtual void switchLightsOff();
    // Switches each light by its time window; the time is compared with the
    // "LIGHT_ON" and "LIGHT_OFF" times as a plain number.
    virtual void updateLightsByTime(const double& timeOfDay);
    // automatic set switches automatic switching on; false leaves it as it is.
    virtual void setLightsOn(const bool& on, const bool& automatic);
    // The later entry of the name plays as a cue at the world position; the
    // caller owns the returned reference. A requester that holds another
    // object gets nothing.
    virtual PlayingSoundCue* playSound(const std::wstring& name, WorldObjekt** requester);
    // Once in the object's life: a drawn number of drawn ambient names.
    virtual void startAmbientSounds();
    virtual bool intersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const float& maxDistance,
                              float& distance);
    virtual const BoundingBox& getVisibleBoundingBox(Camera& camera);
    virtual void calcBoundingBox() = 0;
    virtual void calcBoundingSphere() = 0;
    virtual bool setPosition(const D3DXVECTOR3& position);
    virtual bool setScale(const D3DXVECTOR3& scale);
    virtual bool setRotationYawPitchRoll(const D3DXVECTOR3& degrees);
    virtual bool setRotationQuaternion(const D3DXQUATERNION& rotation);
    virtual bool setRotationMatrix(const D3DXMATRIX& matrix);
    virtual bool setRotationEuler(const D3DXVECTOR3& degrees);
    virtual bool setTransform(const D3DXMATRIX& matrix);
    virtual void setVelocity(const D3DXVECTOR3& /*velocity*/) {}
    virtual void calcCameraParams(Camera& camera, const D3DXVECTOR3* position);
    virtual void setAlpha(const float& alpha);
    virtual void setLightParams(const D3DXVECTOR3& direction, const D3DXCOLOR& diffuse, const D3DXCOLOR& ambient);
    Effect* getEffect() override { return m_effect; }
    void getTechnique(const int32_t& kind, const int32_t& quality) override;
    bool isInRenderPass(const std::vector<std::wstring>* path) override;
    virtual void setMaskColor(const D3DXCOLOR& colour) { m_maskColor = colour; }
    virtual void updateSoundPositions();

    // Transform.
    void updateWorldMatrix();
    const D3DXVECTOR3& getPosition() override { return m_position; }
    const D3DXVECTOR3& getScale() const { return m_scale; }
    const D3DXQUATERNION& getRotation() const { return m_rotation; }
    const D3DXVECTOR3& getWorldPosition() const { return m_worldPosition; }
    const D3DXMATRIX& getWorldMatrix() override { return m_worldMatrix; }
    const BoundingBox& getBoundingBox() override;
    const BoundingSphere& getBoundingSphere();
    uint32_t getCameraAttachPointCount() override;
    AttachPoint* getCameraAttachPoint(const uint32_t& index) override;
    uint32_t getCameraAttachPointCount() const override;
    AttachPoint* getCameraAttachPoint(uint32_t index) const override;
    NamedObject& getAttachOwnerObject() override { return *this; }
    D3DXVECTOR3 getRotationEuler() const { return eulerFromQuaternion(m_rotation); }
    D3DXVECTOR3 getRotationYawPitchRoll() const { return yawPitchRollFromQuaternion(m_rotation); }

    // Render settings.
    bool isDrawable() override { return m_drawable || !m_visibleInstances.empty(); }
    bool isTransparent() override { return m_transparent || m_alpha < 1.0f || m_farDistEnabled; }
    void setTransformParams(Camera& camera, const D3DXMATRIX* world);
    int32_t getPriority() const { return m_priority; }
    double getCameraDistance() const { return m_cameraDistanceSq; }
    static void setSkyMap(TextureCube* map) { s_skyMap = map; }
    static void setBackgroundMap(TextureCube* map) { s_backgroundMap = map; }
    static void setEnvironmentMap(TextureCube* map) { s_environmentMap = map; }
    static TextureCube* getSkyMap() { return s_skyMap; }
    static TextureCube* getBackgroundMap() { return s_backgroundMap; }
    static TextureCube* getEnvironmentMap() { return s_environmentMap; }

    // Instance groups.
    bool addInstance(WorldObjekt* objekt);
    void setInstanceSource(WorldObjekt* source);
    void onInstanceDestroyed(NamedObject* objekt);
    WorldObjekt* getInstanceSource() { return m_instances.empty() ? m_instanceSource : this; }
    std::unordered_map<uint32_t, WorldObjekt*> getInstances() const { return m_instances; }
    void clearVisibleInstances() { m_visibleInstances.clear(); }
    void addVisibleInstance(WorldObjekt* objekt) { m_visibleInstances.push_back(objekt); }
    const std::vector<WorldObjekt*>& getVisibleInstances() const { return m_visibleInstances; }

    // Scene-graph membership; only the scene graph calls the setters.
    void setSceneGraph(WorldSceneGraph* graph);
    WorldSceneGraph* getSceneGraph() const { return m_sceneGraph; }
    void setOctreeNode(OctreeNode* node);
    OctreeNode* getOctreeNode() const { return m_octreeNode; }

    // Plain accessors of the common keys.
    bool getInsertInSceneGraph() const { return m_insertInSceneGraph; }
    int32_t getMoveWithCamera() const { return m_moveWithCamera; }
    int32_t getBillboard() const { return m_billboard; }
    float getAlpha() const { return m_alpha; }
    const D3DXCOLOR& getMaskColor() const { return m_maskColor; }
    bool isFarDistEnabled() const { return m_farDistEnabled; }
    const FarDistance& getFarDistance() const { return m_farDist; }
    bool getDrawableFlag() const { return m_drawable; }
    EffectBundle* getEffectBundle() const { return m_effectBundle; }
    void setEffectBundle(EffectBundle* bundle) { m_effectBundle = bundle; }
    int32_t getLastPassKind() const { return m_lastPassKind; }
    const RenderPassList& getRenderPasses() const { return m_renderPasses; }
    bool getLightsOn() const { return m_lightsOn; }
    bool getAutoSwitchLights() const { return m_autoSwitchLights; }
    uint32_t getLightType() const { return m_lightType; }
    const std::vector<std::wstring>& getAmbientSounds() const { return m_ambientSounds; }
    uint32_t getAmbientSoundsMin() const { return m_ambientSoundsMin; }
    uint32_t getAmbientSoundsMax() const { return m_ambientSoundsMax; }
    TextureCube* getSkyTexture() const { return m_skyTexture; }
    bool getUseStandardEnv() const { return m_useStandardEnv; }
    const D3DXVECTOR3& getCameraPosition() const { return m_cameraPosition; }
    ObjektManager* getObjektManager() const { return m_objektManager; }
    const std::vector<LightAttachPoint*>& getLightAttachPoints() const { return m_lightAttachPoints; }
    const std::vector<PlayableSound*>& getSounds() const { return m_sounds; }
    bool getAmbientSoundsStarted() const { return m_ambientSoundsStarted; }
    // Marks an instance made from a generator (the tree object it stands at).
    void setGenerated(const std::wstring& generatorName) {
        m_generated = true;
        m_generatorName = generatorName;
    }
    bool isGenerated() const { return m_generated; }
    const std::wstring& getGeneratorName() const { return m_generatorName; }

    sigslot::signal2<WorldObjekt&, const D3DXVECTOR3&> sigPositionChanged;
    sigslot::signal2<WorldObjekt&, const D3DXVECTOR3&> sigScaleChanged;
    sigslot::signal2<WorldObjekt&, const D3DXQUATERNION&> sigRotationChanged;
    sigslot::signal1<WorldObjekt&> sigTransformChanged;

    // Owned by the scene graph's render lists.
    int32_t m_instanceStamp = kNeverStamped;
    int32_t m_lightStamp = kNeverStamped;

protected:
    void placeAsBillboard(Camera& camera);
    // Called after the time of day switched one of the object's lights.
    virtual void onLightSwitchedByTime(bool /*on*/) {}
    // A class writer names its kind: sets "TYPE" on the node, or adds it.
    static void writeType(XMLNode& node, const std::wstring& type);
    // The node's "TEXTURES" child the base writer made (made when missing),
    // for a class that writes textures of its own.
    static XMLNode& texturesNode(XMLNode& node);
    // For a class whose own state is built from its entry and not changed
    // afterwards: keeps its children (copies) and its texture keys as read,
    // and writes them back after the common part under the class's type word.
    void keepClassData(const XMLNode& node, const std::vector<const wchar_t*>& children,
                       const std::vector<const wchar_t*>& textureKeys);
    void writeClassData(XMLNode& node, const std::wstring& type) const;
    // The last sun values handed over, into the current effect.
    void writeLightParams();

    ObjektManager* m_objektManager = nullptr;
    D3DXVECTOR3 m_worldPosition{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_positionOffset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    D3DXMATRIX m_worldMatrix;
    bool m_boundingBoxDirty = true;
    bool m_boundingSphereDirty = true;
    BoundingBox m_boundingBox;
    BoundingSphere m_boundingSphere;
    std::vector<AttachPoint*> m_cameraAttachPoints;
    bool m_autoSwitchLights = true;
    bool m_lightsOn = false;
    uint32_t m_lightType = 0;
    double m_cameraDistanceSq = 0.0;
    bool m_transparent = false;
    float m_alpha = 1.0f;
    D3DXVECTOR3 m_cameraPosition{0.0f, 0.0f, 0.0f};
    FarDistance m_farDist;
    bool m_farDistEnabled = false;
    bool m_drawable = true;
    bool m_generated = false;
    std::wstring m_generatorName;
    Effect* m_effect = nullptr;
    EffectBundle* m_effectBundle = nullptr;
    RenderPassList m_renderPasses;
    TextureCube* m_skyTexture = nullptr;
    bool m_useStandardEnv = false;
    int32_t m_billboard = 0;
    int32_t m_moveWithCamera = 0;
    D3DXMATRIX m_preTransform;
    int32_t m_priority = 0;
    D3DXCOLOR m_maskColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_insertInSceneGraph = true;
    WorldSceneGraph* m_sceneGraph = nullptr;
    OctreeNode* m_octreeNode = nullptr;
    std::unordered_map<uint32_t, WorldObjekt*> m_instances;
    std::vector<WorldObjekt*> m_visibleInstances;
    WorldObjekt* m_instanceSource = nullptr;
    std::vector<std::wstring> m_ambientSounds;
    uint32_t m_ambientSoundsMin = 0;
    uint32_t m_ambientSoundsMax = 0;
    bool m_ambientSoundsStarted = false;
    int32_t m_lastPassKind = kNoPassKind;
    std::vector<LightAttachPoint*> m_lightAttachPoints;
    std::vector<PlayableSound*> m_sounds;
    std::vector<XMLNode> m_keptClassData;
    std::vector<std::pair<std::wstring, std::wstring>> m_keptTextures;
    D3DXVECTOR3 m_sunDirection{0.0f, -1.0f, 0.0f};
    D3DXCOLOR m_sunDiffuse{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXCOLOR m_sunAmbient{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasSunLight = false;

    static TextureCube* s_skyMap;
    static TextureCube* s_backgroundMap;
    static TextureCube* s_environmentMap;
    static DeferredRenderer* s_deferredRenderer;
    static SoundInterface* s_soundService;
};

} // namespace Ostrel
