#pragma once
// The game's short sounds, made from sine tones and filtered noise. Every
// sound is deterministic: the noise comes from a fixed-seed generator.

#include "platform/audio/SoundData.h"

#include <string>
#include <vector>

namespace soundgen {

struct Sound {
    std::string name;
    bool ogg = false; // stored as Ogg Vorbis in the bank (else 16-bit WAV)
    xact::data::Wave wave;
};

std::vector<Sound> makeAllSounds();

} // namespace soundgen
