#pragma once
// Installs the 3D world's services in the engine's hooks: the object manager
// and the scene graph, linked to each other, and the box buffers; and the
// object factory's kinds (WorldKinds.h).

namespace Ostrel {

struct EngineServiceHooks;

void installWorldServices(EngineServiceHooks& hooks);

} // namespace Ostrel
