#pragma once
// Direct3D 9 over OpenGL: the Direct3D object, the device and the resource
// base classes. See README.md in this folder for how resources and GL state
// fit in.

#include "platform/d3d9/d3d9types.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IDirect3D9;
class IDirect3DDevice9;
class IDirect3DSurface9;
class IDirect3DBaseTexture9;
class IDirect3DTexture9;
class IDirect3DCubeTexture9;
class IDirect3DVolumeTexture9;
class IDirect3DVertexBuffer9;
class IDirect3DIndexBuffer9;
class IDirect3DVertexDeclaration9;
class IDirect3DStateBlock9;

using LPDIRECT3D9 = IDirect3D9*;
using LPDIRECT3DDEVICE9 = IDirect3DDevice9*;
using LPDIRECT3DSURFACE9 = IDirect3DSurface9*;
using LPDIRECT3DBASETEXTURE9 = IDirect3DBaseTexture9*;
using LPDIRECT3DTEXTURE9 = IDirect3DTexture9*;
using LPDIRECT3DCUBETEXTURE9 = IDirect3DCubeTexture9*;
using LPDIRECT3DVOLUMETEXTURE9 = IDirect3DVolumeTexture9*;
using LPDIRECT3DVERTEXBUFFER9 = IDirect3DVertexBuffer9*;
using LPDIRECT3DINDEXBUFFER9 = IDirect3DIndexBuffer9*;
using LPDIRECT3DVERTEXDECLARATION9 = IDirect3DVertexDeclaration9*;
using LPDIRECT3DSTATEBLOCK9 = IDirect3DStateBlock9*;

namespace d3d9 {
class GLState;
struct DeviceState;
struct ProgramUniforms;
struct StateMask;
class FixedFunction;
class ShaderProgram;
struct DrawSetup;
} // namespace d3d9

// ---------------------------------------------------------------------------
// Resources

// Base of every device resource. DEFAULT-pool resources register with their
// device, which refuses Reset while any of them is alive (as Direct3D does):
// their owners release them before the reset and create them again after it.
class IDirect3DResource9 : public IUnknown {
public:
    HRESULT GetDevice(IDirect3DDevice9** device);
    D3DRESOURCETYPE GetType() const { return m_type; }
    DWORD SetPriority(DWORD priority);
    DWORD GetPriority() const { return m_priority; }
    void PreLoad() {}

    D3DPOOL pool() const { return m_pool; }
    IDirect3DDevice9* device() const { return m_device; }
    // A name for diagnostics (the log line of a reset blocked by this resource).
    void setDebugName(std::wstring name) { m_debugName = std::move(name); }
    const std::wstring& debugName() const { return m_debugName; }

    // The device's own surfaces (back buffer, automatic depth buffer) do not keep it alive.
    void dropDeviceReference();

protected:
    IDirect3DResource9(IDirect3DDevice9* device, D3DRESOURCETYPE type, D3DPOOL pool);
    ~IDirect3DResource9() override;

private:
    IDirect3DDevice9* m_device;
    D3DRESOURCETYPE m_type;
    D3DPOOL m_pool;
    DWORD m_priority = 0;
    bool m_holdsDevice = true;
    std::wstring m_debugName;
};

// A 2D image: the back buffer, a render target, a depth-stencil buffer, an
// offscreen plain surface in system memory, or a level of a texture (texture
// classes derive their level surfaces from this one and override the
// virtual functions they need).
class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc);
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    virtual HRESULT UnlockRect();
    // The texture a level surface belongs to (AddRef'd); null for stand-alone surfaces.
    virtual IDirect3DBaseTexture9* container() { return nullptr; }

    // GL side: how the surface is attached to a framebuffer. GL_RENDERBUFFER
    // names a renderbuffer; a texture target names a texture level (or a
    // cube face); 0 means the surface lives in system memory only.
    uint32_t glTarget() const { return m_glTarget; }
    uint32_t glName() const { return m_glName; }
    int32_t glLevel() const { return m_glLevel; }
    // Called before the surface is drawn to or read from by GL: a texture
    // level with pending CPU changes uploads them here.
    virtual void prepareForGL() {}
    // Called after GL drew into the surface (a texture with CPU copies marks them stale).
    virtual void onGLWrite() {}

    // For the device's own surfaces.
    static IDirect3DSurface9* createRenderbuffer(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc,
                                                 bool lockable);
    static IDirect3DSurface9* createSystemMemory(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc);

    // Pixels of a system-memory surface (empty for GPU surfaces).
    std::vector<uint8_t>& systemMemory() { return m_memory; }
    UINT pitch() const { return m_pitch; }

