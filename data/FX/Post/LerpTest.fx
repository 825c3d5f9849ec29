// A checking effect: the static source blended towards the static
// destination by the mask's alpha, texel by texel.

#include "Post.fxh"

texture g_Static_SRC;
texture g_Static_DST;
texture g_Static_MSK;
sampler2D s_Src = POST_POINT(g_Static_SRC);
sampler2D s_Dst = POST_POINT(g_Static_DST);
sampler2D s_Msk = POST_POINT(g_Static_MSK);

pixelshader PSLerp {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        vec4 src = texture(s_Src, vUV);
        vec4 dst = texture(s_Dst, vUV);
        COLOR0 = mix(src, dst, texture(s_Msk, vUV).a);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSLerp); }
}
