/*
 * Holds a light's settings, read from XML or copied, and keeps its own copies of rendered shadow
 * maps. Quality level and camera distance together choose the entry in the shadow type and map
 * size tables. The flag m_shadowDirty ties the parts together: changes in quality, distance,
 * attachment or age set it, needsShadowUpdate reports it, and the store methods clear it once a
 * copy succeeds. updateForCamera should run before the shadow queries of a frame, since they
 * depend on the distance it stores.
 */
#include "render3d/deferred/DeferredLight.h"

#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "platform/crt/TickCount.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/camera/AttachPoint.h"

#include <algorithm>
#include <cmath>

namespace Ostrel {

namespace {

// Stands for "never": no finite distance exceeds it, so default fade and degrade limits have no
// effect, and a captured position this far off counts as moved.
constexpr float kFarAway = 3.4028235e38f;

// Blank-separated items of a value, empty items dropped.
std::vector<std::wstring> lightItems(XMLAttribute& a) {
    std::vector<std::wstring> out;
    XMLSplitList list = a.split(L" ");
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        out.push_back(list.get(i)->getValue());
    }
    return out;
}

// Goes through a temporary attribute so that a single item is parsed by the same rules as a whole
// attribute value.
float itemFloat(const std::wstring& text) {
    XMLAttribute a(L"", text);
    return a.asFloat();
}

int32_t itemInt(const std::wstring& text) {
    XMLAttribute a(L"", text);
    return a.asInt();
}

// The match is case-sensitive, and an unknown word turns the shadow off.
uint32_t shadowTypeFromWord(const std::wstring& word) {
    if (word == L"DYNAMIC") {
        return DST_DYNAMIC;
    }
    if (word == L"STATIC") {
        return DST_STATIC;
    }
    if (word == L"TIMED") {
        return DST_TIMED;
    }
    return DST_NONE;
}

// Quality levels beyond the four tables read the highest entry.
uint32_t tableIndex(int64_t level) {
    if (level < 0) {
        return 0;
    }
    const uint32_t q = toQualityIndex(uint32_t(level));
    return std::min(q, 3u);
}

template <class T>
void releaseCom(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Null while there is no initialised display; the store methods then end without a copy.
IDirect3DDevice9* lightDevice() {
    D3DInterface* d3d = D3DInterface::getInstance();
    return d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
}

} // namespace

// One level for all lights. Change it through setQualityLevel, because a plain assignment would
// not tell the lights to drop their maps.
MyQuality DeferredLight::s_qualityLevel = kQualityHigh;
sigslot::signal2<const MyQuality&, const MyQuality&> DeferredLight::sigQualityLevelChanged;

// The packed order is alpha, red, green, blue from the top byte down: 0x80FF0000 becomes red 1,
// green 0, blue 0 and alpha about 0.502.
D3DXCOLOR colourFromARGB(uint32_t argb) {
    return D3DXCOLOR(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                     float(argb & 0xFF) / 255.0f, float((argb >> 24) & 0xFF) / 255.0f);
}

DeferredLight::DeferredLight(XMLNode& node) : NamedObject(node) {
    connectSignals();
    // Type and defaults must be set before read, which overwrites just what the node contains; a
    // node with no type, or an unknown one, stays directional.
    m_type = DLT_DIR;
    initDefaults();
    read(node);
}

DeferredLight::DeferredLight(const std::wstring& name, const int& type) : NamedObject(name) {
    m_type = uint32_t(type);
    connectSignals();
    initDefaults();
}

// Copies the settings and clones the children, but not the attach point, the shadow maps or the
// capture state. The copy therefore starts unattached, with m_shadowDirty set, and renders its own
// maps.
DeferredLight::DeferredLight(const DeferredLight& other) : NamedObject(other) {
    connectSignals();
    initDefaults();
    m_type = other.m_type;
    m_position = other.m_position;
    m_direction = other.m_direction;
    m_theta = other.m_theta;
    m_radius = other.m_radius;
    m_intensity = other.m_intensity;
    m_colour = other.m_colour;
    m_ambient = other.m_ambient;
    m_skyLight = other.m_skyLight;
    m_falloffRadius = other.m_falloffRadius;
    m_falloffTheta = other.m_falloffTheta;
    std::copy(std::begin(other.m_shadowTypes), std::end(other.m_shadowTypes), m_shadowTypes);
    std::copy(std::begin(other.m_shadowMapSizes), std::end(other.m_shadowMapSizes), m_shadowMapSizes);
    m_degradeEnabled = other.m_degradeEnabled;
    std::copy(std::begin(other.m_degradeDistances), std::end(other.m_degradeDistances), m_degradeDistances);
    m_fadingEnabled = other.m_fadingEnabled;
    m_fadeStart = other.m_fadeStart;
    m_fadeEnd = other.m_fadeEnd;
    m_cameraDistance = other.m_cameraDistance;
    m_softShadows = other.m_softShadows;
    m_shadowDensity = other.m_shadowDensity;
    m_splitCount = other.m_splitCount;
    m_splitLambda = other.m_splitLambda;
    m_specular[0] = other.m_specular[0];
    m_specular[1] = other.m_specular[1];
    for (DeferredLight* child : other.m_children) {
        if (child) {
            m_children.push_back(new DeferredLight(*child));
        }
    }
}

DeferredLight::~DeferredLight() {
    // Runs while the children are still listed, so they let go of the point too; a child kept
    // alive by another reference does not stay tied to it.
    setAttachPoint(nullptr);
    releaseShadowMaps();
    for (DeferredLight* child : m_children) {
        if (child) {
            child->release();
        }
    }
    m_children.clear();
}

// Returns null when there is no memory for the light object itself, so callers must test the
// result.
DeferredLight* DeferredLight::clone() const {
    return new (std::nothrow) DeferredLight(*this);
}

void DeferredLight::connectSignals() {
    sigQualityLevelChanged.connect(this, &DeferredLight::onQualityChanged);
}

// Meant for construction: it overwrites m_attachPoint without disconnecting from it, and the
// shadow map pointers without releasing them.
void DeferredLight::initDefaults() {
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        // Maps in the default pool must be gone before Direct3D 9 can reset the device.
        // Disconnecting first leaves a single connection if this runs again.
        d3d->sigBeforeReset.disconnect(this);
        d3d->sigBeforeReset.connect(this, &DeferredLight::releaseShadowMaps);
    }
    m_position = D3DXVECTOR3(0, 0, 0);
    m_direction = D3DXVECTOR3(0, 1, 0);
    m_theta = 45.0f;
    m_radius = 1.0f;
    m_intensity = 1.0f;
    m_colour = D3DXCOLOR(1, 1, 1, 1);
    m_ambient = D3DXCOLOR(0, 0, 0, 0);
    m_skyLight = false;
    m_falloffRadius = 1.0f;
    m_falloffTheta = 1.0f;
    m_attachPoint = nullptr;
    m_capturedPosition = D3DXVECTOR3(kFarAway, kFarAway, kFarAway);
    m_capturedDirection = D3DXVECTOR3(kFarAway, kFarAway, kFarAway);
    m_capturedTick = 0;
    std::fill(std::begin(m_shadowTypes), std::end(m_shadowTypes), 0u);
    // One edge length per quality index. Size 0 in the first entry means no map, since the store
    // methods refuse to create one.
    const uint32_t sizes[4] = {0, 128, 256, 512};
    std::copy(std::begin(sizes), std::end(sizes), m_shadowMapSizes);
    m_degradeEnabled = false;
    std::fill(std::begin(m_degradeDistances), std::end(m_degradeDistances), kFarAway);
    m_fadingEnabled = false;
    m_fadeStart = kFarAway;
    m_fadeEnd = kFarAway;
    m_cameraDistance = 0.0f;
    m_softShadows = true;
    m_shadowDensity = D3DXVECTOR3(1, 0, 0);
    m_shadowDirty = true;
    m_spotTexture = nullptr;
    m_spotSurface = nullptr;
    m_cubeTexture = nullptr;
    m_splitCount = 1;
    m_splitLambda = 0.85f;
    m_specular[0] = m_specular[1] = 1.0f;
}

