/*
 * Builds trees of functions over terrain coordinates from XML and evaluates them to one float or
 * four. Parameter::create picks the kind from TYPE, and the combining and range kinds call it
 * again for their children, which they own and delete. An evaluation runs down the tree and back
 * up, with inversion applied at each node that asks for it. Height and slope kinds look up their
 * terrain by name on each evaluation, while an image stays locked from construction until its last
 * sharer is gone. LayerParameter keeps one such tree per layer number for the blend map.
 */
#include "world/terrain/Parameter.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/terrain/HeightMap.h"
#include "world/terrain/TerrainNoise.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Ostrel {

namespace {

// More layers than any terrain draws; a larger "LAYER_ID" from data is refused.
constexpr uint32_t kMaxParameterLayers = 256;

// "MIN" and "MAX" of a range fill forward: value i sets components i to 3.
void readFilledForward(XMLNode& node, const wchar_t* key, D3DXVECTOR4& out) {
    // The value "0 0.5" gives (0, 0.5, 0.5, 0.5): the first number fills all four components, the
    // second overwrites the last three. Without the key the caller's defaults stay.
    XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    XMLSplitList list = a->split(L" ");
    float* v = &out.x;
    for (uint32_t i = 0; i < list.getCount() && i < 4; ++i)
        for (uint32_t k = i; k < 4; ++k)
            v[k] = list.get(i)->asFloat();
}

// The value is read as a number, and anything but 0 counts as true.
bool readBool(XMLNode& node, const wchar_t* key, bool fallback) {
    XMLAttribute* a = node.findAttribute(key);
    return a ? a->asInt() != 0 : fallback;
}

// Gives null when there is no active manager, no object of that name, or one that is not a height
// map. Looking it up each time lets a parameter be read before its terrain exists and leaves no
// pointer behind when the terrain goes.
HeightMap* terrainNamed(const std::wstring& name) {
    ObjektManager* manager = ObjektManager::getActive();
    WorldObjekt* objekt = manager ? manager->getObjekt(name) : nullptr;
    return objekt ? dynamic_cast<HeightMap*>(objekt) : nullptr;
}

} // namespace

// Unlike readFilledForward, components without a value of their own keep what they had, and
// surplus values are ignored.
void readFloatList(const XMLNode& node, const wchar_t* key, float* out, uint32_t count) {
    XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    XMLSplitList list = a->split(L" ");
    for (uint32_t i = 0; i < list.getCount() && i < count; ++i)
        out[i] = list.get(i)->asFloat();
}

Parameter::Parameter(XMLNode& node) { m_invert = readBool(node, L"INVERT", false); }

// Returns a new object that the caller owns. It does not return null: a missing or unknown TYPE
// becomes a constant.
Parameter* Parameter::create(XMLNode& node) {
    XMLAttribute* a = node.findAttribute(L"TYPE");
    const std::wstring type = a ? a->getValue() : std::wstring();
    if (type == L"MUL")
        return new ParameterMUL(node);
    if (type == L"STATIC")
        return new ParameterStatic(node);
    if (type == L"DIST")
        return new ParameterDist(node);
    if (type == L"HEIGHT")
        return new ParameterHeight(node);
    if (type == L"NORMAL")
        return new ParameterNormal(node);
    if (type == L"MAX" || type == L"OR")
        return new ParameterMAX(node);
    if (type == L"MIN" || type == L"AND")
        return new ParameterMIN(node);
    if (type == L"ADD" || type == L"SUM")
        return new ParameterSUM(node);
    if (type == L"MAP")
        return new ParameterMap(node);
    if (type == L"PERLIN")
        return new ParameterPerlin(node);
    if (type == L"RANGE")
        return new ParameterRANGE(node);
    return new ParameterStatic(node);
}

// Constant.

ParameterStatic::ParameterStatic(XMLNode& node) : Parameter(node) {
    // VALUE and VECTOR are separate: evaluate answers with the first and evaluateVector with the
    // second, and setting one does not touch the other.
    if (XMLAttribute* a = node.findAttribute(L"VALUE"))
        m_value = a->asFloat();
    readFloatList(node, L"VECTOR", &m_vector.x, 4);
}

float ParameterStatic::evaluate(const D3DXVECTOR2&) { return invert(m_value); }

