// fuzz-link: ostrel_d3dx9
#include "EffectFuzz.h"

#include <cstddef>
#include <cstdint>

// Passes each fuzzer input straight to effectCompiler, with no set-up beforehand.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::effectCompiler(data, size);
}
