// A forest's billboard trees. Every vertex belongs to one of 75 tree slots
// (its third texture coordinate); the slot's entries of g_Positionen (x, y, z,
// rotation in degrees), g_Scales (width, height, depth, type) and g_Wind
// (x, y, phase, amplitude) place the unit billboard: scaled, turned about the
// up axis as Direct3D's RotationY turns row vectors, moved to the tree's foot.
// The crown sways with g_time, not at all at time 0. The type picks one of
// four pictures; texels below half alpha are cut away. Far trees fade
// (g_blend) or shrink (g_scale) between the far distances of g_fardist.
//   colour = picture * g_MaskColor * (ambient + diffuse * (0.45 + 0.55 * max(0, l.y)))
//            * (0.7 + 0.3 * (1 - v))           v: 0 at the top of the picture, 1 at its foot

float4x4 g_WorldViewProjection;
shared float3 g_LightDir = float3(0, 1, 0);
shared float4 g_LightDiffuse = float4(1, 1, 1, 1);
shared float4 g_LightAmbient = float4(0, 0, 0, 1);
float4 g_MaskColor = float4(1, 1, 1, 1);
float4 g_Positionen[75];
float4 g_Scales[75];
float4 g_Wind[75];
float g_time = 0;
float4 g_fardist = float4(0, 0, 1e30, 1e30);
float3 g_CameraPosWorld;
bool g_scale = false;
bool g_blend = true;

texture g_Textur0;
texture g_Textur1;
texture g_Textur2;
texture g_Textur3;

#define TREE_FILTER MinFilter = Linear; MagFilter = Linear; MipFilter = None; AddressU = Clamp; AddressV = Clamp

sampler2D s_Baum0 = sampler_state { Texture = <g_Textur0>; TREE_FILTER; };
sampler2D s_Baum1 = sampler_state { Texture = <g_Textur1>; TREE_FILTER; };
sampler2D s_Baum2 = sampler_state { Texture = <g_Textur2>; TREE_FILTER; };
sampler2D s_Baum3 = sampler_state { Texture = <g_Textur3>; TREE_FILTER; };

vertexshader VSBaum {
    layout(location = OSTREL_POSITION) in vec3 inPosition;
    layout(location = OSTREL_TEXCOORD0) in vec3 inUV;
    out vec2 vUV;
    out float vType;
    out float vFade;
    void main() {
        int slot = int(inUV.z + 0.5);
        vec4 place = g_Positionen[slot];
        vec4 size = g_Scales[slot];
        vec4 wind = g_Wind[slot];
        vec3 local = inPosition * size.xyz;
        float sway = (sin(g_time * 1.3 + wind.z) - sin(wind.z)) * wind.w * inPosition.y * size.y;
        local.x += wind.x * sway;
        local.z += wind.y * sway;
        float dist = length(place.xyz - g_CameraPosWorld);
        float fade = 1.0 - clamp((dist - g_fardist.z) / max(g_fardist.w - g_fardist.z, 0.0001), 0.0, 1.0);
        if (g_scale)
            local *= fade;
        vFade = g_blend ? fade : 1.0;
        float a = radians(place.w);
        float c = cos(a), s = sin(a);
        vec3 turned = vec3(local.x * c + local.z * s, local.y, local.z * c - local.x * s);
        vUV = inUV.xy;
        vType = size.w;
        gl_Position = ostrelFromD3D(vec4(place.xyz + turned, 1.0) * g_WorldViewProjection);
    }
}

pixelshader PSBaum {
    in vec2 vUV;
    in float vType;
    in float vFade;
    void main() {
        vec4 picture;
        if (vType < 0.5)
            picture = texture(s_Baum0, vUV);
        else if (vType < 1.5)
            picture = texture(s_Baum1, vUV);
        else if (vType < 2.5)
            picture = texture(s_Baum2, vUV);
        else
            picture = texture(s_Baum3, vUV);
        vec3 l = normalize(g_LightDir);
        vec3 light = g_LightAmbient.rgb + g_LightDiffuse.rgb * (0.45 + 0.55 * max(l.y, 0.0));
        float shade = 0.7 + 0.3 * (1.0 - vUV.y);
        COLOR0 = vec4(picture.rgb * g_MaskColor.rgb * light * shade, picture.a * vFade);
    }
}

technique Render {
    pass P0 {
        ZEnable = true;
        ZWriteEnable = true;
        ZFunc = LessEqual;
        CullMode = CCW;
        AlphaBlendEnable = false;
        AlphaTestEnable = true;
        AlphaFunc = GreaterEqual;
        AlphaRef = 128;
        VertexShader = VSBaum;
        PixelShader = PSBaum;
    }
}
