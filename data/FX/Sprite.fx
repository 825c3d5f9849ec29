// The batched sprite renderer's effect. Every vertex carries the number of
// the texture parameter that holds its sprite's texture (texture coordinate
// set 1), so one draw call can cover sprites of up to eight textures.
//   2D: positions in render-target pixels (XYZRHW).
//   3D: corners in world units, texture coordinate set 2 the quad's centre;
//       g_ViewInv turns the corners around the centre to face the camera
//       (the identity when the sprites are no billboards).

// Textures one draw may use (the techniques' TEX_COUNT). One: a software
// rasteriser runs every branch of a shader for every pixel, so a shader that
// may sample any of eight textures samples all eight, about three and a half
// times the cost of sampling one (a dragged card's frame of the card table
// took twice the processor time with eight textures per draw). An effect
// entry may set it with a macro.
#ifndef SPRITE_TEXTURES
#define SPRITE_TEXTURES 1
#endif

#include "Kamera.fxh"

texture g_Textur0;
texture g_Textur1;
texture g_Textur2;
texture g_Textur3;
texture g_Textur4;
texture g_Textur5;
texture g_Textur6;
texture g_Textur7;

#define SPRITE_FILTER MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; AddressU = Clamp; AddressV = Clamp

sampler2D s_Textur0 = sampler_state { Texture = <g_Textur0>; SPRITE_FILTER; };
sampler2D s_Textur1 = sampler_state { Texture = <g_Textur1>; SPRITE_FILTER; };
sampler2D s_Textur2 = sampler_state { Texture = <g_Textur2>; SPRITE_FILTER; };
sampler2D s_Textur3 = sampler_state { Texture = <g_Textur3>; SPRITE_FILTER; };
sampler2D s_Textur4 = sampler_state { Texture = <g_Textur4>; SPRITE_FILTER; };
sampler2D s_Textur5 = sampler_state { Texture = <g_Textur5>; SPRITE_FILTER; };
sampler2D s_Textur6 = sampler_state { Texture = <g_Textur6>; SPRITE_FILTER; };
sampler2D s_Textur7 = sampler_state { Texture = <g_Textur7>; SPRITE_FILTER; };

vertexshader VS2D {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_COLOR0) in vec4 inColor;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    layout(location = OSTREL_TEXCOORD1) in float inSlot;
    out vec4 vColor;
    out vec2 vUV;
    flat out int vSlot;
    void main() {
        gl_Position = ostrelPretransformed(inPosition);
        vColor = inColor;
        vUV = inUV;
        vSlot = int(inSlot + 0.5);
    }
}

vertexshader VS3D {
    layout(location = OSTREL_POSITION) in vec4 inPosition;
    layout(location = OSTREL_COLOR0) in vec4 inColor;
    layout(location = OSTREL_TEXCOORD0) in vec2 inUV;
    layout(location = OSTREL_TEXCOORD1) in float inSlot;
    layout(location = OSTREL_TEXCOORD2) in vec4 inCentre;
    out vec4 vColor;
    out vec2 vUV;
    flat out int vSlot;
    void main() {
        vec3 offset = inPosition.xyz - inCentre.xyz;
        vec4 world = vec4(inCentre.xyz + (vec4(offset, 0.0) * g_ViewInv).xyz, 1.0);
        gl_Position = ostrelFromD3D(world * g_View * g_Projection);
        vColor = inColor;
        vUV = inUV;
        vSlot = int(inSlot + 0.5);
    }
}

pixelshader PSSprite {
    in vec4 vColor;
    in vec2 vUV;
    flat in int vSlot;
#if SPRITE_TEXTURES > 1
    vec4 spriteTexel(int slot, vec2 uv) {
        if (slot < 4) {
            if (slot < 2) {
                return slot == 0 ? texture(s_Textur0, uv) : texture(s_Textur1, uv);
            }
            return slot == 2 ? texture(s_Textur2, uv) : texture(s_Textur3, uv);
        }
        if (slot < 6) {
            return slot == 4 ? texture(s_Textur4, uv) : texture(s_Textur5, uv);
        }
        return slot == 6 ? texture(s_Textur6, uv) : texture(s_Textur7, uv);
    }
#endif
    void main() {
        // Sprites sit at whole pixels, where Direct3D 9 puts pixel centres: sampling half a pixel
        // further (in screen space, so at any scale) meets the texel centres, and a sprite drawn 1:1
        // shows its texels unblurred through linear filtering.
        vec2 uv = vUV + 0.5 * (dFdx(vUV) + dFdy(vUV));
#if SPRITE_TEXTURES > 1
        COLOR0 = spriteTexel(vSlot, uv) * vColor;
#else
        COLOR0 = texture(s_Textur0, uv) * vColor;
#endif
    }
}

// Screen sprites leave the depth buffer as it was: what they cover stays
// open to what is drawn later in depth, and with nothing but colour written
// a texel too clear to show needs no alpha test.
technique Render2D < int TEX_COUNT = SPRITE_TEXTURES; > {
    pass P0 {
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        ZWriteEnable = false;
        VertexShader = VS2D;
        PixelShader = PSSprite;
    }
}

// Fully transparent texels are dropped rather than blended away: a sprite
// drawn into the stencil buffer (the GUI's clipping shapes) then marks only
// the pixels its texture covers.
technique Render2DAlpha {
    pass P0 {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
        AlphaTestEnable = true;
        AlphaFunc = Greater;
        AlphaRef = 0;
        ZWriteEnable = false;
        VertexShader = VS2D;
        PixelShader = PSSprite;
    }
}

technique Render3D {
    pass P0 {
        AlphaBlendEnable = false;
        AlphaTestEnable = false;
        VertexShader = VS3D;
        PixelShader = PSSprite;
    }
}

technique Render3DAlpha {
    pass P0 {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
        AlphaTestEnable = false;
        ZWriteEnable = false;
        VertexShader = VS3D;
        PixelShader = PSSprite;
    }
}

technique Render3DAlphaTest {
    pass P0 {
        AlphaBlendEnable = true;
        SrcBlend = SrcAlpha;
        DestBlend = InvSrcAlpha;
        BlendOp = Add;
        AlphaTestEnable = true;
        AlphaFunc = Greater;
        ZWriteEnable = true;
        VertexShader = VS3D;
        PixelShader = PSSprite;
    }
}