D3DXVECTOR4 ParameterStatic::evaluateVector(const D3DXVECTOR2&) { return invert(m_vector); }

// Distance.

ParameterDist::ParameterDist(XMLNode& node) : Parameter(node) {
    readFloatList(node, L"CENTER", &m_centre.x, 2);
    readFloatList(node, L"FALLOFF", &m_falloff.x, 2);
    readFloatList(node, L"VALUE", &m_value.x, 2);
}

ParameterDist::ParameterDist(const D3DXVECTOR2& centre, const D3DXVECTOR2& falloff, const D3DXVECTOR2& value)
    : m_centre(centre), m_falloff(falloff), m_value(value) {}

float ParameterDist::evaluate(const D3DXVECTOR2& uv) {
    const float dx = uv.x - m_centre.x, dy = uv.y - m_centre.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float a = m_falloff.x, b = m_falloff.y;
    float t;
    // Equal distances would divide by zero below, so they make a hard edge instead.
    if (a == b) {
        t = d <= a ? 1.0f : 0.0f;
    } else {
        t = (d - b) / (a - b);
        if (t > 1.0f)
            t = 1.0f;
        if (t < 0.0f)
            t = 0.0f;
    }
    return invert(m_value.y + (m_value.x - m_value.y) * t);
}

// Height and slope bands.

ParameterHeight::ParameterHeight(XMLNode& node) : Parameter(node) {
    if (XMLAttribute* a = node.findAttribute(L"MIN"))
        m_min = float(a->asDouble());
    if (XMLAttribute* a = node.findAttribute(L"MAX"))
        m_max = float(a->asDouble());
    if (XMLAttribute* a = node.findAttribute(L"TRANSITION"))
        m_transition = float(a->asDouble());
    if (XMLAttribute* a = node.findAttribute(L"HEIGHTMAP"))
        m_heightmap = a->getValue();
}

// False means there is no terrain to ask, and x is then left alone. The slope kind below keeps the
// same contract, so evaluate can treat them alike.
bool ParameterHeight::measure(const D3DXVECTOR2& uv, float& x) {
    HeightMap* terrain = terrainNamed(m_heightmap);
    if (!terrain)
        return false;
    x = terrain->getHeight(uv);
    return true;
}

bool ParameterNormal::measure(const D3DXVECTOR2& uv, float& x) {
    HeightMap* terrain = terrainNamed(m_heightmap);
    if (!terrain)
        return false;
    // The clamp matters because rounding can lift a unit normal's y just over 1, where acos has no
    // result. Taking the absolute value makes the slope independent of which way the normal
    // points. The factor turns radians into degrees: y = 1 gives 0, y = 0.7071 gives 45.
    const float a = std::clamp(std::fabs(terrain->getNormal(uv, true).y), 0.0f, 1.0f);
    x = std::acos(a) * 57.2958f;
    return true;
}

// With min 10, max 50 and transition 10 the result is 0 at 10, 0.5 at 15, 1 at 30 and 0.5 at 45. A
// transition of 0 gives hard edges without a division, since x is strictly inside the limits by
// then. Where the two ramps overlap, the rising one is used.
float ParameterHeight::band(float x) const {
    if (x <= m_min || x >= m_max)
        return 0.0f;
    const float t = m_transition;
    if (x - m_min < t)
        return (x - m_min) / t;
    if (m_max - x < t)
        return (m_max - x) / t;
    return 1.0f;
}

float ParameterHeight::evaluate(const D3DXVECTOR2& uv) {
    float x = 0.0f;
    // A missing terrain counts as 0, and INVERT still applies to it.
    if (!measure(uv, x))
        return invert(0.0f);
    return invert(band(x));
}

// Combining kinds.

ParameterGroup::ParameterGroup(XMLNode& node) : Parameter(node) {
    // Children are kept in document order, and each may be a group itself.
    const uint32_t count = node.countChildren(L"PARAMETER");
    for (uint32_t i = 0; i < count; ++i)
        if (XMLNode* child = node.findChild(L"PARAMETER", int32_t(i)))
            m_children.push_back(Parameter::create(*child));
}

// Clones the children instead of sharing pointers, because every group deletes its own in the
// destructor.
ParameterGroup::ParameterGroup(const ParameterGroup& other) : Parameter(other) {
    for (const Parameter* child : other.m_children)
        m_children.push_back(child->clone());
}

