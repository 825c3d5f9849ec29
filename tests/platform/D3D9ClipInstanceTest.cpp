// User clip planes, instanced draws, vertex inputs of every declaration
// usage, vertex shaders reading float textures and the matrix rule of
// effects, drawn on a headless device and compared with what the CPU works
// out from Direct3D's definitions.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "platform/math/D3DXMath.h"

#include "tests/platform/D3D9EffectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::Image;
using namespace d3d9test;

// Direct3D's pixel centres in normalised device coordinates.
float pixelNdcX(int x) {
    // Direct3D 9 puts pixel centres on whole coordinates, so no half is added: column 0 lies
    // exactly at -1 and the middle column at 0.
    return 2.f * float(x) / float(kFeatureWidth) - 1.f;
}
float pixelNdcY(int y) {
    // Rows count downwards while y points up, hence the reversed sign: row 0 is at 1.
    return 1.f - 2.f * float(y) / float(kFeatureHeight);
}
// The normalised x (y) of a line between pixel columns (rows), at a pixel coordinate.
float columnNdc(float x) {
    // The same mapping as pixelNdcX but for fractions, so a cut can be placed between two centres:
    // 19.25 lies a quarter of a pixel right of column 19.
    return 2.f * x / float(kFeatureWidth) - 1.f;
}
float rowNdc(float y) {
    return 1.f - 2.f * y / float(kFeatureHeight);
}

// ---------------------------------------------------------------------------
// User clip planes

struct ClipVertex {
    // Matches D3DFVF_XYZW. The vertex shader applies no matrix, so these are Direct3D clip-space
    // values as they stand, with w not yet divided out.
    float x, y, z, w;
};

const char* kClipSpaceEffect = R"(
vertexshader VSClip {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    void main() { gl_Position = ostrelFromD3D(inPosition); }
}
pixelshader PSClip {
    void main() { COLOR0 = vec4(1.0, 0.0, 0.0, 1.0); }
}
technique Clip {
    pass P0 { CullMode = None; ZEnable = false; AlphaBlendEnable = false; VertexShader = VSClip; PixelShader = PSClip; }
}
)";

// Bit i of enable switches planes[i] on, so 3 uses the first two planes and 2 uses the second
// alone. Planes outside the mask are still set on the device.
struct PlaneCase {
    const char* name;
    DWORD enable;
    std::vector<std::array<float, 4>> planes; // planes 0, 1, ...
};

// What a quad over the whole viewport leaves of itself against the enabled
// clip-space planes: pixel centres where every plane gives zero or more.
// Centres closer to a plane than a hundredth of a pixel are not judged.
Image clippedQuad(const PlaneCase& c, std::vector<bool>& judged) {
    // Both outputs are row by row at the feature size. The judged flags start out true and are
    // cleared per pixel, whatever the previous case left in the vector.
    Image want;
    want.width = kFeatureWidth;
    want.height = kFeatureHeight;
    want.px.assign(size_t(kFeatureWidth) * kFeatureHeight, kFeatureBackground);
    judged.assign(want.px.size(), true);
    for (int y = 0; y < int(kFeatureHeight); ++y) {
        for (int x = 0; x < int(kFeatureWidth); ++x) {
            bool inside = true;
            for (size_t i = 0; i < c.planes.size(); ++i) {
                if (!(c.enable & (1u << i))) {
                    continue;
                }
                const auto& p = c.planes[i];
                // The plane's z factor is left out, so this only holds for planes whose third
                // number is 0, as in the tables here. Taking w as 1 is allowed because dividing by
                // a positive w does not change the sign. For the cut at column 19.25 the value is
                // a quarter of a pixel below zero at column 19 and three quarters above it at
                // column 20.
                const float d = p[0] * pixelNdcX(x) + p[1] * pixelNdcY(y) + p[3];
                // The plane's value changes by this much from one pixel to the next.
                const float perPixel = std::hypot(p[0] * 2.f / kFeatureWidth, p[1] * 2.f / kFeatureHeight);
                // A constant plane such as (0, 0, 0, -1) has no slope, so perPixel is 0 and its
                // pixels all stay judged. Without that check on the slope the comparison would
                // have no distance to measure against.
                if (perPixel > 0.f && std::fabs(d) < 0.01f * perPixel) {
                    judged[size_t(y) * kFeatureWidth + size_t(x)] = false;
                }
                // Zero counts as inside, and one enabled plane that gives a negative value is
                // enough to drop the pixel.
                inside = inside && d >= 0.f;
            }
            if (inside) {
                want.px[size_t(y) * kFeatureWidth + size_t(x)] = kFeatureInk;
            }
        }
    }
    return want;
}

// Alpha is forced to opaque in the drawn image only, so the expected colours must be opaque
// already. Both images need the same size, since one index walks through them together.
int countWrong(const Image& got, const Image& want, const std::vector<bool>& judged) {
    int wrong = 0;
    for (size_t i = 0; i < want.px.size(); ++i) {
        if (judged[i] && (got.px[i] | 0xFF000000u) != want.px[i]) {
            ++wrong;
        }
    }
    return wrong;
}

