// Depth of field: the current image blurred (3 x 3 texels) where the linear
// depth in the extra target's red lies away from the focal plane. Float 1 is
// the focal plane in the depth's range, vector 1 x the largest blur and
// vector 1 y how fast the blur grows with the distance from the plane.

#include "Post.fxh"

sampler2D s_Src = POST_POINT(g_Textur_SRC);
sampler2D s_Depth = POST_POINT(g_Textur_EXTRA);

pixelshader PSDof {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        ivec2 size = textureSize(s_Src, 0);
        ivec2 p = ivec2(vUV * vec2(size));
        vec4 blur = vec4(0.0);
        for (int y = -1; y <= 1; ++y) {
            for (int x = -1; x <= 1; ++x) {
                blur += texelFetch(s_Src, clamp(p + ivec2(x, y), ivec2(0), size - 1), 0);
            }
        }
        blur /= 9.0;
        vec4 sharp = texture(s_Src, vUV);
        float depth = texture(s_Depth, vUV2).r;
        float amount = clamp(abs(depth - g_Float_Param1) * g_Vec4_Param1.y, 0.0, g_Vec4_Param1.x);
        COLOR0 = mix(sharp, blur, amount);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSDof); }
}
