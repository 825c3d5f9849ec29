// The street object: reading its profile and centre line, sampling, sweeping
// the profile into strips, the terrain's part in both creation stages, the
// draw of one strip per profile piece and the device's resets.

#include "world/OstrelObjekt/StreetObjekt.h"

#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3dx9/Effect.h"
#include "render3d/camera/Camera.h"
#include "world/OstrelObjekt/HeightMapObjekt.h"
#include "world/OstrelObjekt/ObjektManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ostrel {

namespace {

// Turns a cross profile and a line of control points into a textured street mesh that can follow
// or reshape a terrain. Stage 0 of create reads the line, samples it and sweeps the profile along
// the samples; stage 1 sets terrain heights, computes normals and tangents and fills the device
// buffers. Both stages share the samples, the profile and the vertex array, whose size must stay
// twice the pieces times the rows. The arrays stay in memory after the upload so that the buffers
// can be filled again after a device reset. Drawing goes through a target interface, one triangle
// strip for each drawn profile piece.
constexpr float kPi = 3.14159265358979f;
// Samples a span may have at most: a step far below the span's length would
// otherwise ask for more vertices than memory holds.
constexpr int32_t kMaxSpanSteps = 100000;

// Callers pass the member's present value as the fallback, which lets several nodes be loaded one
// over the other: a key that is absent keeps what an earlier node set.
float attributeFloat(const XMLNode& node, const wchar_t* key, float fallback) {
    const XMLAttribute* a = node.findAttribute(key);
    return a ? float(a->asDouble()) : fallback;
}

// The first item of a blank-separated list sets out[0], a second one out[1].
template <typename T, typename Read>
void readPair(const XMLNode& node, const wchar_t* key, T (&out)[2], Read read) {
    const XMLAttribute* a = node.findAttribute(key);
    if (!a)
        return;
    XMLProperty copy(a->getValue());
    XMLSplitList items = copy.split(L" ");
    for (uint32_t i = 0; i < items.getCount() && i < 2; ++i)
        out[i] = read(*items.get(i));
}

TextureManager* textures() {
    D3DInterface* d3d = D3DInterface::getInstance();
    return d3d ? d3d->getTextureManager() : nullptr;
}

// A zero vector gives zero, and so does one whose squared length is NaN, because the comparison is
// then false. finishMesh builds on this: a neighbour that coincides with the point itself adds
// nothing to a normal.
D3DXVECTOR3 unit(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out(0.0f, 0.0f, 0.0f);
    if (D3DXVec3LengthSq(&v) > 0.0f)
        D3DXVec3Normalize(&out, &v);
    return out;
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// The effect and the device, as a street draws through them.
class DeviceDrawTarget : public StreetDrawTarget {
public:
    // Holds the effect and the device for the length of one render call and owns neither. With a
    // null device the parameters are still set, but binding and drawing do nothing.
    DeviceDrawTarget(ID3DXEffect& fx, IDirect3DDevice9* device) : m_fx(fx), m_device(device) {}
    void setMatrix(const char* name, const D3DXMATRIX& m, bool transpose) override {
        if (transpose)
            m_fx.SetMatrixTranspose(name, &m);
        else
            m_fx.SetMatrix(name, &m);
    }
    void setValue(const char* name, const void* data, uint32_t bytes) override { m_fx.SetValue(name, data, bytes); }
    void setFloat(const char* name, float value) override { m_fx.SetFloat(name, value); }
    void setInt(const char* name, int32_t value) override { m_fx.SetInt(name, value); }
    void setBool(const char* name, bool value) override { m_fx.SetBool(name, value ? TRUE : FALSE); }
    void setTexture(const char* name, IDirect3DBaseTexture9* texture) override { m_fx.SetTexture(name, texture); }
    void commit() override { m_fx.CommitChanges(); }
    void bindGeometry(IDirect3DVertexDeclaration9* declaration, IDirect3DVertexBuffer9* vertices, uint32_t stride,
                      IDirect3DIndexBuffer9* indices) override {
        if (!m_device)
            return;
        // The declaration is set without comparing it to the last one bound; renderTo records it
        // in s_lastBoundGeometry for the objects drawn afterwards.
        m_device->SetVertexDeclaration(declaration);
        m_device->SetStreamSource(0, vertices, 0, stride);
        m_device->SetIndices(indices);
    }
    void drawStrip(uint32_t vertexCount, uint32_t startIndex, uint32_t primitives) override {
        // The vertex range is the whole buffer because one strip touches every row, and the
        // vertices of a row's other pieces lie between those it uses.
        if (m_device)
            m_device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, vertexCount, startIndex, primitives);
    }

private:
    ID3DXEffect& m_fx;
    IDirect3DDevice9* m_device;
};

} // namespace

// Data.