// Each case sets its planes, enables a subset, draws one quad over the viewport and compares the
// frame with clippedQuad. The effect hands over clip-space positions, so the planes are stated in
// clip space too and need no conversion.
TEST_F(D3D9FeatureDraw, ClipPlanesCutEffectDrawsInClipSpace) {
    D3DCAPS9 caps;
    ASSERT_EQ(m_dev->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_GE(caps.MaxUserClipPlanes, 2u);
    ID3DXEffect* e = makeEffect(kClipSpaceEffect);
    ASSERT_NE(e, nullptr);

    // Lines a quarter and three quarters of a pixel past a pixel centre: a
    // plane measured half a pixel off (after the shift to GL's pixel
    // centres) or a whole pixel off moves the cut by a column or row.
    const float right = columnNdc(19.25f), left = columnNdc(40.75f);
    const float upper = rowNdc(30.75f), lower = rowNdc(10.25f);
    // A plane keeps points where a*x + b*y + c*z + d*w is zero or more. So (1, 0, 0, -right) means
    // x - right >= 0 and keeps columns 20 and up, while (-1, 0, 0, left) means left - x >= 0 and
    // keeps columns up to 40. In the last case plane 0 would reject everything, which shows if the
    // mask is ignored or shifted by one.
    const std::vector<PlaneCase> cases = {
        {"keeps x >= column 19.25", 1, {{1.f, 0.f, 0.f, -right}}},
        {"keeps x <= column 40.75", 1, {{-1.f, 0.f, 0.f, left}}},
        {"keeps rows above 30.75", 1, {{0.f, 1.f, 0.f, -upper}}},
        {"keeps rows below 10.25", 1, {{0.f, -1.f, 0.f, lower}}},
        {"a band of two planes", 3, {{1.f, 0.f, 0.f, -right}, {-1.f, 0.f, 0.f, left}}},
        {"a slanted plane", 1, {{1.f, 1.f, 0.f, 0.1f}}},
        {"a plane that keeps nothing", 1, {{0.f, 0.f, 0.f, -1.f}}},
        {"planes set but none enabled", 0, {{0.f, 0.f, 0.f, -1.f}}},
        {"only the second plane enabled", 2, {{0.f, 0.f, 0.f, -1.f}, {0.f, 1.f, 0.f, -upper}}},
    };
    // A quad over the whole viewport, its right half at w = 2 (the same
    // picture, other clip-space values).
    const ClipVertex quad[4] = {
        {-1.f, 1.f, 0.5f, 1.f}, {2.f, 2.f, 1.f, 2.f}, {-1.f, -1.f, 0.5f, 1.f}, {2.f, -2.f, 1.f, 2.f}};
    // The vertices with w = 2 check that the plane's constant is scaled by w. At (2, 2, 1, 2) the
    // first plane gives 2 - 2 * right, twice its value at x = 1, so the sign is kept. Leaving w
    // out would move the cut.
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        for (size_t i = 0; i < c.planes.size(); ++i) {
            ASSERT_EQ(m_dev->SetClipPlane(DWORD(i), c.planes[i].data()), D3D_OK);
        }
        m_dev->SetRenderState(D3DRS_CLIPPING, TRUE);
        m_dev->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enable);
        withEffect(e, "Clip", [&] {
            m_dev->SetFVF(D3DFVF_XYZW);
            ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex)), D3D_OK);
        });
        // Planes stay set on the device from case to case, and only this mask keeps them out.
        // After the band of two planes, plane 1 is still there while the following cases enable
        // plane 0 alone.
        m_dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        std::vector<bool> judged;
        const Image want = clippedQuad(c, judged);
        const Image got = frame();
        const int wrong = countWrong(got, want, judged);
        EXPECT_EQ(wrong, 0);
        if (wrong) {
            testsupport::saveFailedFrame(got, std::string("clip-effect-") + c.name);
        }
    }
    e->Release();
}

// Laid out for D3DFVF_XYZ with DIFFUSE: three floats, then the packed colour at byte 12.
struct ClipColourVertex {
    float x, y, z;
    D3DCOLOR c;
};

// Without a vertex shader the planes are given in world space. The table therefore holds
// world-space planes, the device gets them unchanged, and a converted copy feeds the clip-space
// calculation of clippedQuad.
TEST_F(D3D9FeatureDraw, ClipPlanesCutFixedFunctionDrawsInWorldSpace) {
    // Object, world and clip space all differ: the world moves the quad a
    // quarter to the right, the projection halves x.
    D3DXMATRIX world, view, projection;
    D3DXMatrixTranslation(&world, 0.25f, 0.f, 0.f);
    D3DXMatrixIdentity(&view);
    D3DXMatrixScaling(&projection, 0.5f, 1.f, 1.f);
    m_dev->SetTransform(D3DTS_WORLD, &world);
    m_dev->SetTransform(D3DTS_VIEW, &view);
    m_dev->SetTransform(D3DTS_PROJECTION, &projection);
    m_dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The left edge goes from -2.25 to -2 in world space and to -1 in clip space, and the right
    // edge from 1.75 to 2 and then 1. The quad thus fills the viewport exactly, as clippedQuad
    // assumes.
    const ClipColourVertex quad[4] = {{-2.25f, 1.f, 0.5f, kFeatureInk},
                                      {1.75f, 1.f, 0.5f, kFeatureInk},
                                      {-2.25f, -1.f, 0.5f, kFeatureInk},
                                      {1.75f, -1.f, 0.5f, kFeatureInk}};
    // World x >= c is clip x >= c / 2.
    const float cut = columnNdc(23.75f);
    const std::vector<PlaneCase> cases = {
        {"keeps world x >= a column", 1, {{1.f, 0.f, 0.f, -2.f * cut}}},
        {"keeps world y below a row", 1, {{0.f, -1.f, 0.f, rowNdc(12.25f)}}},
        {"a plane that keeps nothing", 1, {{0.f, 0.f, 0.f, -1.f}}},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        for (size_t i = 0; i < c.planes.size(); ++i) {
            ASSERT_EQ(m_dev->SetClipPlane(DWORD(i), c.planes[i].data()), D3D_OK);
        }
        m_dev->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enable);
        m_dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipColourVertex)), D3D_OK);
        m_dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        // The expected cut in clip space: world x >= c is clip x >= c / 2.
        PlaneCase inClip = c;
        // World x is twice clip x here, so a * world x + d equals 2a * clip x + d, and only the
        // first factor changes. The first case becomes 2x - 2 * cut >= 0, which is x >= cut. The y
        // factor stays because neither matrix changes y.
        for (auto& p : inClip.planes) {
            p[0] *= 2.f;
        }
        std::vector<bool> judged;
        const Image want = clippedQuad(inClip, judged);
        const Image got = frame();
        const int wrong = countWrong(got, want, judged);
        EXPECT_EQ(wrong, 0);
        if (wrong) {
            testsupport::saveFailedFrame(got, std::string("clip-fixed-") + c.name);
        }
    }
}