protected:
    // A texture-level surface: the texture's GL name, target (GL_TEXTURE_2D or
    // a cube face) and level.
    IDirect3DSurface9(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc, uint32_t glTarget,
                      uint32_t glName, int32_t glLevel);
    ~IDirect3DSurface9() override;

    D3DSURFACE_DESC m_desc;
    uint32_t m_glTarget = 0;
    uint32_t m_glName = 0;
    int32_t m_glLevel = 0;
    friend class IDirect3DDevice9;
    bool m_ownsGLName = false;
    bool m_lockable = false;
    bool m_locked = false;
    DWORD m_lockFlags = 0;
    RECT m_lockRect;
    UINT m_pitch = 0;
    std::vector<uint8_t> m_memory; // system memory, or the read-back copy while a GPU surface is locked
};

// What the device needs of a texture to sample it. The texture classes
// (2D, cube, volume) derive from it in their own files.
class IDirect3DBaseTexture9 : public IDirect3DResource9 {
public:
    virtual DWORD SetLOD(DWORD lod) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) = 0;
    virtual D3DTEXTUREFILTERTYPE GetAutoGenFilterType() = 0;
    virtual void GenerateMipSubLevels() = 0;

    // GL side: GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or GL_TEXTURE_3D, and the
    // texture name after pending uploads (called at draw time with the
    // texture bound to no unit in particular; it must go through the
    // device's GL state object to bind anything).
    virtual uint32_t glTarget() const = 0;
    virtual uint32_t prepareForDraw() = 0;
    // The GL name as it stands, without preparing anything (0 before the
    // first prepareForDraw).
    virtual uint32_t currentGlName() const { return 0; }
    // The texture seen through an sRGB format (D3DSAMP_SRGBTEXTURE: texels
    // read as linear values), after prepareForDraw; 0 where the format has
    // no such view.
    virtual uint32_t srgbView() { return 0; }

protected:
    using IDirect3DResource9::IDirect3DResource9;
};

// What the device needs of a vertex buffer to draw from it.
class IDirect3DVertexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
    // The GL buffer after pending uploads.
    virtual uint32_t prepareForDraw() = 0;

protected:
    IDirect3DVertexBuffer9(IDirect3DDevice9* device, D3DPOOL pool)
        : IDirect3DResource9(device, D3DRTYPE_VERTEXBUFFER, pool) {}
};

// What the device needs of an index buffer to draw from it.
class IDirect3DIndexBuffer9 : public IDirect3DResource9 {
public:
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
    virtual uint32_t prepareForDraw() = 0;
    virtual D3DFORMAT indexFormat() const = 0;

protected:
    IDirect3DIndexBuffer9(IDirect3DDevice9* device, D3DPOOL pool)
        : IDirect3DResource9(device, D3DRTYPE_INDEXBUFFER, pool) {}
};

// A vertex declaration (kept by the device, which reads its elements to feed
// the vertex attributes).
class IDirect3DVertexDeclaration9 : public IUnknown {
public:
    HRESULT GetDevice(IDirect3DDevice9** device);
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count);
    const std::vector<D3DVERTEXELEMENT9>& elements() const { return m_elements; }

private:
    friend class IDirect3DDevice9;
    IDirect3DVertexDeclaration9(IDirect3DDevice9* device, std::vector<D3DVERTEXELEMENT9> elements);
    ~IDirect3DVertexDeclaration9() override;
    IDirect3DDevice9* m_device;
    std::vector<D3DVERTEXELEMENT9> m_elements; // without the end marker
};

