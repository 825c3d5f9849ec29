// render3dview: draws frames of a render manager described by a view file
// and writes the last one as PNG.
//   render3dview <view file> <picture.png> [--archive <vexar.gob>]
// The view file is read from the host; the names inside it are data names
// (in the archive or below the working folder). In the tagged data format:
//   <VIEW WIDTH="256" HEIGHT="192" FRAMES="1" SECONDS="0.04">
//     <EFFECT_FILE NAME="data\FX\posteffects.fxf"/>      effects to load, any number
//     <CAMERA EYE="0 2 -5" LOOK_AT="0 0 0" NEAR="0.1" FAR="100"/>
//     <IMAGE FILE="start.png"/>                          the frame target's first image
//     <STATIC_TEXTURE EFFECT="Layer" HANDLE="g_Static_SRC" FILE="pic.png"/>
//     <SCENE TYPE="..."/>                                a scene graph a maker of that type builds
//     <RENDERPASSES> ... </RENDERPASSES>                 the render-pass node
//   </VIEW>
// Without a SCENE (or with a type no maker knows) the passes draw nothing and
// the frame shows what the stages do without them.

#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/OstrelEngine.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/Display.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "render3d/FrameCapture.h"
#include "render3d/RenderManager.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/SceneSource.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/posteffects/StaticPostEffectTexture.h"
#include "tools/common/PngWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Ostrel;

namespace {

constexpr const char* kTool = "render3dview";

D3DXVECTOR3 vectorOf(XMLNode& node, const wchar_t* key, const D3DXVECTOR3& fallback) {
    XMLAttribute* a = node.findAttribute(key);
    if (!a) {
        return fallback;
    }
    XMLSplitList list = a->split(L" ");
    D3DXVECTOR3 v = fallback;
    for (uint32_t i = 0; i < list.getCount() && i < 3; ++i) {
        (&v.x)[i] = list.get(i)->asFloat();
    }
    return v;
}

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

Texture2D* imageTexture(const std::wstring& file) {
    auto* t = new Texture2D();
    if (!t->loadFromFile(file, TextureSizeLimits(), Texture2DParams())) {
        std::fprintf(stderr, "%s: cannot read the image %ls\n", kTool, file.c_str());
        t->release();
        return nullptr;
    }
    return t;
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
    const auto number = [&view](const wchar_t* key, int32_t fallback) {
        XMLAttribute* a = view.findAttribute(key);
        return a ? a->asInt() : fallback;
    };
    const int32_t width = number(L"WIDTH", 256);
    const int32_t height = number(L"HEIGHT", 192);
    const int32_t frames = std::max(1, number(L"FRAMES", 1));
    XMLAttribute* secondsKey = view.findAttribute(L"SECONDS");
    const double seconds = secondsKey ? secondsKey->asFloat() : 0.04;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "%s: the size must lie between 1 and 4096\n", kTool);
        return 1;
    }
    if (!startDevice(UINT(width), UINT(height))) {
        return 1;
    }
    useCompiledEffectCache = false;
    for (XMLNode* child : view.getChildren()) {
        XMLAttribute* name = child->findAttribute(L"NAME");
        if (child->getName() == L"EFFECT_FILE" && name) {
            XMLNode effects;
            if (effects.load(name->getValue())) {
                EffectManager::instance()->loadEffectFile(effects);
            } else {
                std::fprintf(stderr, "%s: cannot read the effect file %ls\n", kTool, name->getValue().c_str());
            }
        }
    }

    LookAtCamera camera(L"View");
    if (XMLNode* c = view.findChild(L"CAMERA")) {
        XMLAttribute* zn = c->findAttribute(L"NEAR");
        XMLAttribute* zf = c->findAttribute(L"FAR");
        camera.setNearFar(zn ? zn->asFloat() : 0.1, zf ? zf->asFloat() : 1000.0);
        camera.setEyePosition(vectorOf(*c, L"EYE", D3DXVECTOR3(0, 0, -5)));
        camera.setLookAt(vectorOf(*c, L"LOOK_AT", D3DXVECTOR3(0, 0, 0)));
    }

    std::unique_ptr<SceneGraph> scene;
    if (XMLNode* s = view.findChild(L"SCENE")) {
        XMLAttribute* type = s->findAttribute(L"TYPE");
        scene = makeSceneGraph(type ? type->getValue() : std::wstring(), *s);
        if (!scene) {
            std::fprintf(stderr, "%s: no scene of type %ls; the passes draw nothing\n", kTool,
                         type ? type->getValue().c_str() : L"(none)");
        }
    }

    auto manager = std::make_unique<RenderManager>(width, height);
    if (XMLNode* passes = view.findChild(L"RENDERPASSES")) {
        manager->load(*passes);
    }
    manager->setSceneGraph(scene.get());

    std::vector<Texture2D*> held;
    for (XMLNode* child : view.getChildren()) {
        if (child->getName() != L"STATIC_TEXTURE") {
            continue;
        }
        XMLAttribute* effect = child->findAttribute(L"EFFECT");
        XMLAttribute* handle = child->findAttribute(L"HANDLE");
        XMLAttribute* file = child->findAttribute(L"FILE");
        PostEffect* target = effect ? manager->findPostEffect(effect->getValue()) : nullptr;
        if (!target || !file) {
            std::fprintf(stderr, "%s: a STATIC_TEXTURE without its post effect or file is skipped\n", kTool);
            continue;
        }
        if (Texture2D* t = imageTexture(file->getValue())) {
            target->addStaticTexture(
                new StaticPostEffectTexture(t, handle ? std::string(handle->getValue().begin(), handle->getValue().end())
                                                      : std::string()),
                true);
            t->release();
        }
    }

    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    IDirect3DTexture9* target = nullptr;
    if (dev->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                           &target, nullptr) < 0) {
        std::fprintf(stderr, "%s: no target of %dx%d\n", kTool, width, height);
        return 1;
    }
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    dev->ColorFill(level, nullptr, 0xFF000000);
    if (XMLNode* image = view.findChild(L"IMAGE")) {
        if (XMLAttribute* file = image->findAttribute(L"FILE")) {
            if (Texture2D* t = imageTexture(file->getValue())) {
                IDirect3DSurface9* src = nullptr;
                t->getD3DTexture2D()->GetSurfaceLevel(0, &src);
                dev->StretchRect(src, nullptr, level, nullptr, D3DTEXF_LINEAR);
                src->Release();
                t->release();
            }
        }
    }
    level->Release();

    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    bool drawn = false;
    for (int32_t f = 0; f < frames; ++f) {
        manager->advancePostEffects(seconds);
        drawn = renderFrameInto(*manager, &camera, target, pixels, w, h);
    }
    target->Release();
    manager.reset();
    if (!drawn) {
        std::fprintf(stderr, "%s: the frame could not be drawn\n", kTool);
        return 1;
    }
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const uint32_t p = pixels[i];
        rgba[i * 4 + 0] = uint8_t(p >> 16);
        rgba[i * 4 + 1] = uint8_t(p >> 8);
        rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    return ToolsCommon::writePng(argv[2], int(w), int(h), 4, rgba.data(), kTool) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
