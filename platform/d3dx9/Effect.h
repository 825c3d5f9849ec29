#pragma once
// D3DX effects over OpenGL: our own effect language with GLSL inside.
//
// An effect source declares top-level parameters (type, name, optional
// semantic, annotations, default value; samplers with their states),
// GLSL code blocks, and techniques whose passes set render states and name a
// vertex and a pixel shader block. It is run through a C-like preprocessor
// first (#define from the caller and the source, #if/#ifdef/#else/#endif,
// #include through an ID3DXInclude). The "compiled" form (what
// ID3DXEffectCompiler::CompileEffect gives and a cache may store) is the
// preprocessed, parsed effect in a binary form of ours; D3DXCreateEffect
// takes either that or source text. EffectFormat.h describes the language.
//
// Handles are D3DXHANDLE values handed out by the effect, or names: every
// call that takes a handle also takes the object's name as a C string.

#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"

#include <memory>

using D3DXHANDLE = const char*;

struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};

enum D3DXINCLUDE_TYPE : DWORD {
    D3DXINC_LOCAL = 0,
    D3DXINC_SYSTEM = 1,
};

// Opens included files for the preprocessor. Open hands out bytes that stay
// valid until the matching Close.
class ID3DXInclude {
public:
    virtual HRESULT Open(D3DXINCLUDE_TYPE type, const char* fileName, const void* parentData,
                         const void** data, UINT* bytes) = 0;
    virtual HRESULT Close(const void* data) = 0;

protected:
    ~ID3DXInclude() = default;
};

// A block of bytes (compiled effects, error texts).
class ID3DXBuffer : public IUnknown {
public:
    void* GetBufferPointer() { return m_data.get(); }
    DWORD GetBufferSize() const { return m_size; }

private:
    friend HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);
    ID3DXBuffer(DWORD size);
    ~ID3DXBuffer() override = default;
    std::unique_ptr<uint8_t[]> m_data;
    DWORD m_size;
};
using LPD3DXBUFFER = ID3DXBuffer*;

// A zero-filled buffer of that size.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

// Compile flags.
constexpr DWORD D3DXSHADER_DEBUG = 0x1;
constexpr DWORD D3DXSHADER_SKIPVALIDATION = 0x2;
constexpr DWORD D3DXSHADER_SKIPOPTIMIZATION = 0x4;
constexpr DWORD D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY = 0x1000;

// Begin flags.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 0x1;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 0x2;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 0x4;

constexpr HRESULT D3DXERR_INVALIDDATA = MAKE_D3DHRESULT(2905);

enum D3DXPARAMETER_CLASS : DWORD {
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : DWORD {
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_TEXTURE1D = 6,
    D3DXPT_TEXTURE2D = 7,
    D3DXPT_TEXTURE3D = 8,
    D3DXPT_TEXTURECUBE = 9,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
    D3DXPT_PIXELSHADER = 15,
    D3DXPT_VERTEXSHADER = 16,
};

// Parameter flags.
constexpr DWORD D3DX_PARAMETER_SHARED = 0x1;
constexpr DWORD D3DX_PARAMETER_LITERAL = 0x2;
constexpr DWORD D3DX_PARAMETER_ANNOTATION = 0x4;

struct D3DXEFFECT_DESC {
    const char* Creator;
    UINT Parameters;
    UINT Techniques;
    UINT Functions;
};

struct D3DXPARAMETER_DESC {
    const char* Name;
    const char* Semantic; // null without one
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements; // 0 for a parameter that is no array
    UINT Annotations;
    UINT StructMembers;
    DWORD Flags;
    UINT Bytes;
};

struct D3DXTECHNIQUE_DESC {
    const char* Name;
    UINT Passes;
    UINT Annotations;
};

struct D3DXPASS_DESC {
    const char* Name;
    UINT Annotations;
    const DWORD* pVertexShaderFunction; // always null: the shaders are GLSL
    const DWORD* pPixelShaderFunction;
};

namespace d3dx::fx {
struct EffectDescription;
struct EffectRuntime;
struct PoolStore;
} // namespace d3dx::fx

// Values of parameters declared "shared", common to every effect created
// with the pool.
class ID3DXEffectPool : public IUnknown {
public:
    d3dx::fx::PoolStore& store() { return *m_store; }

private:
    friend HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool);
    ID3DXEffectPool();
    ~ID3DXEffectPool() override;
    std::unique_ptr<d3dx::fx::PoolStore> m_store;
};
using LPD3DXEFFECTPOOL = ID3DXEffectPool*;

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool);

// Preprocesses and parses a source once; CompileEffect gives the compiled form.
class ID3DXEffectCompiler : public IUnknown {
public:
    HRESULT CompileEffect(DWORD flags, ID3DXBuffer** effect, ID3DXBuffer** errors);
    HRESULT GetDesc(D3DXEFFECT_DESC* desc);

private:
    friend HRESULT D3DXCreateEffectCompiler(const char*, UINT, const D3DXMACRO*, ID3DXInclude*, DWORD,
                                            ID3DXEffectCompiler**, ID3DXBuffer**);
    ID3DXEffectCompiler();
    ~ID3DXEffectCompiler() override;
    std::unique_ptr<d3dx::fx::EffectDescription> m_description;
};
using LPD3DXEFFECTCOMPILER = ID3DXEffectCompiler*;