// ---------------------------------------------------------------------------
// Instancing

const char* kInstanceEffect = R"(
float4 g_Place;
float4 g_Colour;
vertexshader VSInstanced {
    layout(location = OSTREL_POSITION) in vec2 inCorner;
    layout(location = OSTREL_TEXCOORD1) in vec4 inPlace;
    layout(location = OSTREL_COLOR0) in vec4 inColour;
    out vec4 vColour;
    void main() {
        gl_Position = ostrelPretransformed(vec4(inPlace.xy + inCorner * inPlace.z - 0.5, 0.5, 1.0));
        vColour = inColour;
    }
}
vertexshader VSSingle {
    layout(location = OSTREL_POSITION) in vec2 inCorner;
    out vec4 vColour;
    void main() {
        gl_Position = ostrelPretransformed(vec4(g_Place.xy + inCorner * g_Place.z - 0.5, 0.5, 1.0));
        vColour = g_Colour;
    }
}
pixelshader PSInstance {
    in vec4 vColour;
    void main() { COLOR0 = vColour; }
}
technique Instanced { pass P0 { CullMode = None; ZEnable = false; VertexShader = VSInstanced; PixelShader = PSInstance; } }
technique Single { pass P0 { CullMode = None; ZEnable = false; VertexShader = VSSingle; PixelShader = PSInstance; } }
)";

// Top left corner and edge length in pixels. The fourth float pads the struct to the 16 bytes of a
// FLOAT4 element and is read by neither shader.
struct InstancePlace {
    float x, y, size, unused;
};

// One element of the per-instance stream. The place starts at byte 0 and the colour at byte 16,
// the offsets the vertex declaration names; the size of 20 is the stream's stride.
struct InstanceData {
    InstancePlace place;
    D3DCOLOR colour;
};

// Gives the instancing tests one unit square in a vertex and an index buffer, and several ways to
// the same picture: paint works it out on the CPU, drawSingly issues one draw per square, and the
// tests themselves use the instanced technique. The vertex layout of stream 0 is the same in all
// the draws.
class D3D9InstanceDraw : public D3D9FeatureDraw {
protected:
    void SetUp() override {
        // Has to come first, since the effect and the buffers below are made on the device that
        // the base fixture provides.
        D3D9FeatureDraw::SetUp();
        m_effect = makeEffect(kInstanceEffect);
        ASSERT_NE(m_effect, nullptr);
        // Four junk corners first, so a base vertex of 4 finds the quad.
        const float corners[16] = {9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 1, 0, 0, 1, 1, 1};
        // Eight corners of two floats. Corners 4 to 7 are (0, 0), (1, 0), (0, 1) and (1, 1). The
        // first four all coincide at (9, 9), so a draw that dropped the base vertex would make
        // triangles without area and paint nothing.
        m_geometry = buffer(corners, sizeof corners);
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        ASSERT_EQ(m_dev->CreateIndexBuffer(sizeof indices, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                           &m_indices, nullptr),
                  D3D_OK);
        void* p = nullptr;
        ASSERT_EQ(m_indices->Lock(0, 0, &p, 0), D3D_OK);
        std::memcpy(p, indices, sizeof indices);
        m_indices->Unlock();
    }
    void TearDown() override {
        // The device is made to let go of the streams, indices and declaration before the buffers
        // are released below.
        m_dev->SetStreamSource(0, nullptr, 0, 0);
        m_dev->SetStreamSource(1, nullptr, 0, 0);
        m_dev->SetStreamSource(2, nullptr, 0, 0);
        m_dev->SetIndices(nullptr);
        m_dev->SetVertexDeclaration(nullptr);
        for (IUnknown* u : std::initializer_list<IUnknown*>{m_effect, m_geometry, m_indices}) {
            // A failed assertion in SetUp leaves the later members null, and TearDown still runs
            // then.
            if (u) {
                u->Release();
            }
        }
    }

