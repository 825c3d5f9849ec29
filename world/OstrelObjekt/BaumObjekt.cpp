// The forest: reading its tree types, planting the trees on the terrain,
// grouping them, the billboard geometry, the batched draw and the device's
// resets.

#include "world/OstrelObjekt/BaumObjekt.h"

#include "core/Logger.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/Random.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/terrain/HeightMap.h"
#include "world/terrain/Parameter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace Ostrel {

namespace {

// Returns the fallback if the attribute is absent; the helpers below pass the current value, so
// each missing component keeps its default.
float baumFloat(const XMLNode& node, const wchar_t* key, float fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? a->asFloat() : fallback;
}

void baumVector(const XMLNode& node, const wchar_t* child, D3DXVECTOR3& out) {
    if (const XMLNode* c = node.findChild(child)) {
        out.x = baumFloat(*c, L"X", out.x);
        out.y = baumFloat(*c, L"Y", out.y);
        out.z = baumFloat(*c, L"Z", out.z);
    }
}

void baumWind(const XMLNode& node, const wchar_t* child, D3DXVECTOR4& out) {
    if (const XMLNode* c = node.findChild(child)) {
        out.x = baumFloat(*c, L"X", out.x);
        out.y = baumFloat(*c, L"Y", out.y);
        // A wind vector packs four different things: x and y as a direction pair, the phase in z
        // and the amplitude in w.
        out.z = baumFloat(*c, L"PHASE", out.z);
        out.w = baumFloat(*c, L"AMPLITUDE", out.w);
    }
}

// A draw of the deal generator as a fraction from 0 to 1.
float baumFraction() { return float(crt::rand()) / 32767.0f; }

// Reaches the full size to both sides of the position on each axis, which leaves room for any
// rotation about the foot. A tree of height 6 standing at y = 10 gets a box from 4 to 16. Absolute
// values keep the minimum below the maximum if a size is negative.
BoundingBox treeBox(const BaumInstanz& tree) {
    const D3DXVECTOR3 p = tree.position();
    const D3DXVECTOR3 s(std::fabs(tree.sizeType.x), std::fabs(tree.sizeType.y), std::fabs(tree.sizeType.z));
    return BoundingBox(p - s, p + s);
}

// The first cell index, 0 .. 15, whose span from min + (max - min) * i / 16 to
// min + (max - min) * (i + 1) / 16 holds v (bounds inclusive); -1 for none.
int32_t firstCell(float v, float min, float max) {
    const float extent = max - min;
    // With no extent all cells collapse onto one value, and the search then starts at cell 0.
    int32_t guess = extent > 0.0f ? int32_t((v - min) / extent * float(BaumObjekt::kCells)) : 0;
    guess = std::clamp(guess, 0, int32_t(BaumObjekt::kCells) - 1);
    // The guess can be off by one through rounding, so its neighbours are tested too. Starting one
    // lower also gives a shared bound to the lower cell: from 0 to 160 each cell is 10 wide, the
    // value 10 guesses cell 1, but cell 0 holds it and wins.
    for (int32_t i = std::max(0, guess - 1); i < int32_t(BaumObjekt::kCells) && i <= guess + 1; ++i) {
        const float low = min + extent * (float(i) / float(BaumObjekt::kCells));
        const float high = min + extent * (float(i + 1) / float(BaumObjekt::kCells));
        if (v >= low && v <= high)
            return i;
    }
    return -1;
}

// Passes the calls of renderTo() on to an effect and a device, so that the drawing logic itself
// depends on the interface alone. Without a device the effect values are still set, while binding
// and drawing do nothing.
class DeviceBaumTarget : public BaumDrawTarget {
public:
    DeviceBaumTarget(ID3DXEffect& fx, IDirect3DDevice9* device) : m_fx(fx), m_device(device) {}
    void setMatrix(const char* name, const D3DXMATRIX& m, bool transpose) override {
        if (transpose)
            m_fx.SetMatrixTranspose(name, &m);
        else
            m_fx.SetMatrix(name, &m);
    }
    void setValue(const char* name, const void* data, uint32_t bytes) override { m_fx.SetValue(name, data, bytes); }
    void setVectorArray(const char* name, const D3DXVECTOR4* vectors, uint32_t count) override {
        m_fx.SetVectorArray(name, vectors, count);
    }
    void setFloat(const char* name, float value) override { m_fx.SetFloat(name, value); }
    void setBool(const char* name, bool value) override { m_fx.SetBool(name, value ? TRUE : FALSE); }
    void setTexture(const char* name, Texture2D* texture) override {
        m_fx.SetTexture(name, texture ? texture->getD3DBaseTexture() : nullptr);
    }
    // Values changed inside an active effect pass reach the device only through this call, so it
    // has to precede the draw.
    void commit() override { m_fx.CommitChanges(); }
    void bindGeometry(IDirect3DVertexDeclaration9* declaration, IDirect3DVertexBuffer9* vertices, uint32_t stride,
                      IDirect3DIndexBuffer9* indices) override {
        if (!m_device)
            return;
        // The last bound declaration is shared with the other objects, which spares a repeated
        // switch. Buffers are set each time, because the shared pointer says nothing about them.
        if (BaseObjekt::s_lastBoundGeometry != declaration) {
            m_device->SetVertexDeclaration(declaration);
            BaseObjekt::s_lastBoundGeometry = declaration;
        }
        m_device->SetStreamSource(0, vertices, 0, stride);
        m_device->SetIndices(indices);
    }
    void drawList(uint32_t vertexCount, uint32_t primitives) override {
        // Starts at index 0 for each batch: the batches reuse the front of the same buffers and
        // differ only in the arrays set before.
        if (m_device)
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, primitives);
    }

private:
    ID3DXEffect& m_fx;
    IDirect3DDevice9* m_device;
};

} // namespace

