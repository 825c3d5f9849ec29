#pragma once
// Start values read from "config.cfg" that would keep the program from
// starting (a window or display of no size, present parameters the device
// refuses, bounds that rule out every resolution) are put back to sane ones,
// each with a log line.

namespace Ostrel {

class EngineParams;

// True when nothing had to be changed.
bool checkStartParams(EngineParams& params);

} // namespace Ostrel
