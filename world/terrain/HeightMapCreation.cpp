// Building a heightmap's grid from its "HEIGHTMAP_DATA" (and the saved terrain
// file beside it), reshaping it (smoothing, flattening along a spline), its
// vertex normals and the blend map of its four texture layers.

#include "core/Logger.h"
#include "core/Spline.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/TextureManager.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/terrain/Parameter.h"
#include "world/terrain/TerrainNoise.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace Ostrel {

namespace {

// 2^12 + 1 vertices a side is the largest grid built.
constexpr int32_t kMaxGridExponent = 12;
// Blend maps up to 2048 texels a side (16 MB).
constexpr uint32_t kMaxBlendSize = 2048;
// Kernel weights past this distance fall below a float's precision.
constexpr int32_t kMaxSmoothRadius = 32;

// The object is made on the first call and shared by both image loads in readDataFile.
const TextureSizeLimits& noSizeLimits() {
    static const TextureSizeLimits limits(0, 0xFFFFFFFFu, false, false);
    return limits;
}

// A name that reads only a file beside the object files: no folder part, no
// climbing, no drive.
bool isPlainFileName(const std::wstring& name) {
    return !name.empty() && name.find_first_of(L"/\\:") == std::wstring::npos && name.find(L"..") == std::wstring::npos;
}

// Index of a neighbour mirrored back into 0 .. last.
int32_t mirrored(int32_t i, int32_t last) {
    // The edge vertex is not doubled: with last = 4, -1 becomes 1 and 6 becomes 2 * 4 - 6 = 2. One
    // reflection is enough as long as the offset is no larger than last, which smoothPass ensures
    // by limiting its radius; the clamp only catches indices further out.
    if (i < 0)
        i = -i;
    if (i > last)
        i = 2 * last - i;
    return std::clamp(i, 0, last);
}

} // namespace

// Rounds a size down to a power of two and adds one, so a side has 2^k cells: 5 gives k = 2 and 5
// vertices, 100 gives k = 6 and 65 vertices. A size of 1 gives 2 vertices, so m_gridSize - 1 is at
// least 1 wherever a built grid divides by it. The result 0 means the size was refused.
uint32_t roundedTerrainSize(int32_t size) {
    if (size < 1)
        return 0;
    // Single precision, as the data was made with: 8192 gives 4097.
    const float exponent = std::log(float(size)) / std::log(2.0f);
    const int32_t k = int32_t(exponent);
    if (k > kMaxGridExponent)
        return 0;
    return (1u << k) + 1u;
}

// Drops the buffers and the whole grid, both before a rebuild and after a failed allocation. The
// shrink_to_fit calls ask for the memory back, which clear alone would keep. m_gridSize is left as
// it was, so an empty m_vertices is the sign that there is no grid; smoothTerrain and
// flattenAlongSpline test for that.
void HeightMapObjekt::releaseTerrain() {
    releaseBuffers();
    m_subdivided.clear();
    m_subdivided.shrink_to_fit();
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_patchRoot.reset();
    m_patchByCentre.clear();
    m_refined.clear();
    m_indexScratch.clear();
    m_indexScratch.shrink_to_fit();
    m_basePositions.clear();
    m_basePositions.shrink_to_fit();
    m_coarsePositions.clear();
    m_coarsePositions.shrink_to_fit();
}

