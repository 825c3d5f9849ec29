// What glows by itself: the colour times the misc target's red share.

#include "Deferred.fxh"

pixelshader PSEmissive {
    in vec2 vUV;
    void main() {
        COLOR0 = vec4(texture(s_Colour, vUV).rgb * texture(s_Misc, vUV).r, 0.0);
    }
}

technique EmissiveLight {
    pass P0 { LIGHT_PASS(VSQuad, PSEmissive); }
}