// Absent attributes keep their present values, so the defaults must already be in place. A
// combination builds its children from the nested LIGHT nodes through the node constructor, which
// calls read again for each one.
void DeferredLight::read(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"TYPE")) {
        const std::wstring& t = a->getValue();
        if (t == L"POINT") {
            m_type = DLT_POINT;
        } else if (t == L"DIR") {
            m_type = DLT_DIR;
        } else if (t == L"SPOT") {
            m_type = DLT_SPOT;
        } else if (t == L"COMBINATION") {
            m_type = DLT_COMBINATION;
            const uint32_t count = node.countChildren(L"LIGHT");
            for (uint32_t n = 0; n < count; ++n) {
                if (XMLNode* child = node.findChild(L"LIGHT", int32_t(n))) {
                    m_children.push_back(new DeferredLight(*child));
                }
            }
        }
    }
    // Writes up to count numbers after skipping the leading items, and leaves the rest of out
    // alone when the text is short. It returns the full item list so that a caller can read a
    // skipped flag: "1 20 40 80" with skip 1 stores 20, 40 and 80, and the caller finds the 1.
    auto floats = [&](const wchar_t* key, float* out, size_t count, size_t skip = 0) {
        XMLAttribute* a = node.findAttribute(key);
        if (!a) {
            return std::vector<std::wstring>();
        }
        std::vector<std::wstring> items = lightItems(*a);
        for (size_t i = skip; i < items.size() && i - skip < count; ++i) {
            out[i - skip] = itemFloat(items[i]);
        }
        return items;
    };
    floats(L"POSITION", &m_position.x, 3);
    floats(L"DIRECTION", &m_direction.x, 3);
    if (XMLAttribute* a = node.findAttribute(L"SHADOW_TYPE")) {
        const std::vector<std::wstring> items = lightItems(*a);
        // One word applies to all four quality entries, four or more set them one by one, and two
        // or three change nothing. SHADOWMAPSIZE below follows the same rule.
        if (items.size() == 1) {
            std::fill(std::begin(m_shadowTypes), std::end(m_shadowTypes), shadowTypeFromWord(items[0]));
        } else if (items.size() >= 4) {
            for (size_t i = 0; i < 4; ++i) {
                m_shadowTypes[i] = shadowTypeFromWord(items[i]);
            }
        }
        m_shadowDirty = true;
    }
    floats(L"SHADOW_DENSITY", &m_shadowDensity.x, 3);
    {
        const std::vector<std::wstring> items = floats(L"SHADOW_DEGRADE", m_degradeDistances, 3, 1);
        if (!items.empty()) {
            m_degradeEnabled = itemInt(items[0]) != 0;
        }
    }
    {
        // A local pair, because start and end are separate members and cannot be filled as one
        // array. It begins with the present values so that a missing number keeps them.
        float fade[2] = {m_fadeStart, m_fadeEnd};
        const std::vector<std::wstring> items = floats(L"INTENSITY_FADING", fade, 2, 1);
        if (!items.empty()) {
            m_fadingEnabled = itemInt(items[0]) != 0;
            m_fadeStart = fade[0];
            m_fadeEnd = fade[1];
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"SHADOWMAPSIZE")) {
        const std::vector<std::wstring> items = lightItems(*a);
        if (items.size() == 1) {
            std::fill(std::begin(m_shadowMapSizes), std::end(m_shadowMapSizes), uint32_t(itemInt(items[0])));
        } else if (items.size() >= 4) {
            for (size_t i = 0; i < 4; ++i) {
                m_shadowMapSizes[i] = uint32_t(itemInt(items[i]));
            }
        }
        m_shadowDirty = true;
    }
    if (XMLAttribute* a = node.findAttribute(L"CAN_USE_SOFTSHADOWS")) {
        m_softShadows = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"PSSM_LEVELS")) {
        m_splitCount = a->asInt();
    }
    if (XMLAttribute* a = node.findAttribute(L"PSSM_LAMBDA")) {
        m_splitLambda = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"COLOR")) {
        m_colour = colourFromARGB(uint32_t(a->asHex()));
    }
    if (XMLAttribute* a = node.findAttribute(L"AMIBENT_COLOR")) {
        m_ambient = colourFromARGB(uint32_t(a->asHex()));
    }
    if (XMLAttribute* a = node.findAttribute(L"RADIUS")) {
        m_radius = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"FALLOFF_RADIUS")) {
        m_falloffRadius = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"THETA")) {
        m_theta = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"FALLOFF_THETA")) {
        m_falloffTheta = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"INTENSITY")) {
        m_intensity = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"SKYLIGHT")) {
        m_skyLight = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"SPECULAR_MULTIPLIER")) {
        const std::vector<std::wstring> items = lightItems(*a);
        // A single number sets both multipliers and a second one replaces the latter: "0.5" gives
        // 0.5 and 0.5, "0.5 2" gives 0.5 and 2.
        if (!items.empty()) {
            m_specular[0] = m_specular[1] = itemFloat(items[0]);
        }
        if (items.size() > 1) {
            m_specular[1] = itemFloat(items[1]);
        }
    }
}