void StreetSegment::load(const XMLNode& node) {
    x = attributeFloat(node, L"X", x);
    y = attributeFloat(node, L"Y", y);
    // The texture names are looked up only when there is a texture manager; otherwise the pointers
    // stay as they were, while the keys below are read either way.
    if (TextureManager* t = textures()) {
        if (const XMLAttribute* a = node.findAttribute(L"TEXTUR"))
            texture = t->getTexture2D(a->getValue());
        if (const XMLAttribute* a = node.findAttribute(L"TEX_BUMP"))
            bumpTexture = t->getTexture2D(a->getValue());
        if (const XMLAttribute* a = node.findAttribute(L"TEX_SKY"))
            skyTexture = t->getTextureCube(a->getValue());
        if (const XMLAttribute* a = node.findAttribute(L"TEX_REFLECTION"))
            reflectionTexture = t->getTexture2D(a->getValue());
    }
    // Stored as the opposite of the key: 0.25 received gives a shadow of 0.75.
    if (const XMLAttribute* a = node.findAttribute(L"SHADOW_RECEIVE"))
        shadow = float(1.0 - a->asDouble());
    reflectionAmount = attributeFloat(node, L"REFLECTION_AMOUNT", reflectionAmount);
    specularPower = attributeFloat(node, L"SPECULAR_POWER", specularPower);
    specularAmount = attributeFloat(node, L"SPECULAR_AMOUNT", specularAmount);
    bumpAmount = attributeFloat(node, L"BUMP_AMOUNT", bumpAmount);
    readPair(node, L"PARALLAX_AMOUNT", parallaxAmount, [](const XMLProperty& p) { return float(p.asDouble()); });
    readPair(node, L"PARALLAX_SAMPLES", parallaxSamples, [](const XMLProperty& p) { return p.asInt(); });
    if (const XMLAttribute* a = node.findAttribute(L"PARALLAX_LOD"))
        parallaxLod = a->asInt();
    if (const XMLAttribute* a = node.findAttribute(L"SMOOTH_SEG"))
        smooth = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"USE_LAST_TEX_U"))
        useLastTexU = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"SCALE_TEX_U_LENGTH"))
        scaleTexULength = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"COLOR"))
        color = colorFromArgb(uint32_t(a->asHex()));
    uTiling = attributeFloat(node, L"U_TILING", uTiling);
    vTiling = attributeFloat(node, L"V_TILING", vTiling);
    // Read after U_TILING and V_TILING, so this key wins over both when they are given together.
    if (const XMLAttribute* a = node.findAttribute(L"UV_TILING"))
        uTiling = vTiling = float(a->asDouble());
    if (const XMLAttribute* a = node.findAttribute(L"SYMETRIC"))
        symmetric = a->asBool();
    // A value of 0 or more makes loadProfile place the segment by this number; a negative one
    // leaves it sorted by X.
    if (const XMLAttribute* a = node.findAttribute(L"SEGMENT"))
        index = a->asInt();
}

void StreetControlPoint::load(const XMLNode& node) {
    // Read before the coordinates because its lowest bit decides where X and Z go: set, they are
    // terrain parameters that StreetSpline::load later turns into a position; clear, they are the
    // position itself. The value stays from an earlier load when the key is absent.
    if (const XMLAttribute* a = node.findAttribute(L"IS_PARAM"))
        isParam = a->asInt();
    if (isParam & 1) {
        param[0] = attributeFloat(node, L"X", param[0]);
        param[1] = attributeFloat(node, L"Z", param[1]);
    } else {
        position.x = attributeFloat(node, L"X", position.x);
        position.z = attributeFloat(node, L"Z", position.z);
    }
    position.y = attributeFloat(node, L"Y", position.y);
    interpolDistance = attributeFloat(node, L"INTERPOL_DISTANCE", interpolDistance);
    scale = attributeFloat(node, L"SCALE", scale);
    struct Word {
        const wchar_t* word;
        uint32_t set, clear;
    };
    static const Word words[] = {
        {L"CATMULL", CATMULL_XZ | CATMULL_Y, 0},
        {L"CATMULL_XZ", CATMULL_XZ, 0},
        {L"CATMULL_Y", CATMULL_Y, 0},
        {L"TERRAIN_PLACING", TERRAIN_PLACING, 0},
        {L"TERRAIN_CREATION", TERRAIN_CREATION, 0},
        {L"TERRAIN", TERRAIN_PLACING | TERRAIN_CREATION, 0},
        {L"CHANGE", CHANGE, 0},
        {L"DONT_CHANGE", 0, CHANGE},
        {L"NO_TERRAIN", 0, TERRAIN_PLACING | TERRAIN_CREATION},
        {L"NO_TERRAIN_PLACING", 0, TERRAIN_PLACING},
        {L"NO_TERRAIN_CREATION", 0, TERRAIN_CREATION},
    };
    // The words stand as property values and are applied in the order of the properties, onto the
    // flags left by earlier loads. A DEFAULT node with TERRAIN followed by a point with
    // NO_TERRAIN_PLACING therefore leaves only TERRAIN_CREATION of the two.
    for (const XMLProperty* p : node.getProperties())
        for (const Word& w : words)
            if (p->getValue() == w.word) {
                flags = (flags | w.set) & ~w.clear;
                break;
            }
}

// Gives null when no name was read, when there is no manager, or when the named object is absent
// or not a HeightMap. Callers take null as a street without terrain. The object is looked up anew
// on each call, so no pointer to it is kept here.
HeightMap* StreetSpline::findTerrain(ObjektManager* manager) const {
    if (m_terrainName.empty())
        return nullptr;
    if (!manager)
        manager = ObjektManager::getActive();
    WorldObjekt* o = manager ? manager->getObjekt(m_terrainName) : nullptr;
    return dynamic_cast<HeightMap*>(o);
}

