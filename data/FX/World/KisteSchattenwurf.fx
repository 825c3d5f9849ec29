// What a box writes into a shadow map: the depth of the light's clip space
// (z / w) in a float target; the receivers compare against it.

float4x4 g_WorldViewProjection;

vertexshader VSWurf {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec2 vDepth;
    void main() {
        vec4 clip = vec4(inPosition, 1.0) * g_WorldViewProjection;
        vDepth = clip.zw;
        gl_Position = ostrelFromD3D(clip);
    }
}

pixelshader PSWurf {
    in vec2 vDepth;
    void main() {
        COLOR0 = vec4(vDepth.x / vDepth.y);
    }
}

technique RenderDepth {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaBlendEnable = false;
        VertexShader = VSWurf;
        PixelShader = PSWurf;
    }
}