// The light takes no reference on the point; it listens for its destruction instead and then
// clears the pointer. The old connection must go first, or the former point would still call this
// light. Children get the same point, so a combination moves as one.
void DeferredLight::setAttachPoint(AttachPoint* point) {
    if (m_attachPoint) {
        m_attachPoint->sigDestroyed.disconnect(this);
    }
    m_attachPoint = point;
    if (m_attachPoint) {
        m_attachPoint->sigDestroyed.connect(this, &DeferredLight::onAttachPointDestroyed);
    }
    for (DeferredLight* child : m_children) {
        if (child) {
            child->setAttachPoint(point);
        }
    }
}

void DeferredLight::onAttachPointDestroyed(NamedObject* object) {
    if (object == m_attachPoint) {
        m_attachPoint = nullptr;
    }
}

// While attached, the point alone gives the position and m_position is ignored.
D3DXVECTOR3 DeferredLight::getWorldPosition() const {
    return m_attachPoint ? m_attachPoint->getWorldPosition() : m_position;
}

D3DXVECTOR3 DeferredLight::getWorldDirection() const {
    if (!m_attachPoint) {
        return m_direction;
    }
    D3DXVECTOR3 turned;
    // The transform also adds the point's translation, which the subtraction takes out again:
    // direction (0,1,0) at an unrotated point at (5,0,0) becomes (5,1,0), then (0,1,0). The result
    // is not normalised, so scale in the matrix stays in it.
    D3DXVec3TransformCoord(&turned, &m_direction, &m_attachPoint->getWorldMatrix());
    return turned - m_attachPoint->getWorldPosition();
}

