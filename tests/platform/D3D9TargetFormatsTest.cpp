// Render targets the 3D pipeline draws into (four at once, the six faces of a
// cube, sixteen-bit luminance read back by the CPU), sRGB writes and reads as
// the published conversion gives them, and the default-pool resources of all
// of these across a device reset.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/Effect.h"
#include "platform/math/D3DXMath.h"
#include "platform/win32/ComPtr.h"

#include "tests/platform/D3D9EffectFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace d3d9test;
using win32::ComPtr;

// The published sRGB conversions.
float srgbFromLinear(float l) {
    // The curve is a straight line near black and a power above it. For 0x80, l = 0.502 gives
    // 0.737, which is byte 0xBC.
    return l <= 0.0031308f ? 12.92f * l : 1.055f * std::pow(l, 1.f / 2.4f) - 0.055f;
}
float linearFromSrgb(float s) {
    // The inverse of srgbFromLinear, with its threshold on the encoded side: 0.04045 is about
    // 12.92 * 0.0031308.
    return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
}
// Rounds to the nearest byte: 0x80 comes to 187.85 and so to 188, where a plain cast would give
// 187.
int srgbByte(int linear) {
    return int(std::lround(srgbFromLinear(float(linear) / 255.f) * 255.f));
}
// Dark values collapse here: 3 decodes to 0.23 and rounds to 0, so a trip through linear bytes
// does not restore every input.
int linearByte(int srgb) {
    return int(std::lround(linearFromSrgb(float(srgb) / 255.f) * 255.f));
}

// The layout must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: 16 bytes of position, then 4 of colour,
// read at a stride of 20.
struct RhwColourVertex {
    float x, y, z, rhw;
    D3DCOLOR c;
};

// The layout must match D3DFVF_XYZRHW | D3DFVF_TEX1: 16 bytes of position, then two floats of
// texture coordinate, 24 in all.
struct RhwTexVertex {
    float x, y, z, rhw;
    float u, v;
};

// A pretransformed quad over pixels [x0, x1) x [y0, y1).
void drawRhwQuad(IDirect3DDevice9* dev, float x0, float y0, float x1, float y1, D3DCOLOR c) {
    // Pixel centres lie on whole coordinates in Direct3D 9, so the edges move back by half a
    // pixel. For x0 = 0 and x1 = 16 they fall at -0.5 and 15.5, which covers centres 0 to 15 with
    // no edge running through one. The corners go top left, top right, bottom left, bottom right,
    // as a strip wants them.
    const RhwColourVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1.f, c},
                                  {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.f, c},
                                  {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.f, c},
                                  {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.f, c}};
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwColourVertex)), D3D_OK);
}

void drawRhwTexturedQuad(IDirect3DDevice9* dev, float x0, float y0, float x1, float y1) {
    // The same half-pixel shift makes pixel x sample at (x - x0 + 0.5) / (x1 - x0). Over 32 pixels
    // and an 8-texel row, pixels 0 to 3 land in texel 0, at 0.5/32 to 3.5/32.
    const RhwTexVertex v[4] = {{x0 - 0.5f, y0 - 0.5f, 0.5f, 1.f, 0.f, 0.f},
                               {x1 - 0.5f, y0 - 0.5f, 0.5f, 1.f, 1.f, 0.f},
                               {x0 - 0.5f, y1 - 0.5f, 0.5f, 1.f, 0.f, 1.f},
                               {x1 - 0.5f, y1 - 0.5f, 0.5f, 1.f, 1.f, 1.f}};
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwTexVertex)), D3D_OK);
}

// In a D3DCOLOR, shift 0 is blue, 8 green, 16 red and 24 alpha.
int colourByte(uint32_t colour, int shift) {
    return int((colour >> shift) & 0xFF);
}

class D3D9TargetDraw : public D3D9FeatureDraw {
protected:
    // ASSERT needs a function returning void, so a failure is only recorded here. A caller that
    // cannot go on without the texture has to test the pointer itself.
    ComPtr<IDirect3DTexture9> target(UINT w, UINT h, D3DFORMAT format) {
        ComPtr<IDirect3DTexture9> t;
        EXPECT_EQ(m_dev->CreateTexture(w, h, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, t.put(), nullptr),
                  D3D_OK)
            << format;
        return t;
    }

    // The returned pointer holds a reference of its own, which must be dropped as well before a
    // default-pool texture counts as released for a Reset.
    ComPtr<IDirect3DSurface9> level0(IDirect3DTexture9* t) {
        ComPtr<IDirect3DSurface9> s;
        EXPECT_EQ(t->GetSurfaceLevel(0, s.put()), D3D_OK);
        return s;
    }

    // Direct3D 9 does not accept a null target in slot 0, so that slot gets the back buffer while
    // slots 1 to 3 are emptied. Call it after drawing into a texture and before sampling that
    // texture, which must not be target and source at once.
    void backToBackBuffer() {
        ComPtr<IDirect3DSurface9> bb;
        m_dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, bb.put());
        m_dev->SetRenderTarget(0, bb.get());
        for (DWORD i = 1; i < 4; ++i) {
            m_dev->SetRenderTarget(i, nullptr);
        }
    }

    // A surface's 32-bit float texels (R32F), row by row.
    std::vector<float> readFloats(IDirect3DSurface9* surface, UINT w, UINT h) {
        // GetRenderTargetData copies only into a system-memory surface of the same size and
        // format, so w and h must be the full size of the source and the source must be R32F.
        ComPtr<IDirect3DSurface9> sys;
        EXPECT_EQ(m_dev->CreateOffscreenPlainSurface(w, h, D3DFMT_R32F, D3DPOOL_SYSTEMMEM, sys.put(), nullptr),
                  D3D_OK);
        EXPECT_EQ(m_dev->GetRenderTargetData(surface, sys.get()), D3D_OK);
        // Sized and zeroed before the lock, so that callers can index the result even when the
        // lock fails.
        std::vector<float> out(size_t(w) * h);
        D3DLOCKED_RECT r;
        if (sys->LockRect(&r, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            // Copied row by row because Pitch may be larger than w * 4, while the output is
            // packed.
            for (UINT y = 0; y < h; ++y) {
                std::memcpy(&out[size_t(y) * w], static_cast<const uint8_t*>(r.pBits) + size_t(y) * UINT(r.Pitch),
                            w * 4);
            }
            sys->UnlockRect();
        }
        return out;
    }
};

