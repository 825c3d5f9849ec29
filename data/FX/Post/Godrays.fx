// God rays: eight samples of the current image on the way towards the
// light's place on the screen (vector 1 x, y), the k-th one k/8 of the
// length (float 4) along it, weighed down by float 2 per step, added in the
// ray colour (vector 5) times the strength (float 1).

#include "Post.fxh"

sampler2D s_Src = POST_POINT(g_Textur_SRC);

pixelshader PSGodrays {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        vec2 toLight = g_Vec4_Param1.xy - vUV;
        vec4 sum = vec4(0.0);
        float weight = 1.0;
        for (int k = 1; k <= 8; ++k) {
            sum += texture(s_Src, vUV + toLight * (float(k) / 8.0) * g_Float_Param4) * weight;
            weight *= g_Float_Param2;
        }
        vec4 base = texture(s_Src, vUV);
        COLOR0 = vec4(base.rgb + g_Vec4_Param5.rgb * g_Float_Param1 * sum.rgb / 8.0, base.a);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSGodrays); }
}