float DeferredLight::getIntensity() const {
    if (!m_fadingEnabled) {
        return m_intensity;
    }
    const float d = m_cameraDistance;
    // Testing the end first also protects the division below: when start and end are equal, no
    // distance reaches it.
    if (d > m_fadeEnd) {
        return 0.0f;
    }
    if (d > m_fadeStart) {
        // Falls linearly from full intensity at the start to 0 at the end: intensity 2, start 10,
        // end 20 and distance 15 give 2 * -5 / -10 = 1.
        return m_intensity * (d - m_fadeEnd) / (m_fadeStart - m_fadeEnd);
    }
    return m_intensity;
}

uint32_t DeferredLight::effectiveQualityIndex() const {
    uint32_t q = tableIndex(int64_t(s_qualityLevel));
    if (m_degradeEnabled) {
        // The last limit passed decides, counted from the global level and not from the previous
        // step, so the limits should ascend. With 20, 40 and 80, a light 50 away uses the level
        // minus 2.
        for (int k = 1; k <= 3; ++k) {
            if (m_cameraDistance > m_degradeDistances[k - 1]) {
                // Signed, so a low level never wraps round to a high one.
                q = tableIndex(int64_t(s_qualityLevel) - k);
            }
        }
    }
    return q;
}

uint32_t DeferredLight::getShadowMapSize() const {
    return m_shadowMapSizes[effectiveQualityIndex()];
}