BaumObjekt::BaumObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    m_visibleBox = m_boundingBox;
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        // The buffers lie in the default pool, which Direct3D requires to be released before a
        // reset and created again after it.
        d3d->sigBeforeReset.connect(this, &BaumObjekt::onBeforeReset);
        d3d->sigAfterReset.connect(this, &BaumObjekt::onAfterReset);
    }
    // Copied, because the trees are planted later, in create(), and the caller's node need not
    // live that long.
    if (const XMLNode* data = node.findChild(L"TREE_DATA"))
        m_treeData = *data;
    keepClassData(node, {L"TREE_DATA"}, {});
    // The box stays as the placement sets it.
    m_boundingBoxDirty = false;
}

void BaumObjekt::save(XMLNode& node) {
    WorldObjekt::save(node);
    writeClassData(node, L"TREE");
}

BaumObjekt::~BaumObjekt() {
    releaseGeometry();
    clearTrees();
}

// The forest owns its groups. The draw arrays and both counts are emptied with them, since
// renderTo() relies on the arrays being as long as the number of trees.
void BaumObjekt::clearTrees() {
    for (BaumGruppe* g : m_groups)
        delete g;
    m_groups.clear();
    m_positions.clear();
    m_scales.clear();
    m_winds.clear();
    m_treeCount = 0;
    m_drawCount = 0;
}

void BaumObjekt::create(const int32_t& stage) {
    if (stage >= 1)
        return;
    // The trees come first because placeTrees() reads the number of slices that createGeometry()
    // builds with.
    placeTrees(m_treeData);
    createGeometry();
    // Set even if there was no device for the geometry; renderTo() checks the two conditions
    // separately.
    m_created = true;
}

// The shares are cumulative, so the first one that reaches the draw is the type. Shares of 1 and 3
// become 0.25 and 1: a draw of 0.2 picks the first type, 0.6 the second. Null means that the draw
// lay above the last share.
const BaumTyp* BaumObjekt::pickTreeType() {
    const float r = baumFraction();
    for (const BaumTyp& t : m_types)
        if (t.share >= r)
            return &t;
    return nullptr;
}

