// Device states: render, sampler and texture-stage states, transforms,
// viewport, scissor, lights and material, bindings, state blocks. Setters
// only record (in the device state, or in the block being recorded); the
// draw path applies them to GL.

#include "platform/d3d9/DeviceState.h"

#include <cstring>

namespace {

// Keeps the device's Direct3D 9 state as plain data: a setter checks its arguments and stores the
// value, and the matching getter copies it back, with no GL call on either side. Between
// BeginStateBlock and EndStateBlock the setters write to a separate record state and flag what
// they touched in a mask, while the getters go on reading the live state. EndStateBlock turns that
// pair into a state block; CreateStateBlock instead starts from the mask of a block type and
// captures at once. Later, Capture refreshes a block from the live state and Apply copies its
// values back, both through the block's mask.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Row i of a times column j of b, so with Direct3D's row vectors the product applies a
            // first and b second.
            float s = 0.f;
            for (int k = 0; k < 4; ++k) {
                s += a.m[i][k] * b.m[k][j];
            }
            r.m[i][j] = s;
        }
    }
    return r;
}

} // namespace

// A state setter writes into the recorded block while one is being recorded.
#define TARGET_STATE (m_recordTarget ? *m_recordTarget : *m_state)
// Outside recording there is no mask and this does nothing. The do/while makes it one statement
// that takes its own semicolon. Since expr is pasted after the arrow, MARK(material = true) sets
// the mask's member even where a parameter has the same name.
#define MARK(expr)                                                                                           \
    do {                                                                                                     \
        if (m_recordMask) {                                                                                  \
            m_recordMask->expr;                                                                              \
        }                                                                                                    \
    } while (0)

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The unsigned cast lets one comparison catch negative values too: -1 becomes 0xFFFFFFFF, far
    // past the end of the array.
    if (DWORD(state) >= D3DRS_MAX_INDEX) {
        return D3DERR_INVALIDCALL;
    }
    TARGET_STATE.renderStates[state] = value;
    // EndStateBlock copies through the mask, so a recorded value without its mark would be lost.
    MARK(renderStates.set(state));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || DWORD(state) >= D3DRS_MAX_INDEX) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state->renderStates[state];
    return D3D_OK;
}