void StreetSpline::load(const XMLNode& node, ObjektManager* manager) {
    if (const XMLAttribute* a = node.findAttribute(L"TERRAIN"))
        m_terrainName = a->getValue();
    m_changeRadius = attributeFloat(node, L"CHANGE_RADIUS", m_changeRadius);
    m_changeFalloff = attributeFloat(node, L"CHANGE_FALLOFF", m_changeFalloff);
    m_interpolDistance = attributeFloat(node, L"DIST_INTERPOL", m_interpolDistance);
    const float paramScaleX = attributeFloat(node, L"PARAM_S_X", 1.0f);
    const float paramScaleZ = attributeFloat(node, L"PARAM_S_Y", 1.0f);
    const XMLNode* defaults = node.findChild(L"DEFAULT");

    const uint32_t count = node.countChildren(L"CONTROLLPOINT");
    // Points are appended to those already held; this marks the first new one so that the
    // conversion from terrain parameters below leaves earlier points alone.
    const size_t firstNew = m_controlPoints.size();
    for (uint32_t i = 0; i < count; ++i) {
        StreetControlPoint p;
        if (defaults)
            p.load(*defaults);
        // Set between the two loads, the line's DIST_INTERPOL outranks an INTERPOL_DISTANCE of the
        // DEFAULT node but gives way to the point's own.
        p.interpolDistance = m_interpolDistance;
        p.load(*node.findChild(L"CONTROLLPOINT", int32_t(i)));
        m_controlPoints.push_back(p);
    }
    const uint32_t groups = node.countChildren(L"PARAM_GROUP");
    // A group is loaded over the points it lists, so its keys outrank their own, and a later group
    // outranks an earlier one. This has to happen before the end neighbours are inserted, as that
    // would shift the indices, and before the terrain conversion, as a group may change IS_PARAM.
    for (uint32_t g = 0; g < groups; ++g) {
        const XMLNode* group = node.findChild(L"PARAM_GROUP", int32_t(g));
        const XMLAttribute* list = group->findAttribute(L"CONTROL_POINTS");
        if (!list)
            continue;
        XMLProperty copy(list->getValue());
        XMLSplitList items = copy.split(L" ");
        for (uint32_t k = 0; k < items.getCount(); ++k) {
            const int32_t index = items.get(k)->asInt();
            // Indices outside the list are passed over.
            if (index >= 0 && size_t(index) < m_controlPoints.size())
                m_controlPoints[size_t(index)].load(*group);
        }
    }
    for (const XMLProperty* p : node.getProperties())
        if (p->getValue() == L"LOOP")
            m_loop = true;

    if (HeightMap* terrain = findTerrain(manager)) {
        for (size_t i = firstNew; i < m_controlPoints.size(); ++i) {
            StreetControlPoint& p = m_controlPoints[i];
            if (!(p.isParam & 1))
                continue;
            // The parameters are divided by the scales first: an X of 128 with a PARAM_S_X of 256
            // asks the terrain for 0.5. PARAM_S_Y belongs to the Z parameter.
            const D3DXVECTOR3 at = terrain->getPosition(D3DXVECTOR2(p.param[0] / paramScaleX, p.param[1] / paramScaleZ));
            p.position.x = at.x;
            p.position.z = at.z;
            // Bit 2 takes the height from the terrain as well, so IS_PARAM 3 replaces all three
            // coordinates while 1 keeps the Y that was read.
            if (p.isParam & 2)
                p.position.y = at.y;
        }
    }

    // Neighbours at both ends; a line too short to have a span is left as read.
    std::vector<StreetControlPoint>& cp = m_controlPoints;
    const size_t n = cp.size();
    if (m_loop && n >= 1) {
        // Copies are taken first because inserting moves the vector's elements. Points P0 P1 P2
        // become P2 P0 P1 P2 P0 P1, which gives createSamples the spans P0-P1, P1-P2 and P2-P0
        // with a neighbour on either side.
        const StreetControlPoint first = cp[0], second = cp[n > 1 ? 1 : 0], last = cp[n - 1];
        cp.insert(cp.begin(), last);
        cp.push_back(first);
        cp.push_back(second);
    } else if (!m_loop && n >= 2) {
        // Each end gets a point mirrored from its neighbour: with P0 at x = 0 and P1 at x = 10,
        // the front one lies at x = -10. Two points read thus become four, the fewest
        // createSamples works with.
        StreetControlPoint front = cp[0], back = cp[n - 1];
        front.position = 2.0f * cp[0].position - cp[1].position;
        back.position = 2.0f * cp[n - 1].position - cp[n - 2].position;
        cp.insert(cp.begin(), front);
        cp.push_back(back);
    }
    for (size_t i = 0; i + 1 < cp.size(); ++i) {
        const D3DXVECTOR3 d = cp[i + 1].position - cp[i].position;
        // The quotient is cut to a whole number, so a span of 25 with a step of 10 gets 2 steps.
        // The limit is applied while it is still a double, because a huge quotient would not fit
        // the integer.
        const double distance = D3DXVec3Length(&d);
        // A step of zero or less gives no samples; a tiny one no more than kMaxSpanSteps.
        if (!(cp[i].interpolDistance > 0.0f) || !std::isfinite(cp[i].interpolDistance))
            cp[i].steps = -1;
        else
            cp[i].steps = int32_t(std::min(distance / cp[i].interpolDistance, double(kMaxSpanSteps)));
    }
}

// Geometry.

