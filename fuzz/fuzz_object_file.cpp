// fuzz-link: ostrel_world
#include "FuzzSupport.h"
#include "ObjectFileFuzz.h"

// Silences the log once at start, then passes each fuzzer input to objectFile.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::objectFile(data, size);
}
