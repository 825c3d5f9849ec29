#pragma once
// Starts the program's engine in a small window for tests (headless: SDL's
// offscreen driver).

#include "engine/OstrelEngine.h"
#include "platform/win32/Window.h"
#include "tests/support/EngineDevice.h"

namespace enginetest {

using testsupport::startEngine;

} // namespace enginetest
