#include "engine/OstrelEngine.h"

#include <cstdlib>
#include <new>

namespace Ostrel {

namespace {
// The engine lives in static storage so that getInstance can answer it while
// its constructor runs; a function-local static would be re-entered.
alignas(OstrelEngine) unsigned char g_storage[sizeof(OstrelEngine)];
OstrelEngine* g_instance = nullptr;
bool g_destroyed = false;
} // namespace

OstrelEngine* OstrelEngine::getInstance() {
    if (!g_instance && !g_destroyed) {
        g_instance = reinterpret_cast<OstrelEngine*>(g_storage);
        new (g_storage) OstrelEngine();
        // Registered after construction: the engine dies before the singletons its constructor created.
        std::atexit(&OstrelEngine::destroyAtExit);
    }
    return g_instance;
}

OstrelEngine* OstrelEngine::existingInstance() {
    return g_instance;
}

void OstrelEngine::destroyAtExit() {
    if (g_instance) {
        OstrelEngine* e = g_instance;
        g_instance = nullptr;
        g_destroyed = true;
        e->~OstrelEngine();
    }
}

OstrelEngine::OstrelEngine() : m_params(&m_mainWindow) {
    sigActivationChanged.connect(this, &OstrelEngine::setActive);
    startServices();
}

OstrelEngine::~OstrelEngine() {
    stopServices();
    for (TypedConsoleCommand* line : m_consoleLines) {
        delete line;
    }
    m_consoleLines.clear();
    m_currentLine = nullptr;
}

} // namespace Ostrel