    // Returns a filled buffer that the caller must release. The checks are EXPECT because the
    // ASSERT forms need a function that returns nothing.
    IDirect3DVertexBuffer9* buffer(const void* data, UINT bytes) {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(m_dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
        std::memcpy(p, data, bytes);
        vb->Unlock();
        return vb;
    }

    // Adds the end marker itself, so callers list only real elements. The caller owns the returned
    // declaration.
    IDirect3DVertexDeclaration9* declaration(std::initializer_list<D3DVERTEXELEMENT9> elements) {
        std::vector<D3DVERTEXELEMENT9> list(elements);
        list.push_back(D3DDECL_END());
        IDirect3DVertexDeclaration9* d = nullptr;
        EXPECT_EQ(m_dev->CreateVertexDeclaration(list.data(), &d), D3D_OK);
        return d;
    }

    // The squares painted one after the other on the CPU.
    static Image paint(const std::vector<InstanceData>& instances) {
        Image want = blank();
        for (const InstanceData& d : instances) {
            // The end is exclusive, which matches the half pixel the shaders subtract: a square at
            // 2 with size 12 has its edges at 1.5 and 13.5 and covers the centres 2 to 13. List
            // order decides overlaps, because later squares overwrite earlier ones.
            for (int y = int(d.place.y); y < int(d.place.y + d.place.size); ++y) {
                for (int x = int(d.place.x); x < int(d.place.x + d.place.size); ++x) {
                    // Takes the place of the viewport's clipping, and keeps the index inside the
                    // image for squares that reach over the edge.
                    if (x >= 0 && y >= 0 && x < int(kFeatureWidth) && y < int(kFeatureHeight)) {
                        want.px[size_t(y) * kFeatureWidth + size_t(x)] = d.colour | 0xFF000000u;
                    }
                }
            }
        }
        return want;
    }

    // One DrawIndexedPrimitive per square, the place and colour as parameters.
    Image drawSingly(const std::vector<InstanceData>& instances) {
        clear();
        // Only the corner comes from a stream here. The stream frequencies must be back at 1
        // before this runs, or each of these draws would itself be instanced.
        IDirect3DVertexDeclaration9* decl = declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0}});
        m_dev->SetVertexDeclaration(decl);
        m_dev->SetStreamSource(0, m_geometry, 0, 8);
        m_dev->SetIndices(m_indices);
        withEffect(m_effect, "Single", [&] {
            for (const InstanceData& d : instances) {
                const D3DXVECTOR4 place(d.place.x, d.place.y, d.place.size, 0.f);
                const D3DXCOLOR colour(d.colour);
                m_effect->SetVector("g_Place", &place);
                // D3DXCOLOR unpacks the packed colour into four floats in the order r, g, b, a,
                // the same layout as a vector, which is why the cast works.
                m_effect->SetVector("g_Colour", reinterpret_cast<const D3DXVECTOR4*>(&colour));
                // Inside an open pass a changed parameter reaches the device only through this
                // call. Without it the squares would be drawn with values set before the pass
                // began.
                m_effect->CommitChanges();
                // The base vertex of 4 skips the junk corners. A failed ASSERT leaves only the
                // lambda, so the code after withEffect still runs.
                ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
            }
        });
        decl->Release();
        return frame();
    }

    ID3DXEffect* m_effect = nullptr;
    IDirect3DVertexBuffer9* m_geometry = nullptr;
    IDirect3DIndexBuffer9* m_indices = nullptr;
};

TEST_F(D3D9InstanceDraw, OneInstancedDrawPaintsWhatManySingleDrawsPaint) {
    // Overlapping squares: the later instance lies on top, as a later draw does.
    const std::vector<InstanceData> instances = {
        {{2, 3, 12, 0}, 0xFFFF0000}, {{10, 8, 14, 0}, 0xFF00FF00}, {{20, 2, 9, 0}, 0xFF0000FF},
        {{30, 20, 16, 0}, 0xFFFFFF00}, {{5, 30, 10, 0}, 0xFF00FFFF}, {{40, 5, 20, 0}, 0xFFFF00FF},
        {{38, 30, 7, 0}, 0xFF808080}};
    const Image want = paint(instances);

    IDirect3DVertexBuffer9* perInstance = buffer(instances.data(), UINT(instances.size() * sizeof(InstanceData)));
    IDirect3DVertexDeclaration9* decl = declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                                     {1, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1},
                                                     {1, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}});
    clear();
    m_dev->SetVertexDeclaration(decl);
    m_dev->SetStreamSource(0, m_geometry, 0, 8);
    m_dev->SetStreamSource(1, perInstance, 0, sizeof(InstanceData));
    // Stream 0 carries the number of copies, 7 here, and stream 1 the step: with a divider of 1 it
    // moves to its next element after each copy. The corner is read per vertex as usual, while
    // place and colour stay the same across one square.
    ASSERT_EQ(m_dev->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | UINT(instances.size())), D3D_OK);
    ASSERT_EQ(m_dev->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u), D3D_OK);
    UINT freq = 0;
    m_dev->GetStreamSourceFreq(0, &freq);
    EXPECT_EQ(freq, D3DSTREAMSOURCE_INDEXEDDATA | UINT(instances.size()));
    m_dev->SetIndices(m_indices);
    const uint64_t drawsBefore = m_dev->stats().draws;
    withEffect(m_effect, "Instanced",
               [&] { ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK); });
    // Without this count, a device that quietly drew the squares one by one would pass as well,
    // since the picture is the same.
    EXPECT_EQ(m_dev->stats().draws - drawsBefore, 1u);
    EXPECT_TRUE(testsupport::imagesNear(frame(), want, 0, "instanced-squares"));
    // Frequencies are device state and outlive the draw. Left as they are, they would repeat every
    // square of drawSingly seven times.
    m_dev->SetStreamSourceFreq(0, 1);
    m_dev->SetStreamSourceFreq(1, 1);
    m_dev->SetStreamSource(1, nullptr, 0, 0);

    EXPECT_TRUE(testsupport::imagesNear(drawSingly(instances), want, 0, "single-squares"));
    decl->Release();
    perInstance->Release();
}

