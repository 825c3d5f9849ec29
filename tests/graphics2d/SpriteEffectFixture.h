/*
 * Builds the text of a small effect and loads it through a file, so tests get shaders whose output
 * they can predict pixel by pixel. spriteTestEffectSource puts together the declarations, one
 * vertex shader per stage and a pixel shader for each technique. loadSpriteTestEffect writes that
 * text under a name formed from the same two arguments, describes the file in an XML entry and
 * hands the entry to Effect::load.
 */
#pragma once
// A sprite effect for the batched renderer's tests: point sampling, so pixels
// are exact, and with ID_TECHNIQUES every technique writes a colour of its own.

#include "SpriteTestUtil.h"

#include "graphics2d/Effect.h"

#include <cstdio>
#include <string>

namespace spritetest {

// The source of an effect with the techniques, matrices and textures the
// batched renderer names. With `identify` every technique writes a colour of
// its own instead of the texture.
inline std::string spriteTestEffectSource(int texCount, bool identify) {
    std::string fx = "float4x4 g_View;\nfloat4x4 g_ViewInv;\nfloat4x4 g_Projection;\n";
    // Eight slots are declared whatever texCount is; texCount reaches the text only as an
    // annotation on Render2D.
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        fx += "texture g_Textur" + n + ";\nsampler2D s_Textur" + n +
              " = sampler_state { Texture = <g_Textur" + n +
              ">; MinFilter = Point; MagFilter = Point; MipFilter = None; AddressU = Clamp; AddressV = "
              "Clamp; };\n";
    }
    // The slot arrives as a float, so adding 0.5 before the cut to int rounds it: 2.9999 gives 3.
    // The tests cover slots 0 to 6, and the last return serves slot 7 and whatever matched none of
    // them.
    fx += "glsl {\nvec4 spriteSample(float slot, vec2 uv) {\n    int s = int(slot + 0.5);\n";
    for (int i = 0; i < 7; ++i)
        fx += "    if (s == " + std::to_string(i) + ") return texture(s_Textur" + std::to_string(i) +
              ", uv);\n";
    fx += "    return texture(s_Textur7, uv);\n}\n}\n";
    for (const char* stage : {"2D", "3D"}) {
        fx += std::string("vertexshader VS") + stage +
              " {\n"
              "layout(location = OSTREL_POSITION) in vec4 inPosition;\n"
              "layout(location = OSTREL_COLOR0) in vec4 inColour;\n"
              "layout(location = OSTREL_TEXCOORD0) in vec2 inUV;\n"
              "layout(location = OSTREL_TEXCOORD1) in float inSlot;\n"
              "out vec4 vColour;\nout vec2 vUV;\nflat out float vSlot;\n"
              "void main() {\n    vColour = inColour;\n    vUV = inUV;\n    vSlot = inSlot;\n";
        // The stages differ only in the position: 2D skips the matrices, 3D multiplies a row
        // vector by the view and then the projection.
        fx += std::string(stage) == "2D" ? "    gl_Position = ostrelPretransformed(inPosition);\n}\n}\n"
                                         : "    gl_Position = ostrelFromD3D(vec4(inPosition.xyz, 1.0) * "
                                           "g_View * g_Projection);\n}\n}\n";
    }
    // The identifying colours all have alpha 1, so source-alpha blending writes them unchanged and
    // they pass the Greater 128 alpha test. A pixel therefore names its technique in the blended
    // cases too.
    struct Technique {
        const char* name;
        const char* stage;
        const char* states;
        const char* colour;
    } techniques[] = {
        {"Render2D", "2D", "AlphaBlendEnable = false;", "vec4(1.0, 0.0, 0.0, 1.0)"},
        {"Render2DAlpha", "2D", "AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;",
         "vec4(0.0, 1.0, 0.0, 1.0)"},
        {"Render3D", "3D", "AlphaBlendEnable = false;", "vec4(0.0, 0.0, 1.0, 1.0)"},
        {"Render3DAlpha", "3D", "AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;",
         "vec4(1.0, 1.0, 0.0, 1.0)"},
        {"Render3DAlphaTest", "3D",
         "AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; AlphaTestEnable = true; "
         "AlphaFunc = Greater; AlphaRef = 128;",
         "vec4(1.0, 0.0, 1.0, 1.0)"},
    };
    for (const Technique& t : techniques) {
        fx += std::string("pixelshader PS_") + t.name +
              " {\nin vec4 vColour;\nin vec2 vUV;\nflat in float vSlot;\n"
              "void main() {\n    COLOR0 = " +
              (identify ? std::string(t.colour) : "spriteSample(vSlot, vUV) * vColour") + ";\n}\n}\n";
        fx += std::string("technique ") + t.name;
        if (std::string(t.name) == "Render2D")
            fx += " < int TEX_COUNT = " + std::to_string(texCount) + "; >";
        fx += std::string(" {\n    pass P0 { ") + t.states + " VertexShader = VS" + t.stage +
              "; PixelShader = PS_" + t.name + "; }\n}\n";
    }
    return fx;
}

// The effect loaded from that source, written into the working folder (one
// reference for the caller).
inline Ostrel::Effect* loadSpriteTestEffect(int texCount, bool identify) {
    // Turned off before the load and not turned on again here, so it also holds for effects loaded
    // later in the process.
    Ostrel::useCompiledEffectCache = false;
    ::mkdir("spritefix", 0755);
    // Both arguments are in the name, as in sprite_4.fx and sprite_4_id.fx, so the variants do not
    // overwrite each other.
    const std::string name = "sprite_" + std::to_string(texCount) + (identify ? "_id" : "") + ".fx";
    const std::string source = spriteTestEffectSource(texCount, identify);
    textest::writeFile("spritefix/" + name, std::vector<uint8_t>(source.begin(), source.end()));
    Ostrel::XMLNode entry = textest::parse(L"<EFFECT NAME=\"SpriteTest\"><FILE FILENAME=\"spritefix\\" +
                                           std::wstring(name.begin(), name.end()) + L"\"/></EFFECT>");
    auto* effect = new Ostrel::Effect(false);
    // A failed load is reported without ending the caller, who still receives the object and its
    // reference.
    EXPECT_TRUE(effect->load(entry)) << "the test effect does not load";
    return effect;
}

} // namespace spritetest
