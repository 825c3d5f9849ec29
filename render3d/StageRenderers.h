#pragma once
// The stage renderers a render manager holds besides the forward one: the
// deferred stage (deferred/DeferredRenderer.h) and the HDR stage
// (hdr/HDRRenderer.h).

#include "render3d/deferred/DeferredRenderer.h"
#include "render3d/hdr/HDRRenderer.h"
