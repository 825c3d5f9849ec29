#include "platform/d3d9/GlxDispatch.h"

#include <dlfcn.h>

#include <cstring>

#if __has_include(<epoxy/glx.h>)
#include <epoxy/glx.h>
#define OSTREL_EPOXY_GLX 1
#endif

namespace d3d9 {

namespace {
#ifdef OSTREL_EPOXY_GLX
bool glxLoaded() {
    // Only a GLX context has the library loaded; never load it here. Once
    // loaded it stays (epoxy keeps its own handle on it), so a yes is kept
    // rather than asked of the loader again every frame.
    static bool loaded = false;
    if (loaded)
        return true;
    void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!gl)
        return false;
    dlclose(gl);
    loaded = true;
    return true;
}
#endif
} // namespace

void preferGlxDispatch() {
#ifdef OSTREL_EPOXY_GLX
    if (glxLoaded())
        (void)glXGetCurrentContext();
#endif
}

bool canShowBackBufferPart() {
#ifdef OSTREL_EPOXY_GLX
    if (!glxLoaded() || !glXGetCurrentContext())
        return false;
    Display* display = glXGetCurrentDisplay();
    if (!display || !glXGetCurrentDrawable())
        return false;
    // Asked once per connection: the answer never changes.
    static Display* asked = nullptr;
    static bool answer = false;
    if (asked != display) {
        asked = display;
        answer = epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer");
    }
    return answer;
#else
    return false;
#endif
}

void showBackBufferPart(int x, int y, int width, int height) {
#ifdef OSTREL_EPOXY_GLX
    glXCopySubBufferMESA(glXGetCurrentDisplay(), glXGetCurrentDrawable(), x, y, width, height);
#else
    (void)x, (void)y, (void)width, (void)height;
#endif
}

bool putsPartsThroughX() {
#ifdef OSTREL_EPOXY_GLX
    if (!canShowBackBufferPart())
        return false;
    // Asked once per context: its renderer never changes.
    static GLXContext asked = nullptr;
    static bool answer = false;
    GLXContext context = glXGetCurrentContext();
    if (asked != context) {
        asked = context;
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        answer = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"));
    }
    return answer;
#else
    return false;
#endif
}

} // namespace d3d9