// ---------------------------------------------------------------------------
// Four targets in one pass

// The vertex shader of the effects below: pretransformed positions.
#define RHW_VERTEX_SHADER                                                                                       \
    "vertexshader VSRhw {\n"                                                                                    \
    "    layout(location = OSTREL_POSITION) in vec4 inPosition;\n"                                              \
    "    void main() { gl_Position = ostrelPretransformed(inPosition); }\n"                                     \
    "}\n"

// Three outputs are constants, the second with alpha 0.5 so that alpha is checked as well. The
// fourth varies with position: over the 16 columns drawn, the x part spans 15 * 0.25 = 3.75, less
// than the 4 that a row adds, so no value repeats inside the quad and a flipped or shifted image
// shows.
const char* kFourTargetsEffect = RHW_VERTEX_SHADER R"(
pixelshader PSFour {
    void main() {
        COLOR0 = vec4(1.0, 0.0, 0.0, 1.0);
        COLOR1 = vec4(0.0, 1.0, 0.0, 0.5);
        COLOR2 = vec4(0.0, 0.0, 1.0, 1.0);
        // A value that tells every pixel from the others, rows from the top.
        COLOR3 = vec4(gl_FragCoord.x * 0.25 + gl_FragCoord.y * 4.0, 0.0, 0.0, 1.0);
    }
}
technique Four { pass P0 { ZEnable = false; CullMode = None; VertexShader = VSRhw; PixelShader = PSFour; } }
)";

// The G-buffer's layout: three 8-bit targets and a float one, 32 x 32.
struct GBuffer {
    // The index is also the render target slot. Assigning an empty GBuffer releases the textures.
    std::array<ComPtr<IDirect3DTexture9>, 4> textures;
};

// Keeps the set-up and the check in one place, so that the reset test can run the same check
// before and after the reset.
class D3D9MultipleTargets : public D3D9TargetDraw {
protected:
    GBuffer makeGBuffer() {
        GBuffer g;
        for (int i = 0; i < 3; ++i) {
            g.textures[size_t(i)] = target(32, 32, D3DFMT_A8R8G8B8);
        }
        // Both formats take 32 bits per pixel, which Direct3D 9 asks of targets bound together
        // unless the device reports independent bit depths.
        g.textures[3] = target(32, 32, D3DFMT_R32F);
        return g;
    }

    // Draws the quad over x 8..23, y 4..19 into all four and checks each.
    void drawAndCheck(GBuffer& g, ID3DXEffect* e) {
        // Held past the unbinding below, since the readbacks at the end still need the surfaces.
        std::array<ComPtr<IDirect3DSurface9>, 4> surfaces;
        for (DWORD i = 0; i < 4; ++i) {
            surfaces[i] = level0(g.textures[i].get());
            ASSERT_EQ(m_dev->SetRenderTarget(i, surfaces[i].get()), D3D_OK);
        }
        // One Clear fills each bound target. The float one receives the red channel as a number,
        // 0x20 / 255 = 0.1255.
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202020, 1.f, 0), D3D_OK);
        // The edges already include the half-pixel shift. The vertex colour of 0 has no effect,
        // because VSRhw reads the position alone.
        const RhwColourVertex quad[4] = {{7.5f, 3.5f, 0.5f, 1.f, 0},
                                         {23.5f, 3.5f, 0.5f, 1.f, 0},
                                         {7.5f, 19.5f, 0.5f, 1.f, 0},
                                         {23.5f, 19.5f, 0.5f, 1.f, 0}};
        withEffect(e, "Four", [&] {
            m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwColourVertex)), D3D_OK);
        });
        backToBackBuffer();
        auto inside = [](int x, int y) { return x >= 8 && x < 24 && y >= 4 && y < 20; };
        // The shader's constants as ARGB bytes. An alpha of 0.5 is 127.5 and may be stored as 0x7F
        // or 0x80, which the tolerance of 1 accepts.
        const uint32_t colours[3] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF};
        for (size_t t = 0; t < 3; ++t) {
            const Image img = testsupport::readSurface(m_dev, surfaces[t].get());
            ASSERT_EQ(img.width, 32u);
            // Mismatches are counted, so a broken target gives one failure instead of up to 1024.
            int wrong = 0;
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const uint32_t want = inside(x, y) ? colours[t] : 0xFF202020;
                    wrong += !testsupport::near(img.raw(x, y), want, 1, true);
                }
            }
            EXPECT_EQ(wrong, 0) << "target " << t;
            if (wrong) {
                testsupport::saveFailedFrame(img, "four-targets-" + std::to_string(t));
            }
        }
        const std::vector<float> depth = readFloats(surfaces[3].get(), 32, 32);
        int wrong = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // gl_FragCoord is taken at pixel centres, hence the halves: pixel (8, 4) wants 8.5
                // * 0.25 + 4.5 * 4 = 20.125. Outside the quad the cleared value must remain.
                const float want = inside(x, y) ? (float(x) + 0.5f) * 0.25f + (float(y) + 0.5f) * 4.f : 0x20 / 255.f;
                wrong += std::fabs(depth[size_t(y) * 32 + size_t(x)] - want) > 1e-4f;
            }
        }
        EXPECT_EQ(wrong, 0) << "float target";
    }
};

