#pragma once
// The music file player: one file at a time through an audio graph, with the
// states and result codes the music logic relies on. 0 is success; the
// player's own refusals are the codes below; failures of the graph are
// passed on unchanged.

#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace media {
class AudioGraph;
}

namespace Solitaire {

class MediaPlayer {
public:
    enum State : int32_t { kNone = 0, kStopped = 1, kPaused = 2, kRunning = 3 };
    static constexpr HRESULT kPlayWrongState = static_cast<HRESULT>(0x80000000u);
    static constexpr HRESULT kPauseWrongState = static_cast<HRESULT>(0x80000001u);
    static constexpr HRESULT kStopWrongState = static_cast<HRESULT>(0x80000003u);
    static constexpr HRESULT kVolumeWithoutFile = static_cast<HRESULT>(0x80000004u);

    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Lets go of the graph and the file: state none.
    void release();
    // Builds a graph for the file (a data path, "musik\name.mp3"); stopped
    // on success, else the graph's failure and state none. Names of any
    // length are kept whole.
    HRESULT open(const std::wstring& file);
    HRESULT play();  // from stopped or paused
    HRESULT pause(); // from running or stopped
    HRESULT stop();  // from running or paused
    // Only while running: the file has played to its end.
    bool isFinished();
    // Hundredths of a decibel; above 0 plays at 0 (full), below -10000 at -10000.
    HRESULT setVolume(int32_t volume);

    int32_t getState() const { return m_state; }
    const std::wstring& getFileName() const { return m_fileName; }
    media::AudioGraph* getGraph() const { return m_graph.get(); }

private:
    std::unique_ptr<media::AudioGraph> m_graph;
    std::wstring m_fileName;
    int32_t m_state = kNone;
};

} // namespace Solitaire