TEST_F(D3D9InstanceDraw, InstanceDataAdvancesEveryDividerInstances) {
    // Colours step every second instance, places every instance.
    const D3DCOLOR colours[2] = {0xFFFF8000, 0xFF0080FF};
    const InstancePlace places[4] = {{2, 2, 10, 0}, {14, 2, 10, 0}, {26, 2, 10, 0}, {38, 2, 10, 0}};
    IDirect3DVertexBuffer9* colourStream = buffer(colours, sizeof colours);
    IDirect3DVertexBuffer9* placeStream = buffer(places, sizeof places);
    IDirect3DVertexDeclaration9* decl = declaration({{0, 0, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_POSITION, 0},
                                                     {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                                     {2, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1}});
    clear();
    m_dev->SetVertexDeclaration(decl);
    m_dev->SetStreamSource(0, m_geometry, 0, 8);
    m_dev->SetStreamSource(1, colourStream, 0, 4);
    m_dev->SetStreamSource(2, placeStream, 0, sizeof(InstancePlace));
    // Four copies are drawn. With a divider of 2, stream 1 uses element i / 2 for instance i, so
    // instances 0 and 1 take the first colour and 2 and 3 the second. Stream 2 takes a new place
    // each time.
    m_dev->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | 4u);
    m_dev->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 2u);
    m_dev->SetStreamSourceFreq(2, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
    m_dev->SetIndices(m_indices);
    withEffect(m_effect, "Instanced",
               [&] { ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK); });
    for (UINT i = 0; i < 3; ++i) {
        m_dev->SetStreamSourceFreq(i, 1);
    }
    std::vector<InstanceData> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back({places[i], colours[i / 2]});
    }
    EXPECT_TRUE(testsupport::imagesNear(frame(), paint(expected), 0, "instanced-divider"));

    // With the frequencies back at 1 every stream is read per vertex, from
    // the base vertex on: the green half of the colours, not the red first
    // element an instanced read would take.
    clear();
    // Eight equal places are needed although one square is drawn: read per vertex with a base of
    // 4, the stream is asked for elements 4 to 7.
    std::vector<InstancePlace> samePlace(8, InstancePlace{20, 20, 8, 0});
    IDirect3DVertexBuffer9* onePlace = buffer(samePlace.data(), UINT(samePlace.size() * sizeof(InstancePlace)));
    m_dev->SetStreamSource(2, onePlace, 0, sizeof(InstancePlace));
    const D3DCOLOR perVertex[8] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000,
                                   0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    IDirect3DVertexBuffer9* greens = buffer(perVertex, sizeof perVertex);
    m_dev->SetStreamSource(1, greens, 0, 4);
    withEffect(m_effect, "Instanced",
               [&] { ASSERT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK); });
    EXPECT_TRUE(testsupport::imagesNear(frame(), paint({{samePlace[0], 0xFF00FF00}}), 0, "instancing-off"));
    decl->Release();
    for (IUnknown* u : std::initializer_list<IUnknown*>{colourStream, placeStream, onePlace, greens}) {
        u->Release();
    }
}

// ---------------------------------------------------------------------------
// Vertex inputs of every declaration usage

// The street's vertex: position, normal, uv, tangent, binormal.
struct StreetVertex {
    // The members sit at bytes 0, 12, 24, 32 and 44, and one vertex takes 56 bytes. The
    // declaration in the test repeats these offsets by hand, so the two have to change together.
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
    float tx, ty, tz;
    float bx, by, bz;
};

// The vertex shaders turn their inputs straight into a colour, so a pixel shows which values
// arrived. VSStreet needs g_Show because its inputs hold more numbers than one colour can carry.
// VSRare multiplies two inputs into blue, so either one missing as zero turns blue to 0.
const char* kUsageEffect = R"(
int g_Show;
vertexshader VSStreet {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL) in vec3 inNormal;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUv;
    layout(location = OSTREL_TANGENT) in vec3 inTangent;
    layout(location = OSTREL_BINORMAL) in vec3 inBinormal;
    out vec4 vColour;
    void main() {
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0));
        // 0: the binormal; 1: tangent x, normal y and v.
        vColour = g_Show == 0 ? vec4(inBinormal, 1.0) : vec4(inTangent.x, inNormal.y, inUv.y, 1.0);
    }
}
vertexshader VSRare {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL1) in float inSecondNormal;
    layout(location = OSTREL_COLOR2) in float inThirdColour;
    layout(location = OSTREL_TEXCOORD9) in float inTenthUv;
    layout(location = OSTREL_FOG) in float inFog;
    out vec4 vColour;
    void main() {
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0));
        vColour = vec4(inSecondNormal, inThirdColour, inTenthUv * inFog, 1.0);
    }
}
pixelshader PSUsage {
    in vec4 vColour;
    void main() { COLOR0 = vColour; }
}
technique Street { pass P0 { CullMode = None; VertexShader = VSStreet; PixelShader = PSUsage; } }
technique Rare { pass P0 { CullMode = None; VertexShader = VSRare; PixelShader = PSUsage; } }
)";

