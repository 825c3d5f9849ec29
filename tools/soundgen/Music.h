#pragma once
// The game's music: four short pieces made of soft pads, a bass and bell
// melodies, each an exact number of bars whose tails wrap round to the
// start, so the pieces loop without a seam.

#include "Synth.h"

#include <vector>

namespace soundgen {

// "menu", "auswahl", "ingame" and "story", kept as Ogg Vorbis.
std::vector<Sound> makeMusic();

} // namespace soundgen
