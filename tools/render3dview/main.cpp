// render3dview: draws frames of a render manager described by a view file
// and writes the last one as PNG.
//   render3dview <view file> <picture.png> [--archive <vexar.gob>]
// The view file is read from the host; the names inside it are data names
// (in the archive or below the working folder). In the tagged data format:
//   <VIEW WIDTH="256" HEIGHT="192" FRAMES="1" SECONDS="0.04">
//     <EFFECT_FILE NAME="data\FX\posteffects.fxf"/>      effects to load, any number
//     <CAMERA EYE="0 2 -5" LOOK_AT="0 0 0" NEAR="0.1" FAR="100" FOV="60"/>   FOV vertical, in degrees
//     <IMAGE FILE="start.png"/>                          the frame target's first image
//     <STEP IMAGE="a.png" FRAMES="3" SECONDS="0.04" SHOW="1"/>   frames in steps, any number, in place of
//                                                        FRAMES, SECONDS and IMAGE: each frame of a step
//                                                        starts from its image (a step without one keeps
//                                                        the last); the steps marked SHOW (else the
//                                                        last) lie side by side in the picture
//     <STATIC_TEXTURE EFFECT="Layer" HANDLE="g_Static_SRC" FILE="pic.png"/>
//     <SCENE TYPE="..."/>                                a scene graph a maker of that type builds
//     <RENDERPASSES> ... </RENDERPASSES>                 the render-pass node
//     <CONSOLE LINE="SUN_SetTime 9 0 0"/>                console lines, any number, run before the frames
//     <MESH NAME="Kugel" SHAPE="SPHERE" RADIUS="1"/>     pool meshes built in code (ViewerMeshes.h)
//     <SPLINE_FILE NAME="data\World\Wege.spl"/>         splines for the world's spline arrangements
//     <CUBE_TEXTURE SIZE="96"/>                          a cube target for the view's cube-map passes;
//                                                        the picture then shows its six faces as a cross
//   </VIEW>
// Without a SCENE (or with a type no maker knows) the passes draw nothing and
// the frame shows what the stages do without them. A SCENE of the type
// "WORLD" is a world loaded from an object file (world/scene/WorldSceneSource.h)
// with the object kinds the game registers (world/WorldKinds.h); its mesh
// entries, water, mirrors and sky among them, draw the view's MESH meshes.

#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "platform/win32/Display.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "tools/common/PngWriter.h"
#include "tools/render3dview/ViewFrame.h"
#include "world/WorldKinds.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

constexpr const char* kTool = "render3dview";

bool startDevice(UINT width, UINT height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    if (!win32::initVideo()) {
        std::fprintf(stderr, "%s: no video driver\n", kTool);
        return false;
    }
    // The back buffer is at least the frame's size, so its depth buffer covers the frame.
    const int32_t w = int32_t(std::max<UINT>(width, 640));
    const int32_t h = int32_t(std::max<UINT>(height, 480));
    win32::TestDisplay display;
    display.desktop = {w, h, 60, 32};
    display.workAreaWidth = w;
    display.workAreaHeight = h;
    display.modes.push_back({w, h, 60, 32});
    win32::setTestDisplay(display);
    D3DInitParams& params = OstrelEngine::getInstance()->getParams().m_d3d;
    params.m_displayMode.Width = UINT(w);
    params.m_displayMode.Height = UINT(h);
    params.m_displayMode.Format = D3DFMT_X8R8G8B8;
    params.m_displayMode.RefreshRate = 60;
    params.m_presentParams.Windowed = TRUE;
    if (!D3DInterface::getInstance()->init(&params)) {
        std::fprintf(stderr, "%s: the device did not start\n", kTool);
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <view file> <picture.png> [--archive <vexar.gob>]\n", kTool);
        return 2;
    }
    std::string archivePath;
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--archive") == 0) {
            archivePath = argv[i + 1];
        }
    }
    if (!archivePath.empty()) {
        auto* archive = new GOBFile(L"BASEGOB", win32::hostToWide(archivePath), 0);
        if (!archive->getHandle()) {
            std::fprintf(stderr, "%s: cannot open the archive %s\n", kTool, archivePath.c_str());
            archive->release();
            return 1;
        }
        GOBManager::instance()->addArchive(archive);
        GOBManager::instance()->buildDefaultOrder(0);
    }
    // The view file is the developer's own, read from the host as UTF-8 text.
    XMLNode view;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || text.empty() || !view.load(win32::hostToWide(text), 1)) {
        std::fprintf(stderr, "%s: cannot read the view file %s\n", kTool, argv[1]);
        return 1;
    }
    int32_t width = 0, height = 0;
    if (!viewSize(view, width, height) || !startDevice(UINT(width), UINT(height))) {
        return 1;
    }
    useCompiledEffectCache = false;
    // The world's kinds, as the game's start-up registers them.
    registerWorldObjektKinds();
    ViewFrame frame;
    const bool drawn = drawView(view, frame);
    for (const std::wstring& line : frame.console) {
        // Replies are German: UTF-8, whatever the C locale.
        std::printf("%s: %s\n", kTool, win32::wideToHost(line).c_str());
    }
    if (!drawn) {
        return 1;
    }
    std::vector<uint8_t> rgba(size_t(frame.width) * frame.height * 4);
    for (size_t i = 0; i < size_t(frame.width) * frame.height; ++i) {
        const uint32_t p = frame.pixels[i];
        rgba[i * 4 + 0] = uint8_t(p >> 16);
        rgba[i * 4 + 1] = uint8_t(p >> 8);
        rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    return ToolsCommon::writePng(argv[2], int(frame.width), int(frame.height), 4, rgba.data(), kTool) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
