#pragma once
// The object factory's kinds: every class of world object that can be built
// from an object file, registered in one place. The world's services call it
// as they start (the game through installWorldServices, the developers'
// viewer at its start), so an object file reads the same everywhere. A new
// class of object adds its kind here and nowhere else.

namespace Ostrel {

// Registers (again) every kind built so far; calling it twice changes nothing.
void registerWorldObjektKinds();

} // namespace Ostrel