// Draws constant values through two vertex layouts and reads single pixels back. All four vertices
// of a quad share the values under test, so interpolation cannot change them and the place of the
// sampled pixel inside the quad does not matter.
TEST_F(D3D9FeatureDraw, EveryDeclarationUsageReachesTheVertexShader) {
    ID3DXEffect* e = makeEffect(kUsageEffect);
    ASSERT_NE(e, nullptr);
    const D3DVERTEXELEMENT9 street[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                        {0, 44, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
                                        D3DDECL_END()};
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(m_dev->CreateVertexDeclaration(street, &decl), D3D_OK);
    // Left half: binormal (0.2, 0.6, 1.0); right half (0.8, 0.4, 0.0).
    auto quad = [](float x0, float x1, float b0, float b1, float b2) {
        // The nested loops give top left, top right, bottom left, bottom right, the order a
        // two-triangle strip needs. Apart from the binormal the values are fixed: normal y is 0.4,
        // v is 0.8 and tangent x is 0.6.
        std::vector<StreetVertex> v;
        for (float y : {1.f, -1.f}) {
            for (float x : {x0, x1}) {
                v.push_back({x, y, 0.5f, 0.f, 0.4f, 0.f, 0.f, 0.8f, 0.6f, 0.f, 0.f, b0, b1, b2});
            }
        }
        return v;
    };
    const auto left = quad(-1.f, 0.f, 0.2f, 0.6f, 1.f);
    const auto right = quad(0.f, 1.f, 0.8f, 0.4f, 0.f);
    clear();
    m_dev->SetVertexDeclaration(decl);
    e->SetInt("g_Show", 0);
    withEffect(e, "Street", [&] {
        m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left.data(), sizeof(StreetVertex));
        m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right.data(), sizeof(StreetVertex));
    });
    Image got = frame();
    // The binormal times 255: 0.2 gives 51 or 0x33, 0.6 gives 153 or 0x99, and 1.0 gives 0xFF. On
    // the right 0.8 gives 0xCC and 0.4 gives 0x66.
    EXPECT_PIXEL_NEAR(got, 10, 20, 0xFF3399FF, 1);
    EXPECT_PIXEL_NEAR(got, 50, 20, 0xFFCC6600, 1);
    // The other inputs of the same vertex: tangent x, normal y, v.
    clear();
    e->SetInt("g_Show", 1);
    withEffect(e, "Street", [&] { m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left.data(), sizeof(StreetVertex)); });
    got = frame();
    // Red is tangent x 0.6 or 0x99, green is normal y 0.4 or 0x66, and blue is v 0.8 or 0xCC. The
    // three differ, so swapped inputs would show.
    EXPECT_PIXEL_NEAR(got, 10, 20, 0xFF9966CC, 1);

    // The fixed-function pipeline reads what it knows of the same layout.
    clear();
    m_dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left.data(), sizeof(StreetVertex)), D3D_OK);
    // The layout has no colour element, so with lighting off the vertices count as white.
    EXPECT_PIXEL(frame(), 10, 20, 0xFFFFFFFF);
    decl->Release();

    // Usages and indices without a fixed place: a second normal, a third
    // colour, a tenth texture coordinate and fog.
    struct RareVertex {
        float x, y, z, secondNormal, thirdColour, tenthUv, fog;
    };
    // Usage indices count from zero, so NORMAL 1 is the second normal and TEXCOORD 9 the tenth
    // coordinate. Each is a single float at bytes 12 to 24, in the order of RareVertex.
    const D3DVERTEXELEMENT9 rare[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {0, 12, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_NORMAL, 1},
                                      {0, 16, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_COLOR, 2},
                                      {0, 20, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 9},
                                      {0, 24, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_FOG, 0},
                                      D3DDECL_END()};
    ASSERT_EQ(m_dev->CreateVertexDeclaration(rare, &decl), D3D_OK);
    std::vector<RareVertex> v;
    for (float y : {1.f, -1.f}) {
        for (float x : {-1.f, 1.f}) {
            v.push_back({x, y, 0.5f, 0.2f, 0.4f, 0.6f, 1.f});
        }
    }
    clear();
    m_dev->SetVertexDeclaration(decl);
    withEffect(e, "Rare", [&] { m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(RareVertex)); });
    // The second normal 0.2 gives 0x33, the third colour 0.4 gives 0x66, and 0.6 times the fog of
    // 1 gives 0x99.
    EXPECT_PIXEL_NEAR(frame(), 30, 20, 0xFF336699, 1);
    m_dev->SetVertexDeclaration(nullptr);
    decl->Release();
    e->Release();
}

TEST_F(D3D9FeatureDraw, AVertexShaderReadsAtMostSixteenInputs) {
    std::string inputs;
    for (int i = 0; i < 17; ++i) {
        // Writes seventeen declarations, in0 to in16. The first sixteen take a texture coordinate
        // each, and in16 names TEXCOORD0 again, so with the position seventeen different places
        // are asked for, one more than allowed.
        inputs += "layout(location = OSTREL_TEXCOORD" + std::to_string(i < 16 ? i : 0) + ") in float in" +
                  std::to_string(i) + ";\n";
    }
    // Sixteen texture coordinates and a position are seventeen inputs.
    const std::string source = "vertexshader VS {\n layout(location = OSTREL_POSITION) in vec3 p;\n" + inputs +
                               " void main() { gl_Position = ostrelFromD3D(vec4(p, 1.0)); }\n}\n"
                               "pixelshader PS { void main() { COLOR0 = vec4(1.0); } }\n"
                               "technique T { pass P { VertexShader = VS; PixelShader = PS; } }\n";
    std::string errors;
    EXPECT_EQ(makeEffect(source, &errors), nullptr);
    EXPECT_NE(errors.find("more than 16 inputs"), std::string::npos) << errors;
}

