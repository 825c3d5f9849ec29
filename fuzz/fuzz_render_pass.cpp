// fuzz-link: ostrel_render3d
#include "FuzzSupport.h"
#include "RenderPassFuzz.h"

// Silences the log once at start, then passes each fuzzer input to renderPassFile.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::renderPassFile(data, size);
}