void BaumObjekt::placeTrees(const XMLNode& node) {
    // Everything from an earlier planting goes first, so the method can run again on the same
    // object.
    clearTrees();
    m_types.clear();
    m_rejections = 0;
    if (const XMLAttribute* a = node.findAttribute(L"SHADOW_RECEIVE"))
        m_shadow = 1.0f - a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"ONLY_PHYSX_TRUNK"))
        m_onlyPhysxTrunk = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"FADING")) {
        XMLProperty copy(a->getValue());
        XMLSplitList items = copy.split(L" ");
        // One item sets both blending and scaling; a second one replaces the setting for scaling
        // alone. "1 0" blends without scaling.
        if (items.getCount() > 0)
            m_fadeBlend = m_fadeScale = items.get(0)->asBool();
        if (items.getCount() > 1)
            m_fadeScale = items.get(1)->asBool();
    }

    // Types: those whose texture exists, with cumulative shares.
    TextureManager* textures = D3DInterface::getInstance() ? D3DInterface::getInstance()->getTextureManager() : nullptr;
    float sum = 0.0f;
    const uint32_t typeCount = node.countChildren(L"BAUM_TYP");
    for (uint32_t i = 0; i < typeCount; ++i) {
        const XMLNode& t = *node.findChild(L"BAUM_TYP", int32_t(i));
        BaumTyp type;
        baumVector(t, L"MIN_SIZE", type.minSize);
        baumVector(t, L"MAX_SIZE", type.maxSize);
        if (const XMLNode* r = t.findChild(L"ROTATION")) {
            type.minRotation = baumFloat(*r, L"MIN", type.minRotation);
            type.maxRotation = baumFloat(*r, L"MAX", type.maxRotation);
        }
        if (const XMLAttribute* a = t.findAttribute(L"TEXTUR"))
            type.texture = textures ? textures->getTexture2D(a->getValue()) : nullptr;
        baumWind(t, L"WIND_MIN", type.minWind);
        baumWind(t, L"WIND_MAX", type.maxWind);
        type.share = baumFloat(t, L"PROP", 1.0f);
        // Skipped before an index is given out, so the indices run without gaps and match the
        // positions in m_types and the texture slots in renderTo().
        if (!type.texture)
            continue;
        type.index = int32_t(m_types.size());
        m_types.push_back(type);
        sum += type.share;
    }
    // Each share is divided by the sum and added to the one before, as pickTreeType() needs. A sum
    // of zero gives useless shares here, but the check further down returns before they are used.
    for (size_t i = 0; i < m_types.size(); ++i)
        m_types[i].share = m_types[i].share / sum + (i > 0 ? m_types[i - 1].share : 0.0f);

    // The terrain.
    const XMLAttribute* terrainName = node.findAttribute(L"TERRAINNAME");
    WorldObjekt* terrainObjekt =
        terrainName && m_objektManager ? m_objektManager->getObjekt(terrainName->getValue()) : nullptr;
    HeightMap* terrain = dynamic_cast<HeightMap*>(terrainObjekt);
    // Without terrain there is nothing to stand on, and the forest stays empty.
    if (!terrain)
        return;
    const XMLAttribute* countKey = node.findAttribute(L"MAXANZAHL");
    int32_t wanted = countKey ? countKey->asInt() : 0;
    if (wanted > int32_t(kMaxTrees)) {
        // The limit bounds the work and the size of the arrays; the log tells why fewer trees
        // appear than were asked for.
        logWarning(L"forest \"" + getName() + L"\": MAXANZAHL " + std::to_wstring(wanted) + L" lowered to " +
                   std::to_wstring(kMaxTrees));
        wanted = int32_t(kMaxTrees);
    }
    if (const XMLAttribute* a = node.findAttribute(L"SLICES"))
        m_slices = uint32_t(std::clamp(a->asInt(), 1, 64));
    const XMLAttribute* randomKey = node.findAttribute(L"RANDOM");
    const bool random = randomKey && randomKey->asBool();
    std::unique_ptr<Parameter> parameter;
    if (XMLNode* p = const_cast<XMLNode&>(node).findChild(L"PARAMETER"))
        parameter.reset(Parameter::create(*p));
    // No usable type, shares that sum to nothing, or no tree wanted: no trees.
    if (m_types.empty() || !(sum != 0.0f) || !std::isfinite(sum) || wanted < 1)
        return;

    // Candidates.
    const uint32_t N = uint32_t(wanted);
    std::vector<BaumInstanz> trees;
    // Adds a tree at a point of the terrain, given by two fractions. The rotation in w stays 0
    // until the types are dealt.
    auto candidate = [&](float u, float v) {
        BaumInstanz tree;
        const D3DXVECTOR3 p = terrain->getPosition(D3DXVECTOR2(u, v));
        tree.positionRotation = D3DXVECTOR4(p.x, p.y, p.z, 0.0f);
        trees.push_back(tree);
    };
    if (random) {
        trees.reserve(N);
        // Draws points until enough are accepted. A parameter accepts a point where it evaluates
        // above 0.5; without one each draw counts.
        while (trees.size() < N) {
            // Two statements fix the order of the draws; as arguments of one call their order
            // would be up to the compiler.
            const float u = baumFraction();
            const float v = baumFraction();
            if (!parameter || parameter->evaluate(D3DXVECTOR2(u, v)) > 0.5f) {
                candidate(u, v);
                continue;
            }
            ++m_rejections;
            // Rejections add up over the whole run. Past the first limit the search gives up if
            // less than a quarter of the trees is placed, which means fewer than 250 of 1000;
            // otherwise it may go on to the higher limit below. Together the two stops end the
            // loop when the parameter accepts little or nothing.
            if (m_rejections > kMaxRejections && trees.size() < N / 4)
                break;
            if (m_rejections > kMaxRejections * kRejectionRounds)
                break;
        }
    } else {
        // The largest square grid that fits the number: 1000 wanted trees give 31 by 31, so at
        // most 961. The fractions run from 0 to 30/31 and do not reach the far edge.
        const uint32_t n = uint32_t(std::sqrt(double(N)));
        trees.reserve(size_t(n) * n);
        for (uint32_t a = 0; a < n; ++a)
            for (uint32_t b = 0; b < n; ++b) {
                const float u = float(a) / float(n), v = float(b) / float(n);
                if (!parameter || parameter->evaluate(D3DXVECTOR2(u, v)) > 0.5f)
                    candidate(u, v);
            }
    }
    // No longer needed once the places are settled.
    parameter.reset();

    // Type, rotation, size and wind of every candidate.
    for (BaumInstanz& tree : trees) {
        const BaumTyp* type = nullptr;
        // Rounding may leave the last cumulative share below the largest draw; another draw settles it.
        for (int32_t tries = 0; !type && tries < 1000; ++tries)
            type = pickTreeType();
        // Reached only if all the draws failed; the last type is the one whose share rounding cut
        // short.
        if (!type)
            type = &m_types.back();
        // Each tree takes its draws in the order type, rotation, size, wind. Another order would
        // grow a different forest from the same state of the generator.
        const float f = baumFraction();
        tree.positionRotation.w = type->maxRotation + f * (type->minRotation - type->maxRotation);
        // One fraction serves all three axes, so a tree lies on the line between the smallest and
        // the largest size. From (1, 4, 1) to (3, 8, 3), a value of 0.5 gives (2, 6, 2).
        const float s = 1.0f - baumFraction();
        const D3DXVECTOR3 size = type->minSize + s * (type->maxSize - type->minSize);
        // The type travels in w as a float, next to the size, so that the shader receives both in
        // one vector.
        tree.sizeType = D3DXVECTOR4(size.x, size.y, size.z, float(type->index));
        const float w = 1.0f - baumFraction();
        tree.wind = type->minWind + w * (type->maxWind - type->minWind);
    }
    m_treeCount = uint32_t(trees.size());
    // Sized for the whole forest at once, so renderTo() can fill them by index without growing
    // them.
    m_positions.assign(trees.size(), D3DXVECTOR4(0, 0, 0, 0));
    m_scales.assign(trees.size(), D3DXVECTOR4(0, 0, 0, 0));
    m_winds.assign(trees.size(), D3DXVECTOR4(0, 0, 0, 0));
    // The arrays are empty as well by now, and the box keeps its earlier value.
    if (trees.empty())
        return;

    BoundingBox box = treeBox(trees.front());
    for (const BaumInstanz& t : trees)
        box.merge(treeBox(t));
    m_boundingBox = box;

    // Groups: each tree goes to the first cell (outer X, inner Z) that holds
    // it; the cell's trees are taken from the last to the first.
    std::vector<std::vector<uint32_t>> cells(size_t(kCells) * kCells);
    for (uint32_t k = 0; k < trees.size(); ++k) {
        const D3DXVECTOR3 p = trees[k].position();
        const int32_t i = firstCell(p.x, box.m_min.x, box.m_max.x);
        const int32_t j = firstCell(p.z, box.m_min.z, box.m_max.z);
        // A tree that no cell holds would be left out of the groups and so never be drawn. The box
        // encloses the positions with the tree sizes as margin, so this is a guard for odd
        // numbers.
        if (i < 0 || j < 0 || p.y < box.m_min.y || p.y > box.m_max.y)
            continue;
        // Rows by X, columns by Z: with 16 cells a side, X cell 2 and Z cell 5 share the list 2 *
        // 16 + 5 = 37.
        cells[size_t(i) * kCells + size_t(j)].push_back(k);
    }
    for (uint32_t i = 0; i < kCells; ++i)
        for (uint32_t j = 0; j < kCells; ++j) {
            const std::vector<uint32_t>& members = cells[size_t(i) * kCells + j];
            // Empty cells get no group, so each group has at least one tree and front() below is
            // valid.
            if (members.empty())
                continue;
            auto* group = new BaumGruppe();
            group->trees.reserve(members.size());
            // renderTo() walks the trees of a group backwards again, so within a cell they are
            // drawn in the order of planting.
            for (auto it = members.rbegin(); it != members.rend(); ++it)
                group->trees.push_back(trees[*it]);
            // Built from whole trees, not from the cell's bounds, so it may reach into
            // neighbouring cells. Culling by the bare cell would cut off trees at its edge.
            group->box = treeBox(group->trees.front());
            for (const BaumInstanz& t : group->trees)
                group->box.merge(treeBox(t));
            m_groups.push_back(group);
        }
    if (!m_groups.empty()) {
        // Taken anew from the groups, so that it covers exactly the trees that can be drawn.
        m_boundingBox = m_groups.front()->box;
        for (const BaumGruppe* g : m_groups)
            m_boundingBox.merge(g->box);
    }
    m_boundingBoxDirty = false;
}

