#pragma once
// Demuxes and decodes one media file on the calling thread: pictures as RGBA
// (top row first), sound as interleaved signed 16-bit stereo at 44100 Hz.
// libav* is asked for a single decoding thread, so nothing runs behind the
// caller's back.

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace media {

struct VideoFrame {
    double time = 0.0;     // seconds from the start of the file
    double duration = 0.0; // seconds the picture stays
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct AudioChunk {
    double time = 0.0;
    std::vector<int16_t> samples; // interleaved, kAudioChannels per frame
};

class MediaDecoder {
public:
    static constexpr int kAudioRate = 44100;
    static constexpr int kAudioChannels = 2;

    MediaDecoder() = default;
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // False when the file cannot be opened or has neither a picture nor a
    // sound stream that can be decoded; error() then says why.
    bool open(const std::string& hostPath);
    void close();

    enum class Item { End, Video, Audio };
    // Decodes until a picture or a piece of sound is ready; End once the file
    // and both decoders are drained. A damaged packet is skipped.
    Item next(VideoFrame& video, AudioChunk& audio);

    bool hasVideo() const { return m_video != nullptr; }
    bool hasAudio() const { return m_audio != nullptr; }
    int width() const;
    int height() const;
    // 0 when the container does not say.
    double duration() const { return m_duration; }
    const std::string& error() const { return m_error; }

private:
    bool openStream(int type, AVCodecContext*& context, int& index);
    bool convertVideo(VideoFrame& out);
    bool convertAudio(AudioChunk& out);
    double frameTime(int streamIndex) const;

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    SwrContext* m_swr = nullptr;
    int m_swrInRate = 0;
    int m_swrInFormat = -1;
    int m_swrInChannels = 0;
    double m_frameDuration = 0.04;
    double m_duration = 0.0;
    double m_startTime = 0.0;
    bool m_flushed = false;
    std::string m_error;
};

// The sound output decoded media plays through: the decoder's rate and
// channels, queued samples, started at once. 0 when no output opens; the
// audio subsystem is started for it unless `subsystem` says it already was.
uint32_t openAudioOut(uint16_t samples, bool& subsystem);
// Drops what is queued, closes the output and ends the audio subsystem when
// openAudioOut started it; both handles read 0/false afterwards.
void closeAudioOut(uint32_t& device, bool& subsystem);

} // namespace media
