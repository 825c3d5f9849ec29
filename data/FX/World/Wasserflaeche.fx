// A water surface in the water pass: waves of one sine along x and one along
// z bend its normal, the view through the surface (refraction map) and the
// mirror image (reflection map) are looked up where the point lies on screen
// (g_TexProj), shifted by the bent normal, and mixed by Fresnel's term. The
// sun adds its glint. With p the point in the world, e the eye, l the
// direction towards the sun and F the Fresnel factor:
//   phase = p.xz * g_tiling_wave + g_time * g_geschwindigkeit
//   n = normalize(-h.x t.x cos(phase.x), 1, -h.y t.y cos(phase.y))    (h = g_height_wave, t = g_tiling_wave)
//   v = normalize(e - p), r0 = ((1 - F) / (1 + F))^2
//   fresnel = r0 + (1 - r0) (1 - max(n . v, 0))^5
//   under = mix(refraction x g_WaterColor.rgb, g_WaterFogColor.rgb, g_WaterFogColor.a)
//   colour = mix(under, reflection, fresnel) + g_Ks max(reflect(-v, n) . l, 0)^g_SpecExpon x sun
// The maps are shifted by n.xz x 0.04 x g_tiling (the reflection one way, the
// refraction the other). Matrices are Direct3D's row-vector matrices (v * M).
// Compiled with EIS the surface is ice: Fresnel's term is scaled by
// g_colorlerp.y, the surface texture (g_Textur, one repeat every 8 units)
// covers the result by g_colorlerp.x and the glint is scaled by g_colorlerp.z.

float4x4 g_World;
float4x4 g_WorldViewProjection;
float4x4 g_ViewInv;
float4x4 g_TexProj;
shared float3 g_LightDir = float3(0, 1, 0);
shared float4 g_LightDiffuse = float4(1, 1, 1, 1);
float2 g_tiling_wave = float2(10, 10);
float2 g_height_wave = float2(0, 0);
float2 g_geschwindigkeit = float2(0, 0);
float2 g_tiling = float2(1, 1);
float g_time = 0;
float g_FresnelFaktor = 1.33;
float g_SpecExpon = 55;
float g_Ks = 0;
float4 g_WaterColor = float4(0.6, 0.72, 1, 1);
float4 g_WaterFogColor = float4(0.71, 0.75, 0.85, 0.25);

#ifdef EIS
float3 g_colorlerp = float3(0.8, 0.8, 0.25);
texture g_Textur;
sampler2D s_Surface = sampler_state {
    Texture = <g_Textur>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap;
};
#endif

texture g_ReflectionMap;
texture g_RefractionMap;
sampler2D s_Reflection = sampler_state {
    Texture = <g_ReflectionMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp;
};
sampler2D s_Refraction = sampler_state {
    Texture = <g_RefractionMap>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp;
};

vertexshader VSWasserflaeche {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec3 vWorld;
    out vec4 vTex;
    void main() {
        vWorld = (vec4(inPosition, 1.0) * g_World).xyz;
        vTex = vec4(inPosition, 1.0) * g_TexProj;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSWasserflaeche {
    in vec3 vWorld;
    in vec4 vTex;
    void main() {
        vec2 phase = vWorld.xz * g_tiling_wave + g_time * g_geschwindigkeit;
        vec3 n = normalize(vec3(-g_height_wave.x * g_tiling_wave.x * cos(phase.x), 1.0,
                                -g_height_wave.y * g_tiling_wave.y * cos(phase.y)));
        vec3 eye = (vec4(0.0, 0.0, 0.0, 1.0) * g_ViewInv).xyz;
        vec3 v = normalize(eye - vWorld);
        float r0 = (1.0 - g_FresnelFaktor) / (1.0 + g_FresnelFaktor);
        r0 *= r0;
        float fresnel = r0 + (1.0 - r0) * pow(1.0 - max(dot(n, v), 0.0), 5.0);
        vec2 uv = vTex.xy / vTex.w;
        // The bias keeps the clip space's upward y; rows run downwards.
        uv.y = 1.0 - uv.y;
        vec2 shift = n.xz * 0.04 * g_tiling;
        vec3 reflection = texture(s_Reflection, uv + shift).rgb;
        vec3 refraction = texture(s_Refraction, uv - shift).rgb;
        vec3 under = mix(refraction * g_WaterColor.rgb, g_WaterFogColor.rgb, g_WaterFogColor.a);
        vec3 l = normalize(g_LightDir);
        float glint = g_Ks * pow(max(dot(reflect(-v, n), l), 0.0), g_SpecExpon);
#ifdef EIS
        vec3 surface = texture(s_Surface, vWorld.xz * 0.125).rgb;
        vec3 ice = mix(mix(under, reflection, fresnel * g_colorlerp.y), surface, g_colorlerp.x);
        COLOR0 = vec4(ice + glint * g_colorlerp.z * g_LightDiffuse.rgb, 1.0);
#else
        COLOR0 = vec4(mix(under, reflection, fresnel) + glint * g_LightDiffuse.rgb, 1.0);
#endif
    }
}

technique RenderWater {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaTestEnable = false;
        AlphaBlendEnable = false;
        VertexShader = VSWasserflaeche;
        PixelShader = PSWasserflaeche;
    }
}