TEST_F(D3D9MultipleTargets, FourTargetsTakeTheirColoursInOnePass) {
    D3DCAPS9 caps;
    m_dev->GetDeviceCaps(&caps);
    ASSERT_GE(caps.NumSimultaneousRTs, 4u);
    const auto e = ComPtr<ID3DXEffect>::adopt(makeEffect(kFourTargetsEffect));
    ASSERT_TRUE(e);
    GBuffer g = makeGBuffer();
    drawAndCheck(g, e.get());
}

// ---------------------------------------------------------------------------
// The six faces of a cube target

const char* kCubeProbeEffect = RHW_VERTEX_SHADER R"(
textureCUBE g_Cube;
samplerCUBE s_Cube = sampler_state { Texture = <g_Cube>; MinFilter = Point; MagFilter = Point; MipFilter = None; };
float4 g_Direction;
pixelshader PSProbe {
    void main() { COLOR0 = texture(s_Cube, g_Direction.xyz); }
}
technique Probe { pass P0 { ZEnable = false; CullMode = None; VertexShader = VSRhw; PixelShader = PSProbe; } }
)";

// The index of an entry is its D3DCUBEMAP_FACES value. side and across are perpendicular to axis,
// so axis plus a small amount of each stays on the same face.
struct CubeFace {
    D3DXVECTOR3 axis, up;      // the face camera's view direction and up vector
    D3DXVECTOR3 side, across;  // two directions along the face, for the marker
    // The twelve colours all differ, so a probe that lands on the wrong face or beside the marker
    // cannot match by chance.
    D3DCOLOR background, marker;
};

// Renders each face from the centre of the cube with an off-centre marker, then samples the cube
// along world directions and compares. Drawing and sampling share one set of directions, so a face
// that is swapped, mirrored or turned puts a marker where the probes do not expect it.
TEST_F(D3D9TargetDraw, SixCubeFacesRenderAndSampleAsDirect3DOrientsThem) {
    // The cameras Direct3D's cube faces are rendered with, in face order.
    const CubeFace faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, 0xFF400000, 0xFFFF4040},
        {{-1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, 0xFF004000, 0xFF40FF40},
        {{0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {1, 0, 0}, 0xFF000040, 0xFF4040FF},
        {{0, -1, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, 0xFF404000, 0xFFFFFF40},
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, 0xFF004040, 0xFF40FFFF},
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, 0xFF400040, 0xFFFF40FF},
    };
    ComPtr<IDirect3DCubeTexture9> cube;
    ASSERT_EQ(m_dev->CreateCubeTexture(32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, cube.put(),
                                       nullptr),
              D3D_OK);
    // Each face's marker: a square off the face's centre towards side and across.
    struct MarkerVertex {
        // Untransformed positions, unlike the other vertices here: 12 bytes of position and 4 of
        // colour for D3DFVF_XYZ | D3DFVF_DIFFUSE.
        float x, y, z;
        D3DCOLOR c;
    };
    std::vector<MarkerVertex> markers;
    for (const CubeFace& f : faces) {
        // At distance 1 a 90-degree view spans -1 to 1, so the marker covers 0.33 to 0.57 along
        // side and 0.18 to 0.42 along across. The offsets are unequal so that exchanging the two
        // directions misses it: (0.3, 0.45) lies outside.
        const D3DXVECTOR3 centre = f.axis + f.side * 0.45f + f.across * 0.3f;
        const D3DXVECTOR3 corners[4] = {centre - f.side * 0.12f - f.across * 0.12f,
                                        centre + f.side * 0.12f - f.across * 0.12f,
                                        centre - f.side * 0.12f + f.across * 0.12f,
                                        centre + f.side * 0.12f + f.across * 0.12f};
        // Splits the four corners into the triangles 0 1 2 and 2 1 3.
        for (int i : {0, 1, 2, 2, 1, 3}) {
            markers.push_back({corners[i].x, corners[i].y, corners[i].z, f.marker});
        }
    }
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    // A right angle with aspect 1 makes the six views meet at the cube's edges without gap or
    // overlap. The near plane at 0.1 keeps the markers, at distance 1, in view.
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 2.f, 1.f, 0.1f, 10.f);
    m_dev->SetTransform(D3DTS_WORLD, &identity);
    m_dev->SetTransform(D3DTS_PROJECTION, &projection);
    // Unlit, so that the vertex colours arrive unchanged, and without culling, because the winding
    // of a marker as seen from the centre differs from face to face.
    m_dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (DWORD i = 0; i < 6; ++i) {
        ComPtr<IDirect3DSurface9> face;
        ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(i), 0, face.put()), D3D_OK);
        ASSERT_EQ(m_dev->SetRenderTarget(0, face.get()), D3D_OK);
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, faces[i].background, 1.f, 0);
        // The eye never moves; only the direction and the up vector change from face to face.
        const D3DXVECTOR3 eye(0, 0, 0);
        D3DXMATRIX view;
        D3DXMatrixLookAtLH(&view, &eye, &faces[i].axis, &faces[i].up);
        m_dev->SetTransform(D3DTS_VIEW, &view);
        m_dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        // All the markers go to each face. The other five fall outside the view, because each has
        // a coordinate of size 1 across this axis and at most 0.57 along it.
        ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(markers.size() / 3), markers.data(),
                                         sizeof(MarkerVertex)),
                  D3D_OK);
    }
    // The last face is still bound as target and has to be let go before the cube is sampled.
    backToBackBuffer();

    // Probes: each face's centre (background), marker (marker colour) and
    // the marker mirrored along either direction of the face (background).
    const auto e = ComPtr<ID3DXEffect>::adopt(makeEffect(kCubeProbeEffect));
    ASSERT_TRUE(e);
    ASSERT_EQ(e->SetTexture("g_Cube", cube.get()), D3D_OK);
    struct Probe {
        D3DXVECTOR3 direction;
        D3DCOLOR want;
    };
    std::vector<Probe> probes;
    for (const CubeFace& f : faces) {
        // For face 0 the four directions are (1, 0, 0), (1, 0.45, 0.3), (1, -0.45, 0.3) and (1,
        // 0.45, -0.3). The order matters, as the failure message works out face and probe from i /
        // 4 and i % 4.
        probes.push_back({f.axis, f.background});
        probes.push_back({f.axis + f.side * 0.45f + f.across * 0.3f, f.marker});
        probes.push_back({f.axis - f.side * 0.45f + f.across * 0.3f, f.background});
        probes.push_back({f.axis + f.side * 0.45f - f.across * 0.3f, f.background});
    }
    clear();
    withEffect(e.get(), "Probe", [&] {
        for (size_t i = 0; i < probes.size(); ++i) {
            // The direction need not have unit length, since a cube lookup divides by the largest
            // component.
            const D3DXVECTOR4 d(probes[i].direction.x, probes[i].direction.y, probes[i].direction.z, 0.f);
            e->SetVector("g_Direction", &d);
            // Inside a pass a changed parameter reaches the device only through CommitChanges;
            // without it the probes would all use an earlier direction.
            e->CommitChanges();
            // Probes sit eight to a row in cells of 8 pixels, each a 6 x 6 square. Probe 9 starts
            // at (8, 8) and is read at (11, 11), well inside its square.
            const float x = float(i % 8) * 8.f, y = float(i / 8) * 8.f;
            const RhwColourVertex q[4] = {{x - 0.5f, y - 0.5f, 0.5f, 1.f, 0},
                                          {x + 5.5f, y - 0.5f, 0.5f, 1.f, 0},
                                          {x - 0.5f, y + 5.5f, 0.5f, 1.f, 0},
                                          {x + 5.5f, y + 5.5f, 0.5f, 1.f, 0}};
            m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
            m_dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(RhwColourVertex));
        }
    });
    const Image got = frame();
    for (size_t i = 0; i < probes.size(); ++i) {
        EXPECT_TRUE(testsupport::pixelNear(got, int(i % 8) * 8 + 3, int(i / 8) * 8 + 3, probes[i].want, 1))
            << "face " << i / 4 << " probe " << i % 4;
    }
    e->SetTexture("g_Cube", nullptr);
}

