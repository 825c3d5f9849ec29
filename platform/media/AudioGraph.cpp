/*
 * Plays one sound file against the high-resolution counter, holding it through pauses. Position
 * comes from m_startMicros while running and from m_heldPosition otherwise, never from the output
 * device. run() and each waitForCompletion() poll call pump(), which decodes, scales by the volume
 * and queues sound; no other call moves the decoding on, so a caller has to keep polling.
 * renderFile() must succeed before run(), pause() or stop() do anything. pause() keeps the device
 * with its queue, while stop() closes it and reopens the file.
 */
#include "platform/media/AudioGraph.h"

#include "platform/crt/TickCount.h"
#include "platform/media/VideoGraph.h"
#include "platform/win32/FileSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace media {

namespace {

// How far decoding runs ahead of the playing position.
constexpr double kQueueAheadSeconds = 1.0;

// Multiplying before dividing keeps the fraction of a second: 1234 ticks at 1000 per second give
// 1234000.
uint64_t nowMicros() {
    return crt::getPerformanceCounter() * 1000000u / crt::getPerformanceFrequency();
}

// Hundredths of a decibel as an amplitude factor; the bottom of the range is silence.
float gainOf(long volume) {
    if (volume <= AudioGraph::kVolumeSilent)
        return 0.0f;
    // -2000 gives 10^-1 = 0.1, and 0 gives exactly 1.0, the value pump() tests for to leave
    // samples untouched.
    return float(std::pow(10.0, double(volume) / 2000.0));
}

} // namespace

AudioGraph::AudioGraph() = default;

AudioGraph::~AudioGraph() {
    closeAudio();
}

// The old file is let go before the new one is tried, so after a failure nothing is loaded and
// run() answers VFW_E_WRONG_STATE.
HRESULT AudioGraph::renderFile(const std::wstring& path) {
    m_running = false;
    closeAudio();
    m_loaded = false;
    m_path.clear();
    m_decoder.close();
    if (!win32::resolvePath(path, m_hostPath))
        return VFW_E_NOT_FOUND;
    if (!m_decoder.open(m_hostPath) || !m_decoder.hasAudio()) {
        m_decoder.close();
        return VFW_E_UNSUPPORTED_STREAM;
    }
    m_path = path;
    m_loaded = true;
    m_decoderEnded = false;
    m_framesDecoded = 0;
    m_framesQueued = 0;
    m_heldPosition = 0.0;
    return S_OK;
}

double AudioGraph::position() const {
    if (!m_running)
        return m_heldPosition;
    return double(nowMicros() - m_startMicros) / 1e6;
}

HRESULT AudioGraph::run() {
    if (!m_loaded)
        return VFW_E_WRONG_STATE;
    if (m_running)
        return S_OK;
    openAudio();
    // The start is set back by the held time: resuming at 2.5 s puts it 2500000 microseconds
    // before now, so position() goes on from 2.5.
    m_startMicros = nowMicros() - uint64_t(m_heldPosition * 1e6);
    // Set before pump(), which returns at once while the graph is not running.
    m_running = true;
    pump();
    return S_OK;
}

HRESULT AudioGraph::pause() {
    if (!m_loaded)
        return VFW_E_WRONG_STATE;
    if (m_running) {
        // Read while m_running is still true; afterwards position() would return the previous held
        // value.
        m_heldPosition = position();
        m_running = false;
    }
    if (m_audioDevice)
        SDL_PauseAudioDevice(m_audioDevice, 1);
    return S_OK;
}

HRESULT AudioGraph::stop() {
    if (!m_loaded)
        return VFW_E_WRONG_STATE;
    m_running = false;
    closeAudio();
    // Back to the start: the decoder begins the file anew.
    m_decoder.close();
    if (!m_decoder.open(m_hostPath)) {
        m_loaded = false;
        return VFW_E_UNSUPPORTED_STREAM;
    }
    m_decoderEnded = false;
    m_framesDecoded = 0;
    m_heldPosition = 0.0;
    return S_OK;
}

HRESULT AudioGraph::waitForCompletion(uint32_t, long& code) {
    if (!m_running)
        return E_ABORT;
    pump();
    // The frame count is the file's length only once the decoder has ended: 441000 frames make
    // 10.0 s.
    if (m_decoderEnded && position() >= double(m_framesDecoded) / MediaDecoder::kAudioRate) {
        code = EC_COMPLETE;
        return S_OK;
    }
    return E_ABORT;
}

HRESULT AudioGraph::putVolume(long volume) {
    if (volume < kVolumeSilent || volume > kVolumeFull)
        return E_INVALIDARG;
    m_volume = volume;
    return S_OK;
}

HRESULT AudioGraph::getVolume(long& volume) const {
    volume = m_volume;
    return S_OK;
}

void AudioGraph::pump() {
    if (!m_running)
        return;
    const double until = position() + kQueueAheadSeconds;
    VideoFrame unused;
    // At position 3.0 decoding goes on until 176400 frames, 4.0 s, are reached.
    while (!m_decoderEnded && double(m_framesDecoded) / MediaDecoder::kAudioRate < until) {
        switch (m_decoder.next(unused, m_chunk)) {
        case MediaDecoder::Item::End:
            m_decoderEnded = true;
            break;
        case MediaDecoder::Item::Video:
            break;
        case MediaDecoder::Item::Audio: {
            const size_t frames = m_chunk.samples.size() / MediaDecoder::kAudioChannels;
            // Counted even without a device, so the look-ahead limit and the end of the file work
            // the same in silence.
            m_framesDecoded += frames;
            if (!m_audioDevice || frames == 0)
                break;
            const float gain = gainOf(m_volume);
            // putVolume() admits nothing above 0, so the gain is at most 1 and the product stays
            // within 16 bits.
            if (gain != 1.0f)
                for (int16_t& s : m_chunk.samples)
                    s = int16_t(std::lround(float(s) * gain));
            if (SDL_QueueAudio(m_audioDevice, m_chunk.samples.data(),
                               Uint32(m_chunk.samples.size() * sizeof(int16_t))) == 0)
                m_framesQueued += frames;
            break;
        }
        }
    }
}

void AudioGraph::openAudio() {
    // A device still open comes from pause(); letting it go on plays what was left in its queue.
    if (m_audioDevice) {
        SDL_PauseAudioDevice(m_audioDevice, 0);
        return;
    }
    // Without an output the music plays silently on the clock.
    m_audioDevice = openAudioOut(2048, m_audioSubsystem);
}

void AudioGraph::closeAudio() {
    closeAudioOut(m_audioDevice, m_audioSubsystem);
}

} // namespace media