void StreetSpline::createSamples(ObjektManager* manager) {
    m_samples.clear();
    HeightMap* terrain = findTerrain(manager);
    bool changed = false;
    const size_t n = m_controlPoints.size();
    if (n >= 4) {
        // The first and last points serve only as curve neighbours, so spans run from index 1 to n
        // - 3 and s - 1 and s + 2 stay inside the list.
        for (size_t s = 1; s + 2 < n; ++s) {
            const StreetControlPoint& a = m_controlPoints[s];
            const StreetControlPoint& b = m_controlPoints[s + 1];
            if (a.steps < 0)
                continue;
            // A span shorter than its step has 0 steps but still gives the sample at its start.
            const int32_t steps = a.steps > 1 ? a.steps : 1;
            const size_t start = m_samples.size();
            for (int32_t k = 0; k < steps; ++k) {
                // t starts at 0 and stays below 1: four steps give 0, 0.25, 0.5 and 0.75. The
                // control point between two spans is thus not sampled twice, which would leave two
                // rows at the same place.
                const float t = float(k) / float(steps);
                D3DXVECTOR3 c;
                D3DXVec3CatmullRom(&c, &m_controlPoints[s - 1].position, &a.position, &b.position,
                                   &m_controlPoints[s + 2].position, t);
                const D3DXVECTOR3 l = a.position + (b.position - a.position) * t;
                // The flags of the span's first point choose between curve and straight line,
                // separately for the ground plane and the height. A street can therefore curve in
                // plan while its height runs straight.
                const bool xz = a.has(StreetControlPoint::CATMULL_XZ), y = a.has(StreetControlPoint::CATMULL_Y);
                StreetSample sample;
                sample.position = D3DXVECTOR3(xz ? c.x : l.x, y ? c.y : l.y, xz ? c.z : l.z);
                if (terrain) {
                    // The pull comes first and uses the height of the line itself;
                    // TERRAIN_CREATION then replaces that height with the one the terrain gives.
                    // Swapping the two would pull the terrain towards its own height.
                    if (a.has(StreetControlPoint::CHANGE)) {
                        terrain->pullToHeight(sample.position, m_changeRadius, m_changeFalloff);
                        changed = true;
                    }
                    if (a.has(StreetControlPoint::TERRAIN_CREATION))
                        sample.position.y = terrain->getHeightAt(sample.position);
                }
                // This points into m_controlPoints, so the samples are valid only until that
                // vector changes. Loading the line must be followed by createSamples before the
                // samples are used again.
                sample.span = &a;
                sample.scale = a.scale + (b.scale - a.scale) * float(k) / float(steps);
                m_samples.push_back(sample);
            }
            (void)start;
        }
        // Repeating the first sample closes the ring. The loop below gives the copy its own
        // length, so the v coordinate runs on to the full circumference instead of jumping back to
        // 0.
        if (m_loop && !m_samples.empty())
            m_samples.push_back(m_samples.front());
    }
    const size_t count = m_samples.size();
    for (size_t i = 0; i < count; ++i) {
        D3DXVECTOR3 d(0.0f, 0.0f, 0.0f);
        if (count > 1) {
            // The direction is taken from the sample before to the one after, which smooths the
            // turn at a bend. At the ends of an open line the sample stands in for its missing
            // neighbour, leaving a one-sided difference.
            const size_t prev = i > 0 ? i - 1 : (m_loop ? count - 1 : 0);
            const size_t next = i + 1 < count ? i + 1 : (m_loop ? 0 : count - 1);
            d = m_samples[next].position - m_samples[prev].position;
        }
        StreetSample& sample = m_samples[i];
        if (i == 0) {
            sample.length = 0.0f;
        } else {
            const D3DXVECTOR3 step = sample.position - m_samples[i - 1].position;
            // The length adds up in three dimensions, so slopes count towards the texture
            // coordinate.
            sample.length = m_samples[i - 1].length + D3DXVec3Length(&step);
        }
        // Only the ground direction turns the profile; a slope does not tilt it.
        d.y = 0.0f;
        d = unit(d);
        float angle;
        if (d.x > 0.0f)
            angle = std::atan(d.z / d.x);
        else if (d.x < 0.0f)
            angle = std::atan(d.z / d.x) + kPi;
        else
            angle = d.z >= 0.0f ? kPi / 2.0f : 3.0f * kPi / 2.0f;
        // Rotation about Y is measured from +Z, the angle above from +X. A line along +Z has the
        // angle pi/2 and the heading 0, leaving the profile's X across the street; a line along +X
        // gets pi/2. A sample without a ground direction keeps the profile unturned.
        sample.heading = (d.x == 0.0f && d.z == 0.0f) ? 0.0f : kPi / 2.0f - angle;
    }
    if (changed)
        terrain->endEdit();
}

StreetObjekt::StreetObjekt(XMLNode& node, ObjektManager* manager) : WorldObjekt(node, manager) {
    // Connected before the test for STREET_DATA, so an entry without data gets the reset calls
    // too; with no buffers and zero counts they have nothing to do.
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        d3d->sigBeforeReset.connect(this, &StreetObjekt::onBeforeReset);
        d3d->sigAfterReset.connect(this, &StreetObjekt::onAfterReset);
    }
    const XMLNode* data = node.findChild(L"STREET_DATA");
    if (!data)
        return;
    if (const XMLAttribute* a = data->findAttribute(L"ANZ_SEGMENTE"))
        m_chunkCount = a->asInt();
    if (const XMLAttribute* a = data->findAttribute(L"DRAW_LAST_SEGMENT"))
        m_drawLastSegment = a->asBool();
    if (const XMLNode* profile = data->findChild(L"STREET_PROFIL"))
        loadProfile(*profile);
    // The node is only copied here. create reads it in stage 0, where the terrain can be looked up
    // through the manager.
    if (const XMLNode* spline = data->findChild(L"STREET_SPLINE"))
        m_splineNode = *spline;
}

StreetObjekt::~StreetObjekt() { releaseBuffers(true); }

// Orders the profile in two passes. Segments without a number are sorted by X, with equal X kept
// in document order; numbered ones are sorted by number and then inserted at that position.
void StreetObjekt::loadProfile(const XMLNode& node) {
    const uint32_t count = node.countChildren(L"SEGMENT");
    std::vector<StreetSegment> indexed;
    for (uint32_t i = 0; i < count; ++i) {
        StreetSegment s;
        // The outermost segments start with hard edges. This stands before load, so a SMOOTH_SEG
        // key can still turn smoothing on.
        if (i == 0 || i + 1 == count)
            s.smooth = false;
        s.load(*node.findChild(L"SEGMENT", int32_t(i)));
        if (s.index < 0) {
            auto at = std::find_if(m_profile.begin(), m_profile.end(), [&](const StreetSegment& o) { return o.x > s.x; });
            m_profile.insert(at, s);
        } else {
            auto at = std::find_if(indexed.begin(), indexed.end(), [&](const StreetSegment& o) { return o.index > s.index; });
            indexed.insert(at, s);
        }
    }
    // Going upwards through the numbers means that no later insert shifts an earlier one. With
    // unnumbered points at X -4, 0 and 4, a segment numbered 1 ends up between -4 and 0. A number
    // past the end appends.
    for (const StreetSegment& s : indexed) {
        const size_t at = std::min(size_t(s.index), m_profile.size());
        m_profile.insert(m_profile.begin() + ptrdiff_t(at), s);
    }
}

