// A box of the world lit by the sun: flat faces in the object's mask colour,
//   colour = mask.rgb * (ambient + diffuse * max(0, n . l)), alpha = mask.a * g_Alpha,
// with n the face normal turned into the world and l the direction towards
// the sun. Matrices are Direct3D's row-vector matrices (v * M). The cull
// mode is the device's, so mirror passes can turn it.

float4x4 g_WorldViewProjection;
float4x4 g_WorldTransposeInv;
float3 g_LightDir = float3(0, 1, 0);
float4 g_LightDiffuse = float4(1, 1, 1, 1);
float4 g_LightAmbient = float4(0, 0, 0, 1);
float4 g_MaskColor = float4(1, 1, 1, 1);
float g_Alpha = 1;

vertexshader VSKiste {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL) in vec3 inNormal;
    out vec3 vNormal;
    void main() {
        // Normals turn with the transposed inverse of the world matrix.
        vNormal = (vec4(inNormal, 0.0) * g_WorldTransposeInv).xyz;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSKiste {
    in vec3 vNormal;
    void main() {
        vec3 n = normalize(vNormal);
        vec3 l = normalize(g_LightDir);
        vec3 light = g_LightAmbient.rgb + g_LightDiffuse.rgb * max(dot(n, l), 0.0);
        COLOR0 = vec4(g_MaskColor.rgb * light, g_MaskColor.a * g_Alpha);
    }
}

technique Render {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaTestEnable = false;
        VertexShader = VSKiste;
        PixelShader = PSKiste;
    }
}