// Besides looking up the type, this marks the shadow dirty when a timed map is too old or a static
// one has moved. needsShadowUpdate checks neither, so call this first.
uint32_t DeferredLight::getShadowType() {
    const uint32_t type = m_shadowTypes[effectiveQualityIndex()];
    // The unsigned difference stays right when the tick counter wraps: 0x10 - 0xFFFFFFF0 gives 32.
    if (type == DST_TIMED && uint32_t(crt::getTickCount() - m_capturedTick) > 200u) {
        m_shadowDirty = true;
    }
    if (type == DST_STATIC && m_attachPoint) {
        const D3DXVECTOR3 p = m_attachPoint->getWorldPosition();
        const D3DXVECTOR3 d = getWorldDirection();
        // Works in double because the square of the initial far-away capture position would
        // overflow a float.
        auto squared = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
            const double x = double(a.x) - b.x, y = double(a.y) - b.y, z = double(a.z) - b.z;
            return x * x + y * y + z * z;
        };
        // The limits are squared lengths: the point may drift about 0.32 units, and the direction
        // vector may change by about 0.03, before the map counts as stale.
        if (squared(p, m_capturedPosition) > 0.1 || squared(d, m_capturedDirection) > 0.001) {
            m_shadowDirty = true;
        }
    }
    return type;
}

// A missing map counts as stale even with the flag clear, for instance after a directional store
// that was given no surfaces.
bool DeferredLight::needsShadowUpdate() const {
    switch (m_type) {
    case DLT_POINT: return !m_cubeTexture || m_shadowDirty;
    case DLT_SPOT: return !m_spotTexture || m_shadowDirty;
    case DLT_DIR: return m_splitSurfaces.empty() || m_shadowDirty;
    default: return m_shadowDirty;
    }
}

void DeferredLight::updateForCamera(const D3DXVECTOR3& cameraPosition) {
    if (!usesCameraDistance()) {
        return;
    }
    // Type and size are read before and after the new distance is stored, because both depend on
    // it through effectiveQualityIndex. If crossing a limit changes either, the old maps no longer
    // fit.
    const uint32_t t0 = getShadowType();
    const uint32_t s0 = getShadowMapSize();
    const D3DXVECTOR3 d = getWorldPosition() - cameraPosition;
    m_cameraDistance = D3DXVec3Length(&d);
    if (getShadowType() != t0 || getShadowMapSize() != s0) {
        m_shadowDirty = true;
    }
    if (m_shadowDirty) {
        releaseShadowMaps();
    }
}

// Also the slot for the device reset signal. It sets the dirty flag so that the maps are rendered
// again afterwards; the split matrices and positions stay until the next directional store.
void DeferredLight::releaseShadowMaps() {
    releaseCom(m_spotTexture);
    releaseCom(m_spotSurface);
    releaseCom(m_cubeTexture);
    for (IDirect3DTexture9* t : m_splitTextures) {
        if (t) {
            t->Release();
        }
    }
    m_splitTextures.clear();
    for (IDirect3DSurface9* s : m_splitSurfaces) {
        if (s) {
            s->Release();
        }
    }
    m_splitSurfaces.clear();
    m_shadowDirty = true;
}

void DeferredLight::onQualityChanged(const MyQuality&, const MyQuality&) {
    releaseShadowMaps();
    m_shadowDirty = true;
}

// The new level is stored before the signal goes out, so receivers already see it. Setting the
// same level again sends nothing and the lights keep their maps.
void DeferredLight::setQualityLevel(const MyQuality& level) {
    const MyQuality old = s_qualityLevel;
    s_qualityLevel = level;
    if (old != level) {
        sigQualityLevelChanged(level, old);
    }
}

