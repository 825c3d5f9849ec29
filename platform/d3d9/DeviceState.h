#pragma once
// The Direct3D-level state of a device (what the Set* calls store and the
// Get* calls answer) and the masks that say which parts a state block holds.
// Nothing here touches GL: the draw path turns this record into GL state
// through d3d9::GLState when it draws.

#include "platform/d3d9/d3d9.h"

#include <bitset>
#include <map>

namespace d3d9 {

class ShaderProgram;

struct StreamSource {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    UINT frequency = 1;
};

struct LightSlot {
    D3DLIGHT9 light;
    bool enabled = false;
};

constexpr size_t kMaxStreams = 4;
constexpr size_t kWorldMatrices = 4;
constexpr size_t kTextureMatrices = 8;
constexpr size_t kClipPlanes = 6;

// Indices of the transforms in DeviceState::transforms.
constexpr size_t kTransformView = 0;
constexpr size_t kTransformProjection = 1;
constexpr size_t kTransformWorld = 2;                                  // .. + kWorldMatrices
constexpr size_t kTransformTexture = kTransformWorld + kWorldMatrices; // .. + kTextureMatrices
constexpr size_t kTransformCount = kTransformTexture + kTextureMatrices;
// The slot of a transform type; kTransformCount when the type is unknown.
size_t transformSlot(D3DTRANSFORMSTATETYPE type);

struct DeviceState {
    DeviceState();
    ~DeviceState();
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    // The values Direct3D starts with (and Reset returns to).
    void setDefaults(const D3DPRESENT_PARAMETERS& pp);
    // Drops every reference the record holds (textures, buffers, declaration).
    void releaseReferences();

    std::array<DWORD, D3DRS_MAX_INDEX> renderStates{};
    std::array<std::array<DWORD, D3DSAMP_MAX_INDEX>, D3D_MAX_SAMPLERS> samplerStates{};
    std::array<std::array<DWORD, D3DTSS_MAX_INDEX>, D3D_MAX_TEXTURE_STAGES> stageStates{};
    std::array<IDirect3DBaseTexture9*, D3D_MAX_SAMPLERS> textures{};
    std::array<D3DMATRIX, kTransformCount> transforms{};
    D3DVIEWPORT9 viewport;
    RECT scissor;
    D3DMATERIAL9 material;
    std::map<DWORD, LightSlot> lights;
    std::array<std::array<float, 4>, kClipPlanes> clipPlanes{};
    DWORD fvf = 0;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    std::array<StreamSource, kMaxStreams> streams{};
    IDirect3DIndexBuffer9* indices = nullptr;
    ShaderProgram* program = nullptr;
};

// Which parts of a DeviceState a state block holds or a recording touched.
struct StateMask {
    std::bitset<D3DRS_MAX_INDEX> renderStates;
    std::array<std::bitset<D3DSAMP_MAX_INDEX>, D3D_MAX_SAMPLERS> samplerStates;
    std::array<std::bitset<D3DTSS_MAX_INDEX>, D3D_MAX_TEXTURE_STAGES> stageStates;
    std::bitset<D3D_MAX_SAMPLERS> textures;
    std::bitset<kTransformCount> transforms;
    bool viewport = false;
    bool scissor = false;
    bool material = false;
    bool lights = false; // all lights and their enables
    std::bitset<kClipPlanes> clipPlanes;
    bool vertexFormat = false; // FVF and declaration
    std::bitset<kMaxStreams> streams;
    bool indices = false;
    bool program = false;

    static StateMask forType(D3DSTATEBLOCKTYPE type);
};

// Copies the parts named by mask from one record to another, keeping the
// reference counts right.
void copyState(DeviceState& to, const DeviceState& from, const StateMask& mask);

// Replaces a counted reference.
template <class T> void assignRef(T*& slot, T* value) {
    if (slot == value) {
        return;
    }
    if (value) {
        value->AddRef();
    }
    if (slot) {
        slot->Release();
    }
    slot = value;
}

float asFloat(DWORD bits);
DWORD asDword(float value);

// A device made a context with the debug flag: performance markers may be recorded from now on.
void noteDebugContext();
// A context is going away: the performance markers forget the flags they cached for it.
void forgetContextFlags(void* context);

} // namespace d3d9