// Stage 0 must come before stage 1, which works on the samples and vertices it leaves. Any other
// stage value rebuilds the mesh from the control points already loaded, without reading the node
// again.
void StreetObjekt::create(const int32_t& stage) {
    if (stage == 0) {
        m_spline.load(m_splineNode, m_objektManager);
        createMesh();
    } else if (stage == 1) {
        finishMesh();
    } else {
        createMesh();
        finishMesh();
    }
}

// Sweeps the profile along the samples into m_vertices and m_indices, gathers the bounding boxes
// and pulls the terrain where the line asks for it. Normals here are placeholders pointing up. The
// device buffers are released at once because they no longer match, and finishMesh creates the new
// ones.
void StreetObjekt::createMesh() {
    releaseBuffers(true);
    m_vertices.clear();
    m_indices.clear();
    m_chunks.clear();
    m_spline.createSamples(m_objektManager);

    const std::vector<StreetSample>& samples = m_spline.m_samples;
    const uint32_t S = uint32_t(samples.size()), P = uint32_t(m_profile.size());
    // Each piece has its own left and right vertex in every row, so texture coordinates and
    // normals can differ where two pieces meet. Four pieces and ten rows give 80 vertices, and one
    // strip per piece needs 80 indices as well.
    m_vertexCount = m_indexCount = 2 * P * S;
    m_vertices.assign(m_vertexCount, StreetVertex{});
    m_indices.assign(m_indexCount, 0u);
    if (m_vertexCount == 0)
        return;

    HeightMap* terrain = m_spline.findTerrain(m_objektManager);
    // The rows per chunk divide unsigned: a negative count acts as a huge one; 0 as one chunk.
    const uint32_t chunkCount = m_chunkCount == 0 ? 1u : uint32_t(m_chunkCount);
    const uint32_t rowsPerChunk = std::max(1u, S / chunkCount);
    const float totalLength = samples.back().length;
    StreetChunk chunk;
    bool first = true;
    for (uint32_t i = 0; i < S; ++i) {
        const StreetSample& sample = samples[i];
        D3DXMATRIX R;
        D3DXMatrixRotationY(&R, sample.heading);
        float lastU = 0.0f;
        for (uint32_t j = 0; j < P; ++j) {
            const StreetSegment& a = m_profile[j];
            // The last piece runs back to the first profile point and closes the outline; renderTo
            // draws it only when m_drawLastSegment is set.
            const StreetSegment& b = m_profile[(j + 1) % P];
            D3DXVECTOR3 A, B;
            const D3DXVECTOR3 pa(a.x, a.y, 0.0f), pb(b.x, b.y, 0.0f);
            D3DXVec3TransformCoord(&A, &pa, &R);
            D3DXVec3TransformCoord(&B, &pb, &R);
            // Vertices lie row by row. With P = 4, row 2 and piece 1 have the left vertex 18 and
            // the right vertex 19.
            const uint32_t li = 2 * (i * P + j), ri = li + 1;
            StreetVertex& l = m_vertices[li];
            StreetVertex& r = m_vertices[ri];
            l.position = sample.position + sample.scale * A;
            r.position = sample.position + sample.scale * B;
            l.normal = r.normal = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
            // A piece can carry on where the one before it stopped: after a piece with a tiling of
            // 2, one with USE_LAST_TEX_U and a tiling of 1 runs from 2 to 3. Otherwise it starts
            // again at 0.
            l.u = a.useLastTexU ? lastU : 0.0f;
            r.u = l.u + a.uTiling;
            lastU = r.u;
            // The left vertices alone reach each profile point once, since a right vertex repeats
            // the next piece's left one. The height asked for is that of the centre line, not that
            // of the profile point. finishMesh ends the edit.
            if (terrain && sample.span && sample.span->has(StreetControlPoint::CHANGE))
                terrain->pullToHeight(D3DXVECTOR3(l.position.x, sample.position.y, l.position.z),
                                      m_spline.m_changeRadius, m_spline.m_changeFalloff);
            float v;
            const D3DXVECTOR3 widthVector = A - B;
            const float width = D3DXVec3Length(&widthVector);
            // Without SYMETRIC, v grows with the distance: a tiling of 0.1 gives 5 after 50 units.
            // With it, v is either the share of the total length or the length measured in widths
            // of the piece, times the u tiling: 40 units on a piece 8 wide give 5. The width is
            // the profile's own, before the sample's scale.
            if (!a.symmetric)
                v = a.vTiling * sample.length;
            else if (a.scaleTexULength)
                v = totalLength > 0.0f ? sample.length / totalLength * a.uTiling : 0.0f;
            else
                v = width > 0.0f ? sample.length / width * a.uTiling : 0.0f;
            l.v = r.v = v;
            if (first) {
                m_boundingBox = BoundingBox(l.position, l.position);
                first = false;
            }
            m_boundingBox.extend(l.position);
            m_boundingBox.extend(r.position);
            // Indices lie piece by piece, not row by row, so each piece is one unbroken strip.
            // With S = 10, piece 1 in row 2 fills places 24 and 25, right vertex before left,
            // which sets the winding of the triangles.
            m_indices[2 * (j * S + i)] = ri;
            m_indices[2 * (j * S + i) + 1] = li;
        }
        // A new chunk starts every rowsPerChunk rows, and the one before it is stored at that
        // moment. Ten rows at 3 per chunk give the rows 0-2, 3-5 and 6-8. The last row starts no
        // quad, so it only closes the chunk before it.
        if (i % rowsPerChunk == 0 || i + 1 == S) {
            if (i != 0)
                m_chunks.push_back(chunk);
            chunk.first = chunk.last = int32_t(i);
        } else {
            ++chunk.last;
        }
    }
    m_boundingBoxDirty = false;
    // Each chunk's box holds the rows its quads use.
    for (StreetChunk& c : m_chunks) {
        // The quads of row last reach to row last + 1, so that row belongs to the box too. For
        // rows 3 to 5 with P = 4 the vertices 24 to 55 are used, and the row count limits the end.
        const uint32_t from = uint32_t(c.first) * P * 2, to = std::min(S, uint32_t(c.last) + 2) * P * 2;
        c.box = BoundingBox(m_vertices[from].position, m_vertices[from].position);
        for (uint32_t k = from; k < to; ++k)
            c.box.extend(m_vertices[k].position);
    }
}

