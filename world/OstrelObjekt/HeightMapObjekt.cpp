// The heightmap terrain object: construction from its entry, the HeightMap
// queries and edits, the commit, level-of-detail selection, drawing and the
// device's resets. Building the grid and reshaping it: HeightMapCreation.cpp.

#include "world/OstrelObjekt/HeightMapObjekt.h"

#include "core/Logger.h"
#include "core/SplineManager.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/terrain/Parameter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrel {

namespace {

// More repetitions gain nothing the first hundred did not.
constexpr int32_t kMaxSmoothRuns = 100;

const XMLAttribute* terrainKey(const XMLNode& node, const wchar_t* key) { return node.findAttribute(key); }

// A whole non-negative number of a double key.
double wholeNonNegative(const XMLNode& node, const wchar_t* key) {
    // Cuts the fraction off and turns whatever is unusable into 0: 7.9 gives 7, while -3, NaN,
    // infinity and a missing key give 0.
    const XMLAttribute* a = terrainKey(node, key);
    if (!a)
        return 0.0;
    const double v = std::trunc(a->asDouble());
    return v > 0.0 && std::isfinite(v) ? v : 0.0;
}

} // namespace

// The order of the steps matters: defaults first, then the grid, then smoothing, then flattening
// along a spline, each working on the heights the step before left. Without "HEIGHTMAP_DATA" no
// grid is built, but the textures are still read.
HeightMapObjekt::HeightMapObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    D3DXMatrixIdentity(&m_inverseRotation);
    // One white texel serves as the colour map until "TEX_COLORMAP" names another, so the effect
    // has a texture to sample for terrains without that key.
    if (m_whiteTexture.create(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))
        m_whiteTexture.setPixel(D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 0, 0);
    m_colorMap = &m_whiteTexture;
    m_layerParameter = new LayerParameter();

    ObjektFileSettings& settings = objektFileSettings();
    D3DInterface* d3d = D3DInterface::getInstance();
    // Moves the position from the corner of the terrain to its centre, which worldToTerrain()
    // expects: a corner at x 0 with a scale of 512 becomes a centre at x 256. The effect bundle is
    // then taken from the settings.
    if (settings.heightmapFromClipmap) {
        setPosition(D3DXVECTOR3(m_position.x + m_scale.x / 2.0f, m_position.y, m_position.z + m_scale.z / 2.0f));
        EffectManager* effects = d3d ? d3d->getEffectManager() : nullptr;
        m_effectBundle = effects ? effects->findBundle(settings.heightmapEffect) : nullptr;
    }
    if (d3d) {
        d3d->sigBeforeReset.connect(this, &HeightMapObjekt::onBeforeReset);
        d3d->sigAfterReset.connect(this, &HeightMapObjekt::onAfterReset);
    }
    // Default texture scales follow the mean side length, the far one at a tenth: sides of 200 and
    // 100 give 150 near and 15 far.
    const float size = (m_scale.x + m_scale.z) / 2.0f;
    for (int i = 0; i < 4; ++i) {
        m_texScaleNear[i] = size;
        m_texScaleFar[i] = 0.1f * size;
    }

    if (XMLNode* data = node.findChild(L"HEIGHTMAP_DATA")) {
        if (const XMLAttribute* a = terrainKey(*data, L"RAND_FAKTOR"))
            m_borderFactor = a->asFloat();
        buildTerrain(*data);
        // Stored the other way round from the key: a "SHADOW_RECEIVE" of 1 becomes 0, and 0.25
        // becomes 0.75.
        if (const XMLAttribute* a = terrainKey(*data, L"SHADOW_RECEIVE"))
            m_shadow = float(1.0 - a->asDouble());
        if (const XMLAttribute* a = terrainKey(*data, L"BUMP"))
            m_bump = float(a->asDouble());
        if (const XMLAttribute* a = terrainKey(*data, L"CREATE_PHYSX_GRENZEN"))
            m_createPhysicsBorder = a->asBool();
        if (XMLNode* field = data->findChild(L"FORCE_FIELD")) {
            if (const XMLAttribute* a = terrainKey(*field, L"CREATE"))
                m_forceFieldCreate = a->asBool();
            if (const XMLAttribute* a = terrainKey(*field, L"COLL_GROUP"))
                m_collisionGroup = a->getValue();
            readFloatList(*field, L"CONST_FORCE", m_constForce, 3);
            readFloatList(*field, L"NOISE_FORCE", m_noiseForce, 3);
            readFloatList(*field, L"TARGET_VELOCITY_FORCE", m_targetVelocityForce, 3);
        }
        // Smoothing needs a "PARAMETER" child for its weights; without one the whole block is
        // skipped. Missing keys count as radius 0, factor 0 and one run.
        if (XMLNode* smooth = data->findChild(L"SMOOTH_TERRAIN_PARAMETER")) {
            if (XMLNode* weightNode = smooth->findChild(L"PARAMETER")) {
                const XMLAttribute* r = terrainKey(*smooth, L"RADIUS");
                const XMLAttribute* f = terrainKey(*smooth, L"FAKTOR");
                const XMLAttribute* n = terrainKey(*smooth, L"ANZAHL");
                const int32_t radius = r ? r->asInt() : 0;
                const double factor = f ? f->asDouble() : 0.0;
                int32_t runs = n ? n->asInt() : 1;
                // Limits the time a large "ANZAHL" can cost while loading. Zero or a negative
                // number passes through and simply runs the loop no times.
                if (runs > kMaxSmoothRuns) {
                    logWarning(L"terrain \"" + getName() + L"\": smoothed " + std::to_wstring(kMaxSmoothRuns) +
                               L" times, not " + std::to_wstring(runs));
                    runs = kMaxSmoothRuns;
                }
                // Created once and shared by all runs; it is freed at the end of this block, after
                // the last smoothTerrain().
                std::unique_ptr<Parameter> weight(Parameter::create(*weightNode));
                for (int32_t i = 0; i < runs; ++i)
                    smoothTerrain(radius, factor, weight.get());
            }
        }
        // Comes after the smoothing, so the runs above do not blur the flattened strip. Without an
        // engine, a spline manager or a spline of that name the heights stay as they are.
        if (XMLNode* flatten = data->findChild(L"FLATTEN_AT_SPLINE")) {
            const XMLAttribute* name = terrainKey(*flatten, L"SPLINE");
            OstrelEngine* engine = OstrelEngine::existingInstance();
            SplineManager* splines = engine ? engine->getSplineManager() : nullptr;
            Spline* spline = name && splines ? splines->findSpline(name->getValue()) : nullptr;
            if (spline) {
                float factors[2] = {1.0f, 1.0f};
                readFloatList(*flatten, L"FAKTOR", factors, 2);
                const XMLAttribute* onTerrain = terrainKey(*flatten, L"SET_ON_TERRAIN");
                const bool setOnTerrain = onTerrain ? onTerrain->asBool() : true;
                flattenAlongSpline(wholeNonNegative(*flatten, L"RADIUS"), spline, factors[0], factors[1],
                                   setOnTerrain, wholeNonNegative(*flatten, L"FALLOFF"));
            }
        }
        if (XMLNode* tex = data->findChild(L"TEX_PARAMETER")) {
            if (XMLNode* blend = tex->findChild(L"NEAR_FAR_BLENDING")) {
                if (const XMLAttribute* a = terrainKey(*blend, L"START_BLEND"))
                    m_nearFarBlend[0] = float(a->asDouble());
                if (const XMLAttribute* a = terrainKey(*blend, L"END_BLEND"))
                    m_nearFarBlend[1] = float(a->asDouble());
            }
            const uint32_t scales = tex->countChildren(L"SCALE");
            for (uint32_t i = 0; i < scales; ++i) {
                XMLNode* scale = tex->findChild(L"SCALE", int32_t(i));
                const XMLAttribute* id = terrainKey(*scale, L"LAYER_ID");
                // An entry without "LAYER_ID" applies to layer 0; an id outside 0 to 3 is skipped,
                // since it would index past the four-element arrays.
                const int32_t layer = id ? id->asInt() : 0;
                if (layer < 0 || layer > 3)
                    continue;
                if (const XMLAttribute* a = terrainKey(*scale, L"PHYSX_MATERIAL"))
                    m_physicsMaterials[layer] = a->getValue();
                // The keys are multiples of the mean side length. A missing key counts as 1 and
                // not as the default set above: with a size of 150 and only "NEAR" 2 given, near
                // becomes 300 and far 150 instead of 15.
                const XMLAttribute* nearKey = terrainKey(*scale, L"NEAR");
                const XMLAttribute* farKey = terrainKey(*scale, L"FAR");
                setTexScale(layer, float(nearKey ? nearKey->asDouble() : 1.0) * size,
                            float(farKey ? farKey->asDouble() : 1.0) * size);
            }
            // Replaces the default made at the start; the object owns exactly one LayerParameter,
            // which the destructor deletes.
            delete m_layerParameter;
            m_layerParameter = new LayerParameter(*tex);
        }
    }
    // The textures hang on the object's own entry, not under "HEIGHTMAP_DATA".
    readTextures(node);
}

