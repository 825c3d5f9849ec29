// The clipmap terrain object: its settings as its entry and its saved
// terrain file give them, copies, the device's resets and the factory's kind.

#include "world/OstrelObjekt/ClipmapObjekt.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/terrain/ClipmapGeometry.h"
#include "world/terrain/Parameter.h"
#include "world/terrain/TerrainFiles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Ostrel {

namespace {

// The whole part of log2(value) as the sizes are read (in double precision),
// and whether the quotient is whole; value 0 counts as not whole with 0.
bool wholeLog2(uint32_t value, int32_t& exponent) {
    if (value == 0) {
        exponent = 0;
        return false;
    }
    const double l = std::log(double(value)) / std::log(2.0);
    // The cast cuts the fraction off: 256 gives 8 and whole, 300 gives about 8.23, so 8 and not
    // whole. Callers that want to round up add one to the exponent themselves.
    exponent = int32_t(l);
    return l == double(exponent);
}

// The exponent must lie between 0 and 31, or the shift is undefined. The callers here clamp it
// first or pass one that came out of wholeLog2.
uint32_t powerOfTwo(int32_t exponent) { return uint32_t(1) << uint32_t(exponent); }

// A parameter built from a child node, or the one given when there is none.
void takeParameter(XMLNode& parent, const wchar_t* key, Parameter*& slot) {
    if (XMLNode* child = parent.findChild(key)) {
        // The slot owns its parameter, so the old one is freed before the pointer is overwritten.
        // Without the child node nothing is touched.
        delete slot;
        slot = Parameter::create(*child);
    }
}

void readVector(const XMLNode& node, const wchar_t* key, D3DXVECTOR3& out) {
    // The current components go in as starting values, so a component the list reader leaves alone
    // keeps what it had.
    float values[3] = {out.x, out.y, out.z};
    readFloatList(node, key, values, 3);
    out = D3DXVECTOR3(values[0], values[1], values[2]);
}

} // namespace

// Rounds down to a power of two: 300 becomes 256, while 0 and 1 become 2. Powers of two from 2
// upwards come back as they are, also above 2048; the clamp to 2048 applies to the other values,
// so 5000 gives 2048.
uint32_t roundClipmapTextureSize(uint32_t value) {
    int32_t e = 0;
    if (wholeLog2(value, e) && value >= 2)
        return value;
    return powerOfTwo(std::clamp(e, 1, 11));
}

// Rounds up to a power of two and takes one off, within the limit set by the level texture. With a
// texture of 256 the limit is 7: a value of 64 gives 63, 100 gives 127, and 255 would need
// exponent 8 but is held at 127. The smallest result is 1. The texture size must therefore be
// final before this is called.
uint32_t roundClipmapCenterSize(uint32_t value, uint32_t textureSize) {
    int32_t e = 0;
    const int32_t exponent = wholeLog2(value, e) ? e : e + 1;
    int32_t textureExponent = 0;
    wholeLog2(textureSize, textureExponent);
    // No level wider than half a level texture: a whole power of two past it
    // would leave the level without texels to read its heights from.
    const int32_t limit = std::max(textureExponent - 1, 1);
    return powerOfTwo(std::clamp(exponent, 1, limit)) - 1;
}

// The order matters. The white texture and the default scales come first because the readers
// replace them only where the entry has a value. The saved terrain file is read after the entry,
// so its images, base height and height scale win. The blend map is made last, once its size is
// known and it is clear whether a file supplied one.
ClipmapObjekt::ClipmapObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    connectDevice();
    makeWhiteTexture();
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &m_rotation);
    if (!D3DXMatrixInverse(&m_inverseRotation, nullptr, &rotation))
        D3DXMatrixIdentity(&m_inverseRotation);
    forgetViewProjection();

    // Default tiling follows the mean of the two horizontal scales, with the far scale a tenth of
    // the near one: a terrain scaled 1000 by 1000 gets 1000 and 100. Both stay for each layer that
    // has no valid SCALE entry.
    const float s = (m_scale.x + m_scale.z) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        m_texScaleNear[i] = s;
        m_texScaleFar[i] = s * 0.1f;
    }
    keepClassData(node, {L"CLIPMAP_DATA", L"HEIGHTMAP_DATA"},
                  {L"TEX_TERRAIN0", L"TEX_TERRAIN1", L"TEX_TERRAIN2", L"TEX_TERRAIN3", L"TEX_COLORMAP", L"TEX_BUMP0",
                   L"TEX_BUMP1", L"TEX_BUMP2", L"TEX_BUMP3"});
    if (XMLNode* data = node.findChild(L"CLIPMAP_DATA"))
        readClipmapData(*data);
    if (XMLNode* data = node.findChild(L"HEIGHTMAP_DATA"))
        readHeightmapData(*data);
    if (XMLNode* textures = node.findChild(L"TEXTURES"))
        readTextures(*textures);
    m_blendSize = 256;
    m_blendRect = RECT{0, 0, 256, 256};
    readDataFile();
    makeBlendMap();
}

