// A heightmap terrain as a relief for checking its shape: no textures, a
// colour that climbs with the height from green through brown to white, lit
// by the sun through the vertex normals. Vertices are in world space.
//   t = clamp((y - g_ReliefRange.x) / (g_ReliefRange.y - g_ReliefRange.x), 0, 1)
//   base = t < 0.5 ? mix(low, middle, 2 t) : mix(middle, high, 2 t - 1)
//   colour = base * (ambient + diffuse * max(0, n . l))

float4x4 g_WorldViewProjection;
shared float3 g_LightDir = float3(0, 1, 0);
shared float4 g_LightDiffuse = float4(1, 1, 1, 1);
shared float4 g_LightAmbient = float4(0, 0, 0, 1);
float2 g_ReliefRange = float2(0, 10);

vertexshader VSRelief {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL) in vec3 inNormal;
    out vec3 vNormal;
    out float vHeight;
    void main() {
        vNormal = inNormal;
        vHeight = inPosition.y;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSRelief {
    in vec3 vNormal;
    in float vHeight;
    void main() {
        float t = clamp((vHeight - g_ReliefRange.x) / (g_ReliefRange.y - g_ReliefRange.x), 0.0, 1.0);
        vec3 low = vec3(0.25, 0.55, 0.2), middle = vec3(0.55, 0.4, 0.25), high = vec3(0.95, 0.95, 0.95);
        vec3 base = t < 0.5 ? mix(low, middle, 2.0 * t) : mix(middle, high, 2.0 * t - 1.0);
        vec3 n = normalize(vNormal);
        vec3 l = normalize(g_LightDir);
        vec3 light = g_LightAmbient.rgb + g_LightDiffuse.rgb * max(dot(n, l), 0.0);
        COLOR0 = vec4(base * light, 1.0);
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
        VertexShader = VSRelief;
        PixelShader = PSRelief;
    }
}