namespace {
// Sampler numbers: 0..15, and the vertex texture samplers after D3DDMAPSAMPLER map onto the last slots.
int samplerSlot(DWORD sampler) {
    if (sampler < D3D_MAX_SAMPLERS) {
        return int(sampler);
    }
    if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler <= D3DVERTEXTEXTURESAMPLER3) {
        // The vertex samplers share the array with the pixel samplers: D3DVERTEXTEXTURESAMPLER0
        // gives D3D_MAX_SAMPLERS - 4 and D3DVERTEXTEXTURESAMPLER3 gives D3D_MAX_SAMPLERS - 1.
        return int(D3D_MAX_SAMPLERS - 4 + (sampler - D3DVERTEXTEXTURESAMPLER0));
    }
    // Callers must test for this before casting to size_t, which would turn it into a huge index.
    return -1;
}
} // namespace

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    const int slot = samplerSlot(sampler);
    if (slot < 0 || DWORD(type) >= D3DSAMP_MAX_INDEX) {
        return D3DERR_INVALIDCALL;
    }
    // The slot, not the raw sampler number, indexes both the values and the mask, as vertex
    // sampler numbers lie beyond the array.
    TARGET_STATE.samplerStates[size_t(slot)][type] = value;
    MARK(samplerStates[size_t(slot)].set(type));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    const int slot = samplerSlot(sampler);
    if (!value || slot < 0 || DWORD(type) >= D3DSAMP_MAX_INDEX) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state->samplerStates[size_t(slot)][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Stages index their array directly, without samplerSlot, so vertex texture sampler numbers
    // are refused here.
    if (stage >= D3D_MAX_TEXTURE_STAGES || DWORD(type) >= D3DTSS_MAX_INDEX) {
        return D3DERR_INVALIDCALL;
    }
    TARGET_STATE.stageStates[stage][type] = value;
    MARK(stageStates[stage].set(type));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= D3D_MAX_TEXTURE_STAGES || DWORD(type) >= D3DTSS_MAX_INDEX) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state->stageStates[stage][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    const int slot = samplerSlot(stage);
    if (slot < 0) {
        return D3DERR_INVALIDCALL;
    }
    // A null texture is let through to empty the slot; GetTexture then returns null with D3D_OK.
    d3d9::assignRef(TARGET_STATE.textures[size_t(slot)], texture);
    MARK(textures.set(size_t(slot)));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
    const int slot = samplerSlot(stage);
    if (!texture || slot < 0) {
        return D3DERR_INVALIDCALL;
    }
    *texture = m_state->textures[size_t(slot)];
    // The caller receives a reference of its own and has to release it.
    if (*texture) {
        (*texture)->AddRef();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    const size_t slot = d3d9::transformSlot(state);
    // A state type without a slot shows up as an index of kTransformCount or more, so this test
    // must come before the array is touched.
    if (!matrix || slot >= d3d9::kTransformCount) {
        return D3DERR_INVALIDCALL;
    }
    TARGET_STATE.transforms[slot] = *matrix;
    MARK(transforms.set(slot));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    const size_t slot = d3d9::transformSlot(state);
    if (!matrix || slot >= d3d9::kTransformCount) {
        return D3DERR_INVALIDCALL;
    }
    *matrix = m_state->transforms[slot];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    const size_t slot = d3d9::transformSlot(state);
    if (!matrix || slot >= d3d9::kTransformCount) {
        return D3DERR_INVALIDCALL;
    }
    // The given matrix goes on the left and so acts before the current one. With a current
    // translation of (5,0,0) and a given scale of 2, the point (1,0,0) goes to 2 and then to 7.
    const D3DMATRIX m = multiply(*matrix, m_state->transforms[slot]);
    return SetTransform(state, &m);
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    // Stored as given, with no clamping to the render target. SetRenderTarget calls this to reset
    // the viewport when target 0 changes.
    TARGET_STATE.viewport = *viewport;
    MARK(viewport = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = m_state->viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetScissorRect(const RECT* rect) {
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    TARGET_STATE.scissor = *rect;
    MARK(scissor = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetScissorRect(RECT* rect) {
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    *rect = m_state->scissor;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) {
        return D3DERR_INVALIDCALL;
    }
    TARGET_STATE.material = *material;
    MARK(material = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material) {
    if (!material) {
        return D3DERR_INVALIDCALL;
    }
    *material = m_state->material;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light) {
        return D3DERR_INVALIDCALL;
    }
    // The index operator makes the entry on first use. Only the light's parameters are written, so
    // a light that is already on stays on when it is changed.
    TARGET_STATE.lights[index].light = *light;
    // One flag stands for the whole set of lights, unlike render states, which have a bit each.
    MARK(lights = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLight(DWORD index, D3DLIGHT9* light) {
    // Looks up with find, because the index operator would create an entry for a light that was
    // merely asked about.
    auto it = m_state->lights.find(index);
    if (!light || it == m_state->lights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *light = it->second.light;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable) {
    auto& lights = TARGET_STATE.lights;
    auto it = lights.find(index);
    if (it == lights.end()) {
        // Enabling a light that was never set gives the default directional light.
        d3d9::LightSlot slot;
        // White with zero alpha, shining along +z; the fields not set here keep the defaults of
        // LightSlot.
        slot.light.Diffuse = D3DCOLORVALUE{1.f, 1.f, 1.f, 0.f};
        slot.light.Direction = D3DVECTOR{0.f, 0.f, 1.f};
        // emplace returns an iterator and a flag; taking the iterator lets the code below treat
        // new and existing lights alike.
        it = lights.emplace(index, slot).first;
    }
    // Any nonzero BOOL switches the light on: 2 is stored as true and comes back from
    // GetLightEnable as TRUE.
    it->second.enabled = enable != FALSE;
    MARK(lights = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLightEnable(DWORD index, BOOL* enable) {
    auto it = m_state->lights.find(index);
    if (!enable || it == m_state->lights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *enable = it->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetClipPlane(DWORD index, const float* plane) {
    if (!plane || index >= d3d9::kClipPlanes) {
        return D3DERR_INVALIDCALL;
    }
    // Reads exactly four floats, the plane's coefficients; the pointer carries no length, so the
    // caller must supply all four.
    std::memcpy(TARGET_STATE.clipPlanes[index].data(), plane, 4 * sizeof(float));
    MARK(clipPlanes.set(index));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetClipPlane(DWORD index, float* plane) {
    if (!plane || index >= d3d9::kClipPlanes) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(plane, m_state->clipPlanes[index].data(), 4 * sizeof(float));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
    d3d9::DeviceState& s = TARGET_STATE;
    s.fvf = fvf;
    // The vertex format comes from an FVF code or from a declaration, so setting one clears the
    // other and the two cannot contradict each other. The template argument is spelled out because
    // a bare nullptr gives no type to deduce.
    d3d9::assignRef<IDirect3DVertexDeclaration9>(s.declaration, nullptr);
    MARK(vertexFormat = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf) {
    if (!fvf) {
        return D3DERR_INVALIDCALL;
    }
    *fvf = m_state->fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    d3d9::DeviceState& s = TARGET_STATE;
    d3d9::assignRef(s.declaration, declaration);
    // Happens for a null declaration too, so GetFVF reports 0 after any call here.
    s.fvf = 0;
    MARK(vertexFormat = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) {
        return D3DERR_INVALIDCALL;
    }
    *declaration = m_state->declaration;
    if (*declaration) {
        (*declaration)->AddRef();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                          UINT stride) {
    if (stream >= d3d9::kMaxStreams) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::StreamSource& s = TARGET_STATE.streams[stream];
    // Buffer, offset and stride change together, while the frequency keeps the value given to
    // SetStreamSourceFreq.
    d3d9::assignRef(s.buffer, buffer);
    s.offset = offset;
    s.stride = stride;
    MARK(streams.set(stream));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                          UINT* stride) {
    // All three outputs are required, and nothing is written when one is missing.
    if (stream >= d3d9::kMaxStreams || !buffer || !offset || !stride) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::StreamSource& s = m_state->streams[stream];
    *buffer = s.buffer;
    if (*buffer) {
        (*buffer)->AddRef();
    }
    *offset = s.offset;
    *stride = s.stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSourceFreq(UINT stream, UINT setting) {
    if (stream >= d3d9::kMaxStreams) {
        return D3DERR_INVALIDCALL;
    }
    // Kept whole, flag bits such as D3DSTREAMSOURCE_INDEXEDDATA included; nothing is decoded at
    // this point.
    TARGET_STATE.streams[stream].frequency = setting;
    MARK(streams.set(stream));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetStreamSourceFreq(UINT stream, UINT* setting) {
    if (stream >= d3d9::kMaxStreams || !setting) {
        return D3DERR_INVALIDCALL;
    }
    *setting = m_state->streams[stream].frequency;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indices) {
    d3d9::assignRef(TARGET_STATE.indices, indices);
    MARK(indices = true);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indices) {
    if (!indices) {
        return D3DERR_INVALIDCALL;
    }
    *indices = m_state->indices;
    if (*indices) {
        (*indices)->AddRef();
    }
    return D3D_OK;
}

void IDirect3DDevice9::setShaderProgram(d3d9::ShaderProgram* program) {
    TARGET_STATE.program = program;
    MARK(program = true);
}

d3d9::ShaderProgram* IDirect3DDevice9::shaderProgram() const {
    return m_state->program;
}

// Looks at no state: the answer is one pass whatever is set, and passes may be null.
HRESULT IDirect3DDevice9::ValidateDevice(DWORD* passes) {
    if (passes) {
        *passes = 1;
    }
    return D3D_OK;
}

#undef TARGET_STATE
#undef MARK

// ---------------------------------------------------------------------------
// Vertex declarations

IDirect3DVertexDeclaration9::IDirect3DVertexDeclaration9(IDirect3DDevice9* device,
                                                         std::vector<D3DVERTEXELEMENT9> elements)
    : m_device(device), m_elements(std::move(elements)) {
    // Keeps the device alive for as long as the declaration exists; the destructor gives this
    // reference back.
    m_device->AddRef();
}

IDirect3DVertexDeclaration9::~IDirect3DVertexDeclaration9() {
    m_device->Release();
}

HRESULT IDirect3DVertexDeclaration9::GetDevice(IDirect3DDevice9** device) {
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    *device = m_device;
    m_device->AddRef();
    return D3D_OK;
}

// The count includes the end marker: three elements give 4, and the fourth entry written is the
// marker. Callers can pass null elements first to learn the size, then an array that large, since
// the incoming count is not read as a limit.
HRESULT IDirect3DVertexDeclaration9::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (!count) {
        return D3DERR_INVALIDCALL;
    }
    *count = UINT(m_elements.size() + 1);
    if (elements) {
        for (size_t i = 0; i < m_elements.size(); ++i) {
            elements[i] = m_elements[i];
        }
        // D3DDECL_END expands to a braced list, so the type name in front makes it a value that
        // can be assigned.
        elements[m_elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** declaration) {
    if (!elements || !declaration) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<D3DVERTEXELEMENT9> list;
    // The length is tested first, so an array lacking its end marker is read for at most
    // MAXD3DDECLLENGTH entries. The marker itself is not stored; GetDeclaration puts it back.
    for (UINT i = 0; i < MAXD3DDECLLENGTH && elements[i].Stream != 0xFF; ++i) {
        if (elements[i].Type > D3DDECLTYPE_UNUSED || elements[i].Stream >= d3d9::kMaxStreams) {
            *declaration = nullptr;
            return D3DERR_INVALIDCALL;
        }
        list.push_back(elements[i]);
    }
    *declaration = new IDirect3DVertexDeclaration9(this, std::move(list));
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// State blocks

IDirect3DStateBlock9::IDirect3DStateBlock9(IDirect3DDevice9* device, std::unique_ptr<d3d9::StateMask> mask)
    : IDirect3DResource9(device, D3DRESOURCETYPE(0), D3DPOOL_DEFAULT), m_mask(std::move(mask)),
      m_state(std::make_unique<d3d9::DeviceState>()) {
    setDebugName(L"state block");
}

IDirect3DStateBlock9::~IDirect3DStateBlock9() = default;

HRESULT IDirect3DStateBlock9::Capture() {
    // Refreshes the values only. Which states the block covers is fixed by the mask it was built
    // with, and the source is the live state even during recording.
    d3d9::copyState(*m_state, *device()->m_state, *m_mask);
    return D3D_OK;
}

HRESULT IDirect3DStateBlock9::Apply() {
    IDirect3DDevice9* d = device();
    // The same choice as TARGET_STATE, whose macro is no longer defined here.
    d3d9::DeviceState& target = d->m_recordTarget ? *d->m_recordTarget : *d->m_state;
    d3d9::copyState(target, *m_state, *m_mask);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock) {
    // The block types are consecutive values, so two comparisons cover them.
    if (!stateBlock || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) {
        return D3DERR_INVALIDCALL;
    }
    auto* block =
        new IDirect3DStateBlock9(this, std::make_unique<d3d9::StateMask>(d3d9::StateMask::forType(type)));
    // Without this the block would hold the defaults of a new DeviceState, and an early Apply
    // would write those to the device.
    block->Capture();
    *stateBlock = block;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginStateBlock() {
    // Recordings do not nest: a second call fails and the one in progress goes on.
    if (m_recordTarget) {
        return D3DERR_INVALIDCALL;
    }
    m_recordMask = std::make_unique<d3d9::StateMask>();
    m_recordState = std::make_unique<d3d9::DeviceState>();
    // A plain pointer into m_recordState, which owns the object; being non-null is what says that
    // recording is on.
    m_recordTarget = m_recordState.get();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndStateBlock(IDirect3DStateBlock9** stateBlock) {
    // A null output pointer fails before anything changes, so recording stays on and a later call
    // can still end it.
    if (!m_recordTarget || !stateBlock) {
        return D3DERR_INVALIDCALL;
    }
    m_recordTarget = nullptr;
    // Moving the mask out leaves m_recordMask null, which stops MARK from recording.
    auto* block = new IDirect3DStateBlock9(this, std::move(m_recordMask));
    // Has to come before the reset below, which destroys the source. Going through the mask keeps
    // the untouched defaults of the record state out of the block.
    d3d9::copyState(*block->m_state, *m_recordState, *block->m_mask);
    m_recordState.reset();
    *stateBlock = block;
    return D3D_OK;
}
