/* Counts the frames a program presents: loaded with LD_PRELOAD, it stands in
 * for SDL_GL_SwapWindow, hands every call on to SDL and keeps the running
 * count in the file OSTREL_PRESENT_COUNT names (eight bytes, native order),
 * so a watcher can read it at any moment. A frame that shows only parts of
 * the window goes to the X server as image puts outside any swap, sent
 * together by one flush: the first put after a flush counts as a frame. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

typedef void (*SwapFunction)(void*);
typedef int (*PutFunction)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned);
typedef int (*FlushFunction)(void*);
typedef int (*ShmPutFunction)(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int);

static int swapping = 0;
static int putSinceFlush = 0;

static void countPresent(void) {
    static int file = -2;
    static uint64_t count = 0;
    if (file == -2) {
        const char* path = getenv("OSTREL_PRESENT_COUNT");
        file = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    ++count;
    if (file >= 0 && pwrite(file, &count, sizeof count, 0) != (ssize_t)sizeof count) {
        close(file);
        file = -1;
    }
}

void SDL_GL_SwapWindow(void* window) {
    static SwapFunction next = NULL;
    if (!next)
        next = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    countPresent();
    swapping = 1;
    if (next)
        next(window);
    swapping = 0;
}

int XPutImage(void* display, unsigned long drawable, void* gc, void* image, int sx, int sy, int dx, int dy,
              unsigned width, unsigned height) {
    static PutFunction next = NULL;
    if (!next)
        next = (PutFunction)dlsym(RTLD_NEXT, "XPutImage");
    if (!swapping && !putSinceFlush)
        countPresent();
    putSinceFlush = !swapping;
    return next ? next(display, drawable, gc, image, sx, sy, dx, dy, width, height) : 0;
}

int XShmPutImage(void* display, unsigned long drawable, void* gc, void* image, int sx, int sy, int dx, int dy,
                 unsigned width, unsigned height, int sendEvent) {
    static ShmPutFunction next = NULL;
    if (!next)
        next = (ShmPutFunction)dlsym(RTLD_NEXT, "XShmPutImage");
    if (!swapping && !putSinceFlush)
        countPresent();
    putSinceFlush = !swapping;
    return next ? next(display, drawable, gc, image, sx, sy, dx, dy, width, height, sendEvent) : 0;
}

int XFlush(void* display) {
    static FlushFunction next = NULL;
    if (!next)
        next = (FlushFunction)dlsym(RTLD_NEXT, "XFlush");
    putSinceFlush = 0;
    return next ? next(display) : 0;
}