// ---------------------------------------------------------------------------
// Vertex texture fetch

const char* kLiftEffect = R"(
texture g_Heights;
sampler2D s_Heights = sampler_state {
    Texture = <g_Heights>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Wrap; AddressV = Wrap;
};
vertexshader VSLift {
    layout(location = OSTREL_TEXCOORD0) in vec2 inCell;
    out vec4 vColour;
    void main() {
        // The cell's texel, wrapping round past the last one.
        vec4 h = textureLod(s_Heights, (inCell + 0.5) / 4.0, 0.0);
        gl_Position = ostrelPretransformed(vec4(inCell.x * 12.0 + 5.0, inCell.y * 9.0 + 8.0 - h.x, 0.5, 1.0));
        gl_PointSize = 1.0;
        vColour = vec4(h.yzw, 1.0);
    }
}
pixelshader PSLift {
    in vec4 vColour;
    void main() { COLOR0 = vColour; }
}
technique Lift { pass P0 { ZEnable = false; VertexShader = VSLift; PixelShader = PSLift; } }
)";

// Each grid point is drawn as one pixel, moved up by a height the vertex shader fetches from a
// float texture. The other three channels of the same texel become its colour, so position and
// colour together tell which texel was read.
TEST_F(D3D9FeatureDraw, AVertexShaderLiftsAGridByAFloatTexture) {
    IDirect3D9* d3d = m_headless.direct3D();
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_VERTEXTEXTURE,
                                     D3DRTYPE_TEXTURE, D3DFMT_A32B32G32R32F),
              D3D_OK);
    // The clipmap's texture: four floats a texel, dynamic, in the default pool.
    IDirect3DTexture9* heights = nullptr;
    ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &heights,
                                   nullptr),
              D3D_OK);
    // Whole numbers from 0 to 7, so a lifted point stays on a pixel centre. They are smaller than
    // the row spacing of 9, so points of different rows cannot fall on the same pixel.
    auto height = [](int i, int j) { return float((i * 3 + j * 5) % 8); };
    D3DLOCKED_RECT r;
    ASSERT_EQ(heights->LockRect(0, &r, nullptr, D3DLOCK_DISCARD), D3D_OK);
    for (int j = 0; j < 4; ++j) {
        // Rows are found through the pitch the lock reports, which may be more than the 64 bytes
        // that four texels take.
        auto* row = reinterpret_cast<float*>(static_cast<uint8_t*>(r.pBits) + j * r.Pitch);
        for (int i = 0; i < 4; ++i) {
            // The first float is the lift in pixels, and the rest are red, green and blue divided
            // by 255. The largest are 180 for i or j = 3 and 210 for height 7, so no channel is
            // clamped.
            row[i * 4 + 0] = height(i, j);
            row[i * 4 + 1] = float(i * 60) / 255.f;
            row[i * 4 + 2] = float(j * 60) / 255.f;
            row[i * 4 + 3] = height(i, j) * 30.f / 255.f;
        }
    }
    heights->UnlockRect(0);

    ID3DXEffect* e = makeEffect(kLiftEffect);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SetTexture("g_Heights", heights), D3D_OK);
    // The shader takes only u and v, which carry the cell number. The position is there because
    // the vertex format starts with one, and it can stay zero.
    struct CellVertex {
        float x, y, z, u, v;
    };
    std::vector<CellVertex> grid;
    // Five points a side over a texture of four texels: cell 4 samples at 4.5 / 4 = 1.125, which
    // wraps to 0.125, the middle of texel 0.
    for (int j = 0; j <= 4; ++j) {
        for (int i = 0; i <= 4; ++i) {
            grid.push_back({0.f, 0.f, 0.f, float(i), float(j)});
        }
    }
    clear();
    m_dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    withEffect(e, "Lift", [&] {
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(grid.size()), grid.data(), sizeof(CellVertex)),
                  D3D_OK);
    });
    Image want = blank();
    for (int j = 0; j <= 4; ++j) {
        for (int i = 0; i <= 4; ++i) {
            // Repeats the wrap of the sampler for the CPU image. For i = 1, j = 2 the height is 13
            // % 8 = 5, so the point lands at x = 17, y = 18 + 8 - 5 = 21 with red 60, green 120
            // and blue 150.
            const int ti = i % 4, tj = j % 4;
            const int x = i * 12 + 5, y = j * 9 + 8 - int(height(ti, tj));
            want.px[size_t(y) * kFeatureWidth + size_t(x)] =
                0xFF000000u | D3DCOLOR(ti * 60) << 16 | D3DCOLOR(tj * 60) << 8 | D3DCOLOR(height(ti, tj) * 30.f);
        }
    }
    EXPECT_TRUE(testsupport::imagesNear(frame(), want, 1, "lifted-grid"));
    // Takes the texture out of the effect first, so that the effect no longer refers to it when
    // both are released.
    e->SetTexture("g_Heights", nullptr);
    e->Release();
    heights->Release();
}

// ---------------------------------------------------------------------------
// The matrix rule of effects

