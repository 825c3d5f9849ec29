// A directional light over the whole screen: with l the direction towards
// the light (minus lightDirection) and n the stored normal,
//   light = intensity * (colour * max(0, n . l) * shadow + ambient),
// where shadow is 1 - density * (1 - lit) and lit is 0 where a split shadow
// map holds something nearer to the light. A sky light reaches every side
// half as much (n . l turned into 0.5 + 0.5 n . l).

#include "Deferred.fxh"

float3 lightDirection = float3(0, -1, 0);
bool isSkyLight = false;
float splitpositions[5];
float4x4 viewToLightProj[4];
float4x4 invertProj;
texture shadowMapDir_1;
texture shadowMapDir_2;
texture shadowMapDir_3;
texture shadowMapDir_4;
sampler2D s_Split1 = GBUFFER_POINT(shadowMapDir_1);
sampler2D s_Split2 = GBUFFER_POINT(shadowMapDir_2);
sampler2D s_Split3 = GBUFFER_POINT(shadowMapDir_3);
sampler2D s_Split4 = GBUFFER_POINT(shadowMapDir_4);

glsl {
float splitDepth(int i, vec2 uv) {
    if (i == 0) return texture(s_Split1, uv).r;
    if (i == 1) return texture(s_Split2, uv).r;
    if (i == 2) return texture(s_Split3, uv).r;
    return texture(s_Split4, uv).r;
}

// 1 where the light reaches the point, 0 in shadow; soft takes four texels.
float litAt(vec3 world, vec2 ndc, float z, bool soft) {
    vec4 view = vec4(ndc, z, 1.0) * invertProj;
    float viewZ = view.z / view.w;
    int split = -1;
    for (int i = 0; i < 4; ++i) {
        if (split < 0 && viewZ >= splitpositions[i] && viewZ <= splitpositions[i + 1]) {
            split = i;
        }
    }
    if (split < 0) {
        return 1.0;
    }
    vec4 lp = vec4(world, 1.0) * viewToLightProj[split];
    vec3 p = lp.xyz / lp.w;
    vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || p.z > 1.0) {
        return 1.0;
    }
    if (!soft) {
        return splitDepth(split, uv) < p.z * 0.9995 ? 0.0 : 1.0;
    }
    float texel = 1.0 / float(max(g_ShadowMapSize, 1));
    float sum = 0.0;
    for (int k = 0; k < 4; ++k) {
        vec2 o = vec2(float(k % 2) - 0.5, float(k / 2) - 0.5) * texel;
        sum += splitDepth(split, uv + o) < p.z * 0.9995 ? 0.0 : 1.0;
    }
    return sum * 0.25;
}

vec4 directional(vec2 uv, int shadows) {
    vec4 albedo = texture(s_Colour, uv);
    if (albedo.a < 0.5) {
        return vec4(0.0);
    }
    vec3 n = normalize(texture(s_Normal, uv).xyz * 2.0 - 1.0);
    vec3 l = -normalize(lightDirection);
    float z = texture(s_Depth, uv).r;
    vec2 ndc = ndcOfTexel(uv);
    float lit = shadows > 0 ? litAt(worldAt(ndc, z), ndc, z, shadows > 1) : 1.0;
    if (isSkyLight) {
        float sky = 0.5 + 0.5 * dot(n, l);
        return vec4(lightIntensity * (lightColor.rgb * sky * (1.0 - shadowDenisty.x * (1.0 - lit)) +
                                      lightAmbientColor.rgb), 0.0);
    }
    return vec4(lightTerm(n, l, 1.0, lit), 0.0);
}
}

pixelshader PSDirectional {
    in vec2 vUV;
    void main() { COLOR0 = directional(vUV, 0); }
}

pixelshader PSDirectionalShadows {
    in vec2 vUV;
    void main() { COLOR0 = directional(vUV, 1); }
}

pixelshader PSDirectionalSoft {
    in vec2 vUV;
    void main() { COLOR0 = directional(vUV, 2); }
}

technique Directionallight {
    pass P0 { LIGHT_PASS(VSQuad, PSDirectional); }
}

technique Directionallight_Shadows {
    pass P0 { LIGHT_PASS(VSQuad, PSDirectionalShadows); }
}

technique Directionallight_SoftShadows {
    pass P0 { LIGHT_PASS(VSQuad, PSDirectionalSoft); }
}
