#pragma once
// The GL function loader (libepoxy) decides on its first GL call whether the
// current context is GLX or EGL. Until a GLX function has gone through it, it
// loads libEGL to ask, even for a GLX context.

namespace d3d9 {

// Where the context is a GLX one (the GL library of GLX is loaded), makes one
// GLX call through the loader so that it keeps to GLX and never loads libEGL.
// Elsewhere (EGL contexts) it does nothing.
void preferGlxDispatch();

// Whether the current context's window can be shown a part of its back
// buffer (GLX_MESA_copy_sub_buffer: the software renderer on an X server
// then sends only that part, not the whole window).
bool canShowBackBufferPart();
// Shows the window's back buffer in the rectangle (GL's window coordinates,
// from the bottom left) without a swap; the rest of the window stays.
void showBackBufferPart(int x, int y, int width, int height);

// Whether the current context's GL draws on the processor (Mesa's llvmpipe
// or softpipe) into a window of an X server. There every scene GL flushes
// wakes all the rasteriser's threads; a small part of a frame is cheaper
// read back and put on the window by the X server than blitted into the
// window's buffer and copied from there.
bool putsPartsThroughX();

} // namespace d3d9