// Parameters are cloned because each object deletes its own, whereas the terrain and bump textures
// are shared pointers that the destructor leaves alone. The geometry is not copied: the copy draws
// nothing and reports flat heights until create has run on it.
ClipmapObjekt::ClipmapObjekt(const ClipmapObjekt& source) : WorldObjekt(source) {
    // The signals are bound to one object, so the copy has to register itself; the source's
    // connection does not serve it.
    connectDevice();
    makeWhiteTexture();
    m_inverseRotation = source.m_inverseRotation;
    forgetViewProjection();
    m_heightParameter = source.m_heightParameter ? source.m_heightParameter->clone() : nullptr;
    m_normalParameter = source.m_normalParameter ? source.m_normalParameter->clone() : nullptr;
    m_physxParameter = source.m_physxParameter ? source.m_physxParameter->clone() : nullptr;
    for (int i = 0; i < 4; ++i) {
        m_terrainTextures[i] = source.m_terrainTextures[i];
        m_bumpTextures[i] = source.m_bumpTextures[i];
        m_texScaleNear[i] = source.m_texScaleNear[i];
        m_texScaleFar[i] = source.m_texScaleFar[i];
        m_physxMaterials[i] = source.m_physxMaterials[i];
    }
    // A source drawn with its own white colour map gives the copy its own.
    m_colorMap = source.m_colorMap == &source.m_whiteTexture ? &m_whiteTexture : source.m_colorMap;
    m_startBlend = source.m_startBlend;
    m_endBlend = source.m_endBlend;
    m_shadow = source.m_shadow;
    m_bump = source.m_bump;
    m_randTyp = source.m_randTyp;
    m_textureSize = source.m_textureSize;
    m_centerSize = source.m_centerSize;
    m_levelCount = source.m_levelCount;
    m_physxSize = source.m_physxSize;
    m_physxStep = source.m_physxStep;
    m_createPhysxBorders = source.m_createPhysxBorders;
    m_forceField = source.m_forceField;
    m_constForce = source.m_constForce;
    m_noiseForce = source.m_noiseForce;
    m_targetVelocityForce = source.m_targetVelocityForce;
    m_collGroup = source.m_collGroup;
    m_blendSize = source.m_blendSize;
    m_blendRect = source.m_blendRect;
    // The blend map is loaded again from the source's file, not copied texel by texel. If there is
    // no file or it cannot be loaded, the file name is not taken over and makeBlendMap creates a
    // map of the copied size.
    if (!source.m_blendFile.empty())
        m_blendMapLoaded = m_blendMap.loadFromFile(source.m_blendFile, noSizeLimits(), Texture2DParams());
    if (m_blendMapLoaded)
        m_blendFile = source.m_blendFile;
    makeBlendMap();
}

ClipmapObjekt::~ClipmapObjekt() {
    // Disconnecting comes first so that a device reset can no longer call into an object that is
    // being taken apart.
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        d3d->sigBeforeReset.disconnect(this);
        d3d->sigAfterReset.disconnect(this);
    }
    // The geometry holds a plain pointer to the height parameter and samples it, so it has to go
    // before the parameters are deleted.
    m_geometry.reset();
    delete m_heightParameter;
    delete m_normalParameter;
    delete m_physxParameter;
    m_heightParameter = m_normalParameter = m_physxParameter = nullptr;
}

WorldObjekt* ClipmapObjekt::clone() { return new ClipmapObjekt(*this); }

void ClipmapObjekt::save(XMLNode& node) {
    WorldObjekt::save(node);
    writeClassData(node, L"CLIPMAP");
}

// Makes the next calcCameraParams update the levels whatever the camera does. That method compares
// the matrices byte by byte, and a matrix of finite numbers can't match one filled with NaN.
void ClipmapObjekt::forgetViewProjection() {
    for (auto& row : m_lastViewProjection.m)
        std::fill(std::begin(row), std::end(row), NAN);
}

