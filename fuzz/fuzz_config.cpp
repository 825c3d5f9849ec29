// fuzz-link: ostrel_engine
#include "ConfigFuzz.h"
#include "FuzzSupport.h"
#include "core/files/File.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ostrelfuzz::silenceLog();
    // The plain file system as the search order, as the program has it.
    Ostrel::GOBManager::instance()->buildDefaultOrder(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return ostrelfuzz::configFile(data, size);
}
