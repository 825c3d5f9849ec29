#pragma once
#include "platform/audio/SoundData.h"

#include <cstdint>
#include <vector>

namespace soundgen {
// Encodes a wave as an Ogg Vorbis stream (fixed stream serial, so the same
// wave always gives the same bytes).
bool encodeOgg(const xact::data::Wave& wave, std::vector<uint8_t>& out);
} // namespace soundgen
