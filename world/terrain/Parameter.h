#pragma once
// Terrain parameters: small functions over terrain coordinates (u, v), built
// from data by "TYPE" and nested. Leaves are constants, distances from a
// centre, height and slope bands of a terrain, channels of an image and
// octave noise; maximum, minimum, product and sum combine children, a range
// maps one. A LayerParameter holds one parameter per texture layer.

#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {

class Texture2D;
class XMLNode;

// Up to `count` floats of a blank-separated attribute into `out`; items past
// the list and a missing key leave theirs.
void readFloatList(const XMLNode& node, const wchar_t* key, float* out, uint32_t count);

class Parameter {
public:
    Parameter() = default;
    explicit Parameter(XMLNode& node);
    virtual ~Parameter() = default;

    virtual float evaluate(const D3DXVECTOR2& uv) = 0;
    virtual D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) = 0;
    // A deep copy of the same kind, owned by the caller.
    virtual Parameter* clone() const = 0;

    // The kind the node's "TYPE" names (a constant for any other), owned by the caller.
    static Parameter* create(XMLNode& node);

    bool isInverted() const { return m_invert; }

protected:
    float invert(float x) const { return m_invert ? 1.0f - x : x; }
    D3DXVECTOR4 invert(const D3DXVECTOR4& v) const {
        return m_invert ? D3DXVECTOR4(1.0f - v.x, 1.0f - v.y, 1.0f - v.z, 1.0f - v.w) : v;
    }
    D3DXVECTOR4 splat(float x) const { return D3DXVECTOR4(x, x, x, x); }

    bool m_invert = false;
};

class ParameterStatic : public Parameter {
public:
    explicit ParameterStatic(XMLNode& node);
    float evaluate(const D3DXVECTOR2& uv) override;
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override;
    Parameter* clone() const override { return new ParameterStatic(*this); }

private:
    float m_value = 1.0f;
    D3DXVECTOR4 m_vector{0.0f, 0.0f, 0.0f, 0.0f};
};

// P within distance A of the centre, Q from distance B on, linear between.
// With A equal to B the value steps from P to Q at that distance.
class ParameterDist : public Parameter {
public:
    explicit ParameterDist(XMLNode& node);
    ParameterDist(const D3DXVECTOR2& centre, const D3DXVECTOR2& falloff, const D3DXVECTOR2& value);
    float evaluate(const D3DXVECTOR2& uv) override;
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override { return splat(evaluate(uv)); }
    Parameter* clone() const override { return new ParameterDist(*this); }

private:
    D3DXVECTOR2 m_centre{0.5f, 0.5f};
    D3DXVECTOR2 m_falloff{0.0f, 0.5f};
    D3DXVECTOR2 m_value{0.0f, 0.0f};
};

// A band of heights (or, for the slope kind, slope angles in degrees) of the
// terrain object named "HEIGHTMAP", looked up in the active object manager
// at every evaluation.
class ParameterHeight : public Parameter {
public:
    explicit ParameterHeight(XMLNode& node);
    float evaluate(const D3DXVECTOR2& uv) override;
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override { return splat(evaluate(uv)); }
    Parameter* clone() const override { return new ParameterHeight(*this); }

protected:
    virtual bool measure(const D3DXVECTOR2& uv, float& x);
    float band(float x) const;

    float m_min = 0.0f;
    float m_max = 90.0f;
    float m_transition = 0.0f;
    std::wstring m_heightmap;
};

class ParameterNormal : public ParameterHeight {
public:
    explicit ParameterNormal(XMLNode& node) : ParameterHeight(node) {}
    Parameter* clone() const override { return new ParameterNormal(*this); }

protected:
    bool measure(const D3DXVECTOR2& uv, float& x) override;
};

// The children combined in order; the combining kinds own them.
class ParameterGroup : public Parameter {
public:
    ParameterGroup() = default;
    explicit ParameterGroup(XMLNode& node);
    ParameterGroup(const ParameterGroup& other);
    ParameterGroup& operator=(const ParameterGroup&) = delete;
    ~ParameterGroup() override;

    float evaluate(const D3DXVECTOR2& uv) override;
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override;
    // Appends a parameter the group then owns; null is ignored.
    void addParameter(Parameter* parameter);
    size_t getParameterCount() const { return m_children.size(); }

protected:
    // The value without children and the pairwise combination.
    virtual float empty() const = 0;
    virtual float combine(float a, float b) const = 0;
    virtual float finish(float sum) const { return sum; }

    std::vector<Parameter*> m_children;
};

