// fuzz-link: ostrel_d3dx9
#include "ImageLoaderFuzz.h"

// Passes each fuzzer input straight to imageLoader, with no set-up beforehand.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::imageLoader(data, size);
}
