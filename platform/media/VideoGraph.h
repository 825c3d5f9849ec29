#pragma once
// Video playback as the game expects it of DirectShow's filter graph: built
// for one file, it shows the picture in a window at a given position and
// size and plays the sound on the default output; the end of the file is an
// event the caller polls without waiting; it stops on request.
//
// Nothing runs on a thread of its own: the caller gives the graph time with
// idle(), during which due pictures are shown and sound is queued. The clock
// is the high-resolution counter, so a test clock drives playback.

#include "platform/media/MediaDecoder.h"
#include "platform/win32/Win32Types.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace media {

// Event codes and results of the graph.
constexpr long EC_COMPLETE = 0x01;
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227u);

class VideoGraph {
public:
    VideoGraph();
    ~VideoGraph();
    VideoGraph(const VideoGraph&) = delete;
    VideoGraph& operator=(const VideoGraph&) = delete;

    // path: the system's form ("intro.wmv", backslashes, relative to the
    // current folder; names match ignoring the case of A to Z).
    // VFW_E_NOT_FOUND for a missing file, VFW_E_UNSUPPORTED_STREAM when
    // nothing in it can be decoded.
    HRESULT renderFile(const std::wstring& path);
    // The window the picture goes to (an OpenGL window); none plays sound only.
    HRESULT setOwner(SDL_Window* window);
    // The same for a window handle: its SDL window is kept alive until the
    // graph is destroyed or given another owner, even when the window is
    // destroyed during the video.
    HRESULT setOwner(HWND window);
    // Client coordinates, top-left origin; the picture is stretched to fit.
    HRESULT setWindowPosition(int x, int y, int width, int height);
    HRESULT run();
    // Stops playback, closes the sound output and the picture's GL context.
    HRESULT stop();
    // S_OK and the event's code when one is waiting; E_ABORT when none came
    // within the time-out. The graph is given the time-out to play.
    HRESULT getEvent(long& code, uint32_t timeoutMs);
    // Plays for up to the given time: shows pictures as they fall due and
    // sleeps between them. Returns early when the end of the file is reached.
    void idle(uint32_t ms);

    bool isRunning() const { return m_running; }
    uint32_t framesShown() const { return m_framesShown; }
    int videoWidth() const { return m_decoder.width(); }
    int videoHeight() const { return m_decoder.height(); }
    bool hasAudio() const { return m_decoder.hasAudio(); }
    // Why the last renderFile could not decode the file (empty when it could).
    const std::string& error() const { return m_decoder.error(); }
    // Sound handed to the output so far, in sample frames.
    uint64_t audioFramesQueued() const { return m_audioFramesQueued; }
    // Tests: called after each picture is drawn, before it is presented, with
    // the picture's GL context current.
    void setFrameObserver(std::function<void()> observer) { m_observer = std::move(observer); }

private:
    double position() const;
    void present(const VideoFrame& frame);
    void queueAudio(const AudioChunk& chunk);
    bool createPresenter();
    void destroyPresenter();
    void openAudio();
    void closeAudio();
    void fillPending();

    MediaDecoder m_decoder;
    bool m_loaded = false;
    bool m_running = false;
    bool m_decoderEnded = false;
    bool m_completeSignalled = false;
    std::deque<long> m_events;
    std::optional<VideoFrame> m_pending;
    AudioChunk m_audioScratch;
    double m_endTime = 0.0;
    uint64_t m_startMicros = 0;
    uint32_t m_framesShown = 0;
    uint64_t m_audioFramesQueued = 0;

    SDL_Window* m_owner = nullptr;
    SDL_Window* m_retained = nullptr; // held for a window handle owner
    SDL_Rect m_rect{0, 0, 0, 0};
    SDL_GLContext m_context = nullptr;
    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    SDL_AudioDeviceID m_audioDevice = 0;
    bool m_audioSubsystem = false;
    std::function<void()> m_observer;
};

} // namespace media
