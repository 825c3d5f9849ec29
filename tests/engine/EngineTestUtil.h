#pragma once
// Starts the program's engine in a small window for tests (headless: SDL's
// offscreen driver).

#include "engine/OstrelEngine.h"
#include "platform/win32/Window.h"

namespace enginetest {

inline Ostrel::OstrelEngine* startEngine() {
    if (!win32::initVideo())
        return nullptr;
    Ostrel::OstrelEngine* engine = Ostrel::OstrelEngine::getInstance();
    Ostrel::D3DInitParams& d3d = engine->getParams().m_d3d;
    d3d.m_displayMode.Width = 640;
    d3d.m_displayMode.Height = 480;
    d3d.m_presentParams.Windowed = TRUE;
    d3d.m_window->setSize(640, 480, false);
    return engine->init() ? engine : nullptr;
}

} // namespace enginetest
