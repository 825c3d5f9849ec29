// A checking effect: two copying passes, the first shrinking the image to
// a quarter by its pass annotations; and parameters for the constant-float
// blocks and the pixel-to-texel conversion.

#include "Post.fxh"

sampler2D s_Src = POST_POINT(g_Textur_SRC);

float2 g_PixelOffsets[2] = {2, 1, 400, 300};
float2 g_TexelOffsets[2] < string ConvertPixelsToTexels = "g_PixelOffsets"; >;
float2 g_TexelShort[1] < string ConvertPixelsToTexels = "g_PixelOffsets"; >;
float4 g_Block[2];
float2 g_TexelPair;

pixelshader PSCopy {
    in vec2 vUV;
    in vec2 vUV2;
    void main() {
        COLOR0 = texture(s_Src, vUV);
    }
}

technique RenderPost {
    pass Shrink < float fScaleX = 0.5; float fScaleY = 0.5; > { POST_PASS(PSCopy); }
    pass Again { POST_PASS(PSCopy); }
}