// Returns copies in group order, which differs from the order of planting.
std::vector<BaumInstanz> BaumObjekt::collectTrees() const {
    std::vector<BaumInstanz> out;
    out.reserve(m_treeCount);
    for (const BaumGruppe* g : m_groups)
        out.insert(out.end(), g->trees.begin(), g->trees.end());
    return out;
}

// Geometry.

void BaumObjekt::buildGeometry(uint32_t slices, std::vector<BaumVertex>& vertices, std::vector<uint32_t>& indices) {
    // Two upright quads, one unit wide and high, with the foot at y = 0. They stand 0.01 to either
    // side of the middle with opposite normals, so both sides can be lit. The texture's v runs
    // from 1 at the foot to 0 at the top.
    static const BaumVertex plane[8] = {
        {{-0.5f, 0.0f, 0.01f}, {0, 0, 1}, {0, 1, 0}},   {{0.5f, 0.0f, 0.01f}, {0, 0, 1}, {1, 1, 0}},
        {{-0.5f, 1.0f, 0.01f}, {0, 0, 1}, {0, 0, 0}},   {{0.5f, 1.0f, 0.01f}, {0, 0, 1}, {1, 0, 0}},
        {{-0.5f, 0.0f, -0.01f}, {0, 0, -1}, {0, 1, 0}}, {{0.5f, 0.0f, -0.01f}, {0, 0, -1}, {1, 1, 0}},
        {{-0.5f, 1.0f, -0.01f}, {0, 0, -1}, {0, 0, 0}}, {{0.5f, 1.0f, -0.01f}, {0, 0, -1}, {1, 0, 0}}};
    // The second quad is wound the other way round, so that it faces backwards and survives
    // culling when seen from behind.
    static const uint32_t pattern[12] = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7};
    vertices.clear();
    indices.clear();
    vertices.reserve(size_t(kSlots) * slices * 8);
    indices.reserve(size_t(kSlots) * slices * 12);
    // Slots form the outer loop, so the planes of one tree lie together and the first n slots fill
    // the front of both buffers. renderTo() depends on this to draw a smaller batch with the same
    // geometry.
    for (uint32_t s = 0; s < kSlots; ++s)
        for (uint32_t j = 0; j < slices; ++j) {
            const uint32_t base = uint32_t(vertices.size());
            D3DXMATRIX turn;
            // The slices share half a turn: three of them stand at 0, 60 and 120 degrees. More is
            // not needed, because each plane has two faces and would repeat itself after 180
            // degrees.
            D3DXMatrixRotationY(&turn, float(j) * (180.0f / float(slices)) * 0.017453292f);
            for (const BaumVertex& v : plane) {
                BaumVertex out = v;
                D3DXVec3TransformCoord(&out.position, &v.position, &turn);
                D3DXVec3TransformNormal(&out.normal, &v.normal, &turn);
                // The slot ties the vertex to its tree, whose data stand at that place in the
                // arrays of the batch.
                out.uvSlot.z = float(s);
                vertices.push_back(out);
            }
            for (uint32_t k : pattern)
                indices.push_back(base + k);
        }
}

