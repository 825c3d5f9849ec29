#pragma once
// One screen-space step of the post-processing chain, read from a
// POSTEFFECT block: numbered parameters and the short names (string
// mappings) that address them, extra passes, constant-float blocks, static
// textures, and the enable / priority / skip rules that decide whether it runs.

#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class Camera;
class D3DInterface;
class DeferredRenderer;
class Effect;
class PostEffectRenderer;
class StaticPostEffectTexture;
class XMLNode;

struct PostEffectParamInfo {
    std::wstring mappingString; // left empty by the effect, filled by the manager
    std::wstring effectName;
    std::wstring paramName;
    int32_t kind = 0;
};

struct PostEffectExtraPass {
    std::wstring name;
    uint32_t clearColor = 0xFF000000;
    uint32_t format = 21;
    std::string handleName = "g_Textur_EXTRA";
    uint32_t useType = 3; // bit 0 forward, bit 1 deferred
};

struct PostEffectConstantFloats {
    enum Type : int32_t { Float = 0, Float2 = 1, Float2Texel = 2, Float3 = 3, Float4 = 4 };
    std::vector<float> data; // prepared for upload when the effect binds
    uint32_t itemCount = 0;
    uint32_t bytesPerItem = 4;
    int32_t type = Float;
    std::vector<std::string> fillNames;
    bool setAlways = false;
    std::vector<D3DXVECTOR4> values;
};

// Mapping kinds: what a MAPPING word addresses.
enum PostEffectMappingKind : int32_t {
    PEM_FLOAT = 0,
    PEM_VECTOR = 1,
    PEM_VECTOR_X = 2,
    PEM_VECTOR_W = 5,
    PEM_SCALE_X = 6,
    PEM_SCALE_Y = 7,
    PEM_SCALE_XY = 8,
    PEM_INV_SCALE_X = 9,
    PEM_INV_SCALE_Y = 10,
    PEM_INV_SCALE_XY = 11,
    PEM_MATRIX = 12,
    PEM_M_11 = 13,
    PEM_M_44 = 28,
    PEM_ENABLE = 29,
};

// The kind of a MAPPING word (exact), or -1.
int32_t postEffectMappingKind(const std::wstring& word);

class PostEffect : public NamedObject {
public:
    static constexpr uint32_t kParams = 5;

    PostEffect(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred);
    ~PostEffect() override;
    PostEffect& operator=(const PostEffect&) = delete;

    virtual PostEffect* clone();
    virtual bool registerExtraPasses();
    virtual bool unregisterExtraPasses();
    virtual void render(Camera* camera);
    // Looks the effect up by name; ready when it has a compiled effect.
    virtual void bindEffect();
    virtual void advanceTime(const double& dt);
    // Prepares and uploads the constant floats for the new render size.
    virtual void onRenderSizeChanged();
    // Slot of the effect's reload: binds again.
    void onEffectReloaded(Effect* effect);
    // Uploads the constant-float blocks whose set-always flag equals the argument.
    void uploadConstantFloats(const bool& setAlways);
    static void prepareConstantFloats(PostEffectConstantFloats& block, const int32_t& width, const int32_t& height);
    virtual PostEffect* findByName(const std::wstring& name);
    virtual bool setParamFloat(const std::wstring& name, const float& value);
    virtual bool setParamVector(const std::wstring& name, const D3DXVECTOR4& value);
    virtual bool setParamMatrix(const std::wstring& name, const D3DXMATRIX& value);
    // Indexes 0 to 4; others are ignored.
    virtual void setVectorParam(const D3DXVECTOR4& value, const uint32_t& index);
    virtual void setFloatParam(const float& value, const uint32_t& index);
    virtual void setMatrixParam(const D3DXMATRIX& value, const uint32_t& index);
    // Not found: -1.0, (-1, -1, -1, -1), sixteen -1.0.
    virtual float getParamFloat(const std::wstring& name);
    virtual D3DXVECTOR4 getParamVector(const std::wstring& name);
    virtual D3DXMATRIX getParamMatrix(const std::wstring& name);
    virtual D3DXVECTOR4 getVectorParam(const uint32_t& index);
    virtual float getFloatParam(const uint32_t& index);
    virtual D3DXMATRIX getMatrixParam(const uint32_t& index);
    virtual void updateFromCamera(Camera*) {}
    virtual void afterRender(Camera*) {}
    virtual void setSkipPriority(const uint32_t& priority);
    virtual uint32_t getSkipPriority() { return m_skipPriority; }
    virtual void setSkipLevel(const uint32_t& level);
    virtual void setEnabled(const bool& enabled);
    virtual bool isEnabled() { return m_enabled; }
    virtual void setDeferred(const bool& deferred) { m_deferred = deferred; }
    virtual bool isActive();

