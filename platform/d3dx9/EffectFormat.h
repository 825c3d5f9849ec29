#pragma once
// The effect language, its parsed form and the binary "compiled" form.
//
//   // top-level parameters: [shared] type name[[N]] [: SEMANTIC] [<annotations>] [= value];
//   float4x4 g_View : VIEW;
//   float4   g_Tint = {1, 1, 1, 1};
//   float    g_Weights[3] = {0.25, 0.5, 0.25};
//   texture  g_Textur0 < string UIName = "Bild"; >;
//   struct Light { float3 position; float4 colour; float radius[2]; };
//   Light    g_Lights[4];   // set whole (SetValue), by element or by member: "g_Lights[1].colour"

//   sampler2D s_Textur0 = sampler_state { Texture = <g_Textur0>; MinFilter = Linear; AddressU = Clamp; };
//   sampler2D s_Stage1 : register(s1) = sampler_state { MinFilter = Point; };
//
//   glsl { ...GLSL shared by every shader of the effect... }
//   vertexshader VS2D { ...GLSL with void main()... }
//   pixelshader  PS2D { ...GLSL with void main() writing COLOR0... }
//
//   technique Render2D < int TEX_COUNT = 8; > {
//       pass P0 { AlphaBlendEnable = true; SrcBlend = SrcAlpha; AlphaRef = <g_Ref>;
//                 VertexShader = VS2D; PixelShader = PS2D; }
//   }
//
// THE MATRIX RULE. Matrices are Direct3D's: row vectors, transformed on the
// right (v × World × View × Projection), set with SetMatrix as the D3DX
// matrix is. In GLSL write the vector first:
//     gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
//     vec3 n = (vec4(inNormal, 0.0) * g_WorldTransposeInv).xyz;
// M * v would transform by the transposed matrix and puts every vertex in
// the wrong place. (The device's fixed-function programs upload the same
// matrices as they are and write M * v, which GLSL reads as the same
// product: that is the device's business, not an effect's.)
//
// Types: float, float2..4, floatRxC (R, C 1..4), int, int2..4, bool,
// bool2..4, half* and double* as float, matrix (float4x4), vector (float4),
// string, texture, texture1D/2D/3D/CUBE, sampler, sampler1D/2D/3D/CUBE.
// Every parameter except strings and textures is a GLSL uniform of the same
// name in every shader: floats as float/vecN/matCxR (element [r][c] of the
// effect's matrix is row r, column c of the GLSL matrix, so a GLSL row
// vector times a matrix, v * M, is Direct3D's v × M), ints as int/ivecN,
// bools as bool/bvecN, structures as GLSL structures of the same name, samplers as sampler2D/sampler3D/samplerCube bound to
// unit i for the i-th sampler of the effect (a sampler bound to a device
// stage with register(sN) samples unit N, and the others skip those units;
// vertex shaders sample textures too, float ones included). Vertex shaders
// read the vertex elements of a declaration at the locations
// OSTREL_<USAGE>[<index>], for every usage: OSTREL_POSITION, OSTREL_NORMAL,
// OSTREL_COLOR0, OSTREL_TEXCOORD0..15, OSTREL_TANGENT, OSTREL_BINORMAL,
// OSTREL_BLENDWEIGHT, OSTREL_BLENDINDICES, OSTREL_PSIZE, OSTREL_FOG,
// OSTREL_DEPTH, OSTREL_SAMPLE, OSTREL_TESSFACTOR, OSTREL_NORMAL1, ...
// (a name without an index means index 0; at most sixteen in one shader,
// as in Direct3D 9).
// Instanced draws feed per-instance elements the same way. Vertex shaders
// end with gl_Position = ostrelFromD3D(clip), which also measures the
// position against the user clip planes (given in clip space, as Direct3D 9
// gives them to shaders), or ostrelPretransformed(position).
// Pixel shaders write COLOR0 (COLOR1..3 for more targets); the pass's alpha
// test (AlphaTestEnable, AlphaFunc, AlphaRef) is applied to COLOR0.a after
// main, and with SRGBWriteEnable the colours are written as sRGB (samplers
// with SRGBTexture read sRGB textures as linear values). A pass without
// shaders draws with the fixed-function pipeline.
// Pass states are the render states by their Direct3D names without D3DRS_
// (any case), with values as numbers, true/false, the names of the
// Direct3D enumerations without their prefix (SrcAlpha, LessEqual, CCW,
// Clamp, Linear, ...) or <parameter>.

