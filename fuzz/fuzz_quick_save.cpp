// fuzz-link: ostrel_cardrules
#include "FuzzSupport.h"
#include "QuickSaveFuzz.h"

// Loads the shipped game before the first input, so a missing file aborts at start, then runs
// quickSave on each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    ostrelfuzz::quickSaveGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::quickSave(data, size);
}
