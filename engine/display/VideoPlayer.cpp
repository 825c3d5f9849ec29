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
}

VideoPlayer::Result VideoPlayer::play() {
    Result r;
    MainWindow* window = m_engine->getMainWindow();
    const HWND hwnd = window->getHandle();

    m_graph = new media::VideoGraph();
    r.result = m_graph->renderFile(m_fileName);
    if (FAILED(r.result)) {
        const std::string& why = m_graph->error();
        logInfo(L"No intro video: \"" + m_fileName + L"\" " +
                (r.result == media::VFW_E_NOT_FOUND ? std::wstring(L"is missing") : L"cannot be played") +
                L" (" + hexResult(r.result) + (why.empty() ? L"" : L": " + std::wstring(why.begin(), why.end())) +
                L").");
        release();
        return r;
    }
    // The picture's window stays alive until the graph lets go of it, even
    // when the window is closed during the video.
    r.result = m_graph->setOwner(hwnd);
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
        bool closed = false;
        const bool running = m_engine->pumpMessages([&closed](const MSG& msg) {
            // A close command is dispatched (it closes the window) and ends the program.
            closed = closed || (msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE);
            return true;
        });
        if (closed)
            m_engine->quit(0);
        if (!running || closed) {
            r.quitRequested = true;
            m_graph->stop();
            m_playing = 0;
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
