#include "render3d/StageRenderers.h"

namespace Ostrel {

int32_t HDRRenderer::s_globalHDRMode = 0;

} // namespace Ostrel