void ClipmapObjekt::connectDevice() {
    // Without a device interface nothing is registered, and the object can still be built and
    // queried. The destructor makes the same check.
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        d3d->sigBeforeReset.connect(this, &ClipmapObjekt::onBeforeReset);
        d3d->sigAfterReset.connect(this, &ClipmapObjekt::onAfterReset);
    }
}

void ClipmapObjekt::makeWhiteTexture() {
    // The managed pool lets the texture survive a device reset, so the reset handlers need not
    // rebuild it.
    if (m_whiteTexture.create(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))
        m_whiteTexture.setPixel(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 0, 0);
    // The colour map now points at a member of this very object. It must not be handed to another
    // object as it is, which is why the copy constructor tests for it.
    m_colorMap = &m_whiteTexture;
}

void ClipmapObjekt::readClipmapData(XMLNode& data) {
    takeParameter(data, L"HEIGHTMAP", m_heightParameter);
    takeParameter(data, L"NORMALS", m_normalParameter);
    takeParameter(data, L"PHYSX", m_physxParameter);
    // SIZE_TEX has to be read before SIZE_CENTER, whose upper limit is derived from the texture
    // size just stored.
    if (const XMLAttribute* a = data.findAttribute(L"SIZE_TEX"))
        m_textureSize = roundClipmapTextureSize(uint32_t(a->asLong()));
    if (const XMLAttribute* a = data.findAttribute(L"SIZE_CENTER"))
        m_centerSize = roundClipmapCenterSize(uint32_t(a->asLong()), m_textureSize);
    if (const XMLAttribute* a = data.findAttribute(L"ANZ_LAYERS"))
        m_levelCount = uint32_t(a->asLong());
    if (const XMLAttribute* a = data.findAttribute(L"RAND_TYP")) {
        const std::wstring& mode = a->getValue();
        // A text other than these three selects BORDER_NONE; a missing attribute leaves the
        // current mode.
        m_randTyp = mode == L"LINEAR_NULL" ? BORDER_FADE
                    : mode == L"CLAMP"     ? BORDER_CLAMP
                    : mode == L"WRAP"      ? BORDER_WRAP
                                           : BORDER_NONE;
    }
}

void ClipmapObjekt::readHeightmapData(XMLNode& data) {
    // The file says how much shadow the terrain receives, the member holds the complement: 0.7 in
    // the file is stored as 0.3.
    if (const XMLAttribute* a = data.findAttribute(L"SHADOW_RECEIVE"))
        m_shadow = 1.0f - a->asFloat();
    if (const XMLAttribute* a = data.findAttribute(L"BUMP"))
        m_bump = a->asFloat();
    if (const XMLAttribute* a = data.findAttribute(L"CREATE_PHYSX_GRENZEN"))
        m_createPhysxBorders = a->asBool();
    // SIZE has to be handled before PHYSXSIZE, which divides the cells of this size. It is rounded
    // down to a power of two, so 300 becomes 256, but 0 stays 0.
    if (const XMLAttribute* a = data.findAttribute(L"SIZE")) {
        const uint32_t v = uint32_t(a->asLong());
        int32_t e = 0;
        m_physxSize = wholeLog2(v, e) || v == 0 ? v : powerOfTwo(e);
    }
    if (const XMLAttribute* a = data.findAttribute(L"PHYSXSIZE")) {
        // One physics point takes the whole terrain as one step; none (or a
        // count wrapping round) gives steps of one.
        const uint32_t cells = m_physxSize > 0 ? m_physxSize - 1 : 0;
        // Points are turned into intervals on both sides. A size of 256 with 64 physics points
        // gives 255 cells over 63 intervals, hence a step of 4. The upper bound of the clamp is
        // kept at 1 or more because std::clamp needs its bounds in order.
        const uint32_t divisor = uint32_t(a->asLong()) - 1u;
        const uint32_t step = divisor == 0 ? cells : cells / divisor;
        m_physxStep = std::clamp(step, 1u, std::max(cells, 1u));
    } else {
        m_physxStep = 1;
    }
    if (XMLNode* field = data.findChild(L"FORCE_FIELD")) {
        if (const XMLAttribute* a = field->findAttribute(L"CREATE"))
            m_forceField = a->asBool();
        if (const XMLAttribute* a = field->findAttribute(L"COLL_GROUP"))
            m_collGroup = a->getValue();
        readVector(*field, L"CONST_FORCE", m_constForce);
        readVector(*field, L"NOISE_FORCE", m_noiseForce);
        readVector(*field, L"TARGET_VELOCITY_FORCE", m_targetVelocityForce);
    }
    if (XMLNode* tex = data.findChild(L"TEX_PARAMETER")) {
        if (XMLNode* blend = tex->findChild(L"NEAR_FAR_BLENDING")) {
            if (const XMLAttribute* a = blend->findAttribute(L"START_BLEND"))
                m_startBlend = a->asFloat();
            if (const XMLAttribute* a = blend->findAttribute(L"END_BLEND"))
                m_endBlend = a->asFloat();
        }
        // Only the horizontal scales enter here, so the height scale that the saved terrain file
        // may set later does not make these values stale.
        const float s = (m_scale.x + m_scale.z) * 0.5f;
        const uint32_t scales = tex->countChildren(L"SCALE");
        for (uint32_t i = 0; i < scales; ++i) {
            XMLNode* scale = tex->findChild(L"SCALE", int32_t(i));
            const XMLAttribute* id = scale->findAttribute(L"LAYER_ID");
            // An entry without LAYER_ID counts for layer 0, and ids outside 0 to 3 are skipped.
            // When several entries name one layer, the last one wins.
            const int32_t layer = id ? id->asInt() : 0;
            if (layer < 0 || layer > 3)
                continue;
            const XMLAttribute* nearKey = scale->findAttribute(L"NEAR");
            const XMLAttribute* farKey = scale->findAttribute(L"FAR");
            // A missing NEAR or FAR counts as 1, which differs from the constructor's default for
            // the far scale. With a mean scale of 1000, an entry holding only NEAR 0.5 gives 500
            // near and 1000 far, not 100.
            setTexScale(layer, (nearKey ? nearKey->asFloat() : 1.0f) * s, (farKey ? farKey->asFloat() : 1.0f) * s);
            if (const XMLAttribute* a = scale->findAttribute(L"PHYSX_MATERIAL"))
                m_physxMaterials[layer] = a->getValue();
        }
    }
}