void BaumObjekt::createGeometry() {
    // Repeated calls cost nothing while the geometry is valid. Otherwise leftovers of an
    // incomplete attempt are released first, since creating over them would leak.
    if (m_geometryValid)
        return;
    releaseGeometry();
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
    if (!device)
        return;
    // The offsets have to match BaumVertex: three vectors of three floats each, at bytes 0, 12 and
    // 24. A change to that structure needs a change here.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    device->CreateVertexDeclaration(elements, &m_vertexDeclaration);
    std::vector<BaumVertex> vertices;
    std::vector<uint32_t> indices;
    buildGeometry(m_slices, vertices, indices);
    void* data = nullptr;
    const UINT vertexBytes = UINT(vertices.size() * sizeof(BaumVertex)), indexBytes = UINT(indices.size() * 4);
    // Each step runs only if the one before succeeded, so the copy below has a valid pointer.
    const bool vb = SUCCEEDED(device->CreateVertexBuffer(vertexBytes, 0, 0, D3DPOOL_DEFAULT, &m_vertexBuffer, nullptr)) &&
                    m_vertexBuffer && SUCCEEDED(m_vertexBuffer->Lock(0, 0, &data, 0)) && data;
    if (vb) {
        std::memcpy(data, vertices.data(), vertexBytes);
        m_vertexBuffer->Unlock();
    }
    // Cleared so that the vertex buffer's old address cannot pass for a successful lock of the
    // index buffer.
    data = nullptr;
    const bool ib = SUCCEEDED(device->CreateIndexBuffer(indexBytes, 0, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                                                        &m_indexBuffer, nullptr)) &&
                    m_indexBuffer && SUCCEEDED(m_indexBuffer->Lock(0, 0, &data, 0)) && data;
    if (ib) {
        std::memcpy(data, indices.data(), indexBytes);
        m_indexBuffer->Unlock();
    }
    // All three parts must exist. After a partial failure the pieces stay held until
    // releaseGeometry() frees them.
    m_geometryValid = vb && ib && m_vertexDeclaration;
}

