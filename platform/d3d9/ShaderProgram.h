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
};

// GLSL for vertex shaders that follow Direct3D's conventions:
//   ostrelPretransformed(pos)  a D3DFVF_XYZRHW / POSITIONT position in render-target pixels -> clip space;
//   ostrelFromD3D(clip)        a clip-space position as Direct3D computes it -> GL (pixel centres
//                              at integer coordinates, as Direct3D 9 rasterises).
// The device sets ostrel_Viewport (X, Y, Width, Height of the viewport) and
// ostrel_DepthRange (MinZ, MaxZ) for every draw.
const char* glslVertexPrelude();

} // namespace d3d9