void ClipmapObjekt::readTextures(XMLNode& textures) {
    D3DInterface* d3d = D3DInterface::getInstance();
    TextureManager* manager = d3d ? d3d->getTextureManager() : nullptr;
    // A key that is present always overwrites its slot, with null when there is no texture
    // manager. An absent key leaves the slot alone, which is how the colour map stays on the white
    // texture.
    auto find = [&](const wchar_t* key, Texture2D*& slot) {
        if (const XMLAttribute* a = textures.findAttribute(key))
            slot = manager ? manager->getTexture2D(a->getValue()) : nullptr;
    };
    const wchar_t* layers[4] = {L"TEX_TERRAIN0", L"TEX_TERRAIN1", L"TEX_TERRAIN2", L"TEX_TERRAIN3"};
    const wchar_t* bumps[4] = {L"TEX_BUMP0", L"TEX_BUMP1", L"TEX_BUMP2", L"TEX_BUMP3"};
    for (int i = 0; i < 4; ++i)
        find(layers[i], m_terrainTextures[i]);
    find(L"TEX_COLORMAP", m_colorMap);
    for (int i = 0; i < 4; ++i)
        find(bumps[i], m_bumpTextures[i]);
}

void ClipmapObjekt::readDataFile() {
    // Applies the saved terrain file over what the entry gave. Each attribute is optional and
    // replaces just its own setting; a name that does not qualify or a file that cannot be read
    // leaves everything as it was.
    if (!isSavedTerrainName(getName()))
        return;
    // Most terrains have no saved file: only one that is there is read.
    const std::wstring fileName = getName() + L".data";
    XMLNode file;
    if (!File::exists(fileName, GOBManager::instance()->findOrder(L"DEFAULT")) || !file.load(fileName))
        return;
    if (const XMLAttribute* a = file.findAttribute(L"TEXTUR")) {
        auto* map = new ParameterMap(a->getValue());
        map->setChannels(14);
        delete m_heightParameter;
        // The new map takes the slot even if its image could not be read. The parameter from the
        // entry is already deleted by then, so there is no falling back to it.
        m_heightParameter = map;
        if (!map->isLoaded())
            logWarning(L"clipmap terrain \"" + getName() + L"\": height image \"" + a->getValue() +
                       L"\" not read; the terrain stays flat");
    }
    if (const XMLAttribute* a = file.findAttribute(L"NORMAL")) {
        auto* map = new ParameterMap(a->getValue());
        // Factor 2 and offset -1 are the usual unpacking of normals stored as colours, from the
        // range 0 to 1 to the range -1 to 1.
        map->setVecFactor(2.0f);
        map->setVecOffset(-1.0f);
        delete m_normalParameter;
        m_normalParameter = map;
    }
    // MIN and HEIGHT replace only the vertical position and scale. A height value h ends up at
    // position plus scale times h, so with MIN 10 and HEIGHT 50 a value of 0.5 lies at 35 for a
    // terrain without a parent offset.
    if (const XMLAttribute* a = file.findAttribute(L"MIN"))
        setPosition(D3DXVECTOR3(m_position.x, a->asFloat(), m_position.z));
    if (const XMLAttribute* a = file.findAttribute(L"HEIGHT"))
        setScale(D3DXVECTOR3(m_scale.x, a->asFloat(), m_scale.z));
    if (const XMLAttribute* a = file.findAttribute(L"BLENDSIZE")) {
        // Blend maps up to 2048 texels a side; a size of nothing takes one texel.
        m_blendSize = uint32_t(std::clamp(a->asInt(), 1, 2048));
        m_blendRect = RECT{0, 0, LONG(m_blendSize), LONG(m_blendSize)};
    }
    if (const XMLAttribute* a = file.findAttribute(L"TBLEND_03")) {
        m_blendMapLoaded = m_blendMap.loadFromFile(a->getValue(), noSizeLimits(), Texture2DParams());
        if (m_blendMapLoaded)
            m_blendFile = a->getValue();
    }
}

