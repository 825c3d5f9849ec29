// Blends a source towards a destination by a mask. Each of the three comes
// from a kind (float 1 to 3): 0 its colour (vector 1 to 3), 1 its static
// image ("g_Static_SRC", "g_Static_DST", "g_Static_MSK"), 2 the original
// image, 3 the chain's current image. Vector 4 inverts source, destination
// and mask (x, y, z) and swaps source and destination (w); vector 5 x, y, z
// overwrite their alpha when not negative; vector 5 w below 0 weighs by the
// mask's alpha alone, else by its alpha times its brightness. Float 4 lays
// the result over the current image by its alpha.

#include "Post.fxh"

texture g_Static_SRC;
texture g_Static_DST;
texture g_Static_MSK;
sampler2D s_Actual = POST_POINT(g_Textur_SRC);
sampler2D s_Original = POST_POINT(g_Textur_ORG);
sampler2D s_StaticSrc = POST_POINT(g_Static_SRC);
sampler2D s_StaticDst = POST_POINT(g_Static_DST);
sampler2D s_StaticMsk = POST_POINT(g_Static_MSK);

pixelshader PSMask {
    in vec2 vUV;
    in vec2 vUV2;
    vec4 pick(float kind, vec4 colour, vec4 image, vec2 uv) {
        int k = int(kind + 0.5);
        if (k == 1) {
            return image;
        }
        if (k == 2) {
            return texture(s_Original, vUV2);
        }
        if (k == 3) {
            return texture(s_Actual, uv);
        }
        return colour;
    }
    void main() {
        vec4 src = pick(g_Float_Param1, g_Vec4_Param1, texture(s_StaticSrc, vUV2), vUV);
        vec4 dst = pick(g_Float_Param2, g_Vec4_Param2, texture(s_StaticDst, vUV2), vUV);
        vec4 msk = pick(g_Float_Param3, g_Vec4_Param3, texture(s_StaticMsk, vUV2), vUV);
        if (g_Vec4_Param4.x > 0.5) src = vec4(1.0) - src;
        if (g_Vec4_Param4.y > 0.5) dst = vec4(1.0) - dst;
        if (g_Vec4_Param4.z > 0.5) msk = vec4(1.0) - msk;
        if (g_Vec4_Param5.x >= 0.0) src.a = g_Vec4_Param5.x;
        if (g_Vec4_Param5.y >= 0.0) dst.a = g_Vec4_Param5.y;
        if (g_Vec4_Param5.z >= 0.0) msk.a = g_Vec4_Param5.z;
        if (g_Vec4_Param4.w > 0.5) {
            vec4 t = src;
            src = dst;
            dst = t;
        }
        float weight = g_Vec4_Param5.w < 0.0 ? msk.a : msk.a * dot(msk.rgb, vec3(0.299, 0.587, 0.114));
        vec4 result = mix(src, dst, weight);
        if (g_Float_Param4 > 0.5) {
            vec4 under = texture(s_Actual, vUV);
            result = vec4(mix(under.rgb, result.rgb, result.a), 1.0 - (1.0 - under.a) * (1.0 - result.a));
        }
        COLOR0 = result;
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSMask); }
}