// Lets the saved file override what the node said, through the reference arguments and the
// members. It may put a different object into heightTexture, so the caller must go on with the
// pointer it gets back and release that one.
void HeightMapObjekt::readDataFile(Texture2D*& heightTexture, bool& textureSource, bool& noiseSource,
                                   bool& parameterSource) {
    if (!isPlainFileName(getName()))
        return;
    // Most terrains have no saved file: only one that is there is read.
    const std::wstring fileName = getName() + L".data";
    XMLNode file;
    if (!File::exists(fileName, GOBManager::instance()->findOrder(L"DEFAULT")) || !file.load(fileName))
        return;
    // A saved image becomes the only source of heights: noise and parameter are switched off, and
    // m_lockHeight makes smoothing and flattening return at once.
    if (const XMLAttribute* a = file.findAttribute(L"TEXTUR")) {
        if (heightTexture->loadFromFile(a->getValue(), noSizeLimits(), Texture2DParams())) {
            textureSource = true;
            noiseSource = false;
            parameterSource = false;
            m_lockHeight = true;
        } else {
            // After a failed load the caller gets a fresh, empty texture, so its isLoaded test
            // does not meet a half-loaded one.
            heightTexture->release();
            heightTexture = new Texture2D();
        }
    }
    // MIN and HEIGHT replace only the y parts of position and scale. buildTerrain computes a
    // height as position.y + scale.y * h, so these have to be set before the grid is filled.
    if (const XMLAttribute* a = file.findAttribute(L"MIN"))
        setPosition(D3DXVECTOR3(m_position.x, a->asFloat(), m_position.z));
    if (const XMLAttribute* a = file.findAttribute(L"HEIGHT"))
        setScale(D3DXVECTOR3(m_scale.x, a->asFloat(), m_scale.z));
    // Takes precedence over BLEND_SIZE from the node; the rectangle has to follow the size.
    if (const XMLAttribute* a = file.findAttribute(L"BLENDSIZE")) {
        m_blendSize = uint32_t(std::clamp(a->asInt(), 1, int32_t(kMaxBlendSize)));
        m_blendRect = RECT{0, 0, LONG(m_blendSize), LONG(m_blendSize)};
    }
    // The file also overrides LOCK_TEXTUR: the blend map ends up locked only if a saved one was
    // loaded.
    m_lockTexture = false;
    if (const XMLAttribute* a = file.findAttribute(L"TBLEND_03"))
        m_lockTexture = m_blendMap.loadFromFile(a->getValue(), noSizeLimits(), Texture2DParams());
    // The map made by buildTerrain may have another size than BLENDSIZE, so it is created again
    // for the layers to be painted into.
    if (!m_lockTexture)
        m_blendMap.create(m_blendSize, m_blendSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
}

// Reads the settings from the node, lets the saved file override them, allocates the grid, fills
// every vertex and commits the result. False does not tell the whole story: it is returned when
// nothing was built, but also when the grid is complete and only the buffers are missing.
bool HeightMapObjekt::buildTerrain(XMLNode& node) {
    releaseTerrain();
    const XMLAttribute* sizeKey = node.findAttribute(L"SIZE");
    const int32_t sizeAsRead = sizeKey ? sizeKey->asInt() : 0;
    // The step is how many grid cells one physics cell spans, taken from SIZE as read and not from
    // the rounded grid. SIZE 513 with PHYSXSIZE 65 gives 512 / 64 = 8. A physics grid finer than
    // the terrain divides to 0 and is raised to 1. The 64-bit values keep the subtraction of 1
    // from overflowing at the smallest int.
    if (const XMLAttribute* p = node.findAttribute(L"PHYSXSIZE")) {
        // A physics grid of one point (or none) takes the whole terrain as one step.
        const int64_t cells = std::max<int64_t>(int64_t(sizeAsRead) - 1, 0);
        const int64_t divisor = int64_t(p->asInt()) - 1;
        const int64_t step = divisor < 1 ? cells : cells / divisor;
        m_physicsStep = uint32_t(std::clamp<int64_t>(std::min(step, cells), 1, 0x7FFFFFFF));
    }
    // A missing SIZE and SIZE 0 both end here without a log line, unlike a size out of range.
    if (sizeAsRead == 0)
        return false;
    m_gridSize = roundedTerrainSize(sizeAsRead);
    if (m_gridSize == 0) {
        logWarning(L"terrain \"" + getName() + L"\" not built: SIZE " + std::to_wstring(sizeAsRead) +
                   L" lies outside 1 to 8191");
        return false;
    }

    // By default there is one blend texel per grid cell: 513 vertices give 512 texels.
    m_blendSize = m_gridSize - 1;
    double detail = m_lodDetail, roughness = m_lodRoughness;
    // The next two keys differ only in case: C sets the detail and c the roughness. Without them
    // the current member values stay.
    if (const XMLAttribute* a = node.findAttribute(L"C"))
        detail = a->asDouble();
    if (const XMLAttribute* a = node.findAttribute(L"c"))
        roughness = a->asDouble();
    m_lodDetail = detail;
    m_lodRoughness = roughness;
    if (const XMLAttribute* a = node.findAttribute(L"MORPHING"))
        m_morphing = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"LOCK_HEIGHT"))
        m_lockHeight = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"LOCK_TEXTUR"))
        m_lockTexture = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"BLEND_SIZE")) {
        const int32_t b = a->asInt();
        m_blendSize = uint32_t(std::clamp(b, 1, int32_t(kMaxBlendSize)));
        if (int32_t(m_blendSize) != b)
            logWarning(L"terrain \"" + getName() + L"\": BLEND_SIZE " + std::to_wstring(b) + L" taken as " +
                       std::to_wstring(m_blendSize));
    }

    bool parameterSource = false, textureSource = false, noiseSource = false;
    double parameterFactor = 1.0, textureFactor = 1.0, noiseFactor = 1.0;
    std::unique_ptr<Parameter> heightParameter;
    // The parameter is created even when ENABLE is off; it is dropped further down, once the saved
    // file has had its say about the sources.
    if (XMLNode* p = node.findChild(L"HEIGHT_PARAMETER")) {
        if (const XMLAttribute* a = p->findAttribute(L"FAKTOR"))
            parameterFactor = a->asDouble();
        if (const XMLAttribute* a = p->findAttribute(L"ENABLE"))
            parameterSource = a->asBool();
        if (XMLNode* child = p->findChild(L"PARAMETER"))
            heightParameter.reset(Parameter::create(*child));
    }
    Texture2D* sourceTexture = nullptr;
    if (XMLNode* t = node.findChild(L"TEXTURE")) {
        if (const XMLAttribute* a = t->findAttribute(L"TEXTURE")) {
            D3DInterface* d3d = D3DInterface::getInstance();
            TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
            sourceTexture = textures ? textures->getTexture2D(a->getValue()) : nullptr;
        }
        if (const XMLAttribute* a = t->findAttribute(L"FAKTOR"))
            textureFactor = a->asDouble();
        if (const XMLAttribute* a = t->findAttribute(L"ENABLE"))
            textureSource = a->asBool();
    }
    double persistence = 0.5, noiseScale = 1.0;
    int32_t octaves = 3, seed = 0;
    // The persistence key is spelled PERSITANCE here but PERSISTANCE in ParameterPerlin; each has
    // to match the data it reads.
    if (XMLNode* n = node.findChild(L"PERLIN_NOISE")) {
        if (const XMLAttribute* a = n->findAttribute(L"PERSITANCE"))
            persistence = a->asDouble();
        if (const XMLAttribute* a = n->findAttribute(L"SCALE"))
            noiseScale = a->asDouble();
        if (const XMLAttribute* a = n->findAttribute(L"ANZAHL"))
            octaves = a->asInt();
        if (const XMLAttribute* a = n->findAttribute(L"SEED"))
            seed = a->asInt();
        if (const XMLAttribute* a = n->findAttribute(L"FAKTOR"))
            noiseFactor = a->asDouble();
        if (const XMLAttribute* a = n->findAttribute(L"ENABLE"))
            noiseSource = a->asBool();
    }

    m_blendRect = RECT{0, 0, LONG(m_blendSize), LONG(m_blendSize)};
    m_blendLockCount = 0;
    m_blendMap.create(m_blendSize, m_blendSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);

    // The saved terrain file may fix the heights to an image of its own.
    auto* fileTexture = new Texture2D();
    // This has to come after the node's keys, so that the file's values win, and before the grid
    // is filled, since it can change position, scale and sources.
    readDataFile(fileTexture, textureSource, noiseSource, parameterSource);
    // textureSource may have been set by the node alone, so isLoaded decides whether the file's
    // image takes over. Its factor is 1 because the node's FAKTOR belongs to the other texture.
    if (textureSource && fileTexture->isLoaded()) {
        sourceTexture = fileTexture;
        textureFactor = 1.0;
    }

    const size_t n = size_t(m_gridSize) * m_gridSize;
    // The four arrays are the large allocation: the biggest grid has 4097 * 4097 = 16,785,409
    // vertices. If one fails, the others are given back too and the file texture is released
    // before leaving.
    try {
        m_vertices.assign(n, TerrainVertex());
        m_subdivided.assign(n, 0);
        m_basePositions.assign(n, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        m_coarsePositions.assign(n, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    } catch (const std::bad_alloc&) {
        logWarning(L"terrain \"" + getName() + L"\" not built: no memory for its grid");
        releaseTerrain();
        fileTexture->release();
        return false;
    }
    m_vertexCount = int32_t(n);
    // Two triangles per cell, six indices: 512 * 512 * 6 = 1,572,864 for a grid of 513 a side.
    m_indexCount = (m_gridSize - 1) * (m_gridSize - 1) * 6;
    // Without buffers the grid is still built: queries answer, and the next
    // device reset makes the buffers that draw it.
    const bool buffers = createBuffers();
    if (!buffers)
        logWarning(L"terrain \"" + getName() + L"\": no vertex or index buffer; it is drawn after the next reset");

    beginEdit();
    if (!parameterSource)
        heightParameter.reset();
    if (!noiseSource)
        noiseFactor = 0.0;
    bool textureLocked = false;
    // If the lock fails the image adds nothing and the build goes on with the other sources.
    if (textureSource && sourceTexture) {
        RECT area;
        sourceTexture->getRect(area);
        D3DLOCKED_RECT locked;
        textureLocked = sourceTexture->lockRect(0, locked, area, D3DLOCK_READONLY);
    }

    D3DXMATRIX rotation;
    // Position and scale are already in the coordinates this matrix turns, so the turn is about
    // the world origin. Going back means applying m_inverseRotation first and taking off the
    // position afterwards.
    D3DXMatrixRotationQuaternion(&rotation, &m_rotation);
    D3DXMatrixInverse(&m_inverseRotation, nullptr, &rotation);
    const uint32_t last = m_gridSize - 1;
    const float border = m_borderFactor;
    TerrainNoiseSampler noise(persistence, octaves, seed);
    for (uint32_t i = 0; i < m_gridSize; ++i) {
        for (uint32_t j = 0; j < m_gridSize; ++j) {
            // i runs along x with u, j along z with v, and both reach exactly 0 and 1 at the outer
            // vertices.
            const float u = float(i) / float(last), v = float(j) / float(last);
            double h = 0.0;
            // Only the red channel counts as height. The last argument, 1, is the value
            // ParameterMap uses for LINEAR. A sample that fails leaves h at 0.
            if (textureLocked) {
                D3DXCOLOR c;
                if (sourceTexture->sampleLocked(c, D3DXVECTOR2(u, v), 1))
                    h = textureFactor * c.r;
            }
            // Enabled sources add up on top of the image. With position.y = -10, scale.y = 100 and
            // a sum of 0.25 the vertex lies at 15.
            if (noiseSource)
                h += noiseFactor * noise(double(u) * noiseScale, double(v) * noiseScale, j);
            if (heightParameter)
                h += parameterFactor * heightParameter->evaluate(D3DXVECTOR2(u, v));
            TerrainVertex& vertex = m_vertices[indexOf(i, j)];
            float x = m_position.x + m_scale.x * (u - 0.5f);
            const float y = m_position.y + m_scale.y * float(h);
            float z = m_position.z + m_scale.z * (v - 0.5f);
            float tu = u, tv = v;
            // The outermost rows and columns are moved out by the border factor, while their
            // height is still sampled at the terrain's edge. With position.x = 0, scale.x = 1000
            // and a factor of 2, x becomes -1000 and 1000 instead of -500 and 500, and tu becomes
            // -0.5 and 1.5. Corner vertices take both this shift and the one along z.
            if (i == 0 || i == last) {
                x = m_position.x + m_scale.x * (u - 0.5f) * border;
                tu = i == 0 ? -0.25f * border : 1.0f + 0.25f * border;
            }
            if (j == 0 || j == last) {
                z = m_position.z + m_scale.z * (v - 0.5f) * border;
                tv = j == 0 ? -0.25f * border : 1.0f + 0.25f * border;
            }
            vertex.setTexCoord(tu, tv);
            vertex.colour = 0xFFFFFFFFu;
            vertex.setNormal(0.0f, 1.0f, 0.0f);
            const D3DXVECTOR3 local(x, y, z);
            D3DXVECTOR3 world;
            D3DXVec3TransformCoord(&world, &local, &rotation);
            vertex.setPosition(world.x, world.y, world.z);
            // Both position arrays start as copies of the turned vertex, so at this point all
            // three agree.
            m_basePositions[indexOf(i, j)] = world;
            m_coarsePositions[indexOf(i, j)] = world;
        }
    }
    // The unlock has to come before the release below, as sourceTexture may be fileTexture itself.
    if (textureLocked)
        sourceTexture->unlockRect(0);
    heightParameter.reset();
    fileTexture->release();

    // The normals written above all point along y; this flag makes computeNormals replace them.
    m_dirty.setFlag(REBUILD, true);
    endEdit();
    return buffers;
}

// Adds up the cross products of the unit edges around a vertex, one for each of the up to four
// quadrants that exist, and normalises the sum. Because the edges have unit length, long ones do
// not outweigh short ones. It works on the whole grid, so it runs only when REBUILD is set and
// clears the flag at the end.
void HeightMapObjekt::computeNormals() {
    if (!m_dirty.isSet(REBUILD))
        return;
    const int32_t s = int32_t(m_gridSize), last = s - 1;
    struct Unit {
        float x, y, z;
    };
    // The unit vector from p to vertex (x, z); zero for a vertex on p.
    auto edge = [&](int32_t x, int32_t z, const TerrainVertex& p) {
        const TerrainVertex& q = m_vertices[size_t(s) * size_t(z) + size_t(x)];
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        return length > 0.0f ? Unit{dx / length, dy / length, dz / length} : Unit{0.0f, 0.0f, 0.0f};
    };
    auto cross = [](const Unit& a, const Unit& b, float* sum) {
        sum[0] += a.y * b.z - a.z * b.y;
        sum[1] += a.z * b.x - a.x * b.z;
        sum[2] += a.x * b.y - a.y * b.x;
    };
    for (int32_t z = 0; z < s; ++z) {
        for (int32_t x = 0; x < s; ++x) {
            TerrainVertex& p = m_vertices[size_t(s) * size_t(z) + size_t(x)];
            float sum[3] = {0.0f, 0.0f, 0.0f};
            const bool west = x > 0, east = x < last, north = z > 0, south = z < last;
            const Unit w = west ? edge(x - 1, z, p) : Unit{}, e = east ? edge(x + 1, z, p) : Unit{};
            const Unit n = north ? edge(x, z - 1, p) : Unit{}, so = south ? edge(x, z + 1, p) : Unit{};
            // The order of each pair matters, as swapping it turns the product over. On flat
            // ground n = (0, 0, -1) and w = (-1, 0, 0) give (0, 1, 0), and so do the other three
            // pairs. On ground rising at 45 degrees along x, each product is about (-0.71, 0.71,
            // 0), which is also the final normal.
            if (west && north)
                cross(n, w, sum);
            if (west && south)
                cross(w, so, sum);
            if (east && north)
                cross(e, n, sum);
            if (east && south)
                cross(so, e, sum);
            const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            // A grid squashed to a point (scale 0) has no edges to turn a normal from.
            if (length > 0.0f)
                p.setNormal(sum[0] / length, sum[1] / length, sum[2] / length);
            else
                p.setNormal(0.0f, 1.0f, 0.0f);
        }
    }
    m_dirty.setFlag(REBUILD, false);
}

// Blurs in two passes, first along z and then along x, which costs far less than a square kernel.
// Both work on a copy of the heights, and the vertices are written only afterwards. The weight is
// optional and scales the factor at each vertex in both passes. Nothing is committed here: the
// flags are raised and endEdit is left to the caller.
void HeightMapObjekt::smoothTerrain(int32_t radius, double factor, Parameter* weight) {
    if (m_lockHeight || m_vertices.empty())
        return;
    std::vector<float> heights(m_vertices.size());
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = m_vertices[i].y;
    smoothPass(radius, factor, weight, true, heights);
    smoothPass(radius, factor, weight, false, heights);
    for (size_t i = 0; i < heights.size(); ++i)
        setVertexHeight(uint32_t(i), heights[i]);
    m_dirty.setFlag(CHANGED, true);
    m_dirty.setFlag(HEIGHTS, true);
    m_dirty.setFlag(REBUILD, true);
}

void HeightMapObjekt::smoothPass(int32_t radius, double factor, Parameter* weight, bool alongZ,
                                 std::vector<float>& heights) {
    const int32_t s = int32_t(m_gridSize), last = s - 1;
    // Past the grid's side a mirrored neighbour would leave the grid again;
    // past kMaxSmoothRadius the weights add nothing a float can hold.
    const int32_t r = std::clamp(radius, 0, std::min(last, kMaxSmoothRadius));
    // w(t) = 2^(R - |t|) over its sum; the common 2^R cancels.
    std::vector<double> kernel(size_t(2 * r + 1));
    // For r = 2 the raw weights are 0.25, 0.5, 1, 0.5, 0.25 with total 2.5, so they become 0.1,
    // 0.2, 0.4, 0.2, 0.1. With r = 0 the single weight is 1 and the pass changes nothing.
    double total = 0.0;
    for (int32_t t = -r; t <= r; ++t) {
        kernel[size_t(t + r)] = std::ldexp(1.0, -std::abs(t));
        total += kernel[size_t(t + r)];
    }
    for (double& w : kernel)
        w /= total;
    // Results go to a second array so that every sum reads heights from before this pass.
    std::vector<float> out(heights.size());
    for (int32_t j = 0; j < s; ++j) {
        for (int32_t i = 0; i < s; ++i) {
            const size_t k = size_t(s) * size_t(j) + size_t(i);
            double sum = 0.0;
            for (int32_t t = -r; t <= r; ++t) {
                const size_t at = alongZ ? size_t(s) * size_t(mirrored(j + t, last)) + size_t(i)
                                         : size_t(s) * size_t(j) + size_t(mirrored(i + t, last));
                sum += kernel[size_t(t + r)] * heights[at];
            }
            // g is how far the height moves to the blurred value: height 10, blurred 6 and g = 0.5
            // give 8.
            double g = factor;
            if (weight)
                g = factor * weight->evaluate(D3DXVECTOR2(float(i) / float(last), float(j) / float(last)));
            out[k] = float(heights[k] + (sum - heights[k]) * g);
        }
    }
    heights.swap(out);
}

// Presses the ground to the height of a spline within radius of it and blends back to the old
// ground over falloff. The factors must bring the control points into terrain coordinates from 0
// to 1, because distances are measured against the vertex's u and v. The work is done on a copy,
// so the caller's spline keeps its points.
void HeightMapObjekt::flattenAlongSpline(double radius, Spline* spline, float factorX, float factorZ,
                                         const bool& setOnTerrain, const double& falloff) {
    if (m_lockHeight || !spline || m_vertices.empty())
        return;
    Spline* copy = spline->copy();
    for (SplineControlPoint& point : copy->getControlPoints()) {
        point.m_position.x *= factorX;
        point.m_position.z *= factorZ;
        if (setOnTerrain)
            point.m_position.y = getHeight(D3DXVECTOR2(point.m_position.x, point.m_position.z));
    }
    // Needed after moving the control points and before the first nearest-point search.
    copy->update();
    // Brings the radii to the same units as u and v: radius 10 and falloff 10 on a scale of 1000
    // give 0.01 and 0.02.
    const double r0 = radius / m_scale.x, r1 = (radius + falloff) / m_scale.x;
    const uint32_t last = m_gridSize - 1;
    for (uint32_t j = 0; j < m_gridSize; ++j) {
        for (uint32_t i = 0; i < m_gridSize; ++i) {
            const D3DXVECTOR2 uv(float(i) / float(last), float(j) / float(last));
            float t = 0.0f, d = 0.0f;
            if (!copy->findNearestParamXZ(uv.x, uv.y, t, d, 0.1f))
                continue;
            const float splineHeight = copy->getPointAt(t).m_position.y;
            if (d < r0) {
                setVertexHeight(indexOf(i, j), splineHeight);
            } else if (r0 <= d && d < r1) {
                // At d = 0.015, halfway between 0.01 and 0.02, a spline height of 20 and ground at
                // 30 give 25. With a falloff of 0 this branch cannot be reached, so r1 - r0 is not
                // 0 here.
                const double h = getHeight(uv);
                setVertexHeight(indexOf(i, j), float(splineHeight + (h - splineHeight) * (d - r0) / (r1 - r0)));
            }
        }
    }
    m_dirty.setFlag(CHANGED, true);
    m_dirty.setFlag(HEIGHTS, true);
    m_dirty.setFlag(REBUILD, true);
    copy->release();
}

// Blend map.

void HeightMapObjekt::fillBlendMap(LayerParameter* layers, bool clear) {
    if (m_lockTexture)
        return;
    // setBlendWeight locks and unlocks around each texel; this outer pair spans the whole fill.
    lockBlendMap();
    const uint32_t b = m_blendSize;
    // Setting every layer's weight to 0 leaves every texel at 0.
    if (clear)
        for (uint32_t y = 0; y < b; ++y)
            for (uint32_t x = 0; x < b; ++x)
                m_blendMap.writeLockedPixel(D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f), x, y);
    // Order matters, as each layer painted scales down those before it. A null layers object
    // paints nothing and leaves just the clearing.
    for (uint32_t layer = 0; layer < 4 && layers; ++layer) {
        Parameter* p = layers->getLayerParameter(layer);
        if (!p)
            continue;
        // The coordinate runs from 0 to (b - 1) / b, so 511 / 512 is the last one for 512 texels.
        for (uint32_t x = 0; x < b; ++x)
            for (uint32_t y = 0; y < b; ++y)
                setBlendWeight(x, y, layer, p->evaluate(D3DXVECTOR2(float(x) / float(b), float(y) / float(b))));
    }
    unlockBlendMap();
}

