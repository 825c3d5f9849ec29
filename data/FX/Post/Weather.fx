// Weather streaks: a streak pattern (the extra target's red, repeated) read
// stretched down by vector 3 y, moved with the eye (vector 4 x, y) and in
// time (vector 2 x, y per second), lays the streak colour (vector 1) over the
// current image by vector 1 w.

#include "Post.fxh"

sampler2D s_Src = POST_POINT(g_Textur_SRC);
sampler2D s_Streaks = sampler_state { Texture = <g_Textur_EXTRA>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Wrap; AddressV = Wrap; };

pixelshader PSWeather {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        vec2 uv = vec2(vUV2.x, vUV2.y / max(g_Vec4_Param3.y, 0.0001)) + g_Vec4_Param4.xy + g_Vec4_Param2.xy * g_time;
        float streak = texture(s_Streaks, uv).r;
        vec4 base = texture(s_Src, vUV);
        COLOR0 = vec4(mix(base.rgb, g_Vec4_Param1.rgb, g_Vec4_Param1.w * streak), base.a);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSWeather); }
}
