// A point light:
//   light = intensity * attenuation * (colour * max(0, n . l) * shadow + ambient),
// l the direction from the point to the light. With shadows, the cube map
// holds z / w of each face's view (near 0.1, far the radius).

#include "Volume.fxh"

texture shadowMapCube;
samplerCUBE s_Cube = sampler_state { Texture = <shadowMapCube>; MinFilter = Point; MagFilter = Point; MipFilter = None; };

glsl {
float cubeLit(vec3 world) {
    vec3 v = world - lightPosition;
    vec3 a = abs(v);
    float m = max(a.x, max(a.y, a.z));
    float n = 0.1, f = max(lightRadius, 0.2);
    float z = f / (f - n) - n * f / ((f - n) * m);
    return texture(s_Cube, v).r < z * 0.998 ? 0.0 : 1.0;
}

vec4 pointLight(vec4 clip, bool shadows) {
    vec3 world, n;
    if (!volumeSample(clip, world, n)) {
        return vec4(0.0);
    }
    vec3 toLight = lightPosition - world;
    float d = length(toLight);
    float lit = shadows ? cubeLit(world) : 1.0;
    return vec4(lightTerm(n, toLight / max(d, 1e-6), attenuationAt(d), lit), 0.0);
}
}

pixelshader PSPoint {
    in vec4 vClip;
    void main() { COLOR0 = pointLight(vClip, false); }
}

pixelshader PSPointShadows {
    in vec4 vClip;
    void main() { COLOR0 = pointLight(vClip, true); }
}

technique Pointlight {
    pass P0 { LIGHT_PASS(VSVolume, PSPoint); }
}

technique Pointlight_Shadows {
    pass P0 { LIGHT_PASS(VSVolume, PSPointShadows); }
}

technique Pointlight_SoftShadows {
    pass P0 { LIGHT_PASS(VSVolume, PSPointShadows); }
}
