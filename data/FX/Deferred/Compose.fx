// The deferred image: where the G-buffer holds something, its colour times
// the light gathered there; elsewhere the forward stage's image unchanged.

#include "Deferred.fxh"

texture lightMap;
texture forwardMap;
sampler2D s_Light = GBUFFER_POINT(lightMap);
sampler2D s_Forward = GBUFFER_POINT(forwardMap);

pixelshader PSCompose {
    in vec2 vUV;
    void main() {
        vec4 albedo = texture(s_Colour, vUV);
        if (albedo.a < 0.5) {
            COLOR0 = texture(s_Forward, vUV);
        } else {
            COLOR0 = vec4(albedo.rgb * texture(s_Light, vUV).rgb, 1.0);
        }
    }
}

technique Compose {
    pass P0 {
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
        VertexShader = VSQuad;
        PixelShader = PSCompose;
    }
}
