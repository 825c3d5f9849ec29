// A spot light: a point light inside its cone,
//   cone = ((cos a - lightTheta) / (1 - lightTheta)) ^ lightFalloffTheta, clamped,
// a the angle between the spot's direction and the way from the light to
// the point, lightTheta the cosine of the cone's half angle. With shadows,
// the map holds z / w of the light's view (matLightViewProj).

#include "Volume.fxh"

float3 lightDirection = float3(0, -1, 0);
float lightTheta = 0.7071;
float lightFalloffTheta = 1;
float4x4 matLightViewProj;
texture shadowMapPlanar;
sampler2D s_Spot = GBUFFER_POINT(shadowMapPlanar);

glsl {
float spotLit(vec3 world) {
    vec4 lp = vec4(world, 1.0) * matLightViewProj;
    vec3 p = lp.xyz / lp.w;
    vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    if (lp.w <= 0.0 || uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || p.z > 1.0) {
        return 1.0;
    }
    return texture(s_Spot, uv).r < p.z * 0.998 ? 0.0 : 1.0;
}

vec4 spotLight(vec4 clip, bool shadows) {
    vec3 world, n;
    if (!volumeSample(clip, world, n)) {
        return vec4(0.0);
    }
    vec3 toLight = lightPosition - world;
    float d = length(toLight);
    vec3 l = toLight / max(d, 1e-6);
    float c = clamp((dot(-l, normalize(lightDirection)) - lightTheta) / max(1.0 - lightTheta, 1e-6), 0.0, 1.0);
    float cone = c > 0.0 ? pow(c, lightFalloffTheta) : 0.0;
    float lit = shadows ? spotLit(world) : 1.0;
    return vec4(lightTerm(n, l, attenuationAt(d) * cone, lit), 0.0);
}
}

pixelshader PSSpot {
    in vec4 vClip;
    void main() { COLOR0 = spotLight(vClip, false); }
}

pixelshader PSSpotShadows {
    in vec4 vClip;
    void main() { COLOR0 = spotLight(vClip, true); }
}

technique Spotlight {
    pass P0 { LIGHT_PASS(VSVolume, PSSpot); }
}

technique Spotlight_Shadows {
    pass P0 { LIGHT_PASS(VSVolume, PSSpotShadows); }
}

technique Spotlight_SoftShadows {
    pass P0 { LIGHT_PASS(VSVolume, PSSpotShadows); }
}