// ---------------------------------------------------------------------------
// Sixteen-bit luminance read back

const char* kLuminanceEffect = RHW_VERTEX_SHADER R"(
pixelshader PSLum {
    void main() {
        float k = floor(gl_FragCoord.x) * 16.0 + floor(gl_FragCoord.y);
        COLOR0 = vec4(k / 255.0, 0.0, 0.0, 1.0);
    }
}
technique Lum { pass P0 { ZEnable = false; CullMode = None; VertexShader = VSRhw; PixelShader = PSLum; } }
)";

// Pixel (x, y) stores k = x * 16 + y, so the 256 pixels hold 256 different values and a readback
// that is flipped, transposed or shifted by a row is noticed.
TEST_F(D3D9TargetDraw, AnL16TargetReadsBackItsSixteenBits) {
    // The z-buffer pass: an L16 target and a system-memory copy the CPU reads.
    ComPtr<IDirect3DTexture9> lum = target(16, 16, D3DFMT_L16);
    ASSERT_TRUE(lum);
    ComPtr<IDirect3DTexture9> copy;
    // GetRenderTargetData wants its destination in system memory with the size and format of the
    // source.
    ASSERT_EQ(m_dev->CreateTexture(16, 16, 1, 0, D3DFMT_L16, D3DPOOL_SYSTEMMEM, copy.put(), nullptr), D3D_OK);
    ComPtr<IDirect3DSurface9> rt = level0(lum.get()), sys = level0(copy.get());
    const auto e = ComPtr<ID3DXEffect>::adopt(makeEffect(kLuminanceEffect));
    ASSERT_TRUE(e);
    m_dev->SetRenderTarget(0, rt.get());
    withEffect(e.get(), "Lum", [&] { drawRhwQuad(m_dev, 0, 0, 16, 16, 0); });
    backToBackBuffer();
    ASSERT_EQ(m_dev->GetRenderTargetData(rt.get(), sys.get()), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(copy->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    int wrong = 0;
    for (int y = 0; y < 16; ++y) {
        // Pitch counts bytes, so the row is found on a byte pointer before the cast to sixteen-bit
        // texels.
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(r.pBits) + y * r.Pitch);
        for (int x = 0; x < 16; ++x) {
            // k / 255 in sixteen bits is k * 257.
            const int want = (x * 16 + y) * 257;
            // Pixel (1, 2) has k = 18 and wants 4626. One step in 65535 is allowed for rounding.
            wrong += std::abs(int(row[x]) - want) > 1;
        }
    }
    copy->UnlockRect(0);
    EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------
// A float target that makes its own mip chain

// Writes g_Value.x + x * g_Value.y + y * g_Value.z (pixel x, y from the top
// left); probes read one level of the target at the probe pixel's texel.
const char* kMipTargetEffect = RHW_VERTEX_SHADER R"(
texture g_Mipped;
sampler2D s_Mipped = sampler_state { Texture = <g_Mipped>; MinFilter = Point; MagFilter = Point; MipFilter = Point; };
float4 g_Value;
float4 g_Level;
pixelshader PSRamp {
    void main() {
        vec2 p = floor(gl_FragCoord.xy);
        COLOR0 = vec4(g_Value.x + p.x * g_Value.y + p.y * g_Value.z, 0.0, 0.0, 1.0);
    }
}
pixelshader PSProbeLevel {
    void main() { COLOR0 = vec4(textureLod(s_Mipped, gl_FragCoord.xy / g_Level.y, g_Level.x).r, 0.0, 0.0, 1.0); }
}
technique Ramp { pass P0 { ZEnable = false; CullMode = None; VertexShader = VSRhw; PixelShader = PSRamp; } }
technique Probe { pass P0 { ZEnable = false; CullMode = None; VertexShader = VSRhw; PixelShader = PSProbeLevel; } }
)";

// The shadow and reflection targets: D3DUSAGE_AUTOGENMIPMAP float targets
// drawn into many times per frame and sampled afterwards. The levels below
// the top one follow what was drawn, after a second drawing too, and are
// made once per change when sampled, not on every draw into the target.
TEST_F(D3D9TargetDraw, AFloatTargetsMipChainFollowsEachNewDrawingAndIsMadeOnlyWhenSampled) {
    // Five levels are the whole chain for an edge of 16: 16, 8, 4, 2 and 1.
    constexpr UINT kEdge = 16, kLevels = 5;
    ComPtr<IDirect3DTexture9> mipped;
    // A level count of 0 asks for the full chain.
    ASSERT_EQ(m_dev->CreateTexture(kEdge, kEdge, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP,
                                   D3DFMT_A16B16G16R16F, D3DPOOL_DEFAULT, mipped.put(), nullptr),
              D3D_OK);
    // The cast reaches the count of chain builds, by which the checks below tell building on
    // demand from building at each draw.
    auto* texture = static_cast<d3d9::TextureBase*>(mipped.get());
    ComPtr<IDirect3DTexture9> probe = target(kEdge, kEdge, D3DFMT_R32F);
    ASSERT_TRUE(probe);
    ComPtr<IDirect3DSurface9> top = level0(mipped.get()), probeSurface = level0(probe.get());
    const auto e = ComPtr<ID3DXEffect>::adopt(makeEffect(kMipTargetEffect));
    ASSERT_TRUE(e);

    // What level 0 holds on the CPU, drawn the same way.
    std::vector<float> cpu(size_t(kEdge) * kEdge, 0.f);
    // Draws the ramp into [0, w) x [0, h), one row per draw.
    auto drawRamp = [&](UINT w, UINT h, const D3DXVECTOR4& value) {
        // Leaves the texture bound as target, so the callers unbind it before going on.
        ASSERT_EQ(m_dev->SetRenderTarget(0, top.get()), D3D_OK);
        e->SetVector("g_Value", &value);
        withEffect(e.get(), "Ramp", [&] {
            // A full ramp takes sixteen draws, so a chain made at every draw would be counted
            // sixteen times.
            for (UINT y = 0; y < h; ++y) {
                drawRhwQuad(m_dev, 0, float(y), float(w), float(y + 1), 0);
            }
        });
        // Mirrors the arithmetic of PSRamp. Texels outside w x h keep their former values, just as
        // the target does, and the second drawing depends on that.
        for (UINT y = 0; y < h; ++y) {
            for (UINT x = 0; x < w; ++x) {
                cpu[size_t(y) * kEdge + x] = value.x + float(x) * value.y + float(y) * value.z;
            }
        }
    };
    // Every level sampled against the mean of its block of level 0.
    auto checkLevels = [&](const char* what) {
        ASSERT_EQ(e->SetTexture("g_Mipped", mipped.get()), D3D_OK);
        for (UINT level = 1; level < kLevels; ++level) {
            // For level 2, size is 16 >> 2 = 4 and block is 4, so one texel stands for 16 texels
            // of level 0.
            const UINT size = kEdge >> level, block = 1u << level;
            // Bound afresh for each level, because the end of the loop body goes back to the back
            // buffer.
            ASSERT_EQ(m_dev->SetRenderTarget(0, probeSurface.get()), D3D_OK);
            clear(0);
            // The shader divides the pixel position by size, so pixel 1 of 4 samples at 1.5 / 4,
            // the centre of texel 1 in that level.
            const D3DXVECTOR4 lv(float(level), float(size), 0.f, 0.f);
            e->SetVector("g_Level", &lv);
            withEffect(e.get(), "Probe", [&] { drawRhwQuad(m_dev, 0, 0, float(size), float(size), 0); });
            backToBackBuffer();
            // The whole probe surface is read, so rows are kEdge apart, though only the size x
            // size corner was drawn and is compared.
            const std::vector<float> got = readFloats(probeSurface.get(), kEdge, kEdge);
            int wrong = 0;
            for (UINT y = 0; y < size; ++y) {
                for (UINT x = 0; x < size; ++x) {
                    // The mean is taken straight from level 0. In the first drawing, texel (0, 0)
                    // of level 1 averages -20, -17, 20 and 23 to 1.5.
                    double sum = 0;
                    for (UINT by = 0; by < block; ++by) {
                        for (UINT bx = 0; bx < block; ++bx) {
                            sum += cpu[size_t(y * block + by) * kEdge + x * block + bx];
                        }
                    }
                    // The relative tolerance, 1/512, is about two steps of a half float, since
                    // each level may round again. The added 1e-3 serves means near zero, where a
                    // relative limit would allow almost nothing.
                    const double want = sum / double(block * block);
                    // Half floats: 11 significant bits.
                    wrong += std::fabs(got[size_t(y) * kEdge + x] - want) > std::fabs(want) / 512.0 + 1e-3;
                }
            }
            EXPECT_EQ(wrong, 0) << what << ", level " << level;
        }
        // Takes the texture off the effect again before the next drawing makes it a render target.
        e->SetTexture("g_Mipped", nullptr);
    };

    // Values past 1 and below 0, so clamping to bytes shows.
    drawRamp(kEdge, kEdge, D3DXVECTOR4(-20.f, 3.f, 40.f, 0.f));
    backToBackBuffer();
    // Neither the draws nor the unbinding may have built anything; the first sampling does that.
    EXPECT_EQ(texture->mipChainBuilds(), 0u) << "sixteen draws into the target made no chain";
    checkLevels("first drawing");
    EXPECT_EQ(texture->mipChainBuilds(), 1u) << "sampled four times after one change";

    // Drawing again over the top left quarter only: the levels below mix
    // the new quarter with the old rest.
    drawRamp(kEdge / 2, kEdge / 2, D3DXVECTOR4(900.f, -7.f, 2.f, 0.f));
    // The single texel of level 4 now mixes 64 new texels with 192 old ones. A chain left over
    // from the first drawing would fail the check that follows.
    backToBackBuffer();
    EXPECT_EQ(texture->mipChainBuilds(), 1u);
    checkLevels("second drawing");
    EXPECT_EQ(texture->mipChainBuilds(), 2u);

    // A clear changes level 0 as well.
    ASSERT_EQ(m_dev->SetRenderTarget(0, top.get()), D3D_OK);
    clear(0);
    backToBackBuffer();
    // The probes read red alone, which clear(0) has set to 0.
    std::fill(cpu.begin(), cpu.end(), 0.f);
    checkLevels("cleared");
    EXPECT_EQ(texture->mipChainBuilds(), 3u);
}

// ---------------------------------------------------------------------------
// sRGB

const std::vector<int> kSrgbTable = {0, 3, 0x10, 0x40, 0x80, 0xC0, 0xF0, 0xFF};

// Both techniques encode on writing. WriteSrgb puts out the vertex colour, while RoundTrip reads a
// picture through a sampler that decodes, so its two conversions cancel.
const char* kSrgbEffect = R"(
texture g_Picture;
sampler2D s_Picture = sampler_state {
    Texture = <g_Picture>; MinFilter = Point; MagFilter = Point; MipFilter = None; SRGBTexture = true;
};
vertexshader VSSrgb {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_COLOR0) in vec4 inColour;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUv;
    out vec4 vColour;
    out vec2 vUv;
    void main() { gl_Position = ostrelPretransformed(inPosition); vColour = inColour; vUv = inUv; }
}
pixelshader PSColour {
    in vec4 vColour;
    in vec2 vUv;
    void main() { COLOR0 = vColour; }
}
pixelshader PSPicture {
    in vec4 vColour;
    in vec2 vUv;
    void main() { COLOR0 = texture(s_Picture, vUv); }
}
technique WriteSrgb { pass P0 { ZEnable = false; CullMode = None; SRGBWriteEnable = true; VertexShader = VSSrgb; PixelShader = PSColour; } }
technique RoundTrip { pass P0 { ZEnable = false; CullMode = None; SRGBWriteEnable = true; VertexShader = VSSrgb; PixelShader = PSPicture; } }
)";

