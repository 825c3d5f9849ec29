// The linear depth of a box for the depth passes: the distance from the eye
// along the view ray, 0 at g_depth.x (near) and 1 at g_depth.y (far), in
// every channel (a 16-bit luminance target keeps it).

float4x4 g_WorldView;
float4x4 g_WorldViewProjection;
float2 g_depth = float2(0, 1);

vertexshader VSTiefe {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec3 vView;
    void main() {
        vView = (vec4(inPosition, 1.0) * g_WorldView).xyz;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSTiefe {
    in vec3 vView;
    void main() {
        float d = (length(vView) - g_depth.x) / (g_depth.y - g_depth.x);
        COLOR0 = vec4(clamp(d, 0.0, 1.0));
    }
}

technique RenderDepthLinear {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaBlendEnable = false;
        VertexShader = VSTiefe;
        PixelShader = PSTiefe;
    }
}
