// The chain's current image as it is; with pass annotations it shrinks the
// image step by step.

#include "Post.fxh"

sampler2D s_Src = POST_POINT(g_Textur_SRC);

pixelshader PSCopy {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        COLOR0 = texture(s_Src, vUV);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSCopy); }
}
