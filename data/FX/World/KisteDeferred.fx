// A box into the deferred stage's four targets at once:
//   COLOR0 colour: the mask colour, alpha 1 where something was drawn;
//   COLOR1 normal: the world normal as n * 0.5 + 0.5;
//   COLOR2 depth: z / w of the camera's clip space (a float target);
//   COLOR3 misc: red the share of the colour that glows by itself.

float4x4 g_WorldViewProjection;
float4x4 g_WorldTransposeInv;
float4 g_MaskColor = float4(1, 1, 1, 1);
float g_Emissive = 0;

vertexshader VSKisteDeferred {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_NORMAL) in vec3 inNormal;
    out vec3 vNormal;
    out vec2 vDepth;
    void main() {
        vNormal = (vec4(inNormal, 0.0) * g_WorldTransposeInv).xyz;
        vec4 clip = vec4(inPosition, 1.0) * g_WorldViewProjection;
        vDepth = clip.zw;
        gl_Position = ostrelFromD3D(clip);
    }
}

pixelshader PSKisteDeferred {
    in vec3 vNormal;
    in vec2 vDepth;
    void main() {
        vec3 n = normalize(vNormal);
        COLOR0 = vec4(g_MaskColor.rgb, 1.0);
        COLOR1 = vec4(n * 0.5 + 0.5, 1.0);
        COLOR2 = vec4(vDepth.x / vDepth.y);
        COLOR3 = vec4(g_Emissive, 0.0, 0.0, 1.0);
    }
}

technique Render_Deferred_3Rts {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        VertexShader = VSKisteDeferred;
        PixelShader = PSKisteDeferred;
    }
}
