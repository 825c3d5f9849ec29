#pragma once
// The intro video, played in the main window before the engine starts. The
// Escape key or the end of the file ends it; closing the window ends the
// program. A missing or unreadable file is skipped.

#include "platform/win32/Win32Types.h"

#include <string>

namespace media {
class VideoGraph;
}

namespace Ostrel {

class OstrelEngine;

class VideoPlayer {
public:
    struct Result {
        bool quitRequested = false;
        HRESULT result = S_OK; // the last call's result
    };

    explicit VideoPlayer(const std::wstring& fileName);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    Result play();

private:
    void release();

    OstrelEngine* m_engine;
    media::VideoGraph* m_graph = nullptr;
    int32_t m_playing = 1;
    std::wstring m_fileName;
};

} // namespace Ostrel
