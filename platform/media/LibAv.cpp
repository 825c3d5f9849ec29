/*
 * Opens the decoding libraries at run time and fills a table of function pointers that decoders
 * call through. The first libAv() call does the loading under a mutex; later calls return the same
 * table, or null if that one attempt failed. Table and error text live in a single static object,
 * so the returned pointer stays valid between calls.
 */
#include "platform/media/LibAv.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace media {

namespace {

struct Loaded {
    LibAv functions;
    bool ok = false;
    bool tried = false;
    std::string error;
};

// Constructed on the first call, so a program that plays nothing has no table to set up at start.
Loaded& loaded() {
    static Loaded l;
    return l;
}

// The library of the major version the program was built against.
void* openLibrary(const char* name, unsigned major, std::string& error) {
    // The major number is part of the file name because the struct layouts compiled in from the
    // headers hold only for that major version.
    const std::string file = std::string("lib") + name + ".so." + std::to_string(major);
    // RTLD_NOW resolves the library's own symbols here, so a missing one fails the load instead of
    // a later call; RTLD_LOCAL keeps its names out of global lookup.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        error = file + " cannot be loaded (" + (dlerror() ? dlerror() : "unknown") + ")";
    return handle;
}

void load(Loaded& l) {
    // The handles stay open for the rest of the run: decoders may be made again at any time.
    struct Library {
        const char* name;
        unsigned major;
        void* handle;
    } libraries[] = {
        {"avutil", LIBAVUTIL_VERSION_MAJOR, nullptr},   {"swresample", LIBSWRESAMPLE_VERSION_MAJOR, nullptr},
        {"swscale", LIBSWSCALE_VERSION_MAJOR, nullptr}, {"avcodec", LIBAVCODEC_VERSION_MAJOR, nullptr},
        {"avformat", LIBAVFORMAT_VERSION_MAJOR, nullptr},
    };
    for (Library& lib : libraries) {
        lib.handle = openLibrary(lib.name, lib.major, l.error);
        if (!lib.handle)
            return;
    }
    // The first column of OSTREL_LIBAV_FUNCTIONS has to match a name in the array above, or the
    // lookup gives null.
    auto handleOf = [&libraries](const char* name) -> void* {
        for (const Library& lib : libraries)
            if (std::string(lib.name) == name)
                return lib.handle;
        return nullptr;
    };
// Expands to one lookup per listed function, cast to the type the header declares. The first one
// missing leaves load() with ok still false, so a partly filled table is never handed out.
#define OSTREL_LIBAV_RESOLVE(lib, name)                                                                    \
    l.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handleOf(#lib), #name));                   \
    if (!l.functions.name) {                                                                               \
        l.error = "lib" #lib " has no function " #name;                                                    \
        return;                                                                                            \
    }
    OSTREL_LIBAV_FUNCTIONS(OSTREL_LIBAV_RESOLVE)
#undef OSTREL_LIBAV_RESOLVE
    l.ok = true;
}

std::mutex g_mutex;

} // namespace

const LibAv* libAv() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Loaded& l = loaded();
    if (!l.tried) {
        // Set before loading, so a failure is not tried again and its message is printed once.
        l.tried = true;
        load(l);
        if (!l.ok) {
            l.error = "videos and music cannot be played: " + l.error;
            std::fprintf(stderr, "ERROR %s\n", l.error.c_str());
        }
    }
    return l.ok ? &l.functions : nullptr;
}

const std::string& libAvError() {
    return loaded().error;
}

// Only reads the state; asking does not load anything.
bool libAvLoaded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return loaded().ok;
}

} // namespace media