void ClipmapObjekt::makeBlendMap() {
    // A map loaded from a file is left alone. Otherwise a managed one of m_blendSize texels a side
    // is created, so m_blendSize must be set before this call.
    if (!m_blendMapLoaded)
        m_blendMap.create(m_blendSize, m_blendSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
}

void ClipmapObjekt::setTexScale(int32_t layer, const float& nearScale, const float& farScale) {
    if (layer < 0 || layer > 3)
        return;
    m_texScaleNear[layer] = nearScale;
    m_texScaleFar[layer] = farScale;
}

// Creation, drawing and queries of the levels.

void ClipmapObjekt::create(const int32_t& stage) {
    // Runs for stage 0 and for -1, the value onAfterReset passes; other stages do nothing.
    if (stage != 0 && stage != -1)
        return;
    // The old geometry is dropped before the new one is built, so after a failed build the object
    // has none, and drawing and camera updates return early.
    m_geometry.reset();
    auto geometry = std::make_unique<ClipmapGeometry>();
    // The limits keep the casts to 16 bits from wrapping round: 65536 levels would otherwise
    // become 0. The texture size stops at 0x8000, the largest power of two that fits.
    if (!geometry->build(m_effect, m_heightParameter, m_randTyp, uint16_t(std::min<uint32_t>(m_levelCount, 0xFFFF)),
                         uint16_t(std::min<uint32_t>(m_centerSize, 0xFFFF)),
                         uint16_t(std::min<uint32_t>(m_textureSize, 0x8000)))) {
        logWarning(L"clipmap terrain \"" + getName() + L"\" has no geometry and draws nothing");
        return;
    }
    m_geometry = std::move(geometry);
    // A rebuilt geometry stands at the grid's origin: the next frame centres
    // it on the viewer even when the camera has not moved.
    forgetViewProjection();
}

void ClipmapObjekt::calcCameraParams(Camera& camera, const D3DXVECTOR3* position) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &m_worldMatrix, &camera.getViewProjectionMatrix());
    // The levels move only when world or camera changed since the last update, and never for a
    // call with an explicit position. Without geometry the stored matrix is not refreshed, so the
    // first call after creation is not mistaken for a repeated one.
    if (position || std::memcmp(&m, &m_lastViewProjection, sizeof(m)) == 0 || !m_geometry)
        return;
    D3DXVECTOR3 eye;
    camera.getPosition(eye);
    const float s = float(m_textureSize);
    // The eye is expressed in level texels, m_textureSize of them across the terrain. With 256
    // texels, a scale of 1000 and the terrain at 0, an eye at x = 500 gives 128.
    const D3DXVECTOR3 p(s * (eye.x / m_scale.x - m_worldPosition.x / m_scale.x),
                        s * (eye.y / m_scale.y - m_worldPosition.y / m_scale.y),
                        s * (eye.z / m_scale.z - m_worldPosition.z / m_scale.z));
    m_geometry->update(p, m);
    m_lastViewProjection = m;
}

void ClipmapObjekt::getTechnique(const int32_t& kind, const int32_t& quality) {
    // The base call goes first because it may change m_effect, and the geometry keeps its own
    // reference to the effect. The kind is remembered since render receives only the camera and
    // picks its textures by it.
    WorldObjekt::getTechnique(kind, quality);
    if (m_geometry)
        m_geometry->setEffect(m_effect);
    m_lastPassKind = kind;
}

