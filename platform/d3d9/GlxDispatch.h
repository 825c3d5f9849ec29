#pragma once
// The GL function loader (libepoxy) decides on its first GL call whether the
// current context is GLX or EGL. Until a GLX function has gone through it, it
// loads libEGL to ask, even for a GLX context.

namespace d3d9 {

// Where the context is a GLX one (the GL library of GLX is loaded), makes one
// GLX call through the loader so that it keeps to GLX and never loads libEGL.
// Elsewhere (EGL contexts) it does nothing.
void preferGlxDispatch();

} // namespace d3d9
