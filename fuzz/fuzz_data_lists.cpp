// fuzz-link: ostrel_cards
#include "DataListsFuzz.h"
#include "FuzzSupport.h"

#include <cstdlib>

// Silences the log, picks the dummy audio driver unless the environment already names one, and
// runs dataLists on each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::dataLists(data, size);
}
