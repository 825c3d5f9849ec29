// The sky dome in its three roles (g_Type). The dome's own vertex position
// is the direction d looked at from its centre, which moves with the camera.
//   0, the sun: a blue from the horizon up to the zenith, a grey haze below
//      the horizon, and the sun's glow and disc around l, the direction
//      towards the sun, in the sun's colour:
//        up = max(d.y, 0)^0.6, sky = mix(horizon, zenith, up) for d.y >= 0,
//        mix(horizon, ground, min(-4 d.y, 1)) below;
//        c = max(d . l, 0), glow = 0.3 c^8 + 0.5 c^g_SunStrength, disc = c > 0.9993
//        colour = sky x (0.55 + 0.45 sun) + sun x (glow + disc)
//   1, a cloud layer: the cloud cube map turned about y by g_cloudrotation,
//      its red as the density (x g_clouddensityoffset.x + .y), in the cloud
//      colour lit by the sun, fading out towards the horizon; alpha blended.
//   2, the background: the background cube map.

float4x4 g_WorldViewProjection;
shared float3 g_LightDir = float3(0, 1, 0);
shared float4 g_LightDiffuse = float4(1, 1, 1, 1);
shared float4 g_LightAmbient = float4(0, 0, 0, 1);
float g_SunStrength = 100;
int g_Type = 0;
float g_cloudrotation = 0;
float2 g_clouddensityoffset = float2(1, 0);
float4 g_CloudColor = float4(1, 1, 1, 1);

texture g_Clouds;
texture g_Background;
samplerCUBE s_Clouds = sampler_state {
    Texture = <g_Clouds>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
};
samplerCUBE s_Background = sampler_state {
    Texture = <g_Background>;
    MinFilter = Linear; MagFilter = Linear; MipFilter = None;
};

vertexshader VSHimmel {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec3 vDirection;
    void main() {
        vDirection = inPosition;
        gl_Position = ostrelFromD3D(vec4(inPosition, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSHimmel {
    in vec3 vDirection;
    void main() {
        vec3 d = normalize(vDirection);
        vec3 sun = g_LightDiffuse.rgb;
        if (g_Type == 1) {
            float s = sin(g_cloudrotation), c = cos(g_cloudrotation);
            vec3 turned = vec3(c * d.x + s * d.z, d.y, -s * d.x + c * d.z);
            float density = clamp(texture(s_Clouds, turned).r * g_clouddensityoffset.x + g_clouddensityoffset.y,
                                  0.0, 1.0);
            vec3 light = g_LightAmbient.rgb + sun * 0.6;
            COLOR0 = vec4(g_CloudColor.rgb * light, density * g_CloudColor.a * clamp(d.y * 8.0, 0.0, 1.0));
        } else if (g_Type == 2) {
            COLOR0 = vec4(texture(s_Background, d).rgb, 1.0);
        } else {
            const vec3 zenith = vec3(0.20, 0.40, 0.78);
            const vec3 horizon = vec3(0.70, 0.80, 0.92);
            const vec3 ground = vec3(0.52, 0.56, 0.60);
            vec3 sky = d.y >= 0.0 ? mix(horizon, zenith, pow(d.y, 0.6)) : mix(horizon, ground, min(-4.0 * d.y, 1.0));
            float toSun = max(dot(d, normalize(g_LightDir)), 0.0);
            float glow = 0.3 * pow(toSun, 8.0) + 0.5 * pow(toSun, g_SunStrength);
            float disc = toSun > 0.9993 ? 1.0 : 0.0;
            COLOR0 = vec4(sky * (0.55 + 0.45 * sun) + sun * (glow + disc), 1.0);
        }
    }
}

technique Render {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = false;
        ZFunc = LessEqual;
        CullMode = None;
        AlphaTestEnable = false;
        VertexShader = VSHimmel;
        PixelShader = PSHimmel;
    }
}
