// Empties the G-buffer: no colour (alpha 0 marks where nothing was drawn),
// no normal, the far depth, nothing in misc.

#include "Deferred.fxh"

pixelshader PSClear {
    in vec2 vUV;
    void main() {
        COLOR0 = vec4(0.0);
        COLOR1 = vec4(0.0);
        COLOR2 = vec4(1.0);
        COLOR3 = vec4(0.0);
    }
}

technique Technique_3Rts {
    pass P0 {
        ZEnable = false;
        ZWriteEnable = false;
        AlphaBlendEnable = false;
        CullMode = None;
        VertexShader = VSQuad;
        PixelShader = PSClear;
    }
}
