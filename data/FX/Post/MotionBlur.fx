// Motion blur: each pixel's place in the previous view, from its depth (the
// extra target's red), the inverse view-projection of this view (matrix 1)
// and the view-projection of the previous one (matrix 2); four samples of
// the current image along the way back, float 1 times 20 of it.

#include "Post.fxh"

sampler2D s_Src = POST_POINT(g_Textur_SRC);
sampler2D s_Depth = POST_POINT(g_Textur_EXTRA);

pixelshader PSMotionBlur {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        float depth = texture(s_Depth, vUV2).r;
        vec4 clip = vec4(vUV2.x * 2.0 - 1.0, 1.0 - vUV2.y * 2.0, depth, 1.0);
        vec4 world = clip * g_Matrix_Param1;
        world /= world.w;
        vec4 previous = world * g_Matrix_Param2;
        previous /= previous.w;
        vec2 previousUV = vec2(previous.x * 0.5 + 0.5, 0.5 - previous.y * 0.5);
        vec2 velocity = (vUV2 - previousUV) * g_Float_Param1 * 20.0;
        vec4 sum = vec4(0.0);
        for (int k = 0; k < 4; ++k) {
            sum += texture(s_Src, vUV - velocity * (float(k) / 4.0));
        }
        COLOR0 = sum / 4.0;
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSMotionBlur); }
}
