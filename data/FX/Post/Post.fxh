// Shared by the post effects: the chain's images, the numbered parameters
// and the full-screen quad. The quad's first texture coordinates cover the
// valid part of the source, its second the whole target.

texture g_Textur_SRC;
texture g_Textur_ORG;
texture g_Textur_EXTRA;
float g_time;
float3 g_ZminMaxQuo;

float4 g_Vec4_Param1;
float4 g_Vec4_Param2;
float4 g_Vec4_Param3;
float4 g_Vec4_Param4;
float4 g_Vec4_Param5;
float g_Float_Param1;
float g_Float_Param2;
float g_Float_Param3;
float g_Float_Param4;
float g_Float_Param5;
float4x4 g_Matrix_Param1;
float4x4 g_Matrix_Param2;

#define POST_POINT(tex) sampler_state { Texture = <tex>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = Clamp; }
#define POST_LINEAR(tex) sampler_state { Texture = <tex>; MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp; }

vertexshader VSPost {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    layout(location = OSTREL_TEXCOORD1) in vec2 inUV2;
    out vec2 vUV;
    out vec2 vUV2;
    void main() {
        gl_Position = ostrelPretransformed(inPosition);
        vUV = inUV;
        vUV2 = inUV2;
    }
}

#define POST_PASS(ps) ZEnable = false; ZWriteEnable = false; AlphaBlendEnable = false; CullMode = None; VertexShader = VSPost; PixelShader = ps