const char* kMatrixEffect = R"(
float4x4 g_WorldViewProjection;
vertexshader VSRowVector {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    void main() {
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
        gl_PointSize = 3.0;
    }
}
vertexshader VSColumnVector {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    void main() {
        gl_Position = ostrelFromD3D(g_WorldViewProjection * vec4(inPosition, 1.0));
        gl_PointSize = 3.0;
    }
}
pixelshader PSMatrix { void main() { COLOR0 = vec4(1.0, 0.0, 0.0, 1.0); } }
technique RowVector { pass P0 { ZEnable = false; VertexShader = VSRowVector; PixelShader = PSMatrix; } }
technique ColumnVector { pass P0 { ZEnable = false; VertexShader = VSColumnVector; PixelShader = PSMatrix; } }
)";

// Works out on the CPU where five points should land, then draws them with both multiplication
// orders in a shader and once through the fixed-function transforms. Only v * M and the
// fixed-function draw may hit the expected pixels.
TEST_F(D3D9FeatureDraw, EffectsMultiplyRowVectorsByTheMatrixAsTheFixedFunctionDoes) {
    D3DXMATRIX world, rotation, translation, view, projection, worldView, wvp;
    D3DXMatrixRotationY(&rotation, 0.3f);
    D3DXMatrixTranslation(&translation, 0.5f, -0.2f, 3.f);
    // With row vectors the left matrix acts first, so the points are rotated and then moved. The
    // products further down follow the same order: world, view, projection.
    D3DXMatrixMultiply(&world, &rotation, &translation);
    const D3DXVECTOR3 eye(1.f, 2.f, -4.f), at(0.f, 0.f, 2.f), up(0.f, 1.f, 0.f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 3.f, float(kFeatureWidth) / float(kFeatureHeight), 0.5f,
                               50.f);
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&wvp, &worldView, &projection);

    const std::vector<D3DXVECTOR3> points = {
        {0.f, 0.f, 0.f}, {1.f, 0.5f, 0.f}, {-1.2f, -0.4f, 0.5f}, {0.4f, 1.1f, -0.8f}, {-0.6f, 0.9f, 1.3f}};
    // Where Direct3D puts each point: v x WVP, divided by w, to pixels.
    std::vector<std::pair<int, int>> pixels;
    for (const D3DXVECTOR3& p : points) {
        D3DXVECTOR3 ndc;
        D3DXVec3TransformCoord(&ndc, &p, &wvp);
        // The inverse of pixelNdcX, and of pixelNdcY in the next line. Rounding to the nearest
        // whole number picks the pixel because centres lie on whole coordinates.
        const int x = int(std::lround((ndc.x + 1.f) * 0.5f * float(kFeatureWidth)));
        const int y = int(std::lround((1.f - ndc.y) * 0.5f * float(kFeatureHeight)));
        // Keeps the 3-pixel points wholly inside the image, so that a miss means a wrong position
        // and not a point cut off at the edge.
        ASSERT_TRUE(x > 1 && y > 1 && x < int(kFeatureWidth) - 2 && y < int(kFeatureHeight) - 2) << x << "," << y;
        pixels.emplace_back(x, y);
    }
    auto hits = [&](const Image& img) {
        int n = 0;
        for (const auto& [x, y] : pixels) {
            // Looks only at the expected centre pixel. As the points are 3 pixels wide, a
            // difference of one pixel in rounding still counts as a hit.
            n += img.at(x, y) == kFeatureInk;
        }
        return n;
    };

    ID3DXEffect* e = makeEffect(kMatrixEffect);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SetMatrix("g_WorldViewProjection", &wvp), D3D_OK);
    m_dev->SetFVF(D3DFVF_XYZ);
    // Both techniques get the same uploaded matrix and the same points, so only the order of the
    // multiplication differs. For the transposed order the limit is 5 / 2 = 2, so at most one
    // accidental hit is accepted.
    for (const char* technique : {"RowVector", "ColumnVector"}) {
        clear();
        withEffect(e, technique, [&] {
            m_dev->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(points.size()), points.data(), sizeof(D3DXVECTOR3));
        });
        const Image got = frame();
        if (std::string(technique) == "RowVector") {
            EXPECT_EQ(hits(got), int(points.size())) << "v * M lands where Direct3D puts the points";
        } else {
            // The other order transposes the matrix: the points land elsewhere.
            EXPECT_LT(hits(got), int(points.size()) / 2) << "M * v must not pass for v * M";
        }
    }
    e->Release();

    // The fixed-function pipeline with the same matrices as transforms.
    struct PointVertex {
        float x, y, z;
        D3DCOLOR c;
    };
    std::vector<PointVertex> coloured;
    for (const D3DXVECTOR3& p : points) {
        coloured.push_back({p.x, p.y, p.z, kFeatureInk});
    }
    clear();
    m_dev->SetTransform(D3DTS_WORLD, &world);
    m_dev->SetTransform(D3DTS_VIEW, &view);
    m_dev->SetTransform(D3DTS_PROJECTION, &projection);
    m_dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    const float size = 3.f;
    DWORD sizeBits;
    // Render states are DWORDs, so the point size is passed as the bit pattern of the float; a
    // plain conversion would hand over the integer 3. The size equals the one the shaders set.
    std::memcpy(&sizeBits, &size, 4);
    m_dev->SetRenderState(D3DRS_POINTSIZE, sizeBits);
    m_dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    m_dev->DrawPrimitiveUP(D3DPT_POINTLIST, UINT(coloured.size()), coloured.data(), sizeof(PointVertex));
    // The matrices went to the device separately here, so a full count shows that its own product
    // of world, view and projection agrees with wvp.
    EXPECT_EQ(hits(frame()), int(points.size()));
}

} // namespace