HeightMapObjekt::~HeightMapObjekt() {
    releaseTerrain();
    // An edit still open when the object dies leaves the blend map locked; one unlock is enough
    // however deep the locks were nested.
    if (m_blendLockCount != 0) {
        m_blendLockCount = 0;
        m_blendMap.unlockRect(0);
    }
    delete m_layerParameter;
    m_layerParameter = nullptr;
    // Both signals hold a pointer to this object, so they must be cut before it is gone, or the
    // next device reset would call into freed memory. The interface may already have been shut
    // down, hence the check.
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        d3d->sigBeforeReset.disconnect(this);
        d3d->sigAfterReset.disconnect(this);
    }
}

void HeightMapObjekt::readTextures(XMLNode& node) {
    XMLNode* textures = node.findChild(L"TEXTURES");
    if (!textures)
        return;
    D3DInterface* d3d = D3DInterface::getInstance();
    TextureManager* manager = d3d ? d3d->getTextureManager() : nullptr;
    // A missing key leaves the slot alone, which is how the colour map keeps its white texel. A
    // key that is present always overwrites it, with null when there is no texture manager.
    auto find = [&](const wchar_t* key, Texture2D*& slot) {
        if (const XMLAttribute* a = textures->findAttribute(key))
            slot = manager ? manager->getTexture2D(a->getValue()) : nullptr;
    };
    const wchar_t* layers[4] = {L"TEX_TERRAIN0", L"TEX_TERRAIN1", L"TEX_TERRAIN2", L"TEX_TERRAIN3"};
    const wchar_t* bumps[4] = {L"TEX_BUMP0", L"TEX_BUMP1", L"TEX_BUMP2", L"TEX_BUMP3"};
    for (int i = 0; i < 4; ++i) {
        find(layers[i], m_layerTextures[i]);
        find(bumps[i], m_bumpTextures[i]);
    }
    find(L"TEX_COLORMAP", m_colorMap);
}

