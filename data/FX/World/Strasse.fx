// A street: each profile piece in its material colour, times its diffuse
// texture when it has one, lit by the sun through the vertex normals turned
// into the world. Matrices are Direct3D's row-vector matrices (v * M).
//   colour = (texture or 1) * g_materialcolor * g_MaskColor * (ambient + diffuse * max(0, n . l))

float4x4 g_World;
float4x4 g_WorldViewProjection;
shared float3 g_LightDir = float3(0, 1, 0);
shared float4 g_LightDiffuse = float4(1, 1, 1, 1);
shared float4 g_LightAmbient = float4(0, 0, 0, 1);
float4 g_MaskColor = float4(1, 1, 1, 1);
float4 g_materialcolor = float4(1, 1, 1, 1);
bool g_useDiffTextur = false;

texture g_Textur;

sampler2D s_Diffuse = sampler_state {
    Texture = <g_Textur>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Wrap; AddressV = Wrap;
};

vertexshader VSStrasse {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL) in vec3 inNormal;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    out vec3 vNormal;
    out vec2 vUV;
    void main() {
        vNormal = (vec4(inNormal, 0.0) * g_World).xyz;
        vUV = inUV;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSStrasse {
    in vec3 vNormal;
    in vec2 vUV;
    void main() {
        vec3 base = g_materialcolor.rgb * g_MaskColor.rgb;
        if (g_useDiffTextur)
            base *= texture(s_Diffuse, vUV).rgb;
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
        VertexShader = VSStrasse;
        PixelShader = PSStrasse;
    }
}