// Completes what createMesh left: heights first, then normals, which need the final positions,
// then tangents, the terrain's blend map and at last the upload. Returns early when the vertex
// array does not fit the present profile and samples.
void StreetObjekt::finishMesh() {
    const uint32_t S = uint32_t(m_spline.m_samples.size()), P = uint32_t(m_profile.size());
    if (m_vertexCount == 0 || m_vertices.size() != size_t(2) * P * S)
        return;
    HeightMap* terrain = m_spline.findTerrain(m_objektManager);
    auto vertex = [&](uint32_t row, uint32_t piece, bool right) -> StreetVertex& {
        return m_vertices[2 * (row * P + piece) + (right ? 1 : 0)];
    };
    if (terrain) {
        for (uint32_t i = 0; i < S; ++i) {
            const StreetSample& sample = m_spline.m_samples[i];
            if (!sample.span || !sample.span->has(StreetControlPoint::TERRAIN_PLACING))
                continue;
            for (uint32_t j = 0; j < P; ++j) {
                StreetVertex& l = vertex(i, j, false);
                StreetVertex& r = vertex(i, j, true);
                // The terrain height under each vertex replaces the swept one, and the profile's
                // own height, scaled like the rest of the row, is put on top. A kerb 0.2 high at
                // scale 2 thus stands 0.4 above the ground.
                l.position.y = terrain->getHeightAt(l.position) + sample.scale * m_profile[j].y;
                r.position.y = terrain->getHeightAt(r.position) + sample.scale * m_profile[(j + 1) % P].y;
            }
        }
    }

    // Normals: the position of profile point k in a row.
    auto pointAt = [&](uint32_t row, uint32_t k) -> const D3DXVECTOR3& { return vertex(row, k % P, false).position; };
    for (uint32_t i = 0; i < S; ++i) {
        // At the first and last row the missing neighbour is the row itself. Its difference is
        // zero, unit keeps it zero and it drops out of the sums below.
        const uint32_t next = std::min(i + 1, S - 1), prev = i > 0 ? i - 1 : 0;
        for (uint32_t j = 0; j < P; ++j) {
            StreetVertex& l = vertex(i, j, false);
            StreetVertex& r = vertex(i, j, true);
            const uint32_t jr = (j + 1) % P;
            // Sums the cross products of the four directions around a point, taken in turn, so
            // that each adjoining quad has its say. For a flat street along +Z each product points
            // down, and the minus sign turns the result up.
            auto smoothAt = [&](const D3DXVECTOR3& at, const D3DXVECTOR3& across, const D3DXVECTOR3& ahead,
                                const D3DXVECTOR3& back, const D3DXVECTOR3& behind) {
                const D3DXVECTOR3 A = unit(across - at), B = unit(ahead - at), C = unit(back - at), D = unit(behind - at);
                return unit(-(cross(A, B) + cross(B, C) + cross(C, D) + cross(D, A)));
            };
            // The hard-edged normal comes from this piece alone, using its width and the
            // directions to the next and the previous row.
            const D3DXVECTOR3 flat = [&] {
                const D3DXVECTOR3 p = unit(r.position - l.position);
                const D3DXVECTOR3 q = unit(vertex(next, j, false).position - l.position);
                const D3DXVECTOR3 rr = unit(l.position - vertex(prev, j, false).position);
                return unit(-cross(p, q) - cross(p, rr));
            }();
            // Adding P before taking 1 away keeps the unsigned index from wrapping at piece 0;
            // pointAt brings it back into range.
            l.normal = m_profile[j].smooth ? smoothAt(l.position, r.position, vertex(next, j, false).position,
                                                      pointAt(i, j + P - 1), vertex(prev, j, false).position)
                                           : flat;
            // The right vertex stands on the next profile point, so that point's flag decides.
            // When it is smooth, this vertex and the next piece's left one see the same four
            // neighbours and get the same normal, which hides the edge.
            r.normal = m_profile[jr].smooth ? smoothAt(r.position, pointAt(i, jr + 1), vertex(next, j, true).position,
                                                       l.position, vertex(prev, j, true).position)
                                            : flat;
        }
    }
    // Tangents and binormals of the triangle (l, r, l of the next row).
    for (StreetVertex& v : m_vertices)
        v.tangent = v.binormal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < S; ++i) {
        const uint32_t next = std::min(i + 1, S - 1);
        for (uint32_t j = 0; j < P; ++j) {
            StreetVertex& l = vertex(i, j, false);
            StreetVertex& r = vertex(i, j, true);
            StreetVertex& n = vertex(next, j, false);
            const D3DXVECTOR3 e1 = r.position - l.position, e2 = n.position - l.position;
            const float du1 = r.u - l.u, dv1 = r.v - l.v, du2 = n.u - l.u, dv2 = n.v - l.v;
            // In each row of a piece createMesh gives both sides the same v and the left side the
            // same u, so dv1 and du2 are 0 and det is the u width times the step in v. In the last
            // row n is l itself and det is 0.
            const float det = du1 * dv2 - dv1 * du2;
            // A triangle without a texture-coordinate area has no tangent to give.
            if (det == 0.0f || !std::isfinite(det))
                continue;
            const float f = 1.0f / det;
            const D3DXVECTOR3 t = (dv2 * e1 - dv1 * e2) * f, b = (du1 * e2 - du2 * e1) * f;
            // Each triangle adds to its three corners, so a vertex shared with the previous row's
            // triangle gathers both; the sums are brought to unit length afterwards.
            for (StreetVertex* v : {&l, &r, &n}) {
                v->tangent += t;
                v->binormal += b;
            }
        }
    }
    for (StreetVertex& v : m_vertices) {
        v.tangent = unit(v.tangent);
        v.binormal = unit(v.binormal);
    }
    if (terrain) {
        // The layers follow the new heights, weighed as the terrain weighs them when it is built.
        if (auto* heights = dynamic_cast<HeightMapObjekt*>(terrain)) {
            heights->fillBlendMap(heights->getLayerParameter(), true);
            heights->normalizeBlendMap();
        }
        terrain->endEdit();
    }
    // A reset between the stages may already have made buffers from the unfinished vertices. They
    // are released here, together with the declaration, because the creation calls below overwrite
    // the pointers.
    releaseBuffers(true);
    createBuffers();
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
    if (device) {
        // The offsets must follow the layout of StreetVertex: position, normal, two texture
        // coordinates, tangent and binormal, 56 bytes together.
        static const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 32, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
            {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
            D3DDECL_END()};
        device->CreateVertexDeclaration(elements, &m_vertexDeclaration);
    }
}

