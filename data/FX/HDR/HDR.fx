// The HDR chain's passes: scale down, luminance down to one texel and its
// adaptation over time, bright pass, blurs for bloom and star glare, the
// star lines and their merge, and the final tone mapping. Every pass draws a
// pretransformed quad; the chain binds its images to the device stages.

float2 g_avSampleOffsets[16];
float4 g_avSampleWeights[16];
float g_fElapsedTime = 0.0;
float g_fMiddleGray = 1.0;
float g_fBloomScale = 1.0;
float g_fStarScale = 0.5;
float g_fMinLuminance = 0.0;
float g_fMaxLuminance = 3.4e38;
float g_fBrightThreshold = 5.0;
float g_fBrightOffset = 10.0;
int g_iToneMapType = 1;
bool g_bEnableBlueShift = false;

sampler2D s_Stage0 : register(s0);
sampler2D s_Stage1 : register(s1);
sampler2D s_Stage2 : register(s2);
sampler2D s_Stage3 : register(s3);
sampler2D s_Stage4 : register(s4);
sampler2D s_Stage5 : register(s5);
sampler2D s_Stage6 : register(s6);
sampler2D s_Stage7 : register(s7);

glsl {
    // Luminance of linear RGB, and the small term that keeps log() finite.
    const vec3 kLuminance = vec3(0.2125, 0.7154, 0.0721);
    const float kLogDelta = 0.0001;
    // How fast the eye follows: the share of the way per second is 1 - exp(-t * rate).
    const float kAdaptRate = 1.0;
    // The colour a dim scene shifts to when blue shift is on.
    const vec3 kBlueShift = vec3(1.05, 0.97, 1.27);
}

#define HDR_PASS(ps) ZEnable = false; ZWriteEnable = false; AlphaBlendEnable = false; CullMode = None; VertexShader = VSQuad; PixelShader = ps

vertexshader VSQuad {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    out vec2 vUV;
    void main() {
        gl_Position = ostrelPretransformed(inPosition);
        vUV = inUV;
    }
}

pixelshader PSDownScale4x4 {
    in vec2 vUV;
    void main() {
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 16; ++i) {
            sum += texture(s_Stage0, vUV + g_avSampleOffsets[i]);
        }
        COLOR0 = sum / 16.0;
    }
}

pixelshader PSDownScale2x2 {
    in vec2 vUV;
    void main() {
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 4; ++i) {
            sum += texture(s_Stage0, vUV + g_avSampleOffsets[i]);
        }
        COLOR0 = sum / 4.0;
    }
}

// Mean of log luminance over nine taps.
pixelshader PSSampleAvgLum {
    in vec2 vUV;
    void main() {
        float sum = 0.0;
        for (int i = 0; i < 9; ++i) {
            vec3 c = texture(s_Stage0, vUV + g_avSampleOffsets[i]).rgb;
            sum += log(dot(max(c, vec3(0.0)), kLuminance) + kLogDelta);
        }
        sum /= 9.0;
        COLOR0 = vec4(sum, sum, 0.0, 1.0);
    }
}

pixelshader PSResampleAvgLum {
    in vec2 vUV;
    void main() {
        float sum = 0.0;
        for (int i = 0; i < 16; ++i) {
            sum += texture(s_Stage0, vUV + g_avSampleOffsets[i]).r;
        }
        sum /= 16.0;
        COLOR0 = vec4(sum, sum, 0.0, 1.0);
    }
}

// The last level turns the mean of logs back into a luminance.
pixelshader PSResampleAvgLumExp {
    in vec2 vUV;
    void main() {
        float sum = 0.0;
        for (int i = 0; i < 16; ++i) {
            sum += texture(s_Stage0, vUV + g_avSampleOffsets[i]).r;
        }
        float lum = exp(sum / 16.0);
        COLOR0 = vec4(lum, lum, 0.0, 1.0);
    }
}

