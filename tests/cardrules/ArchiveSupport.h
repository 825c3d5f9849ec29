#pragma once
// The archive the build packs, opened once per test program.

#include "core/files/File.h"
#include "platform/win32/FileSystem.h"

namespace cardrules_test {

inline bool openArchive() {
    static Ostrel::GOBFile* base = [] {
        auto* gob = new Ostrel::GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
        Ostrel::GOBManager::instance()->addArchive(gob);
        Ostrel::GOBManager::instance()->buildDefaultOrder(0);
        return gob;
    }();
    return base->getHandle() != nullptr;
}

} // namespace cardrules_test
