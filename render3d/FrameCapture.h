#pragma once
// One frame of a render manager drawn into a texture and read back, the way
// the cleaning game draws a layer: the developers' viewer and the pixel tests
// take frames this way.

#include <cstdint>
#include <vector>

class IDirect3DTexture9;

namespace Ostrel {

class Camera;
class RenderManager;

// Sets level 0 of target as the render target, draws one frame with the
// camera (null: none) and puts the previous target back. pixels gets level 0
// as A8R8G8B8 values, rows from the top; false when nothing could be drawn or read.
bool renderFrameInto(RenderManager& manager, Camera* camera, IDirect3DTexture9* target, std::vector<uint32_t>& pixels,
                     uint32_t& width, uint32_t& height);

} // namespace Ostrel