ParameterGroup::~ParameterGroup() {
    for (Parameter* child : m_children)
        delete child;
}

// The group takes ownership of the parameter; null is ignored.
void ParameterGroup::addParameter(Parameter* parameter) {
    if (parameter)
        m_children.push_back(parameter);
}

// Folds the children from first to last with the kind's combine, then applies finish once to the
// total and inverts last. Without children the kind's empty value is used.
float ParameterGroup::evaluate(const D3DXVECTOR2& uv) {
    if (m_children.empty())
        return invert(empty());
    float value = m_children.front()->evaluate(uv);
    for (size_t i = 1; i < m_children.size(); ++i)
        value = combine(value, m_children[i]->evaluate(uv));
    return invert(finish(value));
}

D3DXVECTOR4 ParameterGroup::evaluateVector(const D3DXVECTOR2& uv) {
    // evaluate has already inverted the value, so it is spread over the components without
    // inverting again.
    if (m_children.empty())
        return splat(evaluate(uv));
    D3DXVECTOR4 value = m_children.front()->evaluateVector(uv);
    for (size_t i = 1; i < m_children.size(); ++i) {
        const D3DXVECTOR4 next = m_children[i]->evaluateVector(uv);
        value = D3DXVECTOR4(combine(value.x, next.x), combine(value.y, next.y), combine(value.z, next.z),
                            combine(value.w, next.w));
    }
    return invert(value);
}

ParameterSUM::ParameterSUM(XMLNode& node) : ParameterGroup(node) { m_clamp = readBool(node, L"CLAMP", false); }

float ParameterSUM::finish(float sum) const {
    // With CLAMP, children of 0.5 and 0.75 give 1 instead of 1.25. The limit applies to the
    // finished sum, so a negative child can still bring a large total back below 1.
    if (!m_clamp)
        return sum;
    if (sum > 1.0f)
        sum = 1.0f;
    if (sum < 0.0f)
        sum = 0.0f;
    return sum;
}

// Range.

ParameterRANGE::ParameterRANGE(XMLNode& node) : Parameter(node) {
    readFilledForward(node, L"MIN", m_min);
    readFilledForward(node, L"MAX", m_max);
    m_clamp = readBool(node, L"CLAMP", false);
    if (XMLNode* child = node.findChild(L"PARAMETER"))
        m_child = Parameter::create(*child);
}

// The child is cloned so that each copy deletes its own.
ParameterRANGE::ParameterRANGE(const ParameterRANGE& other)
    : Parameter(other), m_min(other.m_min), m_max(other.m_max), m_clamp(other.m_clamp),
      m_child(other.m_child ? other.m_child->clone() : nullptr) {}

ParameterRANGE::~ParameterRANGE() { delete m_child; }

// CLAMP changes the meaning of the limits. Without it w is a position between them: w = 0.5 with
// limits 2 and 6 gives 4. With it w is a plain value held inside them, so 0.5 gives 2.
float ParameterRANGE::map(float w, float lo, float hi) const {
    if (!m_clamp)
        return lo + (hi - lo) * w;
    if (w > hi)
        w = hi;
    if (w < lo)
        w = lo;
    return w;
}

float ParameterRANGE::evaluate(const D3DXVECTOR2& uv) {
    if (!m_child)
        return m_invert ? m_max.x : m_min.x;
    // The child's value is inverted before it is mapped, so INVERT swaps the ends of the range and
    // the result is not inverted again.
    return map(invert(m_child->evaluate(uv)), m_min.x, m_max.x);
}

D3DXVECTOR4 ParameterRANGE::evaluateVector(const D3DXVECTOR2& uv) {
    if (!m_child)
        return m_invert ? m_max : m_min;
    const D3DXVECTOR4 w = invert(m_child->evaluateVector(uv));
    return D3DXVECTOR4(map(w.x, m_min.x, m_max.x), map(w.y, m_min.y, m_max.y), map(w.z, m_min.z, m_max.z),
                       map(w.w, m_min.w, m_max.w));
}

// Image.

// The texture and its locked level 0, shared by a parameter and its copies:
// unlocked and released with the last of them.
struct ParameterMap::LockedImage {
    // adopt makes this object only after its lock has succeeded, so the destructor can unlock
    // without checking. The unlock has to come before the release.
    Texture2D* texture = nullptr;
    ~LockedImage() {
        texture->unlockRect(0);
        texture->release();
    }
};

