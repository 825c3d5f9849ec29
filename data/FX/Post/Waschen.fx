// One layer of the washing game's picture: the layer's image ("g_Static_DST")
// laid over the picture below it ("g_Static_SRC") as far as its mask
// ("g_Static_MSK") lets it, by the mask's alpha times the image's own alpha.
// The picture and the image are read texel for texel (the pass is drawn at
// their size); the mask is smaller and read through a linear filter, so the
// brush's edges come out soft. Where the mask is half way (the edge of
// a stroke) the picture lightens by float 1, as wet glass or fresh lime does.
// Straight alpha throughout: over a transparent picture the layer keeps its
// own colour.

#include "Post.fxh"

texture g_Static_SRC;
texture g_Static_DST;
texture g_Static_MSK;
sampler2D s_Below = POST_POINT(g_Static_SRC);
sampler2D s_Layer = POST_POINT(g_Static_DST);
sampler2D s_Mask = POST_LINEAR(g_Static_MSK);

pixelshader PSWaschen {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        vec4 below = texture(s_Below, vUV2);
        vec4 layer = texture(s_Layer, vUV2);
        float mask = texture(s_Mask, vUV2).a;
        float w = clamp(mask * layer.a, 0.0, 1.0);
        float a = w + below.a * (1.0 - w);
        vec3 rgb = a > 0.0 ? (layer.rgb * w + below.rgb * below.a * (1.0 - w)) / a : vec3(0.0);
        float wet = clamp(g_Float_Param1, 0.0, 1.0) * 4.0 * mask * (1.0 - mask);
        rgb = rgb + (vec3(1.0) - rgb) * wet;
        COLOR0 = vec4(rgb, a);
    }
}

technique RenderPost {
    pass P0 { POST_PASS(PSWaschen); }
}
