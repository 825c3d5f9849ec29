// fuzz-link: ostrel_progress
#include "FuzzSupport.h"
#include "StoryFuzz.h"

// Silences the log once at start, then passes each fuzzer input to storyReader.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::storyReader(data, size);
}