void HeightMapObjekt::setTexScale(int32_t layer, const float& nearScale, const float& farScale) {
    if (layer < 0 || layer > 3)
        return;
    m_texScaleNear[layer] = nearScale;
    m_texScaleFar[layer] = farScale;
}

// Queries.

bool HeightMapObjekt::cellOf(const D3DXVECTOR2& uv, Cell& cell) const {
    // Written as a negated range test so that NaN coordinates fail it too. Callers must not use
    // the cell when this returns false.
    if (m_vertices.empty() || !(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f))
        return false;
    // A grid of n vertices has n - 1 cells a side. With 5 vertices, u 0.6 gives fx 2.4: x0 2, x1 3
    // and tx 0.4. At u 1, fx is 4, so x0 and x1 both become 4 with tx 0, and no index runs past
    // the edge.
    const uint32_t last = m_gridSize - 1;
    const float fx = uv.x * float(last), fz = uv.y * float(last);
    cell.x0 = std::min(uint32_t(fx), last);
    cell.z0 = std::min(uint32_t(fz), last);
    cell.x1 = std::min(cell.x0 + 1, last);
    cell.z1 = std::min(cell.z0 + 1, last);
    cell.tx = fx - float(cell.x0);
    cell.tz = fz - float(cell.z0);
    return true;
}

// Undoes the object's rotation, then measures from its centre in units of its size: with a centre
// at 256 and a scale of 512, x 0 gives 0, x 256 gives 0.5 and x 512 gives 1. Points beside the
// terrain give values outside 0 to 1, which are not clamped here but turned down by cellOf().
D3DXVECTOR2 HeightMapObjekt::worldToTerrain(const D3DXVECTOR3& position) {
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &position, &m_inverseRotation);
    return D3DXVECTOR2((p.x - m_position.x) / m_scale.x + 0.5f, (p.z - m_position.z) / m_scale.z + 0.5f);
}

// The order of the corners is fixed: (x0,z0), (x1,z0), (x0,z1), (x1,z1). bilinear() and
// getNormal() pick them by index.
void HeightMapObjekt::cellCorners(const Cell& c, bool normals, D3DXVECTOR3 (&out)[4]) const {
    const uint32_t corners[4] = {indexOf(c.x0, c.z0), indexOf(c.x1, c.z0), indexOf(c.x0, c.z1), indexOf(c.x1, c.z1)};
    for (int i = 0; i < 4; ++i)
        out[i] = normals ? m_vertices[corners[i]].normal() : m_vertices[corners[i]].position();
}

// Blends along x on both z edges, then between the edges along z. Heights of 10, 20, 30 and 40
// with tx 0.5 and tz 0.25 give 15 and 35, then 20. Blended normals come out shorter than unit
// length where the corners differ, so getNormal() normalises them.
D3DXVECTOR3 HeightMapObjekt::bilinear(const Cell& c, bool normals) const {
    D3DXVECTOR3 p[4];
    cellCorners(c, normals, p);
    const D3DXVECTOR3 h0 = p[0] + (p[1] - p[0]) * c.tx, h1 = p[2] + (p[3] - p[2]) * c.tx;
    return h0 + (h1 - h0) * c.tz;
}

