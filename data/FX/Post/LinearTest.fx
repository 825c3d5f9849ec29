// A checking effect: the static source through a linear filter, so a quad
// that missed the texel centres by half a texel would blend neighbours.

#include "Post.fxh"

texture g_Static_SRC;
sampler2D s_Src = POST_LINEAR(g_Static_SRC);

pixelshader PSLinear {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        COLOR0 = texture(s_Src, vUV);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSLinear); }
}