ParameterMap::ParameterMap(XMLNode& node) : Parameter(node) {
    // The manager lives only as long as this constructor; adopt takes a reference of its own on
    // the one texture that is kept.
    TextureManager textures;
    const TextureSizeLimits unlimited(0, 0xFFFFFFFFu, false, false);
    if (XMLNode* list = node.findChild(L"TEXTUREN"))
        textures.load(*list, unlimited);
    // Collects a mask and a count: "R G" gives 4 + 2 = 6 and 2. Other words are ignored.
    auto addLetters = [this](const std::wstring& text) {
        if (text == L"A")
            m_channels |= 1;
        else if (text == L"R")
            m_channels |= 2;
        else if (text == L"G")
            m_channels |= 4;
        else if (text == L"B")
            m_channels |= 8;
        else
            return;
        ++m_channelCount;
    };
    if (XMLAttribute* a = node.findAttribute(L"CHANNEL")) {
        // A CHANNEL list replaces the default selection rather than adding to it, even if none of
        // its words is known.
        m_channels = 0;
        m_channelCount = 0;
        XMLSplitList list = a->split(L" ");
        for (uint32_t i = 0; i < list.getCount(); ++i)
            addLetters(list.get(i)->getValue());
    }
    // A child node wins over the attribute, and the letters of all its properties are gathered
    // together.
    if (XMLNode* child = node.findChild(L"CHANNEL")) {
        m_channels = 0;
        m_channelCount = 0;
        for (XMLProperty* item : child->getProperties()) {
            XMLSplitList list = item->split(L" ");
            for (uint32_t i = 0; i < list.getCount(); ++i)
                addLetters(list.get(i)->getValue());
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"INTERPOLATION")) {
        if (a->getValue() == L"POINT")
            m_interpolation = 0;
        else if (a->getValue() == L"LINEAR")
            m_interpolation = 1;
        else if (a->getValue() == L"CATMULL")
            m_interpolation = 2;
    }
    if (XMLAttribute* a = node.findAttribute(L"VEC_OFFSET"))
        m_vecOffset = a->asFloat();
    if (XMLAttribute* a = node.findAttribute(L"VEC_FAKTOR"))
        m_vecFactor = a->asFloat();
    if (XMLAttribute* a = node.findAttribute(L"TEXTUR"))
        adopt(textures.getTexture2D(a->getValue()));
}

ParameterMap::ParameterMap(const std::wstring& fileName) {
    auto* texture = new Texture2D();
    // adopt adds its own reference, so the one from new is given back whether the load worked or
    // not.
    if (texture->loadFromFile(fileName, TextureSizeLimits(0, 0xFFFFFFFFu, false, false), Texture2DParams()))
        adopt(texture);
    texture->release();
}

ParameterMap::ParameterMap(Texture2D* texture) { adopt(texture); }

// Locks the texture once and keeps it locked, so that samples need no lock of their own. If the
// lock fails m_image stays empty and sample reports false. The caller's reference is not used up.
void ParameterMap::adopt(Texture2D* texture) {
    if (!texture)
        return;
    RECT area;
    texture->getRect(area);
    D3DLOCKED_RECT locked;
    if (!texture->lockRect(0, locked, area, 0))
        return;
    texture->addRef();
    m_image = std::make_shared<LockedImage>();
    m_image->texture = texture;
}

void ParameterMap::setChannels(uint32_t mask) {
    m_channels = mask;
    m_channelCount = 0;
    // The count must match the bits that evaluate reads: a mask of 6 gives 2. Bits above 8 are not
    // counted.
    for (uint32_t bit = 1; bit <= 8; bit <<= 1)
        m_channelCount += (mask & bit) ? 1 : 0;
}

bool ParameterMap::sample(const D3DXVECTOR2& uv, D3DXCOLOR& colour) {
    // clamp would let NaN through, so coordinates that are not finite are refused first.
    if (!m_image || !std::isfinite(uv.x) || !std::isfinite(uv.y))
        return false;
    const D3DXVECTOR2 inside(std::clamp(uv.x, 0.0f, 1.0f), std::clamp(uv.y, 0.0f, 1.0f));
    return m_image->texture->sampleLocked(colour, inside, uint32_t(m_interpolation));
}

