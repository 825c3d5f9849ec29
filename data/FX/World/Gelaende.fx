// A heightmap terrain lit by the sun: four texture layers mixed by the blend
// map (red, green, blue, alpha weigh layers 0 to 3), each repeated g_texscale03
// times across the terrain near the camera and g_texscale03_far times far from
// it, blended between the distances of g_nearfarblend; the colour map over the
// whole terrain tints the mix. Vertices are in world space; matrices are
// Direct3D's row-vector matrices (v * M).
//   colour = layers * colour map * (ambient + diffuse * max(0, n . l))

float4x4 g_WorldViewProjection;
float4x4 g_WorldViewInv;
shared float3 g_LightDir = float3(0, 1, 0);
shared float4 g_LightDiffuse = float4(1, 1, 1, 1);
shared float4 g_LightAmbient = float4(0, 0, 0, 1);
float4 g_MaskColor = float4(1, 1, 1, 1);
float4 g_texscale03 = float4(1, 1, 1, 1);
float4 g_texscale03_far = float4(0.1, 0.1, 0.1, 0.1);
float2 g_nearfarblend = float2(5, 20);

texture g_Textur0;
texture g_Textur1;
texture g_Textur2;
texture g_Textur3;
texture g_TexturLM;
texture g_TexturBlend03;

#define LAYER_FILTER MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap
#define MAP_FILTER MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp

sampler2D s_Layer0 = sampler_state { Texture = <g_Textur0>; LAYER_FILTER; };
sampler2D s_Layer1 = sampler_state { Texture = <g_Textur1>; LAYER_FILTER; };
sampler2D s_Layer2 = sampler_state { Texture = <g_Textur2>; LAYER_FILTER; };
sampler2D s_Layer3 = sampler_state { Texture = <g_Textur3>; LAYER_FILTER; };
sampler2D s_ColourMap = sampler_state { Texture = <g_TexturLM>; MAP_FILTER; };
sampler2D s_Blend = sampler_state { Texture = <g_TexturBlend03>; MAP_FILTER; };

vertexshader VSGelaende {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL) in vec3 inNormal;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    out vec3 vNormal;
    out vec2 vUV;
    out float vDistance;
    void main() {
        vNormal = inNormal;
        vUV = inUV;
        // The eye: the view space's origin taken back into the world.
        vec3 eye = (vec4(0.0, 0.0, 0.0, 1.0) * g_WorldViewInv).xyz;
        vDistance = length(inPosition - eye);
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSGelaende {
    in vec3 vNormal;
    in vec2 vUV;
    in float vDistance;
    vec3 layer(sampler2D s, vec2 uv, float nearScale, float farScale, float far) {
        return mix(texture(s, uv * nearScale).rgb, texture(s, uv * farScale).rgb, far);
    }
    void main() {
        float far = clamp((vDistance - g_nearfarblend.x) / max(g_nearfarblend.y - g_nearfarblend.x, 0.0001), 0.0, 1.0);
        vec4 w = texture(s_Blend, vUV);
        vec3 mixed = w.r * layer(s_Layer0, vUV, g_texscale03.x, g_texscale03_far.x, far)
                   + w.g * layer(s_Layer1, vUV, g_texscale03.y, g_texscale03_far.y, far)
                   + w.b * layer(s_Layer2, vUV, g_texscale03.z, g_texscale03_far.z, far)
                   + w.a * layer(s_Layer3, vUV, g_texscale03.w, g_texscale03_far.w, far);
        vec3 n = normalize(vNormal);
        vec3 l = normalize(g_LightDir);
        vec3 light = g_LightAmbient.rgb + g_LightDiffuse.rgb * max(dot(n, l), 0.0);
        COLOR0 = vec4(mixed * texture(s_ColourMap, vUV).rgb * g_MaskColor.rgb * light, 1.0);
    }
}

technique Render {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaTestEnable = false;
        AlphaBlendEnable = false;
        VertexShader = VSGelaende;
        PixelShader = PSGelaende;
    }
}
