// fuzz-link: ostrel_cardrules
#include "FuzzSupport.h"
#include "GameDefinitionFuzz.h"

// Silences the log once at start, then passes each fuzzer input to gameDefinition.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::gameDefinition(data, size);
}
