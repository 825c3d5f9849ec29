/*
 * Draws one view, described by an XML node, into a pixel buffer through Direct3D 9. drawView first
 * loads the resources the view names, then builds the camera, meshes, scene and render manager,
 * runs the console lines and renders the frames into one shared target. Because manager and target
 * last through all the steps, later frames can build on earlier ones. If the view has a cube
 * texture, layOutCube replaces the frame's picture with the six faces. Much of the order matters:
 * files come before the scene that refers to them, and the manager goes before the scene and cube
 * it uses.
 */
#include "tools/render3dview/ViewFrame.h"

#include "core/ConsoleCommand.h"
#include "core/Spline.h"
#include "core/SplineManager.h"
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/FileSystem.h"
#include "render3d/FrameCapture.h"
#include "render3d/RenderManager.h"
#include "render3d/SceneInterfaces.h"
#include "render3d/SceneSource.h"
#include "render3d/camera/LookAtCamera.h"
#include "render3d/passes/CubeMapPass.h"
#include "render3d/posteffects/StaticPostEffectTexture.h"
#include "tools/render3dview/ViewerMeshes.h"
#include "world/OstrelObjekt/ObjektManager.h"
#include "world/scene/WorldSceneSource.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Ostrel {

namespace {

constexpr const char* kTool = "render3dview";

// Missing numbers keep the fallback's component: "3 4" with a fallback of (0, 0, -5) gives (3, 4,
// -5). Numbers after the third are ignored.
D3DXVECTOR3 vectorOf(XMLNode& node, const wchar_t* key, const D3DXVECTOR3& fallback) {
    XMLAttribute* a = node.findAttribute(key);
    if (!a) {
        return fallback;
    }
    XMLSplitList list = a->split(L" ");
    D3DXVECTOR3 v = fallback;
    // Indexing from &v.x relies on x, y and z lying one after another in D3DXVECTOR3; the limit of
    // 3 keeps the write inside it.
    for (uint32_t i = 0; i < list.getCount() && i < 3; ++i) {
        (&v.x)[i] = list.get(i)->asFloat();
    }
    return v;
}

// On success the caller owns the reference and must release it. On failure the half-made texture
// is released here and null comes back, after a message.
Texture2D* imageTexture(const std::wstring& file) {
    auto* t = new Texture2D();
    if (!t->loadFromFile(file, TextureSizeLimits(), Texture2DParams())) {
        std::fprintf(stderr, "%s: cannot read the image %s\n", kTool, win32::wideToHost(file).c_str());
        t->release();
        return nullptr;
    }
    return t;
}

// The fallback stands in for a missing attribute only; a value that is present is taken as asInt
// reads it, so callers check ranges themselves.
int32_t numberOf(XMLNode& node, const wchar_t* key, int32_t fallback) {
    XMLAttribute* a = node.findAttribute(key);
    return a ? a->asInt() : fallback;
}

// The six faces of the cube side by side as a cross: +Y above +Z, -Y below
// it, -X, +Z, +X and -Z in the middle row, so neighbouring edges meet.
bool layOutCube(TextureCube& cube, ViewFrame& out) {
    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    IDirect3DCubeTexture9* faces = cube.getD3DCubeTexture();
    if (!dev || !faces) {
        return false;
    }
    const uint32_t edge = cube.getSize();
    // Column and row of each face, in Direct3D's face order (+X, -X, +Y, -Y, +Z, -Z).
    const uint32_t place[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    // Four columns by three rows: an edge of 128 gives 512 x 384. Six of the twelve cells have no
    // face and keep the dark grey.
    out.width = edge * 4;
    out.height = edge * 3;
    out.pixels.assign(size_t(out.width) * out.height, 0xFF202020);
    for (uint32_t f = 0; f < 6; ++f) {
        IDirect3DSurface9* surface = nullptr;
        // The index is cast straight to the face enum, so `place` must stay in that order. The
        // surface comes with a reference of its own, which is released after reading whether or
        // not the read worked.
        faces->GetCubeMapSurface(D3DCUBEMAP_FACES(f), 0, &surface);
        std::vector<uint32_t> pixels;
        UINT w = 0, h = 0;
        const bool read = surface && dev->readPixels(surface, pixels, w, h);
        if (surface) {
            surface->Release();
        }
        // The copy below takes `edge` pixels from each of `edge` rows, so a surface of another
        // size must not get that far. On this return `out` already has its new size and may hold
        // some of the faces.
        if (!read || w != edge || h != edge) {
            return false;
        }
        for (uint32_t y = 0; y < edge; ++y) {
            // Copies one row of the face. For face 5 at column 3, row 1 and an edge of 128, the
            // first row goes to 128 * 512 + 384 = 65920.
            std::copy(pixels.begin() + std::ptrdiff_t(y * edge), pixels.begin() + std::ptrdiff_t((y + 1) * edge),
                      out.pixels.begin() + std::ptrdiff_t((place[f][1] * edge + y) * out.width + place[f][0] * edge));
        }
    }
    return true;
}

} // namespace

// Both outputs are written even when the size is refused, so callers must look at the result
// before using them.
bool viewSize(XMLNode& view, int32_t& width, int32_t& height) {
    width = numberOf(view, L"WIDTH", 256);
    height = numberOf(view, L"HEIGHT", 192);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
        std::fprintf(stderr, "%s: the size must lie between 1 and 4096\n", kTool);
        return false;
    }
    return true;
}