namespace {

// A single-level float map of the edge, with its level-0 surface.
bool makeShadowCopy(IDirect3DDevice9* dev, uint32_t edge, IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) {
    texture = nullptr;
    surface = nullptr;
    if (!dev || edge == 0 ||
        dev->CreateTexture(edge, edge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, &texture, nullptr) < 0 ||
        !texture) {
        texture = nullptr;
        return false;
    }
    if (texture->GetSurfaceLevel(0, &surface) < 0 || !surface) {
        surface = nullptr;
        texture->Release();
        texture = nullptr;
        return false;
    }
    return true;
}

} // namespace

void DeferredLight::storeDirShadowMaps(const std::vector<IDirect3DSurface9*>& surfaces,
                                       const std::vector<D3DXMATRIX>& matrices, const std::vector<float>& positions) {
    // Leaves the flag set, so a return halfway through the copies still makes needsShadowUpdate
    // ask for a new rendering.
    releaseShadowMaps();
    m_splitMatrices = matrices;
    m_splitPositions = positions;
    IDirect3DDevice9* dev = lightDevice();
    for (IDirect3DSurface9* source : surfaces) {
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* surface = nullptr;
        if (!makeShadowCopy(dev, getShadowMapSize(), texture, surface)) {
            return;
        }
        m_splitTextures.push_back(texture);
        m_splitSurfaces.push_back(surface);
        // Null rectangles take the whole surface, so a source of another size is scaled to this
        // light's map size.
        dev->StretchRect(source, nullptr, surface, nullptr, D3DTEXF_NONE);
    }
    m_shadowDirty = false;
    // Position, direction and time of this copy are what getShadowType later compares against to
    // judge its age and movement.
    m_capturedPosition = getWorldPosition();
    m_capturedDirection = getWorldDirection();
    m_capturedTick = crt::getTickCount();
}

void DeferredLight::storeCubeShadowMap(IDirect3DCubeTexture9*& source) {
    releaseCom(m_cubeTexture);
    IDirect3DDevice9* dev = lightDevice();
    const uint32_t edge = getShadowMapSize();
    // On failure the pointer is null, so a point light keeps asking for an update.
    if (!dev || edge == 0 ||
        dev->CreateCubeTexture(edge, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, &m_cubeTexture,
                               nullptr) < 0 ||
        !m_cubeTexture) {
        m_cubeTexture = nullptr;
        return;
    }
    for (uint32_t face = 0; face < 6 && source; ++face) {
        IDirect3DSurface9* from = nullptr;
        IDirect3DSurface9* to = nullptr;
        source->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &from);
        m_cubeTexture->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &to);
        if (from && to) {
            dev->StretchRect(from, nullptr, to, nullptr, D3DTEXF_NONE);
        }
        // GetCubeMapSurface adds a reference to each surface it returns, so both must be released
        // for each face or the textures would never be freed.
        releaseCom(from);
        releaseCom(to);
    }
    m_shadowDirty = false;
    m_capturedPosition = getWorldPosition();
    m_capturedDirection = getWorldDirection();
    m_capturedTick = crt::getTickCount();
}

void DeferredLight::storeSpotShadowMap(IDirect3DSurface9*& source) {
    releaseCom(m_spotTexture);
    releaseCom(m_spotSurface);
    IDirect3DDevice9* dev = lightDevice();
    // On failure both members are null again, so a spot light still reports that it needs an
    // update.
    if (!makeShadowCopy(dev, getShadowMapSize(), m_spotTexture, m_spotSurface)) {
        return;
    }
    dev->StretchRect(source, nullptr, m_spotSurface, nullptr, D3DTEXF_NONE);
    m_shadowDirty = false;
    m_capturedPosition = getWorldPosition();
    m_capturedDirection = getWorldDirection();
    m_capturedTick = crt::getTickCount();
}

} // namespace Ostrel
