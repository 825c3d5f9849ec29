// A sun disc over the current image, for the developers' viewer: centre at
// vector 1 x, y (texture coordinates), radius vector 1 z (in heights of the
// image), width over height vector 1 w; the disc in vector 5's colour, its
// rim softened over the outer tenth of the radius.

#include "Post.fxh"

sampler2D s_Src = POST_POINT(g_Textur_SRC);

pixelshader PSSunDisc {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        vec2 d = (vUV2 - g_Vec4_Param1.xy) * vec2(g_Vec4_Param1.w, 1.0);
        float r = length(d) / max(g_Vec4_Param1.z, 1e-5);
        float inside = 1.0 - smoothstep(0.9, 1.0, r);
        vec4 base = texture(s_Src, vUV);
        COLOR0 = vec4(mix(base.rgb, g_Vec4_Param5.rgb, inside), base.a);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSSunDisc); }
}