// Matches D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1: colour at byte 16, texture coordinate at
// 20, 28 bytes in all.
struct SrgbVertex {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

// Lays the eight table values out as columns four pixels wide, which fill a 32 x 4 target.
// drawColumns, expectColumns and tablePicture all rely on value i belonging to columns 4i to 4i +
// 3, so the layout has to change in all of them together.
class D3D9SrgbDraw : public D3D9TargetDraw {
protected:
    // One column per table value in colour (v, v, v) with alpha v; through
    // a technique of the effect when one is named.
    void drawColumns(ID3DXEffect* e = nullptr, const char* technique = nullptr) {
        std::vector<SrgbVertex> v;
        for (size_t i = 0; i < kSrgbTable.size(); ++i) {
            // The value 0x40 becomes 0x40404040. Alpha carries it too, so that a conversion
            // wrongly applied to alpha shows.
            const auto b = D3DCOLOR(kSrgbTable[i]);
            const D3DCOLOR c = b << 24 | b << 16 | b << 8 | b;
            const float x0 = float(i) * 4.f - 0.5f, x1 = x0 + 4.f;
            // The centre of texel i in the eight-texel picture: i = 2 gives 2.5 / 8 = 0.3125.
            const float u = (float(i) + 0.5f) / float(kSrgbTable.size());
            // Bit 0 of k picks the right edge and bit 1 the bottom, so 0 1 2 and 2 1 3 make up the
            // column's rectangle.
            for (int k : {0, 1, 2, 2, 1, 3}) {
                v.push_back({k & 1 ? x1 : x0, k & 2 ? 3.5f : -0.5f, 0.5f, 1.f, c, u, 0.5f});
            }
        }
        m_dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        auto draw = [&] {
            ASSERT_EQ(m_dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(SrgbVertex)),
                      D3D_OK);
        };
        // With no technique named, e is ignored and the draw runs on whatever fixed-function state
        // the caller has set.
        if (technique) {
            withEffect(e, technique, draw);
        } else {
            draw();
        }
    }

