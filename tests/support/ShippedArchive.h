#pragma once
// The game's archive of the build's run folder (vexar.gob) in the file
// manager for as long as this object lives: the shipped data is found through
// the "DEFAULT" order as the program finds it, and the archive leaves the
// manager again at the end, so no test leaves it behind for the next.
// Header only: the suites below the device use it too. The suite's target
// depends on the archive target in CMake.

#include "core/files/File.h"
#include "platform/win32/FileSystem.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {

class ShippedArchive {
public:
    ShippedArchive() {
        Ostrel::GOBManager* manager = Ostrel::GOBManager::instance();
        m_previousOrder = manager->getDefaultOrder()->getSources();
        m_archive = new Ostrel::GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
        if (!m_archive->getHandle()) {
            ADD_FAILURE() << "no archive in " OSTREL_RUN_DIR " (build the vexar_gob target)";
            m_archive->release();
            m_archive = nullptr;
            return;
        }
        manager->addArchive(m_archive);
        manager->buildDefaultOrder(0);
    }
    ~ShippedArchive() {
        if (!m_archive)
            return;
        Ostrel::GOBManager* manager = Ostrel::GOBManager::instance();
        manager->removeArchive(m_archive);
        manager->getDefaultOrder()->setSources(m_previousOrder);
    }
    ShippedArchive(const ShippedArchive&) = delete;
    ShippedArchive& operator=(const ShippedArchive&) = delete;

    bool ok() const { return m_archive != nullptr; }
    Ostrel::GOBFile* archive() const { return m_archive; }
    Ostrel::GOBOrder* order() const { return Ostrel::GOBManager::instance()->getDefaultOrder(); }

private:
    Ostrel::GOBFile* m_archive = nullptr;
    std::vector<Ostrel::GOBFile*> m_previousOrder;
};

} // namespace testsupport
