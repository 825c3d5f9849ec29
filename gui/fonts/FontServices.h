#pragma once
// Hands the font system to the engine: the program installs these hooks
// before it creates the engine object.

namespace Ostrel {

struct EngineServiceHooks;

void installFontServices(EngineServiceHooks& hooks);

} // namespace Ostrel