// A recorded set of device states. Created by CreateStateBlock (captures the
// current values of the states of its type) or by Begin/EndStateBlock (the
// states set in between). Counts as a DEFAULT-pool resource for Reset.
class IDirect3DStateBlock9 : public IDirect3DResource9 {
public:
    HRESULT GetDevice(IDirect3DDevice9** device) { return IDirect3DResource9::GetDevice(device); }
    HRESULT Capture();
    HRESULT Apply();

private:
    friend class IDirect3DDevice9;
    IDirect3DStateBlock9(IDirect3DDevice9* device, std::unique_ptr<d3d9::StateMask> mask);
    ~IDirect3DStateBlock9() override;
    std::unique_ptr<d3d9::StateMask> m_mask;
    std::unique_ptr<d3d9::DeviceState> m_state;
};

// ---------------------------------------------------------------------------
// The Direct3D object

class IDirect3D9 : public IUnknown {
public:
    UINT GetAdapterCount() { return 1; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier);
    // Display modes of the adapter in a display format (X8R8G8B8, R5G6B5,
    // X1R5G5B5, A2R10G10B10); other formats have none.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format);
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out);
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed);
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels);
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentationParameters, IDirect3DDevice9** device);

private:
    friend IDirect3D9* Direct3DCreate9(UINT sdkVersion);
    IDirect3D9() = default;
    ~IDirect3D9() override = default;
};

// Null when there is no video (no SDL video driver).
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// The capabilities the device reports (GL limits filled in when a device exists).
void fillDeviceCaps(D3DCAPS9& caps, const IDirect3DDevice9* device);

// ---------------------------------------------------------------------------
// The device

