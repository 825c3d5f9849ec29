#pragma once
// Music playback as the game expects it of DirectShow's filter graph for a
// sound file (mp3, Ogg): built for one file, run, paused and stopped, its
// volume set in hundredths of a decibel, its completion polled without
// waiting.
//
// Nothing runs on a thread of its own: every call gives the graph time to
// decode the next piece of sound and queue it on its own output device,
// about a second ahead of the playing position. The position follows the
// high-resolution counter, so a test clock drives playback and its end;
// without a sound device the graph plays silently on the clock.

#include "platform/media/MediaDecoder.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <string>

namespace media {

class AudioGraph {
public:
    // Volume range of put_Volume: -10000 silent .. 0 full.
    static constexpr long kVolumeSilent = -10000;
    static constexpr long kVolumeFull = 0;
    // The event code of a file played to its end (EC_COMPLETE).
    static constexpr long kEventComplete = 0x01;

    AudioGraph();
    ~AudioGraph();
    AudioGraph(const AudioGraph&) = delete;
    AudioGraph& operator=(const AudioGraph&) = delete;

    // path: the system's form ("musik\track.mp3", backslashes, relative to
    // the current folder; names match ignoring the case of A to Z).
    // VFW_E_NOT_FOUND for a missing file, VFW_E_UNSUPPORTED_STREAM when it
    // holds no sound that can be decoded.
    HRESULT renderFile(const std::wstring& path);
    // Starts or resumes; VFW_E_WRONG_STATE without a file.
    HRESULT run();
    // Holds the position; the queued sound waits on the device.
    HRESULT pause();
    // Silences the output and goes back to the start of the file.
    HRESULT stop();
    // S_OK with EC_COMPLETE once every sound of the file has played (and
    // from then on); E_ABORT while it plays or when it is not running.
    // Only a time-out of 0 is supported: the graph never waits.
    HRESULT waitForCompletion(uint32_t timeoutMs, long& code);
    // E_INVALIDARG outside -10000..0; sound queued from now on follows it.
    HRESULT putVolume(long volume);
    HRESULT getVolume(long& volume) const;

    bool isLoaded() const { return m_loaded; }
    bool isRunning() const { return m_running; }
    // Seconds of the file played so far.
    double position() const;
    // Sound handed to the output device so far, in sample frames.
    uint64_t audioFramesQueued() const { return m_framesQueued; }
    const std::wstring& fileName() const { return m_path; }
    const std::string& error() const { return m_decoder.error(); }

private:
    void pump();
    void openAudio();
    void closeAudio();

    MediaDecoder m_decoder;
    std::wstring m_path;
    std::string m_hostPath;
    bool m_loaded = false;
    bool m_running = false;
    bool m_decoderEnded = false;
    uint64_t m_framesDecoded = 0; // from the start of the file
    uint64_t m_framesQueued = 0;
    uint64_t m_startMicros = 0; // counter time at position 0 while running
    double m_heldPosition = 0.0;
    long m_volume = kVolumeFull;
    AudioChunk m_chunk;
    uint32_t m_audioDevice = 0;
    bool m_audioSubsystem = false;
};

} // namespace media