void ClipmapObjekt::setLightParams(const D3DXVECTOR3& direction, const D3DXCOLOR& diffuse, const D3DXCOLOR& ambient) {
    // The values are kept because render writes them to the effect itself at each draw.
    m_lightDirection = direction;
    m_lightDiffuse = diffuse;
    m_lightAmbient = ambient;
    WorldObjekt::setLightParams(direction, diffuse, ambient);
}

void ClipmapObjekt::render(Camera* camera) {
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    if (!fx || !m_geometry || !camera)
        return;
    const int32_t kind = m_lastPassKind;
    // The kind comes from the last getTechnique call, so that has to precede render. Kinds 0, 4
    // and 9 get the layer, colour and blend textures as well as the bump maps, kind 8 the bump
    // maps alone, and other kinds neither.
    const bool textures = kind == 0 || kind == 4 || kind == 9;
    const bool bumps = textures || kind == 8;
    D3DXMATRIX worldView, worldViewInverse, worldInverse, wvp;
    D3DXMatrixMultiply(&worldView, &m_worldMatrix, &camera->getViewMatrix());
    D3DXMatrixInverse(&worldViewInverse, nullptr, &worldView);
    D3DXMatrixInverse(&worldInverse, nullptr, &m_worldMatrix);
    D3DXMatrixMultiply(&wvp, &worldView, &camera->getProjectionMatrix());
    fx->SetMatrix("g_World", &m_worldMatrix);
    fx->SetMatrix("g_WorldView", &worldView);
    fx->SetMatrix("g_WorldViewInv", &worldViewInverse);
    fx->SetMatrix("g_ViewInv", &camera->getInverseViewMatrix());
    // Normals need the inverse transpose of the world matrix; under unequal scales the world
    // matrix itself would tilt them away from the surface.
    fx->SetMatrixTranspose("g_WorldTransposeInv", &worldInverse);
    fx->SetMatrix("g_WorldViewProjection", &wvp);
    fx->SetFloat("g_Shadow", m_shadow);
    fx->SetFloatArray("g_texscale03", m_texScaleNear, 4);
    fx->SetFloatArray("g_texscale03_far", m_texScaleFar, 4);
    fx->SetValue("g_MaskColor", &m_maskColor, 16);
    const float farDist[4] = {m_farDist.nearStart, m_farDist.nearEnd, m_farDist.farStart, m_farDist.farEnd};
    // Stands in when the far distance is switched off: the first range ends at 0 and the second
    // begins at the largest float, so no ordinary distance falls inside either.
    const float noFarDist[4] = {0.0f, 0.0f, FLT_MAX, FLT_MAX};
    fx->SetValue("g_fardist", m_farDistEnabled ? farDist : noFarDist, 16);
    const float blend[2] = {m_startBlend, m_endBlend};
    fx->SetValue("g_nearfarblend", blend, 8);
    fx->SetValue("g_LightDir", &m_lightDirection, 12);
    fx->SetValue("g_LightDiffuse", &m_lightDiffuse, 16);
    fx->SetValue("g_LightAmbient", &m_lightAmbient, 16);
    // An empty slot binds a null texture, so a texture from an earlier draw does not stay bound in
    // its place.
    auto texture = [](Texture2D* t) -> IDirect3DBaseTexture9* { return t ? t->getD3DBaseTexture() : nullptr; };
    if (textures) {
        const char* layers[4] = {"g_Textur0", "g_Textur1", "g_Textur2", "g_Textur3"};
        for (int i = 0; i < 4; ++i)
            fx->SetTexture(layers[i], texture(m_terrainTextures[i]));
        fx->SetTexture("g_TexturLM", texture(m_colorMap));
        fx->SetTexture("g_TexturBlend03", texture(&m_blendMap));
    }
    if (bumps && m_bump != 0.0f) {
        fx->SetFloat("g_Bump", m_bump);
        const char* names[4] = {"g_BumpTextur0", "g_BumpTextur1", "g_BumpTextur2", "g_BumpTextur3"};
        for (int i = 0; i < 4; ++i)
            fx->SetTexture(names[i], texture(m_bumpTextures[i]));
    }
    m_geometry->draw();
}

void ClipmapObjekt::calcBoundingBox() {
    const D3DXVECTOR3& t = m_worldPosition;
    // The terrain box is the exact extent, the bounding box adds half the scale on every side. At
    // position 0 with a scale of 100 they run from 0 to 100 and from -50 to 150.
    m_terrainBox = BoundingBox(t, t + m_scale);
    m_boundingBox = BoundingBox(t - 0.5f * m_scale, t + 1.5f * m_scale);
}