class IDirect3DDevice9 : public IUnknown {
public:
    // Device and presentation
    HRESULT TestCooperativeLevel();
    UINT GetAvailableTextureMem();
    HRESULT EvictManagedResources() { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D9** d3d);
    HRESULT GetDeviceCaps(D3DCAPS9* caps);
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode);
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters);
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters);
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                    const void* dirtyRegion);
    // Shows only some rectangles of the back buffer, the rest of the window
    // keeping what it showed (a frame that redrew only those places): one
    // present. Where the window system cannot show part of a frame, presents
    // the whole.
    HRESULT presentAreas(const RECT* areas, size_t count);
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface);
    HRESULT GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status);
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp);
    void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp);
    BOOL ShowCursor(BOOL show);

    // Resources whose classes live in their own files (Texture.cpp, Buffer.cpp, ...).
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared);
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                HANDLE* shared);
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* shared);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer9** buffer, HANDLE* shared);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared);
    HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination);

    // Surfaces
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                      IDirect3DSurface9** surface, HANDLE* shared);
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared);
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                          const POINT* destPoint);
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination);
    HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* destination);
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter);
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color);
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget);
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* depthStencil);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** depthStencil);

    // Scenes
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

    // States
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material);
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT GetLight(DWORD index, D3DLIGHT9* light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable);
    HRESULT SetClipPlane(DWORD index, const float* plane);
    HRESULT GetClipPlane(DWORD index, float* plane);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** stateBlock);
    HRESULT BeginStateBlock();
    HRESULT EndStateBlock(IDirect3DStateBlock9** stateBlock);
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture);
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value);
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT ValidateDevice(DWORD* passes);
    HRESULT SetScissorRect(const RECT* rect);
    HRESULT GetScissorRect(RECT* rect);
    HRESULT SetSoftwareVertexProcessing(BOOL) { return D3D_OK; }
    BOOL GetSoftwareVertexProcessing() { return FALSE; }

    // Drawing
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                   const void* vertexData, UINT stride);
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration);
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration);
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf);
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride);
    HRESULT SetStreamSourceFreq(UINT stream, UINT setting);
    HRESULT GetStreamSourceFreq(UINT stream, UINT* setting);
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices);
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices);

    // -----------------------------------------------------------------------
    // Not Direct3D: what the other platform files and the tests use.

    // A program that replaces the fixed-function pipeline for the draws
    // while it is set (effects). Not reference counted; part of the device
    // state (state blocks of type ALL keep it).
    void setShaderProgram(d3d9::ShaderProgram* program);
    d3d9::ShaderProgram* shaderProgram() const;
    // A GL program of a ShaderProgram is about to be deleted: the device
    // forgets what it cached about it and stops using it.
    void forgetProgram(uint32_t program);

    // The one object through which all GL state changes go.
    d3d9::GLState& gl() { return *m_gl; }
    // Makes the device's GL context current (the device does this itself in
    // every call; resources call it before touching GL outside a device call).
    void makeCurrent();

    // Current states (read-only) for the resource and effect code.
    const d3d9::DeviceState& currentState() const { return *m_state; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return m_pp; }
    HWND deviceWindow() const { return m_window; }
    // Size of render target 0.
    SIZE renderTargetSize() const;

    // DEFAULT-pool registry (IDirect3DResource9 calls these).
    void registerResource(IDirect3DResource9* resource);
    void unregisterResource(IDirect3DResource9* resource);
    size_t defaultPoolResourceCount() const;

    // Tests: a lost device. testLoseDevice makes TestCooperativeLevel answer
    // D3DERR_DEVICELOST while held, then D3DERR_DEVICENOTRESET until Reset.
    void testLoseDevice(bool hold);
    void testReleaseLostHold();

    // Read-back of a surface (render target, back buffer, depth-stencil
    // colour only) as D3DCOLOR values, row by row from the top; false for
    // surfaces GL cannot read.
    bool readPixels(IDirect3DSurface9* surface, std::vector<D3DCOLOR>& pixels, UINT& width, UINT& height);

    // Limits every draw and clear into the back buffer to a rectangle (on
    // top of the scissor test) until called with nullptr; what lies outside
    // keeps the last frame's pixels, and Present shows the whole of it. Other
    // render targets are not limited. Lets a frame redraw only what changed.
    void setBackBufferClip(const RECT* rect);
    bool getBackBufferClip(RECT* rect) const;
    // The clip as it holds for draws now: true, with the rectangle, when one
    // is set and the back buffer is the render target.
    bool drawsClipped(RECT* rect) const;

    // Whether the alpha test can keep the next draw from changing a target:
    // false when it is off or always passes, and when it only drops texels
    // too clear to show (alpha 0 in eight bits) while blending by alpha into
    // one target of at most eight bits a channel, with no depth or stencil
    // written. Programs leave the test out where it cannot matter.
    bool alphaTestMatters() const;
    // Bit i: the next draw writes render target i as sRGB
    // (D3DRS_SRGBWRITEENABLE, for the formats Direct3D converts).
    int32_t srgbWriteMask() const;

    // Counters for tests and benchmarks.
    struct Stats {
        uint64_t draws = 0;
        uint64_t programSwitches = 0;
        uint64_t presents = 0;
        // Of the presents, those asked to show only some rectangles, and the
        // last such rectangles (cut to the window, empty ones left out).
        uint64_t partialPresents = 0;
        std::vector<RECT> lastPartialAreas;
        uint64_t resets = 0;
    };
    const Stats& stats() const { return m_stats; }

private:
    friend class IDirect3D9;
    friend class IDirect3DStateBlock9;
    IDirect3DDevice9(IDirect3D9* d3d, const D3DDEVICE_CREATION_PARAMETERS& creation);
    ~IDirect3DDevice9() override;

    HRESULT create(const D3DPRESENT_PARAMETERS& pp);
    bool createBackBuffer();
    void releaseBackBuffer();
    void resetStates();
    void applyWindowMode();
    bool bindRenderTargets();
    // The back-buffer clip cut to the given area, when the draw goes to the
    // back buffer and the clip is set; false otherwise.
    bool clipToBackBuffer(RECT& area) const;
    // Render target 0 is set and no other.
    bool drawsIntoFirstTargetOnly() const;
    HRESULT drawCore(D3DPRIMITIVETYPE type, UINT primitiveCount, const d3d9::DrawSetup& setup);
    // Uploads and enables the user clip planes a draw's program measures against.
    void applyClipPlanes(const d3d9::ProgramUniforms& uniforms, bool pretransformed);
    bool vertexLayout(d3d9::DrawSetup& setup);
    bool streamsFromState(d3d9::DrawSetup& setup);
    size_t streamUpload(uint32_t buffer, size_t& capacity, size_t& offset, const void* data, size_t size,
                        uint32_t target);
    uint32_t samplerFor(DWORD slot);
    void completePresentParameters(D3DPRESENT_PARAMETERS& pp) const;

