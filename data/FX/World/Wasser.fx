// A mirroring water surface: the image of the scene mirrored at its plane,
// looked up where this point lies on screen (g_TexProj: world x view x
// projection x bias), tinted by the mask colour.

float4x4 g_WorldViewProjection;
float4x4 g_TexProj;
float4 g_MaskColor = float4(1, 1, 1, 1);
texture g_ReflectionMap;
sampler2D s_Reflection = sampler_state {
    Texture = <g_ReflectionMap>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};

vertexshader VSWasser {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec4 vTex;
    void main() {
        vTex = vec4(inPosition, 1.0) * g_TexProj;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSWasser {
    in vec4 vTex;
    void main() {
        vec2 uv = vTex.xy / vTex.w;
        // The bias keeps the clip space's upward y; rows run downwards.
        uv.y = 1.0 - uv.y;
        COLOR0 = vec4(texture(s_Reflection, uv).rgb * g_MaskColor.rgb, 1.0);
    }
}

technique Render {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaBlendEnable = false;
        VertexShader = VSWasser;
        PixelShader = PSWasser;
    }
}
