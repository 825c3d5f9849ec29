#pragma once
// Programs that replace the fixed-function pipeline (effects). The device
// binds the program, its textures (stage i on unit i, with the sampler
// states of sampler i) and the vertex attributes (locations in GLState.h),
// sets the uniforms of the prelude below when the program declares them,
// and then calls onDraw so the owner can set its own uniforms.

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

class ShaderProgram {
public:
    virtual ~ShaderProgram() = default;
    // The linked GL program.
    virtual uint32_t glProgram() = 0;
    // The program a draw with the device's state uses; glProgram() unless
    // the owner keeps variants of it.
    virtual uint32_t glProgramFor(IDirect3DDevice9& device) {
        (void)device;
        return glProgram();
    }
    // Called at every draw after the program is in use.
    virtual void onDraw(IDirect3DDevice9& device) { (void)device; }
    // The attribute location where the program reads the vertex element of a
    // declaration usage and usage index; -1 when it reads no such element
    // (the draw leaves it out). The fixed locations of GLState.h unless the
    // program places its inputs itself.
    virtual int attributeLocation(BYTE usage, BYTE usageIndex) const;
};

// The fixed location of a usage and index (GLState.h), -1 for the usages
// that have none there (binormals, fog, depth, second normals, ...).
int fixedAttributeLocation(BYTE usage, BYTE usageIndex);

// GLSL for vertex shaders that follow Direct3D's conventions:
//   ostrelPretransformed(pos)  a D3DFVF_XYZRHW / POSITIONT position in render-target pixels -> clip space
//                              (user clip planes do not cut such vertices);
//   ostrelFromD3D(clip)        a clip-space position as Direct3D computes it -> GL (pixel centres
//                              at integer coordinates, as Direct3D 9 rasterises); it also measures the
//                              position against the user clip planes, which a program sees in clip
//                              space, as Direct3D 9 gives them to vertex shaders.
// The device sets ostrel_Viewport (X, Y, Width, Height of the viewport),
// ostrel_DepthRange (MinZ, MaxZ) and ostrel_ClipPlane[6] for every draw.
const char* glslVertexPrelude();

// GLSL for pixel shaders: ostrelToSrgb, the published linear-to-sRGB
// conversion. Under D3DRS_SRGBWRITEENABLE a program writes the colours the
// device names (IDirect3DDevice9::srgbWriteMask) through it: programs keep a
// variant for that, chosen in glProgramFor.
const char* glslPixelPrelude();

} // namespace d3d9