    std::vector<PostEffectParamInfo> listStringMappings() const;
    int32_t getPriority() const { return m_priority; }
    // held: the list adopts the caller's reference; otherwise it takes its own.
    void addStaticTexture(StaticPostEffectTexture* texture, const bool& held);
    void clearStaticTextures();

    const std::wstring& getEffectName() const { return m_effectName; }
    Effect* getEffect() const { return m_effect; }
    bool isReady() const { return m_ready; }
    bool isDeferred() const { return m_deferred; }
    bool getMakeOriginal() const { return m_makeOriginal; }
    uint32_t getClearColor() const { return m_clearColor; }
    bool getClearTarget() const { return m_clearTarget; }
    bool getSetMatrices() const { return m_setMatrices; }
    uint32_t getSkipLevel() const { return m_skipLevel; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    float getTime() const { return m_time; }
    bool areExtraPassesRegistered() const { return m_extraPassesRegistered; }
    const std::vector<PostEffectExtraPass>& getExtraPasses() const { return m_extraPasses; }
    const std::vector<PostEffectConstantFloats>& getConstantFloats() const { return m_constantFloats; }
    const std::vector<StaticPostEffectTexture*>& getStaticTextures() const { return m_staticTextures; }
    PostEffectRenderer* getRenderer() const { return m_renderer; }

protected:
    // Only for clone.
    PostEffect(const PostEffect& other);
    bool runs() const { return m_enabled && m_skipLevel <= m_skipPriority; }
    // Grows (+1) or shrinks (-1) the active counters of the effect's extra passes.
    void changeActiveUsers(int32_t sign);

    bool baseSetParamFloat(const std::wstring& name, const float& value);
    bool baseSetParamVector(const std::wstring& name, const D3DXVECTOR4& value);
    bool baseSetParamMatrix(const std::wstring& name, const D3DXMATRIX& value);

    D3DInterface* m_device = nullptr;
    PostEffectRenderer* m_renderer = nullptr;
    Effect* m_effect = nullptr;
    std::wstring m_effectName;
    std::vector<PostEffectExtraPass> m_extraPasses;
    // mapping text -> (kind, index)
    std::unordered_map<std::wstring, std::pair<int32_t, uint32_t>> m_mappings;
    std::vector<StaticPostEffectTexture*> m_staticTextures;
    std::array<D3DXVECTOR4, kParams> m_vectors{};
    std::array<float, kParams> m_floats{};
    std::array<D3DXMATRIX, kParams> m_matrices{};
    float m_time = 0.f;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    bool m_makeOriginal = true;
    bool m_ready = false;
    bool m_bindAttempted = false;
    bool m_enabled = true;
    bool m_setMatrices = false;
    bool m_extraPassesRegistered = false;
    int32_t m_priority = 1500;
    uint32_t m_skipPriority = 0xFFFFFFFFu;
    uint32_t m_skipLevel = 0;
    bool m_deferred = false;
    DeferredRenderer* m_deferredRenderer = nullptr;
    uint32_t m_clearColor = 0xFF000000;
    bool m_clearTarget = true;
    std::vector<PostEffectConstantFloats> m_constantFloats;
    // Effect handles of the numbered parameters ("g_Vec4_Param1" ...), null when not registered.
    std::array<const char*, kParams> m_vectorHandles{};
    std::array<const char*, kParams> m_floatHandles{};
    std::array<const char*, kParams> m_matrixHandles{};
};

} // namespace Ostrel