// Returns the world y of the surface. A point beside the terrain gives 0, which a caller cannot
// tell from a real height of 0.
float HeightMapObjekt::getHeight(const D3DXVECTOR2& uv) {
    Cell c;
    return cellOf(uv, c) ? bilinear(c, false).y : 0.0f;
}

float HeightMapObjekt::getHeightAt(const D3DXVECTOR3& position) { return getHeight(worldToTerrain(position)); }

float HeightMapObjekt::getHeightAtXZ(const D3DXVECTOR2& xz) { return getHeightAt(D3DXVECTOR3(xz.x, 0.0f, xz.y)); }

// Beside the terrain the object's own position is returned, not a point on the surface.
D3DXVECTOR3 HeightMapObjekt::getPosition(const D3DXVECTOR2& uv) {
    Cell c;
    return cellOf(uv, c) ? bilinear(c, false) : m_position;
}

// Interpolated normals blend the corner normals that computeNormals() last made, so they lag
// behind height edits until endEdit(). The other branch takes the slope of the triangle under the
// point from the current positions and needs no such update. Beside the terrain the normal points
// straight up.
D3DXVECTOR3 HeightMapObjekt::getNormal(const D3DXVECTOR2& uv, bool interpolate) {
    Cell c;
    if (!cellOf(uv, c))
        return D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    if (interpolate) {
        const D3DXVECTOR3 n = bilinear(c, true);
        D3DXVECTOR3 out;
        D3DXVec3Normalize(&out, &n);
        return out;
    }
    D3DXVECTOR3 p[4];
    cellCorners(c, false, p);
    const D3DXVECTOR3 &p00 = p[0], &p10 = p[1], &p01 = p[2], &p11 = p[3];
    D3DXVECTOR3 a, b;
    bool aFirst;
    // The diagonal changes direction from cell to cell like a chessboard: cell (1,0) is split from
    // P10 to P01, cell (0,0) from P00 to P11. In an odd cell tx + tz above 1 means the triangle at
    // P11, otherwise the one at P00. In an even cell tz above tx means the one at P01, otherwise
    // the one at P10. The two edges start at that triangle's right-angled corner.
    if ((c.x0 + c.z0) % 2 == 1) {
        // Split from P10 to P01.
        if (c.tx + c.tz > 1.0f) {
            a = p01 - p11;
            b = p10 - p11;
        } else {
            a = p10 - p00;
            b = p01 - p00;
        }
        aFirst = false;
    } else {
        // Split from P00 to P11.
        if (c.tz > c.tx) {
            a = p11 - p01;
            b = p00 - p01;
        } else {
            a = p00 - p10;
            b = p11 - p10;
        }
        aFirst = true;
    }
    D3DXVECTOR3 na, nb, n;
    D3DXVec3Normalize(&na, &a);
    D3DXVec3Normalize(&nb, &b);
    // The order of the cross product follows the diagonal so that the normal points up in all four
    // cases. For a level odd cell at P00, a is +x and b is +z, and b x a gives +y.
    if (aFirst)
        D3DXVec3Cross(&n, &na, &nb);
    else
        D3DXVec3Cross(&n, &nb, &na);
    return n;
}

D3DXVECTOR3 HeightMapObjekt::getNormalAt(const D3DXVECTOR3& position, bool interpolate) {
    return getNormal(worldToTerrain(position), interpolate);
}

D3DXVECTOR3 HeightMapObjekt::getNormalAtXZ(const D3DXVECTOR2& xz, bool interpolate) {
    return getNormalAt(D3DXVECTOR3(xz.x, 0.0f, xz.y), interpolate);
}

// Edits.

void HeightMapObjekt::setVertexHeight(uint32_t index, float y) {
    // Drawn, base and coarse heights are set together, so an edited vertex has no difference left
    // between its morph positions, and the bounds endEdit() takes from the base positions include
    // the edit. Normals are not touched here.
    m_vertices[index].y = y;
    m_basePositions[index].y = y;
    m_coarsePositions[index].y = y;
}

void HeightMapObjekt::setHeightAt(const D3DXVECTOR3& position) {
    setHeight(worldToTerrain(position), double(position.y));
}