void BaumObjekt::releaseGeometry() {
    if (m_vertexBuffer)
        m_vertexBuffer->Release();
    if (m_indexBuffer)
        m_indexBuffer->Release();
    if (m_vertexDeclaration)
        m_vertexDeclaration->Release();
    // A later declaration could get the same address, and the target would then take it for
    // already bound and skip setting it.
    if (BaseObjekt::s_lastBoundGeometry == m_vertexDeclaration)
        BaseObjekt::s_lastBoundGeometry = nullptr;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_vertexDeclaration = nullptr;
    m_geometryValid = false;
}

void BaumObjekt::onBeforeReset() { releaseGeometry(); }

// Only buffers and declaration are rebuilt; the trees live in ordinary memory and survive the
// reset.
void BaumObjekt::onAfterReset() { createGeometry(); }

// Per frame.

void BaumObjekt::update(Camera& /*camera*/, const double& /*timeStep*/) {
    // Adds up game time for the shader's g_time. The base class's update is not called, so a
    // forest neither follows the camera nor turns as a whole towards it.
    if (OstrelEngine* engine = OstrelEngine::getInstance())
        m_time += float(engine->getTimer()->getGameDelta());
}

void BaumObjekt::calcCameraParams(Camera& camera, const D3DXVECTOR3* position) {
    WorldObjekt::calcCameraParams(camera, position);
    // A call with a position leaves the stored camera and the range flags as the last call without
    // one set them.
    if (!position) {
        camera.getPosition(m_cameraPosition);
        if (m_farDistEnabled) {
            const double far = m_farDist.farEnd;
            for (BaumGruppe* g : m_groups) {
                D3DXVECTOR3 corners[8];
                g->box.getCorners(corners);
                // Assumed out of range until one corner is nearer than the far end; the first such
                // corner settles it. renderTo() reads the flag only while the far distance is
                // enabled.
                g->inRange = false;
                for (const D3DXVECTOR3& c : corners) {
                    const D3DXVECTOR3 d = c - m_cameraPosition;
                    if (std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z) < far) {
                        g->inRange = true;
                        break;
                    }
                }
            }
        }
    }
    // Overrides the base class's verdict on the whole box, because the range is decided group by
    // group.
    m_drawable = true;
}