#include "platform/d3dx9/Effect.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace d3dx::fx {

// A render state of a pass, a sampler state of a sampler, or a sampler's texture.
struct StateAssignment {
    enum Kind : uint32_t { RenderState = 0, SamplerState = 1, SamplerTexture = 2 };
    uint32_t kind = RenderState;
    uint32_t state = 0; // D3DRS_ or D3DSAMP_ value
    uint32_t value = 0; // literal value (floats as their bits)
    std::string ref;    // a parameter whose value is taken when the pass is set; empty: the literal
    uint32_t line = 0;
};

struct Variable {
    std::string name;
    std::string semantic;
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 0; // 0: no array
    bool shared = false;
    // rows × columns × max(1, elements) words: float bits, int32 or BOOL.
    std::vector<uint32_t> data;
    std::string text; // strings
    std::vector<Variable> annotations;
    std::vector<StateAssignment> samplerStates;
    // A sampler declared ": register(sN)" reads the texture on device stage N
    // unless the effect gives it one; -1 for every other parameter.
    int32_t stage = -1;
    // A structure: its type's name and its members (numbers), in order; the
    // data holds the members' words one after the other, element by element.
    std::string typeName;
    std::vector<Variable> members;

    uint32_t count() const { return elements ? elements : 1; }
    // Words of one element: its components, or all words of a structure's members.
    uint32_t componentsPerElement() const {
        if (!isStruct()) {
            return rows * columns;
        }
        uint32_t n = 0;
        for (const Variable& m : members) {
            n += m.componentsPerElement() * m.count();
        }
        return n;
    }
    // Where a member's words start within one element of a structure.
    uint32_t memberOffset(size_t member) const {
        uint32_t n = 0;
        for (size_t i = 0; i < member && i < members.size(); ++i) {
            n += members[i].componentsPerElement() * members[i].count();
        }
        return n;
    }
    bool isStruct() const { return cls == D3DXPC_STRUCT; }
    bool isNumeric() const { return type == D3DXPT_BOOL || type == D3DXPT_INT || type == D3DXPT_FLOAT; }
    bool isTexture() const { return type >= D3DXPT_TEXTURE && type <= D3DXPT_TEXTURECUBE; }
    bool isSampler() const { return type >= D3DXPT_SAMPLER && type <= D3DXPT_SAMPLERCUBE; }
};

struct Pass {
    std::string name;
    std::vector<Variable> annotations;
    std::vector<StateAssignment> states;
    std::string vertexShader; // names of shader blocks; both empty: fixed function
    std::string pixelShader;
};

struct Technique {
    std::string name;
    std::vector<Variable> annotations;
    std::vector<Pass> passes;
};

struct Shader {
    enum Stage : uint32_t { Vertex = 0, Pixel = 1 };
    std::string name;
    uint32_t stage = Vertex;
    std::string code;
    uint32_t line = 1; // where the code starts in its file
};

struct EffectDescription {
    std::vector<Variable> structs; // declared structure types: name and members
    std::vector<Variable> parameters;
    std::vector<Technique> techniques;
    std::vector<Shader> shaders;
    std::string commonCode; // the glsl blocks, in order
    uint32_t commonLine = 1;

    const Shader* findShader(const std::string& name) const;
};

// Runs the preprocessor over a source. Lines keep their numbers within each
// file; files change at "#line N \"file\"" lines. False with the messages
// ("file(line): error: ...") on failure.
bool preprocess(const std::string& source, const std::string& fileName, const D3DXMACRO* defines,
                ID3DXInclude* include, std::string& out, std::string& errors);

// Parses preprocessed text.
bool parse(const std::string& text, EffectDescription& out, std::string& errors);

// The compiled form: "OFX1", then the description field by field. deserialize
// refuses anything that is not exactly such a block.
std::vector<uint8_t> serialize(const EffectDescription& description);
bool deserialize(const void* data, size_t size, EffectDescription& out);
bool isCompiledForm(const void* data, size_t size);

// preprocess + parse.
bool compileSource(const std::string& source, const std::string& fileName, const D3DXMACRO* defines,
                   ID3DXInclude* include, EffectDescription& out, std::string& errors);

// A source text as the compiler reads it: UTF-16LE with the mark FF FE is
// converted to code page 1252; a UTF-8 mark is dropped.
std::string sourceText(const void* data, size_t size);

} // namespace d3dx::fx
