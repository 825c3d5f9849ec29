#include "core/Sigslot.h"

#include <cstdio>

int main() {
    std::puts("ostrel-solitaire: the engine is under construction.");
    return 0;
}