float ParameterMap::evaluate(const D3DXVECTOR2& uv) {
    D3DXCOLOR c;
    // A channel list that selects nothing gives 0, like an unloaded image.
    if (m_channelCount <= 0 || !sample(uv, c))
        return invert(0.0f);
    // The result is the mean of the chosen channels: r = 0.2 and g = 0.6 with "R G" give 0.4.
    float sum = 0.0f;
    if (m_channels & 1)
        sum += c.a;
    if (m_channels & 2)
        sum += c.r;
    if (m_channels & 4)
        sum += c.g;
    if (m_channels & 8)
        sum += c.b;
    return invert(sum / float(m_channelCount));
}

D3DXVECTOR4 ParameterMap::evaluateVector(const D3DXVECTOR2& uv) {
    D3DXCOLOR c;
    if (!sample(uv, c))
        return splat(evaluate(uv));
    // All four channels are used here, whatever CHANNEL selects. Factor and offset come after the
    // inversion: factor 2 and offset -1 turn 0.5 into 0 and 1 into 1.
    const D3DXVECTOR4 v = invert(D3DXVECTOR4(c.r, c.g, c.b, c.a));
    return v * m_vecFactor + D3DXVECTOR4(m_vecOffset, m_vecOffset, m_vecOffset, m_vecOffset);
}

// Noise.

ParameterPerlin::ParameterPerlin(XMLNode& node) : Parameter(node) {
    // Without a SEED the pattern depends on the clock at construction; give one for the same noise
    // each time.
    m_seed = int32_t(uint32_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count()));
    if (XMLAttribute* a = node.findAttribute(L"PERSISTANCE"))
        m_persistence = a->asDouble();
    readFloatList(node, L"SCALE", &m_scale.x, 2);
    if (XMLAttribute* a = node.findAttribute(L"ANZAHL"))
        m_octaves = a->asInt();
    if (XMLAttribute* a = node.findAttribute(L"SEED"))
        m_seed = a->asInt();
}

float ParameterPerlin::evaluate(const D3DXVECTOR2& uv) {
    return invert(
        float(terrainNoise(double(m_scale.x) * uv.x, double(m_scale.y) * uv.y, m_persistence, m_octaves, m_seed)));
}

// Layers.

LayerParameter::LayerParameter(XMLNode& node) : NamedObject(node) { load(node); }

LayerParameter::~LayerParameter() {
    for (Parameter* p : m_layers)
        delete p;
}

void LayerParameter::load(XMLNode& node) {
    const uint32_t count = node.countChildren(L"PARAMETER");
    for (uint32_t i = 0; i < count; ++i) {
        XMLNode* child = node.findChild(L"PARAMETER", int32_t(i));
        if (!child)
            continue;
        XMLAttribute* id = child->findAttribute(L"LAYER_ID");
        const int32_t layer = id ? id->asInt() : 0;
        // The test for a negative layer comes first because the cast would turn it into a huge
        // number. Without LAYER_ID the layer is 0, and a later parameter for the same layer
        // replaces the earlier one.
        if (layer < 0 || uint32_t(layer) >= kMaxParameterLayers) {
            logWarning(L"terrain layer parameter of layer " + std::to_wstring(layer) + L" skipped: layers run from 0 to " +
                       std::to_wstring(kMaxParameterLayers - 1));
            continue;
        }
        setLayerParameter(Parameter::create(*child), uint32_t(layer));
    }
}

// Null stands both for a number past the end and for a gap between layers, so callers have to
// check, as fillBlendMap does.
Parameter* LayerParameter::getLayerParameter(uint32_t layer) const {
    return layer < m_layers.size() ? m_layers[layer] : nullptr;
}

// Takes ownership in every case, so a parameter for a refused layer is deleted here and must not
// be used afterwards. Setting null empties the layer.
void LayerParameter::setLayerParameter(Parameter* parameter, uint32_t layer) {
    if (layer >= kMaxParameterLayers) {
        delete parameter;
        return;
    }
    // Storing layer 3 first makes four entries, with 0 to 2 null until they are set.
    if (layer >= m_layers.size())
        m_layers.resize(size_t(layer) + 1, nullptr);
    // Storing the same parameter again must not delete it.
    if (m_layers[layer] != parameter)
        delete m_layers[layer];
    m_layers[layer] = parameter;
}

} // namespace Ostrel
