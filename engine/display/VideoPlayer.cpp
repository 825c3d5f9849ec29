#include "engine/display/VideoPlayer.h"

#include "core/Logger.h"
#include "engine/display/MainWindow.h"
#include "engine/OstrelEngine.h"
#include "platform/media/VideoGraph.h"
#include "platform/win32/Window.h"

#include <cstdio>

namespace Ostrel {

namespace {

std::wstring hexResult(HRESULT hr) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08x", unsigned(hr));
    return text;
}

} // namespace

VideoPlayer::VideoPlayer(const std::wstring& fileName)
    : m_engine(OstrelEngine::getInstance()), m_fileName(fileName) {}

VideoPlayer::~VideoPlayer() {
    release();
}

void VideoPlayer::release() {
    if (m_graph) {
        m_graph->stop();
        delete m_graph;
        m_graph = nullptr;
    }
    if (m_window) {
        win32::releaseSdlWindow(m_window);
        m_window = nullptr;
    }
}

VideoPlayer::Result VideoPlayer::play() {
    Result r;
    MainWindow* window = m_engine->getMainWindow();
    const HWND hwnd = window->getHandle();

    m_graph = new media::VideoGraph();
    r.result = m_graph->renderFile(m_fileName);
    if (FAILED(r.result)) {
        logInfo(L"No intro video: \"" + m_fileName + L"\" " +
                (r.result == media::VFW_E_NOT_FOUND ? std::wstring(L"is missing") : L"cannot be played") +
                L" (" + hexResult(r.result) + L").");
        release();
        return r;
    }
    // The picture's window stays alive until the graph lets go of it, even
    // when the window is closed during the video.
    m_window = hwnd ? win32::retainSdlWindow(hwnd) : nullptr;
    r.result = m_graph->setOwner(m_window);
    if (SUCCEEDED(r.result))
        r.result = m_graph->setWindowPosition(0, 0, window->getScreenWidth(), window->getScreenHeight());
    if (FAILED(r.result)) {
        release();
        return r;
    }

    ShowCursor(FALSE);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);

    r.result = m_graph->run();
    if (FAILED(r.result)) {
        release();
        return r;
    }
    m_playing = 1;
    while (m_playing) {
        long code = 0;
        const bool event = m_graph->getEvent(code, 0) == S_OK;
        if (event && code == media::EC_COMPLETE)
            m_playing = 0;
        else
            m_graph->idle(100);

        // Every message of the thread is taken, so a quit posted while the
        // window goes away is seen here too.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT ||
                (msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE)) {
                m_engine->quit(0);
                r.quitRequested = true;
                m_graph->stop();
                m_playing = 0;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) && m_playing) {
            m_graph->stop();
            m_playing = 0;
        }
    }
    release();
    ShowCursor(TRUE);
    return r;
}

} // namespace Ostrel