// Device.

void StreetObjekt::createBuffers() {
    D3DInterface* d3d = D3DInterface::getInstance();
    IDirect3DDevice9* device = d3d && d3d->isInitialised() ? d3d->getDevice() : nullptr;
    if (!device || m_vertexCount == 0 || m_indexCount == 0)
        return;
    void* data = nullptr;
    // Buffers in the default pool must be released before a Direct3D 9 device reset and do not
    // outlive it, hence the two reset handlers and the arrays kept in memory.
    if (SUCCEEDED(device->CreateVertexBuffer(m_vertexCount * UINT(sizeof(StreetVertex)), D3DUSAGE_WRITEONLY, 0,
                                             D3DPOOL_DEFAULT, &m_vertexBuffer, nullptr)) &&
        m_vertexBuffer) {
        if (SUCCEEDED(m_vertexBuffer->Lock(0, 0, &data, 0)) && data)
            std::memcpy(data, m_vertices.data(), m_vertices.size() * sizeof(StreetVertex));
        m_vertexBuffer->Unlock();
    }
    data = nullptr;
    // Indices are 32 bits wide, four bytes each, because a long street can pass the 65536 vertices
    // that 16 bits can address.
    if (SUCCEEDED(device->CreateIndexBuffer(m_indexCount * 4u, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, D3DPOOL_DEFAULT,
                                            &m_indexBuffer, nullptr)) &&
        m_indexBuffer) {
        if (SUCCEEDED(m_indexBuffer->Lock(0, 0, &data, 0)) && data)
            std::memcpy(data, m_indices.data(), m_indices.size() * 4u);
        m_indexBuffer->Unlock();
    }
}

// The pointers are set to null after the release, so a second call does nothing and onAfterReset
// can tell that the buffers are gone. A device reset passes false and keeps the vertex
// declaration.
void StreetObjekt::releaseBuffers(bool declarationToo) {
    if (m_indexBuffer)
        m_indexBuffer->Release();
    if (m_vertexBuffer)
        m_vertexBuffer->Release();
    m_indexBuffer = nullptr;
    m_vertexBuffer = nullptr;
    if (declarationToo && m_vertexDeclaration) {
        m_vertexDeclaration->Release();
        m_vertexDeclaration = nullptr;
    }
}

void StreetObjekt::onBeforeReset() { releaseBuffers(false); }

void StreetObjekt::onAfterReset() {
    // Buffers are made only when the arrays hold a mesh and both pointers are null, so existing
    // ones are not overwritten.
    if (m_vertexCount > 0 && m_indexCount > 0 && !m_vertexBuffer && !m_indexBuffer)
        createBuffers();
}

// Drawing.

void StreetObjekt::calcCameraParams(Camera& camera, const D3DXVECTOR3* position) {
    WorldObjekt::calcCameraParams(camera, position);
    // Set after the base class has run, so it replaces whatever the base decided about drawing.
    m_drawable = true;
}

// Starts from the camera's own position as a box without size and merges the box of each visible
// chunk. With none visible the result is just that point. The reference leads to a member that the
// next call overwrites, so a caller serving several cameras must copy it.
const BoundingBox& StreetObjekt::getVisibleBoundingBox(Camera& camera) {
    D3DXVECTOR3 eye;
    camera.getPosition(eye);
    m_visibleBox = BoundingBox(eye, eye);
    for (const StreetChunk& c : m_chunks)
        if (camera.isBoxVisible(c.box) != 0)
            m_visibleBox.merge(c.box);
    return m_visibleBox;
}