// Failure: E_FAIL (D3DXERR_INVALIDDATA for a source that does not parse), the
// messages in *errors when asked for.
HRESULT D3DXCreateEffectCompiler(const char* source, UINT sourceLength, const D3DXMACRO* defines,
                                 ID3DXInclude* include, DWORD flags, ID3DXEffectCompiler** compiler,
                                 ID3DXBuffer** errors);

class ID3DXEffect : public IUnknown {
public:
    // Description and look-ups. A null parent means the top level; a parent
    // that is an array parameter gives its elements.
    HRESULT GetDesc(D3DXEFFECT_DESC* desc);
    HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc);
    HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc);
    HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc);
    D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index);
    // Also "name[i]" for an element.
    D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name);
    // Semantics compare ignoring case.
    D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic);
    D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index);
    D3DXHANDLE GetTechnique(UINT index);
    D3DXHANDLE GetTechniqueByName(const char* name);
    D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index);
    D3DXHANDLE GetPassByName(D3DXHANDLE technique, const char* name);
    // Annotations of a parameter, technique or pass.
    D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index);
    D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, const char* name);
    BOOL IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique);

    // Values. Numbers convert between float, int and bool; vectors and
    // matrices write as many components as the parameter has.
    HRESULT SetValue(D3DXHANDLE parameter, const void* data, UINT bytes);
    HRESULT GetValue(D3DXHANDLE parameter, void* data, UINT bytes);
    HRESULT SetBool(D3DXHANDLE parameter, BOOL value);
    HRESULT GetBool(D3DXHANDLE parameter, BOOL* value);
    HRESULT SetBoolArray(D3DXHANDLE parameter, const BOOL* values, UINT count);
    HRESULT GetBoolArray(D3DXHANDLE parameter, BOOL* values, UINT count);
    HRESULT SetInt(D3DXHANDLE parameter, INT value);
    HRESULT GetInt(D3DXHANDLE parameter, INT* value);
    HRESULT SetIntArray(D3DXHANDLE parameter, const INT* values, UINT count);
    HRESULT GetIntArray(D3DXHANDLE parameter, INT* values, UINT count);
    HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value);
    HRESULT GetFloat(D3DXHANDLE parameter, FLOAT* value);
    HRESULT SetFloatArray(D3DXHANDLE parameter, const FLOAT* values, UINT count);
    HRESULT GetFloatArray(D3DXHANDLE parameter, FLOAT* values, UINT count);
    HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector);
    HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector);
    HRESULT SetVectorArray(D3DXHANDLE parameter, const D3DXVECTOR4* vectors, UINT count);
    HRESULT GetVectorArray(D3DXHANDLE parameter, D3DXVECTOR4* vectors, UINT count);
    HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix);
    HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix);
    HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count);
    HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count);
    HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix);
    HRESULT GetMatrixTranspose(D3DXHANDLE parameter, D3DXMATRIX* matrix);
    HRESULT SetString(D3DXHANDLE parameter, const char* text);
    // The text stays valid while the effect lives and the value is unchanged.
    HRESULT GetString(D3DXHANDLE parameter, const char** text);
    // The effect holds one reference to the texture.
    HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture);
    // AddRef'd; null when none is set.
    HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture);

    // Techniques.
    HRESULT SetTechnique(D3DXHANDLE technique);
    D3DXHANDLE GetCurrentTechnique();
    HRESULT ValidateTechnique(D3DXHANDLE technique);
    HRESULT FindNextValidTechnique(D3DXHANDLE after, D3DXHANDLE* next);

    // Drawing: Begin saves the states the technique's passes change (unless
    // D3DXFX_DONOTSAVESTATE) and End restores them; BeginPass sets a pass's
    // render states, textures, sampler states and program on the device;
    // CommitChanges sets again what changed after BeginPass. Parameter values
    // reach the GL program at each draw.
    HRESULT Begin(UINT* passes, DWORD flags);
    HRESULT BeginPass(UINT pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    HRESULT GetDevice(IDirect3DDevice9** device);
    HRESULT GetPool(ID3DXEffectPool** pool);
    // Releases what lives in the default pool (the saved-state block and
    // parameter textures of the default pool); OnResetDevice needs to rebuild nothing.
    HRESULT OnLostDevice();
    HRESULT OnResetDevice();

    d3dx::fx::EffectRuntime& runtime() { return *m_runtime; }

private:
    friend HRESULT D3DXCreateEffect(IDirect3DDevice9*, const void*, UINT, const D3DXMACRO*, ID3DXInclude*,
                                    DWORD, ID3DXEffectPool*, ID3DXEffect**, ID3DXBuffer**);
    ID3DXEffect();
    ~ID3DXEffect() override;
    std::unique_ptr<d3dx::fx::EffectRuntime> m_runtime;
};
using LPD3DXEFFECT = ID3DXEffect*;

// data: the compiled form or source text. The GLSL of every pass is compiled
// and linked here; a failure gives E_FAIL and the GL log in *errors.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT dataLength,
                         const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool,
                         ID3DXEffect** effect, ID3DXBuffer** errors);