const BoundingBox& ClipmapObjekt::getVisibleBoundingBox(Camera&) { return getBoundingBox(); }

// Heights: the geometry's height parameter wherever the terrain coordinates
// point, repeated outside the map.

namespace {

float wrapped(float c) {
    // Floor of an infinity or NaN would pass an unusable coordinate on to the parameter, so such
    // input reads the height at 0.
    if (!std::isfinite(c))
        return 0.0f;
    if (c < 0.0f)
        c -= std::floor(c);
    // Exactly 1 is kept, so the far edge reads its own height and not that of the near edge.
    // Beyond that the map repeats: 1.25 gives 0.25, -0.25 gives 0.75, and 2 gives 0.
    if (c > 1.0f)
        c -= std::floor(c);
    return c;
}

} // namespace

D3DXVECTOR2 ClipmapObjekt::worldToTerrain(const D3DXVECTOR3& position) {
    D3DXVECTOR3 q;
    D3DXVec3TransformCoord(&q, &position, &m_inverseRotation);
    // The result may lie outside 0 to 1. getHeight wraps such coordinates, while getPosition
    // answers them with the object's position.
    return D3DXVECTOR2((q.x - m_position.x) / m_scale.x, (q.z - m_position.z) / m_scale.z);
}

float ClipmapObjekt::getHeight(const D3DXVECTOR2& uv) {
    const D3DXVECTOR2 at(wrapped(uv.x), wrapped(uv.y));
    // Heights come from the geometry's parameter, not from m_heightParameter, so an area added by
    // addHeightArea shows only after endEdit. Without geometry the terrain counts as flat at its
    // world position.
    Parameter* heights = m_geometry ? m_geometry->getHeightParameter() : nullptr;
    const float h = heights ? heights->evaluate(at) : 0.0f;
    return m_worldPosition.y + m_scale.y * h;
}

float ClipmapObjekt::getHeightAt(const D3DXVECTOR3& position) { return getHeight(worldToTerrain(position)); }

float ClipmapObjekt::getHeightAtXZ(const D3DXVECTOR2& xz) { return getHeightAt(D3DXVECTOR3(xz.x, 0.0f, xz.y)); }

D3DXVECTOR3 ClipmapObjekt::getPosition(const D3DXVECTOR2& uv) {
    // Written as a negated test so that NaN, for which every comparison is false, is turned away
    // too.
    if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f))
        return m_position;
    Parameter* heights = m_geometry ? m_geometry->getHeightParameter() : nullptr;
    const D3DXVECTOR3 local(uv.x, heights ? heights->evaluate(uv) : 0.0f, uv.y);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &local, &m_worldMatrix);
    return out;
}

D3DXVECTOR3 ClipmapObjekt::getNormal(const D3DXVECTOR2& uv, bool) {
    D3DXVECTOR3 n;
    // The normal map describes the heights as they were loaded. Once an area has been added it no
    // longer fits, and normals are computed from the heights instead.
    if (m_normalParameter && !m_heightsModified) {
        const D3DXVECTOR4 v = m_normalParameter->evaluateVector(uv);
        const D3DXVECTOR3 raw(v.x, v.y, v.z);
        D3DXVec3Normalize(&n, &raw);
        return n;
    }
    const float e = 1.0f / float(m_textureSize);
    const D3DXVECTOR3 c = getPosition(uv);
    // Neighbours one texel away, in the order +x, +z, -x, -z. The pairs crossed below follow from
    // this order: z cross x points up, and so do the other three. Swapping the order here would
    // turn normals downwards.
    const D3DXVECTOR2 around[4] = {{uv.x + e, uv.y}, {uv.x, uv.y + e}, {uv.x - e, uv.y}, {uv.x, uv.y - e}};
    D3DXVECTOR3 d[4];
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR3 diff = getPosition(around[i]) - c;
        D3DXVec3Normalize(&d[i], &diff);
    }
    auto crossNormal = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        D3DXVECTOR3 x, out;
        D3DXVec3Cross(&x, &a, &b);
        D3DXVec3Normalize(&out, &x);
        return out;
    };
    // Each of the four facets is normalised before the sum, so they all weigh the same whatever
    // their steepness.
    const D3DXVECTOR3 sum =
        crossNormal(d[1], d[0]) + crossNormal(d[2], d[1]) + crossNormal(d[0], d[3]) + crossNormal(d[3], d[2]);
    D3DXVec3Normalize(&n, &sum);
    return n;
}

