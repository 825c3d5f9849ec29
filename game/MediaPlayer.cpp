/*
 * Plays one file at a time through an audio graph, with a state that decides which calls may reach
 * the graph. open() leaves a file stopped, and play(), pause() and stop() move the state only when
 * the graph reports success. In state none nothing touches m_graph, which may then be null.
 */
#include "game/MediaPlayer.h"

#include "core/Logger.h"
#include "platform/media/AudioGraph.h"

#include <algorithm>

namespace Solitaire {

MediaPlayer::MediaPlayer() = default;

MediaPlayer::~MediaPlayer() {
    release();
}

void MediaPlayer::release() {
    m_graph.reset();
    m_fileName.clear();
    m_state = kNone;
}

HRESULT MediaPlayer::open(const std::wstring& file) {
    release();
    m_graph = std::make_unique<media::AudioGraph>();
    const HRESULT hr = m_graph->renderFile(file);
    // The new graph stays allocated after a failure, but the state is still none, so later calls
    // are refused until another open().
    if (FAILED(hr)) {
        Ostrel::logWarning(L"The music file \"" + file + L"\" cannot be played; the music waits for the next change.");
        return hr;
    }
    m_fileName = file;
    m_state = kStopped;
    return S_OK;
}

HRESULT MediaPlayer::play() {
    if (m_state != kStopped && m_state != kPaused)
        return kPlayWrongState;
    const HRESULT hr = m_graph->run();
    if (SUCCEEDED(hr))
        m_state = kRunning;
    return hr;
}

HRESULT MediaPlayer::pause() {
    if (m_state != kRunning && m_state != kStopped)
        return kPauseWrongState;
    const HRESULT hr = m_graph->pause();
    if (SUCCEEDED(hr))
        m_state = kPaused;
    return hr;
}

HRESULT MediaPlayer::stop() {
    if (m_state != kRunning && m_state != kPaused)
        return kStopWrongState;
    const HRESULT hr = m_graph->stop();
    if (SUCCEEDED(hr))
        m_state = kStopped;
    return hr;
}

bool MediaPlayer::isFinished() {
    if (m_state != kRunning)
        return false;
    // The wait must succeed and the event must be completion; playback that ended for another
    // reason does not count as finished.
    long code = 0;
    return m_graph->waitForCompletion(0, code) == S_OK && code == media::AudioGraph::kEventComplete;
}

HRESULT MediaPlayer::setVolume(int32_t volume) {
    if (m_state == kNone)
        return kVolumeWithoutFile;
    return m_graph->putVolume(std::clamp<long>(volume, media::AudioGraph::kVolumeSilent, 0));
}

} // namespace Solitaire