    // Checks column i against the expected colour byte and alpha byte.
    void expectColumns(const Image& img, const std::function<int(int)>& colour, const std::function<int(int)>& alpha,
                       const char* what) {
        for (size_t i = 0; i < kSrgbTable.size(); ++i) {
            // Reads the second pixel of the column in the second row, clear of the edges.
            const uint32_t px = img.raw(int(i) * 4 + 1, 1);
            const int want = colour(kSrgbTable[i]);
            for (int shift : {0, 8, 16}) {
                EXPECT_NEAR(colourByte(px, shift), want, 1) << what << ": value " << kSrgbTable[i];
            }
            EXPECT_NEAR(colourByte(px, 24), alpha(kSrgbTable[i]), 1) << what << " alpha: value " << kSrgbTable[i];
        }
    }

    // An A8R8G8B8 texture of one row of the table's values (alpha too).
    ComPtr<IDirect3DTexture9> tablePicture(D3DPOOL pool = D3DPOOL_MANAGED) {
        ComPtr<IDirect3DTexture9> t;
        EXPECT_EQ(m_dev->CreateTexture(UINT(kSrgbTable.size()), 1, 1, 0, D3DFMT_A8R8G8B8, pool, t.put(), nullptr),
                  D3D_OK);
        D3DLOCKED_RECT r;
        EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        auto* px = static_cast<uint32_t*>(r.pBits);
        // The texture has a single row, so Pitch plays no part.
        for (size_t i = 0; i < kSrgbTable.size(); ++i) {
            const auto b = uint32_t(kSrgbTable[i]);
            px[i] = b << 24 | b << 16 | b << 8 | b;
        }
        t->UnlockRect(0);
        return t;
    }
};