public:
    // A surface is going away: forget it as a framebuffer attachment.
    void forgetSurface(IDirect3DSurface9* surface);
    // Binds the device's read framebuffer with the surface attached (copies, read-back).
    bool bindSurfaceForRead(IDirect3DSurface9* surface);
    // Under a software renderer: reads the rectangle of the back buffer and
    // puts it on the window through the X server. False where it cannot.
    bool putAreaOnWindow(const RECT& area);
    // Whether a texture's GL name is attached to the draw framebuffer as it is bound now.
    bool isAttachedForDrawing(uint32_t textureName) const;

private:
    struct Attachment {
        uint32_t target = ~0u;
        uint32_t name = 0;
        int32_t level = 0;
        bool operator==(const Attachment&) const = default;
    };

    IDirect3D9* m_d3d;
    D3DDEVICE_CREATION_PARAMETERS m_creation;
    D3DPRESENT_PARAMETERS m_pp;
    HWND m_window = nullptr;
    struct SDL_Window* m_sdlWindow = nullptr;
    void* m_context = nullptr;
    std::unique_ptr<d3d9::GLState> m_gl;
    std::unique_ptr<d3d9::DeviceState> m_state;
    std::unique_ptr<d3d9::FixedFunction> m_fixedFunction;
    d3d9::DeviceState* m_recordTarget = nullptr; // the state block being recorded, or null
    std::unique_ptr<d3d9::StateMask> m_recordMask;
    std::unique_ptr<d3d9::DeviceState> m_recordState;

    IDirect3DSurface9* m_backBuffer = nullptr;
    bool m_backBufferClipped = false;
    RECT m_backBufferClip{};
    IDirect3DSurface9* m_autoDepth = nullptr;
    std::array<IDirect3DSurface9*, D3D_MAX_SIMULTANEOUS_RENDERTARGETS> m_renderTargets{};
    IDirect3DSurface9* m_depthStencil = nullptr;
    uint32_t m_drawFramebuffer = 0;
    uint32_t m_readFramebuffer = 0;
    uint32_t m_streamBuffer = 0;
    uint32_t m_streamIndexBuffer = 0;
    uint32_t m_vertexArray = 0;
    uint32_t m_blitFramebuffer = 0;
    uint32_t m_boundElementBuffer = 0;
    uint32_t m_enabledAttribs = 0;
    std::array<uint32_t, 16> m_attribDivisors{}; // per attribute location, as the vertex array holds them
    std::array<Attachment, 5> m_attached{};
    Attachment m_readAttached{};
    bool m_feedbackReported = false;
    std::map<std::vector<DWORD>, uint32_t> m_samplers;
    size_t m_streamCapacity = 0;
    size_t m_streamOffset = 0;
    size_t m_streamIndexCapacity = 0;
    size_t m_streamIndexOffset = 0;

    std::vector<IDirect3DResource9*> m_defaultPool;
    bool m_inScene = false;
    bool m_lost = false;     // needs Reset
    bool m_lostHold = false; // tests: still lost, cannot reset yet
    Stats m_stats;
    D3DGAMMARAMP m_gamma;
    bool m_gammaSet = false;
};

// Performance markers: GL debug groups when the context has debug output, else nothing.
int D3DPERF_BeginEvent(D3DCOLOR color, const wchar_t* name);
int D3DPERF_EndEvent();
void D3DPERF_SetMarker(D3DCOLOR color, const wchar_t* name);
void D3DPERF_SetRegion(D3DCOLOR color, const wchar_t* name);
BOOL D3DPERF_QueryRepeatFrame();
void D3DPERF_SetOptions(DWORD options);
DWORD D3DPERF_GetStatus();