const BoundingBox& BaumObjekt::getVisibleBoundingBox(Camera& camera) {
    bool any = false;
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it) {
        if (camera.isBoxVisible((*it)->box) == 0)
            continue;
        // The first visible group replaces the box from the previous call; merging into it would
        // let the box only grow.
        if (!any)
            m_visibleBox = (*it)->box;
        else
            m_visibleBox.merge((*it)->box);
        any = true;
    }
    if (!any) {
        // With no group in sight the result shrinks to a point at the camera, so callers still get
        // a valid box.
        D3DXVECTOR3 eye;
        camera.getPosition(eye);
        m_visibleBox = BoundingBox(eye, eye);
    }
    return m_visibleBox;
}

void BaumObjekt::drawBoundingBox(const uint32_t& colour, const bool& solid) {
    if (!m_objektManager)
        return;
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        m_objektManager->drawBox((*it)->box, colour, solid);
    m_objektManager->drawBox(m_boundingBox, colour, solid);
}

// Wraps the effect and the device in a target and leaves the work to renderTo(). Without an effect
// or a camera nothing is drawn.
void BaumObjekt::render(Camera* camera) {
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    if (!fx || !camera)
        return;
    D3DInterface* d3d = D3DInterface::getInstance();
    DeviceBaumTarget target(*fx, d3d ? d3d->getDevice() : nullptr);
    renderTo(*camera, target);
}