// Sets all four corners of the cell under uv, so the whole cell becomes level at this height.
// Locked heights and points beside the terrain are ignored without notice.
void HeightMapObjekt::setHeight(const D3DXVECTOR2& uv, const double& height) {
    Cell c;
    if (m_lockHeight || !cellOf(uv, c))
        return;
    const uint32_t corners[4] = {indexOf(c.x0, c.z0), indexOf(c.x0, c.z1), indexOf(c.x1, c.z0), indexOf(c.x1, c.z1)};
    for (uint32_t i : corners)
        setVertexHeight(i, float(height));
    // Signals go out only after all four heights are set, so a listener never sees a half-moved
    // cell. On the far edge corners coincide and the same vertex is reported more than once.
    for (uint32_t i : corners)
        sigVertexChanged(*this, m_vertices[i].position());
    // Only marks the work: normals, bounds and the patch tree stay as they were until endEdit()
    // finds REBUILD set, which lets many edits share one rebuild.
    m_dirty.setFlag(CHANGED, true);
    m_dirty.setFlag(HEIGHTS, true);
    m_dirty.setFlag(REBUILD, true);
}

void HeightMapObjekt::pullToHeight(const D3DXVECTOR3& centre, double radius, float factor) {
    // The negated test also turns away a NaN radius.
    if (m_lockHeight || m_vertices.empty() || !(radius > 0.0))
        return;
    // The centre itself has to lie over the terrain; a circle that merely reaches in from outside
    // changes nothing.
    const D3DXVECTOR2 uv = worldToTerrain(centre);
    if (!(uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f))
        return;
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        const TerrainVertex& v = m_vertices[i];
        // Distance is measured in the ground plane only, so the height of the centre does not
        // change which vertices are reached. Every vertex of the grid is tested, and the cost does
        // not shrink with the radius.
        const double dx = double(v.x) - centre.x, dz = double(v.z) - centre.z;
        const double d = std::sqrt(dx * dx + dz * dz);
        if (!(d < radius))
            continue;
        const double dy = double(centre.y) - v.y;
        setVertexHeight(uint32_t(i), float(v.y + dy * factor + d * (dy - dy * factor) / radius));
    }
    m_dirty.setFlag(CHANGED, true);
    m_dirty.setFlag(HEIGHTS, true);
    m_dirty.setFlag(REBUILD, true);
}

void HeightMapObjekt::addHeightArea(const D3DXVECTOR2&, float, float, double) {}

// Moves just the vertex at the cell's lower x and z corner, unlike setHeight(), which sets all
// four: with 5 vertices a side, u 0.6 reaches column 2.
void HeightMapObjekt::addHeight(const D3DXVECTOR2& uv, const double& amount) {
    Cell c;
    if (m_lockHeight || !cellOf(uv, c))
        return;
    const uint32_t i = indexOf(c.x0, c.z0);
    setVertexHeight(i, float(double(m_vertices[i].y) + amount));
    sigVertexChanged(*this, m_vertices[i].position());
    m_dirty.setFlag(CHANGED, true);
    m_dirty.setFlag(HEIGHTS, true);
    m_dirty.setFlag(REBUILD, true);
}

// Locks nest by count: only the first one locks the texture, and only the matching last
// unlockBlendMap() unlocks it.
void HeightMapObjekt::lockBlendMap() {
    if (++m_blendLockCount == 1) {
        D3DLOCKED_RECT locked;
        m_blendMap.lockRect(0, locked, m_blendRect, 0);
    }
}

void HeightMapObjekt::unlockBlendMap() {
    // Extra calls are harmless; they also occur when endEdit() or render() has already closed the
    // lock and set the count to 0.
    if (m_blendLockCount == 0)
        return;
    if (--m_blendLockCount == 0)
        m_blendMap.unlockRect(0);
}

// CHANGED alone does not cause a rebuild, so a beginEdit() and endEdit() pair that only paints the
// blend map leaves the grid alone.
void HeightMapObjekt::beginEdit() {
    lockBlendMap();
    m_dirty.setFlag(CHANGED, true);
}

