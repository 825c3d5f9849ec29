// The splash images: every ".jpg" and ".png" of a folder, in name order,
// each faded in from black, held and faded out again. A click or a key skips
// to the fade-out; the quit message ends the splash and the program.

#include "core/files/File.h"
#include "core/Interpolation.h"
#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/display/SplashPicture.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Window.h"

#include <algorithm>

namespace Ostrel {

void OstrelEngine::showSplashImages(const std::wstring& folder, const unsigned int& displayMs,
                                    const unsigned int& fadeInMs, const unsigned int& fadeOutMs) {
    std::vector<std::wstring> names;
    GOBManager* archives = GOBManager::instance();
    archives->list(folder + L"\\*.jpg", names, archives->getDefaultOrder());
    archives->list(folder + L"\\*.png", names, archives->getDefaultOrder());
    std::sort(names.begin(), names.end());

    MultiInterpolation<D3DXCOLOR> curve;
    buildSplashCurve(curve, displayMs, fadeInMs, fadeOutMs);

    for (const std::wstring& name : names) {
        SplashPicture picture;
        if (!picture.load(name))
            continue;
        MyLogger_buff::getInstance().log(10, LOG_KIND_MISC, L"Splash image \"" + name + L"\"\n");
        curve.setTime(0.0f);
        uint32_t lastTick = crt::getTickCount();
        while (curve.m_time < curve.m_totalTime) {
            MSG msg;
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                if (msg.message == WM_QUIT) {
                    quit(0);
                    return;
                }
                if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                    msg.message == WM_MBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                    msg.message == WM_KEYDOWN)
                    skipSplashToFadeOut(curve);
            } else if (m_d3d->checkDevice()) {
                const D3DXCOLOR& c = curve.getValue();
                picture.draw(packSplashColour(c.r, c.g, c.b, c.a));
            }
            // A short yield per pass, so the splash does not hold a core at full load.
            crt::sleepMilliseconds(1);
            const uint32_t now = crt::getTickCount();
            curve.update(float(now - lastTick));
            lastTick = now;
        }
    }
}

} // namespace Ostrel