// Draws the same columns by three routes, with the state off, with it on, and through an effect
// whose pass turns it on, then repeats the fixed-function draw on the back buffer and on a
// half-float target. Only colour may change; alpha stays linear.
TEST_F(D3D9SrgbDraw, SrgbWritesStoreTheLinearColourEncoded) {
    IDirect3D9* d3d = m_headless.direct3D();
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE,
                                     D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_NE(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_SRGBWRITE, D3DRTYPE_TEXTURE,
                                     D3DFMT_A16B16G16R16F),
              D3D_OK);
    // Ties the test's own formula to a known pair before it is used as the measure for the device.
    EXPECT_EQ(srgbByte(0x80), 0xBC);
    ComPtr<IDirect3DTexture9> rt = target(32, 4, D3DFMT_A8R8G8B8);
    ComPtr<IDirect3DSurface9> surface = level0(rt.get());
    const auto e = ComPtr<ID3DXEffect>::adopt(makeEffect(kSrgbEffect));
    ASSERT_TRUE(e);
    m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    const auto same = [](int v) { return v; };
    for (int path = 0; path < 3; ++path) {
        SCOPED_TRACE(path == 0 ? "fixed function, off" : path == 1 ? "fixed function, on" : "effect");
        m_dev->SetRenderTarget(0, surface.get());
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
        // Off for the effect's route as well, so that any encoding there comes from the pass's own
        // SRGBWriteEnable.
        m_dev->SetRenderState(D3DRS_SRGBWRITEENABLE, path == 1);
        drawColumns(e.get(), path == 2 ? "WriteSrgb" : nullptr);
        // Turned off again so that the state does not carry over into what is drawn next.
        m_dev->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
        const Image img = testsupport::readSurface(m_dev, surface.get());
        // For the value 0x80, route 0 wants colour 0x80 and the others 0xBC, with alpha 0x80 each
        // time.
        expectColumns(img, path == 0 ? same : srgbByte, same, "A8R8G8B8");
    }
    // The back buffer (X8R8G8B8) converts too.
    backToBackBuffer();
    clear();
    m_dev->SetRenderState(D3DRS_SRGBWRITEENABLE, TRUE);
    drawColumns();
    m_dev->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    // The format keeps no alpha, so 0xFF is wanted whatever the column's value.
    expectColumns(frame(), srgbByte, [](int) { return 0xFF; }, "back buffer");

    // A half-float target ignores the state.
    ComPtr<IDirect3DTexture9> wide = target(32, 4, D3DFMT_A16B16G16R16F);
    ComPtr<IDirect3DSurface9> wideSurface = level0(wide.get());
    m_dev->SetRenderTarget(0, wideSurface.get());
    m_dev->SetRenderState(D3DRS_SRGBWRITEENABLE, TRUE);
    drawColumns();
    m_dev->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    backToBackBuffer();
    ComPtr<IDirect3DSurface9> sys;
    ASSERT_EQ(m_dev->CreateOffscreenPlainSurface(32, 4, D3DFMT_A16B16G16R16F, D3DPOOL_SYSTEMMEM, sys.put(), nullptr),
              D3D_OK);
    ASSERT_EQ(m_dev->GetRenderTargetData(wideSurface.get(), sys.get()), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(sys->LockRect(&r, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (size_t i = 0; i < kSrgbTable.size(); ++i) {
        uint16_t red;
        // Skips one row by Pitch, then 4i + 1 texels of 8 bytes; red is the first of the four
        // halves.
        std::memcpy(&red, static_cast<const uint8_t*>(r.pBits) + r.Pitch + (i * 4 + 1) * 8, 2);
        // Unpacks a half float without its sign, as the values drawn are not negative. With
        // exponent 0 there is no hidden bit and the unit is 2^-24; otherwise 0x400 is added. For
        // 0.5, stored as 0x3800, the exponent is 14 and 0x400 * 2^(14 - 25) = 0.5.
        const int exponent = (red >> 10) & 0x1F;
        const float value = exponent == 0 ? std::ldexp(float(red & 0x3FF), -24)
                                          : std::ldexp(float((red & 0x3FF) | 0x400), exponent - 25);
        EXPECT_NEAR(value, float(kSrgbTable[i]) / 255.f, 2e-3f) << "half float: value " << kSrgbTable[i];
    }
    sys->UnlockRect();
}

// Reads a picture of the table values with decoding on, off and on again, then decodes and encodes
// in a single draw. The target is written without encoding in the first part, so its bytes show
// the decoded values directly.
TEST_F(D3D9SrgbDraw, SrgbTextureReadsDecodeToLinear) {
    IDirect3D9* d3d = m_headless.direct3D();
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE,
                                     D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_EQ(linearByte(0xBC), 0x80);
    ComPtr<IDirect3DTexture9> picture = tablePicture();
    ComPtr<IDirect3DTexture9> rt = target(32, 4, D3DFMT_A8R8G8B8);
    ComPtr<IDirect3DSurface9> surface = level0(rt.get());
    m_dev->SetRenderTarget(0, surface.get());
    m_dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_dev->SetTexture(0, picture.get());
    // Selecting the texture argument for both colour and alpha passes the texel through unchanged.
    m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Point sampling keeps neighbouring table values from blending.
    m_dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    const auto same = [](int v) { return v; };
    // Going back to TRUE checks that the state can be switched both ways on a texture that has
    // already been used.
    for (BOOL decode : {TRUE, FALSE, TRUE}) {
        SCOPED_TRACE(decode ? "decoded" : "as stored");
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
        m_dev->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, decode);
        // Stretching 8 texels over 32 pixels gives each one four columns, the layout expectColumns
        // reads.
        drawRhwTexturedQuad(m_dev, 0, 0, 32, 4);
        // Alpha is never converted.
        expectColumns(testsupport::readSurface(m_dev, surface.get()), decode ? linearByte : same, same, "read");
    }
    // Cleared so that the decoding in the round trip comes from the effect's own sampler.
    m_dev->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, FALSE);
    m_dev->SetTexture(0, nullptr);

    // Decoded on reading and encoded on writing: the stored bytes come back.
    const auto e = ComPtr<ID3DXEffect>::adopt(makeEffect(kSrgbEffect));
    ASSERT_TRUE(e);
    ASSERT_EQ(e->SetTexture("g_Picture", picture.get()), D3D_OK);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
    drawColumns(e.get(), "RoundTrip");
    // The dark entries make this strict: 3 decodes to 0.23 of a byte step, so linear values
    // rounded to bytes between the two conversions would return 0 instead of 3.
    expectColumns(testsupport::readSurface(m_dev, surface.get()), same, same, "round trip");
    e->SetTexture("g_Picture", nullptr);
    backToBackBuffer();
}