// Commits everything since the last call. Without REBUILD it merely closes the blend map and sends
// the signal; with it the order is normals, vertex upload, bounds, then a new patch tree.
void HeightMapObjekt::endEdit() {
    // Closes all nested locks at once, not just one level.
    if (m_blendLockCount != 0) {
        m_blendLockCount = 0;
        m_blendMap.unlockRect(0);
    }
    if (m_dirty.isSet(REBUILD)) {
        computeNormals();
        if (m_dirty.getValue() != 0)
            uploadVertices();
        // Bounds are taken from the base positions and not from the drawn vertices; clearing the
        // dirty flags marks these values as current.
        if (!m_basePositions.empty()) {
            D3DXVECTOR3 lo, hi, centre;
            float radius = 0.0f;
            D3DXComputeBoundingBox(m_basePositions.data(), DWORD(m_basePositions.size()), sizeof(D3DXVECTOR3), &lo,
                                   &hi);
            D3DXComputeBoundingSphere(m_basePositions.data(), DWORD(m_basePositions.size()), sizeof(D3DXVECTOR3),
                                      &centre, &radius);
            m_boundingBox = BoundingBox(lo, hi);
            m_boundingSphere = BoundingSphere(centre, radius);
            m_boundingBoxDirty = false;
            m_boundingSphereDirty = false;
        }
        // m_patchByCentre and m_refined hold plain pointers into the old tree, so they are emptied
        // together with it.
        m_patchRoot.reset();
        m_patchByCentre.clear();
        m_refined.clear();
        // A grid of 2 x 2 vertices has no patch of half 1: it is not drawn.
        if (m_gridSize >= 3) {
            // The root patch sits on the middle vertex and reaches half the grid each way: 5
            // vertices a side give half 2, centred on vertex (2,2).
            const uint32_t half = (m_gridSize - 1) / 2;
            // Cleared in place: the patches get a raw pointer to this array and to the vertex
            // arrays, so none of them may be reallocated while the tree lives.
            std::fill(m_subdivided.begin(), m_subdivided.end(), uint8_t(0));
            m_patchRoot = std::make_unique<TerrainPatch>(
                half, half, m_gridSize, int32_t(half), m_subdivided.data(), m_vertices.data(),
                m_morphing ? m_basePositions.data() : nullptr, m_morphing ? m_coarsePositions.data() : nullptr,
                false);
            // One slot per vertex, null where no patch is centred; index() enters the patches of
            // the tree.
            m_patchByCentre.assign(m_vertices.size(), nullptr);
            m_patchRoot->index(m_patchByCentre);
            // One list for each level from 0 up to the root's, for selectPatches() to fill.
            m_refined.assign(size_t(m_patchRoot->getLevel()) + 1, {});
        }
    }
    // The flags are cleared before the signal, so an edit made by a listener marks the terrain
    // anew and is kept for the next endEdit().
    m_dirty = 0;
    sigTerrainChanged(*this);
}

// Discarding drops the old contents of the buffer, so the whole vertex array must be copied, never
// a part of it. The buffer was sized from the same array in createBuffers().
void HeightMapObjekt::uploadVertices() {
    if (!m_vertexBuffer || m_vertices.empty())
        return;
    void* data = nullptr;
    if (FAILED(m_vertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD)) || !data)
        return;
    std::memcpy(data, m_vertices.data(), m_vertices.size() * sizeof(TerrainVertex));
    m_vertexBuffer->Unlock();
}

// Level of detail.

void HeightMapObjekt::selectPatches(Camera& camera, const D3DXVECTOR3& eye) {
    if (!m_patchRoot)
        return;
    // Patches this selection does not reach count as drawn whole (or not at
    // all): no flag of an earlier camera decides a neighbour's edge.
    std::fill(m_subdivided.begin(), m_subdivided.end(), uint8_t(0));
    // Empties the lists but keeps one per level, as sized in endEdit().
    for (std::vector<TerrainPatch*>& level : m_refined)
        level.clear();
    // select() has to come first, because restrict() works on the patches it put into m_refined.
    m_patchRoot->select(camera, eye, m_lodDetail, m_lodRoughness, true, &m_refined);
    TerrainPatch::restrict(m_patchByCentre, m_refined);
}

// The caller provides the room: the array must hold three times m_indexCount entries. Without a
// patch tree nothing is written and the count is 0.
uint32_t HeightMapObjekt::writeIndices(uint32_t* out) {
    uint32_t count = 0;
    if (m_patchRoot)
        m_patchRoot->appendIndices(out, count);
    return count;
}

uint32_t HeightMapObjekt::rewriteIndexBuffer() {
    if (!m_indexBuffer)
        return m_drawIndexCount;
    // A selection never writes more than three times the full grid's indices.
    m_indexScratch.resize(size_t(m_indexCount) * 3);
    // Indices go through memory of our own first, because their number must be known before the
    // buffer can be locked for just that many.
    const uint32_t count = writeIndices(m_indexScratch.data());
    void* data = nullptr;
    // Only the written indices are locked: the rest of the buffer is neither read nor sent again.
    if (count == 0) {
        // Handled apart because a Direct3D lock of size 0 means the whole buffer, not none of it.
        m_drawIndexCount = 0;
    } else if (SUCCEEDED(m_indexBuffer->Lock(0, count * 4u, &data, D3DLOCK_DISCARD)) && data) {
        std::memcpy(data, m_indexScratch.data(), size_t(count) * 4u);
        m_indexBuffer->Unlock();
        // Changes only after a successful copy, so after a failed lock the count still belongs to
        // the indices written before.
        m_drawIndexCount = count;
    }
    return m_drawIndexCount;
}