void StreetObjekt::render(Camera* camera) {
    ID3DXEffect* fx = m_effect ? m_effect->getD3DXEffect() : nullptr;
    // Without its buffers (before stage 1, or a failed creation) the street has nothing to draw from.
    if (!fx || !camera || !m_vertexBuffer || !m_indexBuffer)
        return;
    D3DInterface* d3d = D3DInterface::getInstance();
    DeviceDrawTarget target(*fx, d3d ? d3d->getDevice() : nullptr);
    renderTo(*camera, target);
}

void StreetObjekt::renderTo(Camera& camera, StreetDrawTarget& target) {
    D3DXMATRIX W, WV, WVP, inverse;
    // Direct3D matrices apply from left to right here, so the world matrix comes first in both
    // products below.
    D3DXMatrixTransformation(&W, nullptr, nullptr, &m_scale, nullptr, &m_rotation, &m_worldPosition);
    const D3DXMATRIX& V = camera.getViewMatrix();
    D3DXMatrixMultiply(&WV, &W, &V);
    D3DXMatrixMultiply(&WVP, &WV, &camera.getProjectionMatrix());
    D3DXMatrixInverse(&inverse, nullptr, &W);
    target.setMatrix("g_World", W, false);
    target.setMatrix("g_WorldView", WV, false);
    target.setMatrix("g_ViewInv", camera.getInverseViewMatrix(), false);
    target.setMatrix("g_View", V, false);
    target.setValue("g_MaskColor", &m_maskColor, 16);
    const float farDist[4] = {m_farDist.nearStart, m_farDist.nearEnd, m_farDist.farStart, m_farDist.farEnd};
    target.setValue("g_fardist", farDist, 16);
    target.setValue("g_CameraPosWorld", &m_cameraPosition, 12);
    // The inverse is handed over transposed because normals need that matrix to stay at right
    // angles to the surface under an uneven scale.
    target.setMatrix("g_WorldTransposeInv", inverse, true);
    target.setMatrix("g_WorldViewProjection", WVP, false);
    // bindGeometry sets the declaration without a check, so the shared record is updated as well.
    // Otherwise a mesh drawn next could take its own declaration for still bound and skip setting
    // it.
    BaseObjekt::s_lastBoundGeometry = m_vertexDeclaration;
    target.bindGeometry(m_vertexDeclaration, m_vertexBuffer, uint32_t(sizeof(StreetVertex)), m_indexBuffer);

    const uint32_t S = uint32_t(m_spline.m_samples.size()), P = uint32_t(m_profile.size());
    // A street of one row has no triangle to draw.
    if (S < 2 || m_vertexCount == 0)
        return;
    // Leaving out the last piece leaves out the one that leads back to the first profile point. P
    // is at least 1 here because the vertex count is not 0, so the subtraction cannot wrap.
    const uint32_t drawn = m_drawLastSegment ? P : P - 1;
    for (uint32_t j = 0; j < drawn; ++j) {
        const StreetSegment& s = m_profile[j];
        const float colour[4] = {s.color.r, s.color.g, s.color.b, s.color.a * m_alpha};
        target.setValue("g_materialcolor", colour, 16);
        target.setTexture("g_Textur", s.texture ? s.texture->getD3DBaseTexture() : nullptr);
        target.setBool("g_useDiffTextur", s.texture != nullptr);
        target.setFloat("g_SpecExpon", s.specularPower);
        target.setFloat("g_Ks", s.specularAmount);
        target.setFloat("g_Shadow", s.shadow);
        // Effect parameters keep their values from one strip to the next. The other branch
        // therefore sets the bump and parallax amounts to 0, or a piece without a bump map would
        // take over those of the piece before it.
        if (s.bumpTexture) {
            target.setTexture("g_BumpTextur", s.bumpTexture->getD3DBaseTexture());
            target.setFloat("g_Bump", s.bumpAmount);
            target.setValue("g_Parallax", s.parallaxAmount, 8);
            target.setInt("g_nMinSamples", s.parallaxSamples[0]);
            target.setInt("g_nMaxSamples", s.parallaxSamples[1]);
            target.setInt("g_nLODThreshold", s.parallaxLod);
        } else {
            const float none[2] = {0.0f, 0.0f};
            target.setFloat("g_Bump", 0.0f);
            target.setValue("g_Parallax", none, 8);
        }
        if (s.skyTexture)
            target.setTexture("g_CubeMap", s.skyTexture->getD3DBaseTexture());
        if (s.reflectionTexture) {
            target.setTexture("g_RefTextur", s.reflectionTexture->getD3DBaseTexture());
            target.setFloat("g_Kr", s.reflectionAmount);
            target.setBool("g_useRefTextur", true);
        } else {
            // Both values are reset for the same reason: a reflection set by an earlier piece
            // would otherwise stay on.
            target.setFloat("g_Kr", 0.0f);
            target.setBool("g_useRefTextur", false);
        }
        target.commit();
        // A strip of 2 * S indices makes 2 * S - 2 triangles. With ten rows, piece 3 starts at
        // index 60 and draws 18, matching the places createMesh filled.
        target.drawStrip(m_vertexCount, j * 2 * S, 2 * S - 2);
    }
}

// The factory's kind.

StreetKindScope::StreetKindScope() {
    ObjektManager::setCreator(L"STREET", [](XMLNode& entry, ObjektManager* manager) -> WorldObjekt* {
        return new StreetObjekt(entry, manager);
    });
}

StreetKindScope::~StreetKindScope() { ObjektManager::setCreator(L"STREET", nullptr); }

} // namespace Ostrel