bool BaumObjekt::renderTo(Camera& camera, BaumDrawTarget& target) {
    if (!m_created || !m_geometryValid)
        return false;
    m_drawCount = 0;
    // Gathers the trees of the visible groups into three parallel arrays. Each tree is in at most
    // one group, so the count cannot pass the length the arrays got in placeTrees().
    for (auto g = m_groups.rbegin(); g != m_groups.rend(); ++g) {
        if ((m_farDistEnabled && !(*g)->inRange) || camera.isBoxVisible((*g)->box) == 0)
            continue;
        for (auto t = (*g)->trees.rbegin(); t != (*g)->trees.rend(); ++t) {
            m_positions[m_drawCount] = t->positionRotation;
            m_scales[m_drawCount] = t->sizeType;
            m_winds[m_drawCount] = t->wind;
            ++m_drawCount;
        }
    }
    D3DXMATRIX identity, VP;
    // The trees' positions are already in world space, so the world matrix is the identity and
    // world times view is the view matrix alone.
    D3DXMatrixIdentity(&identity);
    D3DXMatrixMultiply(&VP, &camera.getViewMatrix(), &camera.getProjectionMatrix());
    target.setMatrix("g_World", identity, false);
    target.setMatrix("g_WorldView", camera.getViewMatrix(), false);
    target.setMatrix("g_WorldTransposeInv", identity, true);
    target.setMatrix("g_WorldViewProjection", VP, false);
    target.setFloat("g_Shadow", m_shadow);
    target.setFloat("g_Bump", 0.0f);
    target.setFloat("g_time", m_time);
    // With the far distance off, the near limits are 0 and the far ones the largest float, so no
    // real distance reaches the far limits.
    const float farDist[4] = {m_farDistEnabled ? m_farDist.nearStart : 0.0f,
                              m_farDistEnabled ? m_farDist.nearEnd : 0.0f,
                              m_farDistEnabled ? m_farDist.farStart : FLT_MAX,
                              m_farDistEnabled ? m_farDist.farEnd : FLT_MAX};
    target.setValue("g_fardist", farDist, 16);
    target.setValue("g_CameraPosWorld", &m_cameraPosition, 12);
    target.setBool("g_scale", m_fadeScale);
    target.setBool("g_blend", m_fadeBlend);
    target.setValue("g_MaskColor", &m_maskColor, 16);
    static const char* const textureNames[4] = {"g_Textur0", "g_Textur1", "g_Textur2", "g_Textur3"};
    // Slot i holds the texture of the type with index i. Unused slots are set to null, so that no
    // texture from an earlier draw stays in the effect.
    for (size_t i = 0; i < 4; ++i)
        target.setTexture(textureNames[i], i < m_types.size() ? m_types[i].texture : nullptr);
    target.bindGeometry(m_vertexDeclaration, m_vertexBuffer, uint32_t(sizeof(BaumVertex)), m_indexBuffer);
    // Draws in batches: 130 trees with a batch size of 50 go out as 50, 50 and 30. The batch size
    // must be at least 1, or the loop would not end, and at most kSlots, the number of trees the
    // buffers hold.
    for (uint32_t first = 0; first < m_drawCount;) {
        const uint32_t n = std::min(m_drawCount - first, m_batchSize);
        target.setVectorArray("g_Positionen", m_positions.data() + first, n);
        target.setVectorArray("g_Scales", m_scales.data() + first, n);
        target.setVectorArray("g_Wind", m_winds.data() + first, n);
        target.commit();
        // Each slice has 8 vertices and 4 triangles, so 3 slices and 50 trees make 1200 vertices
        // and 600 triangles.
        target.drawList(m_slices * n * 8, m_slices * n * 4);
        first += n;
    }
    // True means that the pass ran, even if no tree was in sight and m_drawCount is 0.
    return true;
}

} // namespace Ostrel
