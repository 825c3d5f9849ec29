// Point and spot lights draw the sphere of their radius; each pixel of it
// finds the G-buffer texel under it through its clip position.
//   attenuation = (1 - d / radius) ^ falloffRadius, clamped to 0..1,
// with d the distance from the light to the point.

#include "Deferred.fxh"

float4x4 World;
float4x4 View;
float4x4 Projection;
float3 lightPosition;
float lightRadius = 1;
float lightFalloffRadius = 1;

vertexshader VSVolume {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    out vec4 vClip;
    void main() {
        vClip = ((vec4(inPosition, 1.0) * World) * View) * Projection;
        gl_Position = ostrelFromD3D(vClip);
    }
}

glsl {
// The G-buffer's values under the pixel: false where nothing was drawn.
bool volumeSample(vec4 clip, out vec3 world, out vec3 n) {
    vec2 ndc = clip.xy / clip.w;
    vec2 uv = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5) + halfPixel;
    world = vec3(0.0);
    n = vec3(0.0, 1.0, 0.0);
    if (texture(s_Colour, uv).a < 0.5) {
        return false;
    }
    n = normalize(texture(s_Normal, uv).xyz * 2.0 - 1.0);
    world = worldAt(ndc, texture(s_Depth, uv).r);
    return true;
}

float attenuationAt(float d) {
    float a = clamp(1.0 - d / max(lightRadius, 1e-6), 0.0, 1.0);
    return a > 0.0 ? pow(a, lightFalloffRadius) : 0.0;
}
}