// Stage 0 the last adapted luminance, stage 1 the measured one.
pixelshader PSCalculateAdaptedLum {
    in vec2 vUV;
    void main() {
        float last = texture(s_Stage0, vec2(0.5)).r;
        float now = texture(s_Stage1, vec2(0.5)).r;
        float adapted = last + (now - last) * (1.0 - exp(-g_fElapsedTime * kAdaptRate));
        COLOR0 = vec4(adapted, adapted, 0.0, 1.0);
    }
}

// What is brighter than the threshold after exposure, squeezed into 0..1.
pixelshader PSBrightPassFilter {
    in vec2 vUV;
    void main() {
        vec3 c = texture(s_Stage0, vUV).rgb;
        float adapted = clamp(texture(s_Stage1, vec2(0.5)).r, g_fMinLuminance, g_fMaxLuminance);
        c *= g_fMiddleGray / (adapted + 0.001);
        c = max(c - vec3(g_fBrightThreshold), vec3(0.0));
        c /= vec3(g_fBrightOffset) + c;
        COLOR0 = vec4(c, 1.0);
    }
}

pixelshader PSGaussBlur5x5 {
    in vec2 vUV;
    void main() {
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 13; ++i) {
            sum += g_avSampleWeights[i] * texture(s_Stage0, vUV + g_avSampleOffsets[i]);
        }
        COLOR0 = sum;
    }
}

pixelshader PSBloom {
    in vec2 vUV;
    void main() {
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 15; ++i) {
            sum += g_avSampleWeights[i] * texture(s_Stage0, vUV + g_avSampleOffsets[i]);
        }
        COLOR0 = vec4(sum.rgb, 1.0);
    }
}

pixelshader PSStar {
    in vec2 vUV;
    void main() {
        vec4 sum = vec4(0.0);
        for (int i = 0; i < 8; ++i) {
            sum += g_avSampleWeights[i] * texture(s_Stage0, vUV + g_avSampleOffsets[i]);
        }
        COLOR0 = sum;
    }
}

// Stage 0 the image, 1 the bloom, 2 the star, 3 the adapted luminance.
pixelshader PSFinalScenePass {
    in vec2 vUV;
    void main() {
        vec3 c = texture(s_Stage0, vUV).rgb;
        vec3 bloom = texture(s_Stage1, vUV).rgb;
        vec3 star = texture(s_Stage2, vUV).rgb;
        float adapted = clamp(texture(s_Stage3, vec2(0.5)).r, g_fMinLuminance, g_fMaxLuminance);
        if (g_bEnableBlueShift) {
            float shift = clamp(1.0 - (adapted + 1.5) / 4.1, 0.0, 1.0);
            c = mix(c, dot(c, kLuminance) * kBlueShift, shift);
        }
        if (g_iToneMapType != 0) {
            c *= g_fMiddleGray / (adapted + 0.001);
            if (g_iToneMapType == 2) {
                c = vec3(1.0) - exp(-c);
            } else {
                c /= vec3(1.0) + c;
            }
        }
        c += g_fBloomScale * bloom + g_fStarScale * star;
        COLOR0 = vec4(c, 1.0);
    }
}

technique DownScale4x4 { pass P0 { HDR_PASS(PSDownScale4x4); } }
technique DownScale2x2 { pass P0 { HDR_PASS(PSDownScale2x2); } }
technique SampleAvgLum { pass P0 { HDR_PASS(PSSampleAvgLum); } }
technique ResampleAvgLum { pass P0 { HDR_PASS(PSResampleAvgLum); } }
technique ResampleAvgLumExp { pass P0 { HDR_PASS(PSResampleAvgLumExp); } }
technique CalculateAdaptedLum { pass P0 { HDR_PASS(PSCalculateAdaptedLum); } }
technique BrightPassFilter { pass P0 { HDR_PASS(PSBrightPassFilter); } }
technique GaussBlur5x5 { pass P0 { HDR_PASS(PSGaussBlur5x5); } }
technique Bloom { pass P0 { HDR_PASS(PSBloom); } }
technique Star { pass P0 { HDR_PASS(PSStar); } }
technique FinalScenePass { pass P0 { HDR_PASS(PSFinalScenePass); } }