bool drawView(XMLNode& view, ViewFrame& out, const std::function<void()>& beforeFrames) {
    int32_t width = 0, height = 0;
    if (!viewSize(view, width, height)) {
        return false;
    }
    // A count of zero or less still draws one frame. FRAMES applies to a view without steps, while
    // SECONDS is also the default for steps that name none.
    const int32_t frames = std::max(1, numberOf(view, L"FRAMES", 1));
    XMLAttribute* secondsKey = view.findAttribute(L"SECONDS");
    const double seconds = secondsKey ? secondsKey->asFloat() : 0.04;
    // The view's splines, where the world's spline arrangements find them while the view is drawn.
    SplineManager splines;
    // Clears the global pointer on every way out, early returns included. It is declared after
    // `splines` and therefore destroyed first, so the pointer never outlives the object.
    struct SplineScope {
        explicit SplineScope(SplineManager& s) { ObjektManager::setSplineManager(&s); }
        ~SplineScope() { ObjektManager::setSplineManager(nullptr); }
    } splineScope(splines);
    // These files are read before the scene is built so that its objects can find what they name.
    // One that cannot be read is reported and the view goes on without it.
    for (XMLNode* child : view.getChildren()) {
        XMLAttribute* name = child->findAttribute(L"NAME");
        if (child->getName() == L"EFFECT_FILE" && name) {
            XMLNode effects;
            if (effects.load(name->getValue())) {
                EffectManager::instance()->loadEffectFile(effects);
            } else {
                std::fprintf(stderr, "%s: cannot read the effect file %s\n", kTool,
                             win32::wideToHost(name->getValue()).c_str());
            }
        }
        if (child->getName() == L"SPLINE_FILE" && name) {
            XMLNode file;
            if (file.load(name->getValue())) {
                for (XMLNode* entry : file.getChildren()) {
                    if (entry->getName() != L"SPLINE")
                        continue;
                    auto* spline = new Spline(*entry);
                    splines.addSpline(spline);
                    // Gives back the reference that came with new; it must follow addSpline, since
                    // the spline is still needed for that call.
                    spline->release();
                }
            } else {
                std::fprintf(stderr, "%s: cannot read the spline file %s\n", kTool,
                             win32::wideToHost(name->getValue()).c_str());
            }
        }
        // Textures the scene's objects name, into the device's texture manager.
        if (child->getName() == L"TEXTURE_FILE" && name) {
            XMLNode textures;
            TextureManager* manager = D3DInterface::getInstance()->getTextureManager();
            // A device without a texture manager ends in the same message as an unreadable file.
            if (manager && textures.load(name->getValue())) {
                manager->load(textures, TextureSizeLimits());
            } else {
                std::fprintf(stderr, "%s: cannot read the texture file %s\n", kTool,
                             win32::wideToHost(name->getValue()).c_str());
            }
        }
    }

    LookAtCamera camera(L"View");
    // The frame's own shape, whatever the size of the device's back buffer.
    camera.setAspectRatio(float(width) / float(height));
    // Without a CAMERA node the camera keeps its own defaults, apart from the aspect ratio set
    // above. With one, near, far, eye and target are always set, using the fallbacks here, while
    // FOV is touched only if given.
    if (XMLNode* c = view.findChild(L"CAMERA")) {
        XMLAttribute* zn = c->findAttribute(L"NEAR");
        XMLAttribute* zf = c->findAttribute(L"FAR");
        camera.setNearFar(zn ? zn->asFloat() : 0.1, zf ? zf->asFloat() : 1000.0);
        if (XMLAttribute* fov = c->findAttribute(L"FOV")) {
            // Vertical, in degrees, at every aspect.
            camera.setFov(fov->asFloat(), 0.0);
        }
        camera.setEyePosition(vectorOf(*c, L"EYE", D3DXVECTOR3(0, 0, -5)));
        camera.setLookAt(vectorOf(*c, L"LOOK_AT", D3DXVECTOR3(0, 0, 0)));
    }

    // The pool holds the view's own meshes while the view is drawn.
    ViewerMeshScope meshes(view);
    // Has to run before makeSceneGraph, which looks the scene up by its type name.
    registerWorldSceneGraphMaker();
    std::unique_ptr<SceneGraph> scene;
    if (XMLNode* s = view.findChild(L"SCENE")) {
        XMLAttribute* type = s->findAttribute(L"TYPE");
        // A missing TYPE is passed on as an empty name. A null scene is not fatal: the manager is
        // still built and the frames still run.
        scene = makeSceneGraph(type ? type->getValue() : std::wstring(), *s);
        if (!scene) {
            std::fprintf(stderr, "%s: no scene of type %s; the passes draw nothing\n", kTool,
                         type ? win32::wideToHost(type->getValue()).c_str() : "(none)");
        }
    }

    auto manager = std::make_unique<RenderManager>(width, height);
    if (XMLNode* passes = view.findChild(L"RENDERPASSES")) {
        manager->load(*passes);
    }
    // A cube target of the view's own for every cube-map pass that found none by name.
    TextureCube* cube = nullptr;
    if (XMLNode* c = view.findChild(L"CUBE_TEXTURE")) {
        const int32_t edge = numberOf(*c, L"SIZE", 128);
        cube = new TextureCube();
        // The range test comes first, so create is not called with a bad edge. After a failure
        // cube is null again, and the view is drawn as an ordinary frame without the cross.
        if (edge <= 0 || edge > 2048 ||
            !cube->create(uint32_t(edge), 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)) {
            std::fprintf(stderr, "%s: no cube target of edge %d\n", kTool, edge);
            cube->release();
            cube = nullptr;
        }
    }
    // The manager gets a bare pointer while `scene` keeps ownership, so the scene has to live
    // until the manager is gone.
    manager->setSceneGraph(scene.get());
    for (RenderPass* p : manager->getRenderPasses()) {
        auto* cubePass = dynamic_cast<RenderPassCubeMap*>(p);
        // Passes that already have a cube texture keep it; the others share this one target.
        if (cube && cubePass && !cubePass->getCubeTexture()) {
            cubePass->setCubeTexture(cube);
        }
    }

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
                new StaticPostEffectTexture(
                    t, handle ? std::string(handle->getValue().begin(), handle->getValue().end())
                              : std::string()),
                true);
            t->release();
        }
    }

    // Console lines run once everything they could name exists.
    for (XMLNode* child : view.getChildren()) {
        XMLAttribute* line = child->findAttribute(L"LINE");
        if (child->getName() != L"CONSOLE" || !line) {
            continue;
        }
        // Lines run in document order, and each one is recorded with its reply. Entries are
        // appended, so whatever out.console held before stays.
        TypedConsoleCommand typed(line->getValue());
        ConsoleCommandBus::getInstance().execute(typed);
        out.console.push_back(line->getValue() + L" -> " + typed.m_reply);
    }

    // The hook is optional. It runs after loading and console lines but before the first frame, so
    // it sees the finished set-up.
    if (beforeFrames) {
        beforeFrames();
    }
    IDirect3DDevice9* dev = D3DInterface::getInstance()->getDevice();
    IDirect3DTexture9* target = nullptr;
    // A negative HRESULT means failure. The cube is a raw pointer and needs releasing by hand on
    // this early return; the scopes and smart pointers clean up after themselves.
    if (dev->CreateTexture(UINT(width), UINT(height), 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                           D3DPOOL_DEFAULT, &target, nullptr) < 0) {
        std::fprintf(stderr, "%s: no target of %dx%d\n", kTool, width, height);
        if (cube) {
            cube->release();
        }
        return false;
    }
    IDirect3DSurface9* level = nullptr;
    target->GetSurfaceLevel(0, &level);
    // The frame target's picture: black, with an image stretched over it
    // (the last image read is kept for the frames after).
    std::wstring loadedName;
    Texture2D* loaded = nullptr;
    // Filling with black first means that an empty name or an unreadable image leaves a black
    // target, not the previous frame. The name is remembered even if loading failed, so a step of
    // many frames tries the file and prints the message just once.
    auto putImage = [&](const std::wstring& file) {
        dev->ColorFill(level, nullptr, 0xFF000000);
        if (file.empty()) {
            return;
        }
        if (file != loadedName) {
            if (loaded) {
                loaded->release();
            }
            loaded = imageTexture(file);
            loadedName = file;
        }
        if (loaded) {
            IDirect3DSurface9* src = nullptr;
            loaded->getD3DTexture2D()->GetSurfaceLevel(0, &src);
            // Stretches the whole image over the whole target, so an image of another shape is
            // distorted to fit.
            dev->StretchRect(src, nullptr, level, nullptr, D3DTEXF_LINEAR);
            src->Release();
        }
    };
    // Without steps the image goes in once and every frame draws over the
    // one before. Steps put their image in before each of their frames (so
    // a change of scene, like a step from dark to bright, is seen as it
    // happens), and the pictures of the steps marked SHOW lie side by side.
    struct Step {
        std::wstring image;
        int32_t frames;
        double seconds;
        bool show;
    };
    std::vector<Step> steps;
    for (XMLNode* child : view.getChildren()) {
        if (child->getName() != L"STEP") {
            continue;
        }
        XMLAttribute* image = child->findAttribute(L"IMAGE");
        XMLAttribute* stepSeconds = child->findAttribute(L"SECONDS");
        // A step without IMAGE takes over the one before it, while a missing SECONDS falls back to
        // the view's value, not the previous step's. The first step without an image starts from
        // black.
        steps.push_back({image ? image->getValue() : (steps.empty() ? std::wstring() : steps.back().image),
                         std::clamp(numberOf(*child, L"FRAMES", 1), 1, 10000),
                         stepSeconds ? stepSeconds->asFloat() : seconds, numberOf(*child, L"SHOW", 0) != 0});
    }
    // Noted before the plain view adds its own single step below. Testing steps.empty() later
    // would treat that one as a real step and wipe the target to black before each frame.
    const bool stepped = !steps.empty();
    if (!stepped) {
        XMLNode* image = view.findChild(L"IMAGE");
        XMLAttribute* file = image ? image->findAttribute(L"FILE") : nullptr;
        putImage(file ? file->getValue() : std::wstring());
        steps.push_back({std::wstring(), frames, seconds, true});
    } else if (std::none_of(steps.begin(), steps.end(), [](const Step& st) { return st.show; })) {
        // If no step is marked SHOW, the last one is, so there is something to show.
        steps.back().show = true;
    }

    bool drawn = true;
    std::vector<std::vector<uint32_t>> shown;
    for (const Step& step : steps) {
        // The HDR renderer gets the same time step as advancePostEffects below, a fixed value from
        // the view instead of the clock, so the result does not depend on how fast the machine
        // draws.
        manager->getHDRRenderer().setFixedFrameTime(float(step.seconds));
        // A failed frame also ends the steps after it, because `drawn` is tested before each
        // frame.
        for (int32_t f = 0; f < step.frames && drawn; ++f) {
            if (stepped) {
                putImage(step.image);
            }
            manager->advancePostEffects(step.seconds);
            drawn = renderFrameInto(*manager, &camera, target, out.pixels, out.width, out.height);
        }
        if (step.show && drawn) {
            // out.pixels is reused for the next frame, so a shown picture has to be copied now.
            shown.push_back(out.pixels);
        }
    }
    level->Release();
    if (loaded) {
        loaded->release();
    }
    if (drawn && shown.size() > 1) {
        // The shown pictures left to right.
        const uint32_t w = out.width;
        out.width = w * uint32_t(shown.size());
        out.pixels.assign(size_t(out.width) * out.height, 0);
        for (size_t i = 0; i < shown.size(); ++i) {
            for (uint32_t y = 0; y < out.height; ++y) {
                std::copy_n(shown[i].begin() + std::ptrdiff_t(size_t(y) * w), w,
                            out.pixels.begin() + std::ptrdiff_t(size_t(y) * out.width + i * w));
            }
        }
    }
    target->Release();
    // Only after the frames have run do the faces hold what the passes drew into them. The cross
    // then replaces the frame's picture, a strip of steps included.
    if (cube && drawn) {
        drawn = layOutCube(*cube, out);
    }
    // The passes let go of the scene and the cube before they go.
    manager.reset();
    if (cube) {
        cube->release();
    }
    scene.reset();
    // Covers a failed frame as well as cube faces that could not be read back.
    if (!drawn) {
        std::fprintf(stderr, "%s: the frame could not be drawn\n", kTool);
    }
    return drawn;
}

} // namespace Ostrel