// ---------------------------------------------------------------------------
// The new kinds of default-pool resources across a reset

TEST_F(D3D9MultipleTargets, DefaultPoolTargetsAndBuffersBlockResetAndWorkAgainAfterIt) {
    const auto e = ComPtr<ID3DXEffect>::adopt(makeEffect(kFourTargetsEffect));
    ASSERT_TRUE(e);
    // Puts the effect through one lost and reset cycle before counting, so that the count taken
    // here and the one after the real reset see it in the same state.
    e->OnLostDevice();
    e->OnResetDevice();
    const size_t before = m_dev->defaultPoolResourceCount();
    // Takes references so that the same variables can be filled once more after the reset.
    auto makeAll = [&](GBuffer& g, ComPtr<IDirect3DCubeTexture9>& cube, ComPtr<IDirect3DTexture9>& heights,
                       ComPtr<IDirect3DTexture9>& lum, ComPtr<IDirect3DVertexBuffer9>& instances) {
        g = makeGBuffer();
        ASSERT_EQ(m_dev->CreateCubeTexture(16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT, cube.put(),
                                           nullptr),
                  D3D_OK);
        ASSERT_EQ(m_dev->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT,
                                       heights.put(), nullptr),
                  D3D_OK);
        lum = target(16, 16, D3DFMT_L16);
        ASSERT_EQ(m_dev->CreateVertexBuffer(416 * 32 + 128, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                            D3DPOOL_DEFAULT, instances.put(), nullptr),
                  D3D_OK);
    };
    GBuffer g;
    ComPtr<IDirect3DCubeTexture9> cube;
    ComPtr<IDirect3DTexture9> heights, lum;
    ComPtr<IDirect3DVertexBuffer9> instances;
    makeAll(g, cube, heights, lum, instances);
    // A managed texture read through its sRGB view survives the reset.
    ComPtr<IDirect3DTexture9> picture;
    ASSERT_EQ(m_dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, picture.put(), nullptr), D3D_OK);
    D3DLOCKED_RECT r;
    // The single texel is the encoded form of 0x80, so a decoding read must return 0x80 in each
    // colour channel.
    ASSERT_EQ(picture->LockRect(0, &r, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(r.pBits) = 0xFFBCBCBC;
    picture->UnlockRect(0);
    auto readPicture = [&] {
        // Sets the sampler and stage state on every call, because a Reset puts them back to their
        // defaults.
        clear();
        m_dev->SetTexture(0, picture.get());
        m_dev->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, TRUE);
        m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        drawRhwTexturedQuad(m_dev, 0, 0, 8, 8);
        m_dev->SetTexture(0, nullptr);
        return frame().at(4, 4);
    };
    EXPECT_TRUE(testsupport::near(readPicture(), 0xFF808080, 1));
    drawAndCheck(g, e.get());
    // Four G-buffer textures, the cube, heights, lum and the vertex buffer make the eight.
    EXPECT_GE(m_dev->defaultPoolResourceCount(), before + 8);

    D3DPRESENT_PARAMETERS pp = m_dev->presentParameters();
    // Reset must refuse while default-pool resources are alive.
    EXPECT_EQ(m_dev->Reset(&pp), D3DERR_INVALIDCALL);
    // Everything made by makeAll has to go before the next Reset. The managed picture is kept on
    // purpose.
    g = GBuffer();
    cube.reset();
    heights.reset();
    lum.reset();
    instances.reset();
    // The effect has to let go of its device resources before the Reset, and takes them up again
    // only after it has succeeded.
    e->OnLostDevice();
    // Filled afresh because Reset takes a pointer it may write through, and the refused call has
    // already had it.
    pp = m_dev->presentParameters();
    ASSERT_EQ(m_dev->Reset(&pp), D3D_OK);
    e->OnResetDevice();
    // Equal counts show that the reset left no default-pool resource behind.
    EXPECT_EQ(m_dev->defaultPoolResourceCount(), before);

    // Builds the same set again and repeats both checks. The picture is not refilled, so its texel
    // has to have come through the reset.
    makeAll(g, cube, heights, lum, instances);
    drawAndCheck(g, e.get());
    EXPECT_TRUE(testsupport::near(readPicture(), 0xFF808080, 1));
}

} // namespace

#undef RHW_VERTEX_SHADER
