#pragma once
// The frames a view file describes, drawn on the started device: what the
// developers' viewer writes as PNG, and what the pixel tests check.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Ostrel {

class XMLNode;

struct ViewFrame {
    // The last frame as A8R8G8B8 values, rows from the top.
    std::vector<uint32_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    // Each console line of the view with its reply.
    std::vector<std::wstring> console;
};

// The frame size the view asks for; false (with a message) outside 1 to 4096.
bool viewSize(XMLNode& view, int32_t& width, int32_t& height);
// False when the frame could not be drawn. `beforeFrames` runs once the
// scene, the passes and the console lines are in place, just before the
// frames are drawn (the tests reset the device there).
bool drawView(XMLNode& view, ViewFrame& out, const std::function<void()>& beforeFrames = {});

} // namespace Ostrel
