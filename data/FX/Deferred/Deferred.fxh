// Shared by the deferred stage's effects: the G-buffer (colour, normal,
// depth as z / w, misc), the view of the frame and the light's values, the
// full-screen quad and the way back from a pixel to the world point seen
// there. Matrices are Direct3D's row-vector matrices (v * M).

texture colorMap;
texture normalMap;
texture depthMap;
texture miscMap;
float4x4 InvertViewProjection;
float3 cameraPosition;
float2 halfPixel;

float lightIntensity = 1;
float4 lightColor = float4(1, 1, 1, 1);
float4 lightAmbientColor = float4(0, 0, 0, 0);
float3 shadowDenisty = float3(1, 0, 0);
float2 lightSpecularMulti = float2(1, 1);
int g_ShadowMapSize = 512;

#define GBUFFER_POINT(tex) sampler_state { Texture = <tex>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = Clamp; }

sampler2D s_Colour = GBUFFER_POINT(colorMap);
sampler2D s_Normal = GBUFFER_POINT(normalMap);
sampler2D s_Depth = GBUFFER_POINT(depthMap);
sampler2D s_Misc = GBUFFER_POINT(miscMap);

vertexshader VSQuad {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    out vec2 vUV;
    void main() {
        gl_Position = ostrelPretransformed(inPosition);
        vUV = inUV;
    }
}

glsl {
// The clip-space x and y of the pixel whose texel centre is uv: pixels are
// sampled at their integer coordinates, half a texel before the centre.
vec2 ndcOfTexel(vec2 uv) {
    vec2 size = vec2(textureSize(s_Depth, 0));
    return vec2(uv.x * 2.0 - 1.0 - 1.0 / size.x, 1.0 - uv.y * 2.0 + 1.0 / size.y);
}

vec3 worldAt(vec2 ndc, float z) {
    vec4 p = vec4(ndc, z, 1.0) * InvertViewProjection;
    return p.xyz / p.w;
}

// The light a point gets from a source in direction l (towards the light), attenuated.
vec3 lightTerm(vec3 n, vec3 l, float attenuation, float lit) {
    float shadow = 1.0 - shadowDenisty.x * (1.0 - lit);
    return lightIntensity * attenuation * (lightColor.rgb * max(dot(n, l), 0.0) * shadow + lightAmbientColor.rgb);
}
}

#define LIGHT_PASS(vs, ps) ZEnable = false; ZWriteEnable = false; VertexShader = vs; PixelShader = ps
