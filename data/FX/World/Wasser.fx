// A water surface: the image of the scene mirrored at its plane, and where
// the water pass drew what lies below it, that view seen through the water:
// the clearer the shallower the water along the view ray (its depth view:
// red the share of the greatest depth one sees through, green 1 where
// drawn). All three are looked up where this point lies on screen
// (g_TexProj: world x view x projection x bias) and tinted by the mask
// colour. Without the views below (a mirror, low water quality) the maps are
// empty and read black: the mirror image alone.

float4x4 g_WorldViewProjection;
float4x4 g_TexProj;
float4 g_MaskColor = float4(1, 1, 1, 1);
texture g_ReflectionMap;
texture g_RefractionMap;
texture g_DepthMap;
sampler2D s_Reflection = sampler_state {
    Texture = <g_ReflectionMap>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};
sampler2D s_Refraction = sampler_state {
    Texture = <g_RefractionMap>;
    MinFilter = Point;
    MagFilter = Point;
    MipFilter = None;
    AddressU = Clamp;
    AddressV = Clamp;
};
sampler2D s_Depth = sampler_state {
    Texture = <g_DepthMap>;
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
        vec3 mirrored = texture(s_Reflection, uv).rgb;
        vec3 below = texture(s_Refraction, uv).rgb;
        vec2 depth = texture(s_Depth, uv).rg;
        float clarity = depth.g * (1.0 - depth.r);
        COLOR0 = vec4(mix(mirrored, below, clarity) * g_MaskColor.rgb, 1.0);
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
