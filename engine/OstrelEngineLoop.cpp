// The main loop: one window message per pass, and when the queue is empty
// the frame, update and render phases as their steps fall due.

#include "engine/OstrelEngineLoop.h"
#include "core/Logger.h"
#include "core/time/MeasureTime.h"
#include "core/time/Measures.h"
#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/sound/SoundInterface.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <string>

namespace Ostrel {

int32_t OstrelEngine::run() {
    if (!init())
        return -1;
    if (m_runState < 0)
        return -1;
    m_runState = 1;
    m_exitCode = 0;
    m_resting = false;
    m_restingBetweenSteps = false;
    m_restingStride = 1;
    double frameAcc = 0.0;
    double updateAcc = 0.0;
    double renderAcc = 0.0;
    bool rested = false;
    bool skippedStep = false;
    MeasureTime stopwatch;
    MyLogger_buff::getInstance().log(50, LOG_KIND_MISC, std::wstring(L"Main loop running\n"));

    Measures* renderLoop = m_measures->find(L"RenderLoop", true);
    Measures* updateLoop = m_measures->find(L"UpdateLoop", true);

    while (m_runState > 0) {
        if (!pumpMessages() || m_runState <= 0)
            continue;
        if (!m_d3d->checkDevice())
            continue;

        const double elapsed = stopwatch.elapsed();
        frameAcc += elapsed;
        updateAcc += elapsed;
        renderAcc += elapsed;
        // Time spent resting is no stall: the frame that ends a rest is drawn
        // once, not several times over in one moment.
        if (rested) {
            renderAcc = std::min(renderAcc, m_renderStep);
            rested = false;
        }
        // Steps slept through on purpose run with the next one as one.
        if (skippedStep) {
            updateAcc = std::min(updateAcc, m_updateStep);
            renderAcc = std::min(renderAcc, m_renderStep);
            skippedStep = false;
        }

        int32_t wait = 2147483647;
        const bool frameDue = frameAcc >= m_frameStep;
        if (frameDue) {
            frameAcc = drainAccumulator(frameAcc, m_frameStep);
            sigFrameTick();
            if (updateAcc >= m_updateStep) {
                sigBeforeUpdate();
                updateLoop->start();
                m_timer.update();
                m_sound->update();
                m_d3d->updateModeConfirmation();
                sigUpdatePhase();
                updateAcc = drainAccumulator(updateAcc, m_updateStep);
                updateLoop->stop();
                updateLoop->update(2);
                wait = std::min(wait, millisecondsUntilDue(m_updateStep, updateAcc));
                sigAfterUpdate();
            }
            if (renderAcc >= m_renderStep) {
                sigBeforeRender();
                renderLoop->start();
                sigRenderPhase();
                renderAcc = drainAccumulator(renderAcc, m_renderStep);
                renderLoop->stop();
                renderLoop->update(2);
                wait = std::min(wait, millisecondsUntilDue(m_renderStep, renderAcc));
                sigAfterRender();
            }
            m_measures->update(2);
        }
        // Nothing on the screen changed in the last render step: wait for the
        // next message, or the longest sleep, before the next step.
        if (m_resting) {
            rested = true;
            win32::waitForMessage(uint32_t(kMaxLoopSleepMs));
            continue;
        }
        // Only the screen's own motion goes on: the frame ticks between two
        // steps would poll input that comes as messages, which end the wait.
        if (m_restingBetweenSteps) {
            const double steps = double(m_restingStride);
            const int32_t due = std::min(millisecondsUntilStep(m_updateStep * steps, updateAcc),
                                         millisecondsUntilStep(m_renderStep * steps, renderAcc));
            skippedStep = m_restingStride > 1;
            win32::waitForMessage(uint32_t(std::clamp(due, 1, kMaxLoopSleepMs)));
            continue;
        }
        int32_t sleep = std::min(millisecondsUntilDue(m_frameStep, frameAcc), wait);
        if (sleep > kMaxLoopSleepMs)
            sleep = kMaxLoopSleepMs;
        // A pass in which nothing was due waits at least a tick of the clock
        // instead of spinning until the next one.
        if (!frameDue && sleep < 1)
            sleep = 1;
        if (sleep > 0)
            crt::sleepMilliseconds(uint32_t(sleep));
    }
    const uint32_t code = uint32_t(m_exitCode);
    sigExit(code);
    return m_exitCode;
}

bool OstrelEngine::pumpMessages(const std::function<bool(const MSG&)>& take) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++m_messageCount;
        if (msg.message == WM_MOUSEMOVE || (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK))
            ++m_pointerMessageCount;
        // A message may change the screen: the loop steps again until the
        // render handler finds it at rest.
        m_resting = false;
        m_restingBetweenSteps = false;
        m_restingStride = 1;
        const bool more = !take || take(msg);
        if (msg.message == WM_QUIT) {
            quit(int32_t(msg.wParam));
            return false;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (!more)
            break;
    }
    return true;
}

void OstrelEngine::quit(const int32_t& code) {
    m_exitCode = code;
    // A quit asked for before the loop stays asked for, however often it comes.
    m_runState = m_runState > 0 ? 0 : -1;
}

void OstrelEngine::setUpdateRate(const double& rate) {
    if (!(rate > 0.0)) {
        logWarning(L"An update rate of " + std::to_wstring(rate) + L" per second is refused.");
        return;
    }
    m_updateStep = 1.0 / rate;
}

void OstrelEngine::setRenderRate(const double& rate) {
    if (!(rate > 0.0)) {
        logWarning(L"A render rate of " + std::to_wstring(rate) + L" per second is refused.");
        return;
    }
    m_renderStep = 1.0 / rate;
}

} // namespace Ostrel
