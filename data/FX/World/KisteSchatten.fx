// A box that receives shadows: lit as Kiste.fx, but where the shadow map of
// the light holds something nearer to the light than this point, only the
// ambient light reaches it. g_ViewToLightProj takes a point of the camera's
// view space into the light's clip space.

float4x4 g_WorldView;
float4x4 g_WorldViewProjection;
float4x4 g_WorldTransposeInv;
float4x4 g_ViewToLightProj;
float3 g_LightDir = float3(0, 1, 0);
float4 g_LightDiffuse = float4(1, 1, 1, 1);
float4 g_LightAmbient = float4(0, 0, 0, 1);
float4 g_MaskColor = float4(1, 1, 1, 1);
float g_Alpha = 1;
texture g_ShadowTexture;
sampler2D s_Shadow = sampler_state {
    Texture = <g_ShadowTexture>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

vertexshader VSSchatten {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL) in vec3 inNormal;
    out vec3 vNormal;
    out vec4 vLight;
    void main() {
        vNormal = (vec4(inNormal, 0.0) * g_WorldTransposeInv).xyz;
        vLight = (vec4(inPosition, 1.0) * g_WorldView) * g_ViewToLightProj;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSSchatten {
    in vec3 vNormal;
    in vec4 vLight;
    void main() {
        vec3 p = vLight.xyz / vLight.w;
        // Texture rows run from the top: v grows downwards.
        vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
        float stored = texture(s_Shadow, uv).r;
        bool inside = uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0 && p.z <= 1.0;
        // A relative bias: the light projection may scale its depth range.
        float lit = (inside && stored < p.z * 0.998) ? 0.0 : 1.0;
        vec3 n = normalize(vNormal);
        vec3 l = normalize(g_LightDir);
        vec3 light = g_LightAmbient.rgb + lit * g_LightDiffuse.rgb * max(dot(n, l), 0.0);
        COLOR0 = vec4(g_MaskColor.rgb * light, g_MaskColor.a * g_Alpha);
    }
}

technique RenderShadow {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        VertexShader = VSSchatten;
        PixelShader = PSSchatten;
    }
}