// Chooses the patches for this camera, and render() draws whatever was chosen last. It must
// therefore run for each camera before that camera's render(). A given position replaces the
// camera's own as the eye for the level of detail.
void HeightMapObjekt::calcCameraParams(Camera& camera, const D3DXVECTOR3* position) {
    WorldObjekt::calcCameraParams(camera, position);
    D3DXVECTOR3 eye;
    if (position)
        eye = *position;
    else
        camera.getPosition(eye);
    selectPatches(camera, eye);
}

// Starts as a point at the object's world position and is widened by the patches the camera sees,
// so that point is always inside. The result refers to a member that the next call overwrites.
const BoundingBox& HeightMapObjekt::getVisibleBoundingBox(Camera& camera) {
    m_visibleBox = BoundingBox(m_worldPosition, m_worldPosition);
    if (m_patchRoot) {
        D3DXVECTOR3 eye;
        camera.getPosition(eye);
        m_patchRoot->computeVisibleBox(camera, eye, m_lodDetail, m_lodRoughness, m_visibleBox);
    }
    return m_visibleBox;
}

// Drawing.

void HeightMapObjekt::setLightParams(const D3DXVECTOR3& direction, const D3DXCOLOR& diffuse,
                                     const D3DXCOLOR& ambient) {
    // render() passes these copies to the effect itself on each draw.
    m_lightDirection = direction;
    m_lightDiffuse = diffuse;
    m_lightAmbient = ambient;
    WorldObjekt::setLightParams(direction, diffuse, ambient);
}

// Sets parameters and draws but begins no effect pass, so the caller must have one open.
void HeightMapObjekt::render(Camera* camera) {
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    // Without its buffers (a failed creation or reset) the terrain draws nothing.
    if (!fx || !camera || !m_vertexBuffer || !m_indexBuffer)
        return;
    // Written anew for each draw, since several cameras share this one buffer and each has its own
    // selection.
    rewriteIndexBuffer();
    // While morphing, the patches work on m_vertices together with the base and coarse positions,
    // outside the edit flags, so the vertices are sent again for each draw.
    if (m_morphing) {
        void* data = nullptr;
        if (SUCCEEDED(m_vertexBuffer->Lock(0, UINT(m_vertices.size() * sizeof(TerrainVertex)), &data, 0)) && data) {
            std::memcpy(data, m_vertices.data(), m_vertices.size() * sizeof(TerrainVertex));
            m_vertexBuffer->Unlock();
        }
    }

    // Vertices are stored in world space, so the world matrix is the identity, and view times
    // projection already is the full transform.
    D3DXMATRIX identity, view = camera->getViewMatrix(), viewInverse, wvp;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixInverse(&viewInverse, nullptr, &view);
    D3DXMatrixMultiply(&wvp, &view, &camera->getProjectionMatrix());
    fx->SetMatrix("g_World", &identity);
    fx->SetMatrix("g_WorldView", &view);
    fx->SetMatrix("g_WorldViewInv", &viewInverse);
    fx->SetMatrixTranspose("g_WorldTransposeInv", &identity);
    fx->SetMatrix("g_WorldViewProjection", &wvp);
    fx->SetFloat("g_Shadow", m_shadow);
    fx->SetFloat("g_Bump", m_bump);
    fx->SetFloatArray("g_texscale03", m_texScaleNear, 4);
    fx->SetFloatArray("g_texscale03_far", m_texScaleFar, 4);
    // The last argument of SetValue counts bytes: 16 for four floats or a colour, 12 for a vector
    // of three, 8 for the two blend distances.
    fx->SetValue("g_MaskColor", &m_maskColor, 16);
    const float farDist[4] = {m_farDist.nearStart, m_farDist.nearEnd, m_farDist.farStart, m_farDist.farEnd};
    // With the distance limits off, the near pair is 0 and the far pair the largest float, so no
    // real distance falls outside them.
    const float noFarDist[4] = {0.0f, 0.0f, 3.4028235e38f, 3.4028235e38f};
    fx->SetValue("g_fardist", m_farDistEnabled ? farDist : noFarDist, 16);
    fx->SetValue("g_nearfarblend", m_nearFarBlend, 8);
    fx->SetValue("g_LightDir", &m_lightDirection, 12);
    fx->SetValue("g_LightDiffuse", &m_lightDiffuse, 16);
    fx->SetValue("g_LightAmbient", &m_lightAmbient, 16);
    // An empty slot is passed on as null, which keeps a texture of an earlier object from staying
    // bound to it.
    auto texture = [](Texture2D* t) -> IDirect3DBaseTexture9* { return t ? t->getD3DBaseTexture() : nullptr; };
    const char* layers[4] = {"g_Textur0", "g_Textur1", "g_Textur2", "g_Textur3"};
    for (int i = 0; i < 4; ++i)
        fx->SetTexture(layers[i], texture(m_layerTextures[i]));
    fx->SetTexture("g_TexturLM", texture(m_colorMap));
    // A texture must not be locked while it is drawn with, so an edit still open is closed here.
    // Its later unlockBlendMap() then finds a count of 0 and does nothing.
    if (m_blendLockCount != 0) {
        m_blendLockCount = 0;
        m_blendMap.unlockRect(0);
    }
    fx->SetTexture("g_TexturBlend03", texture(&m_blendMap));
    // Without bump strength the four bump slots are left as they are.
    if (m_bump != 0.0f) {
        const char* bumps[4] = {"g_BumpTextur0", "g_BumpTextur1", "g_BumpTextur2", "g_BumpTextur3"};
        for (int i = 0; i < 4; ++i)
            fx->SetTexture(bumps[i], texture(m_bumpTextures[i]));
    }
    // Parameters set inside an open pass reach the device only through this call; without it the
    // draw would use the old values.
    fx->CommitChanges();
    // The terrain binds its own buffers below, so the remembered geometry no longer matches the
    // device and is forgotten.
    BaseObjekt::s_lastBoundGeometry = nullptr;
    // A selection that culled everything draws nothing.
    if (m_drawIndexCount < 3)
        return;
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    device->SetFVF(TerrainVertex::kFvf);
    device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(TerrainVertex));
    device->SetIndices(m_indexBuffer);
    // Three indices make a triangle: 96 indices draw 32.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(m_vertices.size()), 0, m_drawIndexCount / 3);
}