class ParameterMAX : public ParameterGroup {
public:
    explicit ParameterMAX(XMLNode& node) : ParameterGroup(node) {}
    Parameter* clone() const override { return new ParameterMAX(*this); }

protected:
    float empty() const override { return 0.0f; }
    float combine(float a, float b) const override { return a > b ? a : b; }
};

class ParameterMIN : public ParameterGroup {
public:
    explicit ParameterMIN(XMLNode& node) : ParameterGroup(node) {}
    Parameter* clone() const override { return new ParameterMIN(*this); }

protected:
    float empty() const override { return 1.0f; }
    float combine(float a, float b) const override { return a < b ? a : b; }
};

class ParameterMUL : public ParameterGroup {
public:
    explicit ParameterMUL(XMLNode& node) : ParameterGroup(node) {}
    Parameter* clone() const override { return new ParameterMUL(*this); }

protected:
    float empty() const override { return 1.0f; }
    float combine(float a, float b) const override { return a * b; }
};

class ParameterSUM : public ParameterGroup {
public:
    explicit ParameterSUM(XMLNode& node);
    explicit ParameterSUM(bool clamp) : m_clamp(clamp) {}
    Parameter* clone() const override { return new ParameterSUM(*this); }

protected:
    float empty() const override { return 0.0f; }
    float combine(float a, float b) const override { return a + b; }
    float finish(float sum) const override;

private:
    bool m_clamp = false;
};

class ParameterRANGE : public Parameter {
public:
    explicit ParameterRANGE(XMLNode& node);
    ParameterRANGE(const ParameterRANGE& other);
    ParameterRANGE& operator=(const ParameterRANGE&) = delete;
    ~ParameterRANGE() override;
    float evaluate(const D3DXVECTOR2& uv) override;
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override;
    Parameter* clone() const override { return new ParameterRANGE(*this); }

private:
    float map(float w, float lo, float hi) const;

    D3DXVECTOR4 m_min{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_max{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_clamp = false;
    Parameter* m_child = nullptr;
};

// Channels of an image, sampled where the terrain coordinates point. The
// image stays locked for reading while any copy of the parameter lives.
class ParameterMap : public Parameter {
public:
    explicit ParameterMap(XMLNode& node);
    // An image file, all four channels, point sampling.
    explicit ParameterMap(const std::wstring& fileName);
    // A texture the caller made; the parameter takes a reference.
    explicit ParameterMap(Texture2D* texture);
    float evaluate(const D3DXVECTOR2& uv) override;
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override;
    Parameter* clone() const override { return new ParameterMap(*this); }

    void setChannels(uint32_t mask);
    void setVecFactor(float factor) { m_vecFactor = factor; }
    void setVecOffset(float offset) { m_vecOffset = offset; }
    void setInterpolation(int32_t mode) { m_interpolation = mode; }
    bool isLoaded() const { return m_image != nullptr; }
    int32_t getChannelCount() const { return m_channelCount; }

private:
    struct LockedImage;
    void adopt(Texture2D* texture);
    bool sample(const D3DXVECTOR2& uv, D3DXCOLOR& colour);

    std::shared_ptr<LockedImage> m_image;
    uint32_t m_channels = 15;
    int32_t m_channelCount = 4;
    int32_t m_interpolation = 0;
    float m_vecFactor = 2.0f;
    float m_vecOffset = -1.0f;
};

class ParameterPerlin : public Parameter {
public:
    explicit ParameterPerlin(XMLNode& node);
    float evaluate(const D3DXVECTOR2& uv) override;
    D3DXVECTOR4 evaluateVector(const D3DXVECTOR2& uv) override { return splat(evaluate(uv)); }
    Parameter* clone() const override { return new ParameterPerlin(*this); }

private:
    double m_persistence = 0.5;
    D3DXVECTOR2 m_scale{1.0f, 1.0f};
    int32_t m_octaves = 3;
    int32_t m_seed = 0;
};

// One parameter per texture layer, owned; null for layers without one.
class LayerParameter : public NamedObject {
public:
    LayerParameter() = default;
    explicit LayerParameter(XMLNode& node);
    ~LayerParameter() override;
    LayerParameter(const LayerParameter&) = delete;
    LayerParameter& operator=(const LayerParameter&) = delete;

    // Every child "PARAMETER" into its "LAYER_ID".
    void load(XMLNode& node);
    Parameter* getLayerParameter(uint32_t layer) const;
    // Replaces (and deletes) what stood in the layer; the list grows as needed.
    void setLayerParameter(Parameter* parameter, uint32_t layer);
    size_t getLayerCount() const { return m_layers.size(); }

private:
    std::vector<Parameter*> m_layers;
};

} // namespace Ostrel
