// fuzz-link: ostrel_gui
#include "FontFuzz.h"
#include "FuzzSupport.h"

// Silences the log once at start, then passes each fuzzer input to fontFile.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::fontFile(data, size);
}
