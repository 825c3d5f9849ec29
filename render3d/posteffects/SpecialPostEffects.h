/*
 * Declares six post effects that are driven through the virtual methods of PostEffect. Each is
 * built from an XML node, then fed through the hooks it overrides: time by advanceTime(), the view
 * by updateFromCamera(), single values by the parameter setters. The copy constructors are
 * protected, so outside code duplicates an effect through clone(), which is called on a PostEffect
 * pointer without knowing the concrete type.
 */
#pragma once
// The post effects with keys and parameters of their own, chosen by the
// TYPE of a POSTEFFECT block: a combination that draws its children, depth
// of field, god rays, a mask that blends three images, motion blur and
// weather streaks.

#include "render3d/posteffects/PostEffect.h"

#include <array>
#include <vector>

namespace Ostrel {

// The base class cannot see m_children, so a call that has to reach the children needs an override
// here. A new virtual method in PostEffect calls for the same check.
class PE_Combiniation : public PostEffect {
public:
    PE_Combiniation(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred);
    ~PE_Combiniation() override;
    PostEffect* clone() override;
    bool registerExtraPasses() override;
    bool unregisterExtraPasses() override;
    void render(Camera* camera) override;
    void bindEffect() override;
    void advanceTime(const double& dt) override;
    void onRenderSizeChanged() override;
    PostEffect* findByName(const std::wstring& name) override;
    void setSkipPriority(const uint32_t& priority) override;
    void setSkipLevel(const uint32_t& level) override;
    void setEnabled(const bool& enabled) override;
    void setDeferred(const bool& deferred) override;
    bool isActive() override;
    // Hands out the live list without adding references: a caller that keeps a child longer than
    // this object does needs a reference of its own.
    const std::vector<PostEffect*>& getChildren() const { return m_children; }

protected:
    // Copying the vector alone would copy the pointers without the reference that each entry
    // stands for, so the children need handling of their own here.
    PE_Combiniation(const PE_Combiniation& other);

private:
    std::vector<PostEffect*> m_children; // one reference each
};

class PE_DOFCombine : public PostEffect {
public:
    PE_DOFCombine(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred);
    PostEffect* clone() override;
    bool setParamFloat(const std::wstring& name, const float& value) override;
    void updateFromCamera(Camera* camera) override;
    float getFocalDistance() const { return m_focalDistance; }
    float getFocalLength() const { return m_focalLength; }
    float getMaxBlur() const { return m_maxBlur; }
    bool getUseCameraParams() const { return m_useCameraParams; }

protected:
    // When written out by hand, a copy constructor gives a field it neither lists nor assigns the
    // default below, not the source's value: a focal distance of 80 would be 50 in the clone.
    PE_DOFCombine(const PE_DOFCombine& other);

private:
    float m_focalDistance = 50.f;
    float m_focalLength = 10.f;
    float m_maxBlur = 1.f;
    bool m_useCameraParams = true;
};

class PE_Godrays : public PostEffect {
public:
    // Strength, linear strength, exponential strength and length.
    struct Entry {
        float phases[4] = {0, 0, 0, 0};
        float blend = 0.f;
        float value = 0.f;
    };

    PE_Godrays(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred);
    PostEffect* clone() override;
    void advanceTime(const double& dt) override;
    bool setParamFloat(const std::wstring& name, const float& value) override;
    bool setParamVector(const std::wstring& name, const D3DXVECTOR4& value) override;
    bool setParamMatrix(const std::wstring& name, const D3DXMATRIX& value) override;
    void setVectorParam(const D3DXVECTOR4& value, const uint32_t& index) override;
    void setMatrixParam(const D3DXMATRIX& value, const uint32_t& index) override;
    float getParamFloat(const std::wstring& name) override;
    D3DXVECTOR4 getVectorParam(const uint32_t& index) override;
    void updateFromCamera(Camera* camera) override;
    const std::array<Entry, 4>& getEntries() const { return m_entries; }
    bool getUseInterpolation() const { return m_useInterpolation; }

protected:
    PE_Godrays(const PE_Godrays& other);

private:
    bool m_useInterpolation = false;
    // The two fours are separate: four entries, each with four phases, make 16 phase values.
    // Changing one size does not change the other.
    std::array<Entry, 4> m_entries{};
    std::array<D3DXVECTOR4, 4> m_colourTable{};
    D3DXVECTOR4 m_blendedColour{1, 1, 1, 1};
    D3DXVECTOR4 m_plainColour{1, 1, 1, 1};
};

class PE_Mask : public PostEffect {
public:
    // Fields and getters carry a kind as a plain int32_t, so the numbers matter: after a
    // reordering, a stored 2 would no longer mean Original. The type itself does not keep a value
    // within 0 to 3.
    enum Kind : int32_t { Colour = 0, Extra = 1, Original = 2, Actual = 3 };

    PE_Mask(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred);
    PostEffect* clone() override;
    int32_t getSourceKind() const { return m_sourceKind; }
    int32_t getDestinationKind() const { return m_destinationKind; }
    int32_t getMaskKind() const { return m_maskKind; }
    bool getInvertSource() const { return m_invertSource; }
    bool getInvertDestination() const { return m_invertDestination; }
    bool getInvertMask() const { return m_invertMask; }
    bool getSwap() const { return m_swap; }
    bool getAlphaBlend() const { return m_alphaBlend; }

protected:
    PE_Mask(const PE_Mask& other);

private:
    int32_t m_sourceKind = Colour;
    int32_t m_destinationKind = Colour;
    int32_t m_maskKind = Colour;
    bool m_invertSource = false;
    bool m_invertDestination = false;
    bool m_invertMask = false;
    bool m_swap = false;
    bool m_alphaBlend = false;
};

// Declares no fields, so widthScale() has no stored result here to go stale; a width of 1024 gives
// 20480. Floats are overridden for writing and reading, by name and by index: a change of unit in
// one of these four methods has to match the others, or a value would not read back as it was set.
class PE_MotionBlur : public PostEffect {
public:
    PE_MotionBlur(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred);
    PostEffect* clone() override;
    bool setParamFloat(const std::wstring& name, const float& value) override;
    void setFloatParam(const float& value, const uint32_t& index) override;
    float getParamFloat(const std::wstring& name) override;
    float getFloatParam(const uint32_t& index) override;
    void updateFromCamera(Camera* camera) override;
    void afterRender(Camera* camera) override;

protected:
    PE_MotionBlur(const PE_MotionBlur& other);

private:
    // The display width times 20; a display of no width yet counts as 1.
    float widthScale() const;
};

class PE_Weather : public PostEffect {
public:
    PE_Weather(XMLNode& node, PostEffectRenderer* renderer, DeferredRenderer* deferred);
    PostEffect* clone() override;
    void updateFromCamera(Camera* camera) override;
    const D3DXVECTOR3& getPositionMultipliers() const { return m_positionMultipliers; }
    float getBaseStretch() const { return m_baseStretch; }
    float getStretchLimit() const { return m_stretchLimit; }
    float getBaseAlpha() const { return m_baseAlpha; }
    float getAlphaLimit() const { return m_alphaLimit; }

protected:
    PE_Weather(const PE_Weather& other);

private:
    // The middle factor is ten times the others and negative: (100, 100, 100) multiplied by these,
    // axis by axis, gives (0.1, -1, 0.1).
    D3DXVECTOR3 m_positionMultipliers{0.001f, -0.01f, 0.001f};
    float m_baseStretch = 0.f;
    float m_stretchLimit = 0.f;
    float m_baseAlpha = 0.f;
    float m_alphaLimit = 0.f;
};

} // namespace Ostrel
