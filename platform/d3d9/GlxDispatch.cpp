#include "platform/d3d9/GlxDispatch.h"

#include <dlfcn.h>

#if __has_include(<epoxy/glx.h>)
#include <epoxy/glx.h>
#define OSTREL_EPOXY_GLX 1
#endif

namespace d3d9 {

void preferGlxDispatch() {
#ifdef OSTREL_EPOXY_GLX
    // Only a GLX context has the library loaded; never load it here.
    if (void* gl = dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD)) {
        (void)glXGetCurrentContext();
        dlclose(gl);
    }
#endif
}

} // namespace d3d9
