/* Counts the frames a program presents: loaded with LD_PRELOAD, it stands in
 * for SDL_GL_SwapWindow, hands every call on to SDL and keeps the running
 * count in the file OSTREL_PRESENT_COUNT names (eight bytes, native order),
 * so a watcher can read it at any moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*SwapFunction)(void*);

void SDL_GL_SwapWindow(void* window) {
    static SwapFunction next = NULL;
    static int file = -2;
    static uint64_t count = 0;
    if (!next)
        next = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (file == -2) {
        const char* path = getenv("OSTREL_PRESENT_COUNT");
        file = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    ++count;
    if (file >= 0 && pwrite(file, &count, sizeof count, 0) != (ssize_t)sizeof count) {
        close(file);
        file = -1;
    }
    if (next)
        next(window);
}
