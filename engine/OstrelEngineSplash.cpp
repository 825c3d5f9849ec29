// The splash images: every ".jpg" and ".png" of a folder, in name order,
// each faded in from black, held and faded out again. A click or a key skips
// to the fade-out; the quit message ends the splash and the program. The
// pictures are presented at the engine's render rate while they fade, and
// once while they stand still.

#include "core/files/File.h"
#include "core/Interpolation.h"
#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/display/SplashPicture.h"
#include "platform/crt/TickCount.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/Window.h"
#include "platform/win32/X11Window.h"

#include <algorithm>
#include <system_error>

namespace Ostrel {

void OstrelEngine::afterFirstFrame(std::function<void()> work) {
    if (work)
        m_startWork.push_back(std::move(work));
}

void OstrelEngine::runStartWork() {
    // Work may hand in more work: it runs in the same call.
    for (size_t i = 0; i < m_startWork.size(); ++i) {
        std::function<void()> work = std::move(m_startWork[i]);
        work();
    }
    m_startWork.clear();
}

namespace {

std::vector<std::wstring> splashNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    GOBManager* archives = GOBManager::instance();
    archives->list(folder + L"\\*.jpg", names, archives->getDefaultOrder());
    archives->list(folder + L"\\*.png", names, archives->getDefaultOrder());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The folder's first picture that reads and decodes, and its name.
struct OstrelEngine::PreparedSplash {
    std::wstring name;
    d3dx::DecodedImage image;
};

namespace {

std::shared_ptr<OstrelEngine::PreparedSplash> readFirstSplash(const std::wstring& folder) {
    for (const std::wstring& name : splashNames(folder)) {
        File file(name);
        std::vector<uint8_t> bytes;
        auto prepared = std::make_shared<OstrelEngine::PreparedSplash>();
        std::string error;
        if (!file.open(name, GOBManager::instance()->getDefaultOrder()) || !file.readBytes(bytes) ||
            !d3dx::decodeImage(bytes.data(), bytes.size(), prepared->image, error) ||
            prepared->image.header.kind != d3dx::ImageKind::Texture2D)
            continue; // the splash itself logs it and goes on with the next
        prepared->name = name;
        return prepared;
    }
    return nullptr;
}

} // namespace

void OstrelEngine::prepareFirstSplash(const std::wstring& folder, unsigned int fadeInMs) {
    if (fadeInMs != 0 || m_preparingSplash.valid() || m_preparedSplash)
        return;
    try {
        m_preparingSplash = std::async(std::launch::async, readFirstSplash, folder);
    } catch (const std::system_error&) {
        // No thread to spare: showFirstSplashEarly reads it itself.
    }
}

void OstrelEngine::finishFirstSplashReading() {
    if (m_preparingSplash.valid())
        m_preparedSplash = m_preparingSplash.get();
}

bool OstrelEngine::showFirstSplashEarly(const std::wstring& folder, unsigned int fadeInMs) {
    finishFirstSplashReading();
    const std::shared_ptr<PreparedSplash> prepared = std::move(m_preparedSplash);
    HWND window = m_mainWindow.getHandle();
    if (fadeInMs != 0 || !window)
        return false;
    // Only where the window shows what the device's back buffer will hold,
    // pixel for pixel.
    const SIZE client = win32::clientSize(window);
    const SIZE shown = win32::sdlWindowSize(window);
    if (client.cx <= 0 || client.cy <= 0 || client.cx != shown.cx || client.cy != shown.cy)
        return false;
    const std::shared_ptr<PreparedSplash> picture = prepared ? prepared : readFirstSplash(folder);
    if (!picture)
        return false;
    const d3dx::DecodedImage& image = picture->image;
    std::vector<uint8_t> screen;
    if (!composeSplashPicture(image.pixels.data(), int(image.header.width), int(image.header.height),
                              int(client.cx), int(client.cy), screen))
        return false;
    ShowWindow(window, SW_SHOW);
    if (!win32::x11::putPicture(win32::sdlWindow(window), screen.data(), int(client.cx), int(client.cy)))
        return false;
    m_earlySplashName = picture->name;
    m_earlySplashTick = crt::getTickCount();
    return true;
}

void OstrelEngine::showSplashImages(const std::wstring& folder, const unsigned int& displayMs,
                                    const unsigned int& fadeInMs, const unsigned int& fadeOutMs) {
    const std::vector<std::wstring> names = splashNames(folder);

    MultiInterpolation<D3DXCOLOR> curve;
    buildSplashCurve(curve, displayMs, fadeInMs, fadeOutMs);

    // One picture per render step: the splash needs no more frames than the game.
    const double stepMs = std::max(1.0, m_renderStep * 1000.0);
    for (const std::wstring& name : names) {
        SplashPicture picture;
        if (!picture.load(name))
            continue;
        MyLogger_buff::getInstance().log(10, LOG_KIND_MISC, L"Splash image \"" + name + L"\"\n");
        curve.setTime(0.0f);
        // The picture put up before the device stands for its time from then.
        if (!m_earlySplashName.empty() && name == m_earlySplashName && fadeInMs == 0) {
            curve.setTime(std::min(float(crt::getTickCount() - m_earlySplashTick), curve.m_totalTime));
            m_earlySplashName.clear();
        }
        uint32_t lastTick = crt::getTickCount();
        const uint32_t startTick = lastTick;
        double nextFrameMs = 0.0; // since startTick
        bool drawn = false;
        uint32_t drawnColour = 0;
        uint64_t drawnMessages = 0;
        while (curve.m_time < curve.m_totalTime) {
            // A press skips to the fade-out; the pump stops after it so that a
            // second press waiting behind it skips the next picture.
            const bool running = pumpMessages([&curve](const MSG& msg) {
                const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                                   msg.message == WM_MBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                                   msg.message == WM_KEYDOWN;
                if (press)
                    skipSplashToFadeOut(curve);
                return !press;
            });
            if (!running)
                return;
            if (curve.m_time >= curve.m_totalTime)
                break; // skipped to the end
            // The first picture is on the screen (reading the messages sent
            // it to the server): the rest starts while it stands there.
            if (drawn && !m_startWork.empty())
                runStartWork();
            uint32_t now = crt::getTickCount();
            if (double(now - startTick) >= nextFrameMs) {
                // A picture that stands still is presented once; a window
                // event (shown again, uncovered) presents it again.
                const D3DXCOLOR& c = curve.getValue();
                const uint32_t colour = packSplashColour(c.r, c.g, c.b, c.a);
                if ((!drawn || colour != drawnColour || m_messageCount != drawnMessages) && m_d3d->checkDevice()) {
                    picture.draw(colour);
                    drawn = true;
                    drawnColour = colour;
                    drawnMessages = m_messageCount;
                }
                nextFrameMs += stepMs;
                // After a stall the next picture is due one step from now, not at once.
                if (double(now - startTick) >= nextFrameMs)
                    nextFrameMs = double(now - startTick) + stepMs;
            }
            now = crt::getTickCount();
            const double waitMs = nextFrameMs - double(now - startTick);
            if (waitMs > 0.0)
                win32::waitForMessage(std::max(1u, uint32_t(waitMs)));
            now = crt::getTickCount();
            curve.update(float(now - lastTick));
            lastTick = now;
        }
    }
}

} // namespace Ostrel