// Device.

bool HeightMapObjekt::createBuffers() {
    D3DInterface* d3d = D3DInterface::getInstance();
    // Nothing is created before the device is ready or while there is no grid. The two pointers
    // are overwritten below, so buffers held before must have been released, as onBeforeReset()
    // does.
    IDirect3DDevice9* device = d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
    if (!device || m_vertices.empty() || m_indexCount == 0)
        return false;
    // The index buffer takes 12 bytes per index of the full grid, which is three times
    // m_indexCount at 4 bytes each, the same limit as in rewriteIndexBuffer(): 96 grid indices
    // give 1152 bytes, room for 288. If either creation fails both are released, so there are
    // always two buffers or none.
    if (FAILED(device->CreateVertexBuffer(UINT(m_vertices.size() * sizeof(TerrainVertex)),
                                          D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, TerrainVertex::kFvf,
                                          D3DPOOL_DEFAULT, &m_vertexBuffer, nullptr)) ||
        FAILED(device->CreateIndexBuffer(m_indexCount * 12u, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                         D3DFMT_INDEX32, D3DPOOL_DEFAULT, &m_indexBuffer, nullptr))) {
        releaseBuffers();
        return false;
    }
    return true;
}

void HeightMapObjekt::releaseBuffers() {
    if (m_indexBuffer)
        m_indexBuffer->Release();
    if (m_vertexBuffer)
        m_vertexBuffer->Release();
    // Null tells render(), uploadVertices() and rewriteIndexBuffer() that there is nothing to fill
    // or draw, and makes a second call harmless.
    m_indexBuffer = nullptr;
    m_vertexBuffer = nullptr;
}

// Buffers in the default pool must be gone before a device reset, which fails while any is still
// held.
void HeightMapObjekt::onBeforeReset() { releaseBuffers(); }

// The vertices are kept in main memory, so the new buffers are filled from them and the terrain
// need not be read again.
void HeightMapObjekt::onAfterReset() {
    if (m_vertexCount <= 0 || m_indexCount == 0)
        return;
    // After a failed creation the terrain stays undrawn, with its data intact, until a later reset
    // succeeds.
    if (!createBuffers())
        return;
    m_dirty.setFlag(BUFFERS, true);
    // endEdit() uploads the vertices only under REBUILD, so without this flag the new vertex
    // buffer would stay unfilled. Listeners get sigTerrainChanged after a reset as well.
    m_dirty.setFlag(REBUILD, true);
    endEdit();
}

// The factory's kind.

HeightMapKindScope::HeightMapKindScope() {
    // Entries of this kind can be created only while a scope object lives, so it must be set up
    // before the first such entry is loaded.
    ObjektManager::setCreator(L"HEIGHTMAP", [](XMLNode& entry, ObjektManager* manager) -> WorldObjekt* {
        return new HeightMapObjekt(entry, manager);
    });
}

// Takes the creator out again for the whole manager, even if another scope object is still alive.
HeightMapKindScope::~HeightMapKindScope() { ObjektManager::setCreator(L"HEIGHTMAP", nullptr); }

} // namespace Ostrel