D3DXVECTOR3 ClipmapObjekt::getNormalAt(const D3DXVECTOR3& position, bool interpolate) {
    return getNormal(worldToTerrain(position), interpolate);
}

D3DXVECTOR3 ClipmapObjekt::getNormalAtXZ(const D3DXVECTOR2& xz, bool interpolate) {
    return getNormalAt(D3DXVECTOR3(xz.x, 0.0f, xz.y), interpolate);
}

// Edits: a clipmap's heights change only by a raised or lowered area.

void ClipmapObjekt::setHeightAt(const D3DXVECTOR3&) {}
void ClipmapObjekt::setHeight(const D3DXVECTOR2&, const double&) {}
void ClipmapObjekt::pullToHeight(const D3DXVECTOR3&, double, float) {}
void ClipmapObjekt::addHeight(const D3DXVECTOR2&, const double&) {}
void ClipmapObjekt::beginEdit() {}

void ClipmapObjekt::addHeightArea(const D3DXVECTOR2& centre, float rimValue, float centreValue, double radius) {
    if (!m_heightParameter)
        return;
    // The radius is given in world units and the parameter works in terrain coordinates: 50 on a
    // terrain 1000 wide becomes 0.05. Each call wraps the current heights in a further sum, so
    // areas add up.
    auto* area = new ParameterDist(centre, D3DXVECTOR2(float(radius / m_scale.x), 0.0f),
                                   D3DXVECTOR2(rimValue, centreValue));
    auto* sum = new ParameterSUM(false);
    sum->addParameter(m_heightParameter);
    sum->addParameter(area);
    // The geometry samples the old parameter (now the sum's first) until the
    // edit is committed.
    m_heightParameter = sum;
    m_heightsChanged = true;
    // Unlike m_heightsChanged, which endEdit clears, this flag stays set, because the normal map
    // does not come to fit the heights again.
    m_heightsModified = true;
}

void ClipmapObjekt::endEdit() {
    // Without geometry the edit is not lost: m_heightParameter already contains it, and the next
    // create builds from that.
    if (!m_geometry || !m_heightsChanged)
        return;
    // The new parameter has to be in place before the refresh, so that the levels are filled from
    // the edited heights.
    m_geometry->setHeightParameter(m_heightParameter);
    m_geometry->refreshLevels();
    m_heightsChanged = false;
}

bool ClipmapObjekt::intersectRay(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const float& maxDistance,
                                 float& distance) {
    // Walks along the ray until a sample lies on the other side of the surface from the origin, so
    // rays from below are found too. The search is cut off at twice the length of the scale
    // vector. The distance is written only when something was hit.
    const float l = 2.0f * D3DXVec3Length(&m_scale);
    const float range = std::min(maxDistance, l);
    // The negated comparison also rejects a NaN distance. An infinite one is no problem, as the
    // minimum has already reduced it to the terrain's limit.
    if (!(range > 0.0f) || !std::isfinite(range))
        return false;
    float step = range / 1000.0f;
    uint32_t count = 1000;
    const bool above = origin.y >= getHeightAt(origin);
    D3DXVECTOR3 dir;
    D3DXVec3Normalize(&dir, &direction);
    float t = step;
    bool found = false, crossed = true;
    float result = 0.0f;
    for (int pass = 0; crossed && pass < 3 && step >= 0.001f; ++pass) {
        crossed = false;
        for (uint32_t i = 0; i < count; ++i) {
            const D3DXVECTOR3 p = origin + dir * t;
            if ((p.y >= getHeightAt(p)) != above) {
                found = crossed = true;
                // The last sample before the crossing is reported, so the hit lies up to one step
                // short of the surface, on the origin's side.
                result = t - step;
                // The next pass starts again at the origin with ten times the samples over the
                // distance just found. A crossing at 300 with a range of 1000 was found with steps
                // of 1 and is searched again with 10000 steps of 0.03. This can also uncover an
                // earlier crossing that the coarse steps jumped over. If a finer pass finds none,
                // the previous result stands.
                count *= 10;
                step = std::min(t, l) / float(count);
                t = step;
                break;
            }
            t += step;
        }
    }
    if (found)
        distance = result;
    return found;
}

// Device.

void ClipmapObjekt::onBeforeReset() { m_geometry.reset(); }

// Rebuilds from m_heightParameter, which also brings in areas added but not yet committed by
// endEdit.
void ClipmapObjekt::onAfterReset() { create(-1); }

} // namespace Ostrel
