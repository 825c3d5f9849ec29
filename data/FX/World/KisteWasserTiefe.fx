// The water pass's depth view of a box: how far the view ray runs below the
// water surface (height g_fWaterHeight) to reach this point, as a share of
// g_MaxWaterRefracDepth (1 at that depth and beyond), in red; green 1 marks
// the view as drawn. The water effect reads what lies below the surface
// through the water in proportion to 1 - red; a cleared view (white) and a
// missing one (black) both show only the mirror image.

float4x4 g_World;
float4x4 g_WorldViewProjection;
float g_fWaterHeight = 0;
float g_MaxWaterRefracDepth = 1;
float3 g_CameraPos = float3(0, 0, 0);

vertexshader VSWasserTiefe {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec3 vWorld;
    void main() {
        vWorld = (vec4(inPosition, 1.0) * g_World).xyz;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSWasserTiefe {
    in vec3 vWorld;
    void main() {
        float below = max(g_fWaterHeight - vWorld.y, 0.0);
        float drop = g_CameraPos.y - vWorld.y;
        float seen = length(vWorld - g_CameraPos);
        // From an eye above the water only the part of the ray below the
        // surface counts; from below it, all of it.
        float path = drop > below ? seen * below / drop : seen;
        float depth = clamp(path / max(g_MaxWaterRefracDepth, 0.0001), 0.0, 1.0);
        COLOR0 = vec4(depth, 1.0, 0.0, 1.0);
    }
}

technique RenderWaterDepth {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        AlphaBlendEnable = false;
        VertexShader = VSWasserTiefe;
        PixelShader = PSWasserTiefe;
    }
}
