// A clipmap terrain: each level's meshes hold integer grid positions only;
// the instance vectors place them in finest grid units of the map (0..S
// across it) and in the level texture, whose red is the level's height and
// green the height the next coarser level shows at the same point. Towards
// a level's outer edge the height blends from red to green over the band
// "Viewer" gives (start, width in finest units around the viewer's cell), so
// neighbouring levels meet without cracks. Coloured by height (green through
// brown to white over g_ReliefRange in world units), lit by the sun through
// normals taken from the neighbouring texels.
//   grid   = position * scaleOffset.xy + scaleOffset.zw
//   texel  = position * texScaleOffset.xy + texScaleOffset.zw   (+ half a texel)
//   a      = clamp((max(|grid.x - Viewer.x|, |grid.y - Viewer.y|) - Viewer.z) / Viewer.w, 0, 1)
//   height = mix(red, green, a);  local = (grid.x / S, height, grid.y / S)

float4x4 g_World;
float4x4 g_WorldViewProjection;
float4x4 g_WorldTransposeInv;
float4 Viewer;
float g_texSize = 1024;
int g_textyp = 0;
shared float3 g_LightDir = float3(0, 1, 0);
shared float4 g_LightDiffuse = float4(1, 1, 1, 1);
shared float4 g_LightAmbient = float4(0, 0, 0, 1);
float2 g_ReliefRange = float2(-8, 24);
texture g_heightmap;
sampler2D s_Heights = sampler_state {
    Texture = <g_heightmap>; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Wrap; AddressV = Wrap;
};

vertexshader VSClipmap {
    layout(location = OSTREL_POSITION) in vec2 inGrid;
    layout(location = OSTREL_TEXCOORD0) in vec4 inPlace;
    layout(location = OSTREL_TEXCOORD1) in vec4 inTexel;
    out vec3 vNormal;
    out float vHeight;
    float heightAt(vec2 uv, float a) {
        vec4 h = textureLod(s_Heights, uv, 0.0);
        return mix(h.x, h.y, a);
    }
    void main() {
        vec2 grid = inGrid * inPlace.xy + inPlace.zw;
        vec2 uv = inGrid * inTexel.xy + inTexel.zw + vec2(0.5 / g_texSize);
        vec2 away = abs(grid - Viewer.xy);
        float a = clamp((max(away.x, away.y) - Viewer.z) / Viewer.w, 0.0, 1.0);
        float h = heightAt(uv, a);
        // Slopes in the object's own units: neighbours one level spacing apart.
        float step = inPlace.x / g_texSize;
        vec2 texel = inTexel.xy;
        float dx = (heightAt(uv + vec2(texel.x, 0.0), a) - heightAt(uv - vec2(texel.x, 0.0), a)) / (2.0 * step);
        float dz = (heightAt(uv + vec2(0.0, texel.y), a) - heightAt(uv - vec2(0.0, texel.y), a)) / (2.0 * step);
        vNormal = (vec4(-dx, 1.0, -dz, 0.0) * g_WorldTransposeInv).xyz;
        vec4 local = vec4(grid.x / g_texSize, h, grid.y / g_texSize, 1.0);
        vHeight = (local * g_World).y;
        gl_Position = ostrelFromD3D(local * g_WorldViewProjection);
    }
}

pixelshader PSClipmap {
    in vec3 vNormal;
    in float vHeight;
    void main() {
        float t = clamp((vHeight - g_ReliefRange.x) / (g_ReliefRange.y - g_ReliefRange.x), 0.0, 1.0);
        vec3 low = vec3(0.25, 0.55, 0.2), middle = vec3(0.55, 0.4, 0.25), high = vec3(0.95, 0.95, 0.95);
        vec3 base = t < 0.5 ? mix(low, middle, 2.0 * t) : mix(middle, high, 2.0 * t - 1.0);
        vec3 n = normalize(vNormal);
        vec3 l = normalize(g_LightDir);
        vec3 light = g_LightAmbient.rgb + g_LightDiffuse.rgb * max(dot(n, l), 0.0);
        COLOR0 = vec4(base * light, 1.0);
    }
}

technique Render {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = None;
        AlphaTestEnable = false;
        AlphaBlendEnable = false;
        VertexShader = VSClipmap;
        PixelShader = PSClipmap;
    }
}