// The star's lines merged with their weights, one technique per line count.
pixelshader PSMerge0 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        COLOR0 = c;
    }
}

technique MergeTextures_0 {
    pass P0 { HDR_PASS(PSMerge0); }
}

pixelshader PSMerge1 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        COLOR0 = c;
    }
}

technique MergeTextures_1 {
    pass P0 { HDR_PASS(PSMerge1); }
}

pixelshader PSMerge2 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        c += texture(s_Stage1, vUV) * g_avSampleWeights[1];
        COLOR0 = c;
    }
}

technique MergeTextures_2 {
    pass P0 { HDR_PASS(PSMerge2); }
}

pixelshader PSMerge3 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        c += texture(s_Stage1, vUV) * g_avSampleWeights[1];
        c += texture(s_Stage2, vUV) * g_avSampleWeights[2];
        COLOR0 = c;
    }
}

technique MergeTextures_3 {
    pass P0 { HDR_PASS(PSMerge3); }
}

pixelshader PSMerge4 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        c += texture(s_Stage1, vUV) * g_avSampleWeights[1];
        c += texture(s_Stage2, vUV) * g_avSampleWeights[2];
        c += texture(s_Stage3, vUV) * g_avSampleWeights[3];
        COLOR0 = c;
    }
}

technique MergeTextures_4 {
    pass P0 { HDR_PASS(PSMerge4); }
}

pixelshader PSMerge5 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        c += texture(s_Stage1, vUV) * g_avSampleWeights[1];
        c += texture(s_Stage2, vUV) * g_avSampleWeights[2];
        c += texture(s_Stage3, vUV) * g_avSampleWeights[3];
        c += texture(s_Stage4, vUV) * g_avSampleWeights[4];
        COLOR0 = c;
    }
}

technique MergeTextures_5 {
    pass P0 { HDR_PASS(PSMerge5); }
}

pixelshader PSMerge6 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        c += texture(s_Stage1, vUV) * g_avSampleWeights[1];
        c += texture(s_Stage2, vUV) * g_avSampleWeights[2];
        c += texture(s_Stage3, vUV) * g_avSampleWeights[3];
        c += texture(s_Stage4, vUV) * g_avSampleWeights[4];
        c += texture(s_Stage5, vUV) * g_avSampleWeights[5];
        COLOR0 = c;
    }
}

technique MergeTextures_6 {
    pass P0 { HDR_PASS(PSMerge6); }
}

pixelshader PSMerge7 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        c += texture(s_Stage1, vUV) * g_avSampleWeights[1];
        c += texture(s_Stage2, vUV) * g_avSampleWeights[2];
        c += texture(s_Stage3, vUV) * g_avSampleWeights[3];
        c += texture(s_Stage4, vUV) * g_avSampleWeights[4];
        c += texture(s_Stage5, vUV) * g_avSampleWeights[5];
        c += texture(s_Stage6, vUV) * g_avSampleWeights[6];
        COLOR0 = c;
    }
}

technique MergeTextures_7 {
    pass P0 { HDR_PASS(PSMerge7); }
}

pixelshader PSMerge8 {
    in vec2 vUV;
    void main() {
        vec4 c = vec4(0.0);
        c += texture(s_Stage0, vUV) * g_avSampleWeights[0];
        c += texture(s_Stage1, vUV) * g_avSampleWeights[1];
        c += texture(s_Stage2, vUV) * g_avSampleWeights[2];
        c += texture(s_Stage3, vUV) * g_avSampleWeights[3];
        c += texture(s_Stage4, vUV) * g_avSampleWeights[4];
        c += texture(s_Stage5, vUV) * g_avSampleWeights[5];
        c += texture(s_Stage6, vUV) * g_avSampleWeights[6];
        c += texture(s_Stage7, vUV) * g_avSampleWeights[7];
        COLOR0 = c;
    }
}

technique MergeTextures_8 {
    pass P0 { HDR_PASS(PSMerge8); }
}