void HeightMapObjekt::setBlendWeight(uint32_t x, uint32_t y, uint32_t layer, const float& weight) {
    if (m_lockTexture || x >= m_blendSize || y >= m_blendSize || layer > 3)
        return;
    lockBlendMap();
    D3DXCOLOR c(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_blendMap.readLockedPixel(c, x, y)) {
        // D3DXCOLOR converts to its floats in the order r, g, b, a, so layer 0 is red and layer 3
        // is alpha.
        float* w = c;
        for (int i = 0; i < 4; ++i)
            w[i] *= 1.0f - weight;
        w[layer] = weight;
        m_blendMap.writeLockedPixel(c, x, y);
    }
    m_dirty.setFlag(CHANGED, true);
    m_dirty.setFlag(REBUILD, true);
    unlockBlendMap();
}

void HeightMapObjekt::normalizeBlendMap() {
    if (m_lockTexture)
        return;
    lockBlendMap();
    for (uint32_t y = 0; y < m_blendSize; ++y) {
        for (uint32_t x = 0; x < m_blendSize; ++x) {
            D3DXCOLOR c;
            if (!m_blendMap.readLockedPixel(c, x, y))
                continue;
            // The texel (0.25, 0.5, 0, 0) sums to 0.75 and becomes about (0.33, 0.67, 0, 0).
            const float sum = c.r + c.g + c.b + c.a;
            // A texel no layer weighs is drawn in layer 0 rather than in no colour at all.
            const D3DXCOLOR out = sum > 0.0f && std::isfinite(sum) ? c * (1.0f / sum) : D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.0f);
            m_blendMap.writeLockedPixel(out, x, y);
        }
    }
    m_dirty.setFlag(CHANGED, true);
    m_dirty.setFlag(REBUILD, true);
    unlockBlendMap();
}

// Acts in stage 0 only. Normals come first because a slope parameter asks the terrain for them
// while the layers are painted; normalising has to wait until the last layer is in, and endEdit
// then commits the lot.
void HeightMapObjekt::create(const int32_t& stage) {
    if (stage != 0)
        return;
    computeNormals();
    fillBlendMap(m_layerParameter, true);
    normalizeBlendMap();
    endEdit();
}

} // namespace Ostrel
