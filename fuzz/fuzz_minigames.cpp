// fuzz-link: ostrel_minigames
#include "FuzzSupport.h"
#include "MinigamesFuzz.h"

// Silences the log once at start, then passes each fuzzer input to minigameDefinitions.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::minigameDefinitions(data, size);
}
