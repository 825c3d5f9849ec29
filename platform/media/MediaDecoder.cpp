/*
 * Turns a media file into a sequence of RGBA pictures and 16-bit stereo chunks, and opens and
 * closes the SDL output that plays such chunks. open() obtains the library table, picks the best
 * stream of each kind and sets up its codec; next() then feeds packets to the codecs and converts
 * the frames they give back. Both kinds share one frame and one packet, so a decoded frame has to
 * be converted before the next is received. Times count from the file's own start time.
 */
#include "platform/media/MediaDecoder.h"

#include "platform/media/LibAv.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace media {

namespace {

// Set by the first open that finds the libraries; nothing is decoded before.
const LibAv* g_av = nullptr;

// Needs g_av, so it can be used only after open() has found the libraries.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    g_av->av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

MediaDecoder::~MediaDecoder() {
    close();
}

// Can be called at any time, even twice or before any open(): a pointer is non-null only after
// open() has set g_av, so the checks also keep g_av from being used while null. m_error is left
// alone, which lets open() set its message and then close.
void MediaDecoder::close() {
    if (m_video)
        g_av->avcodec_free_context(&m_video);
    if (m_audio)
        g_av->avcodec_free_context(&m_audio);
    if (m_format)
        g_av->avformat_close_input(&m_format);
    if (m_frame)
        g_av->av_frame_free(&m_frame);
    if (m_packet)
        g_av->av_packet_free(&m_packet);
    // The other free calls take the pointer's address and null it; this one takes the pointer
    // itself, so it is nulled by hand.
    if (m_sws) {
        g_av->sws_freeContext(m_sws);
        m_sws = nullptr;
    }
    if (m_swr)
        g_av->swr_free(&m_swr);
    m_videoIndex = m_audioIndex = -1;
    m_swrInRate = 0;
    m_swrInFormat = -1;
    m_swrInChannels = 0;
    m_flushed = false;
    m_duration = 0.0;
    m_startTime = 0.0;
}

// Writes context and index only on full success. A non-null m_video or m_audio therefore means an
// opened codec with a valid stream index, which hasVideo(), hasAudio() and next() rely on.
bool MediaDecoder::openStream(int type, AVCodecContext*& context, int& index) {
    const AVCodec* codec = nullptr;
    const int found = g_av->av_find_best_stream(m_format, AVMediaType(type), -1, -1, &codec, 0);
    if (found < 0 || !codec)
        return false;
    AVCodecContext* c = g_av->avcodec_alloc_context3(codec);
    if (!c)
        return false;
    if (g_av->avcodec_parameters_to_context(c, m_format->streams[found]->codecpar) < 0) {
        g_av->avcodec_free_context(&c);
        return false;
    }
    c->thread_count = 1;
    // Gives the codec the unit of the packets' timestamps, the same stream time base that
    // frameTime() multiplies by.
    c->pkt_timebase = m_format->streams[found]->time_base;
    if (g_av->avcodec_open2(c, codec, nullptr) < 0) {
        g_av->avcodec_free_context(&c);
        return false;
    }
    context = c;
    index = found;
    return true;
}

bool MediaDecoder::open(const std::string& hostPath) {
    close();
    m_error.clear();
    g_av = libAv();
    if (!g_av) {
        m_error = libAvError();
        return false;
    }
    const int r = g_av->avformat_open_input(&m_format, hostPath.c_str(), nullptr, nullptr);
    if (r < 0) {
        m_error = avError(r);
        // On failure avformat_open_input has already freed the context, so there is nothing to
        // close.
        m_format = nullptr;
        return false;
    }
    if (g_av->avformat_find_stream_info(m_format, nullptr) < 0) {
        m_error = "no stream information";
        close();
        return false;
    }
    // Either stream may be absent or fail to open; the file is refused only when both do.
    openStream(AVMEDIA_TYPE_VIDEO, m_video, m_videoIndex);
    openStream(AVMEDIA_TYPE_AUDIO, m_audio, m_audioIndex);
    if (!m_video && !m_audio) {
        m_error = "no decodable picture or sound";
        close();
        return false;
    }
    m_frame = g_av->av_frame_alloc();
    m_packet = g_av->av_packet_alloc();
    if (!m_frame || !m_packet) {
        m_error = "out of memory";
        close();
        return false;
    }
    // Container times are in units of AV_TIME_BASE, a millionth of a second: a start_time of
    // 1400000 is 1.4 s.
    if (m_format->start_time != AV_NOPTS_VALUE)
        m_startTime = double(m_format->start_time) / AV_TIME_BASE;
    if (m_format->duration != AV_NOPTS_VALUE && m_format->duration > 0)
        m_duration = double(m_format->duration) / AV_TIME_BASE;
    if (m_video) {
        const AVStream* s = m_format->streams[m_videoIndex];
        // The average rate is preferred and the stream's base rate stands in when it is unknown.
        // The picture's duration is the inverse: 25/1 gives 0.04 s.
        AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
        if (rate.num > 0 && rate.den > 0)
            m_frameDuration = av_q2d(av_inv_q(rate));
    }
    return true;
}

int MediaDecoder::width() const {
    return m_video ? m_video->width : 0;
}
int MediaDecoder::height() const {
    return m_video ? m_video->height : 0;
}

// Returns -1 when the frame has no timestamp. Real times are clamped to 0 or more, so callers can
// tell the two apart by sign. With a time base of 1/90000 and a start of 1.4 s, timestamp 216000
// becomes 2.4 - 1.4 = 1.0 s.
double MediaDecoder::frameTime(int streamIndex) const {
    const int64_t ts = m_frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        return -1.0;
    return std::max(0.0, ts * av_q2d(m_format->streams[streamIndex]->time_base) - m_startTime);
}

bool MediaDecoder::convertVideo(VideoFrame& out) {
    const int w = m_frame->width;
    const int h = m_frame->height;
    if (w <= 0 || h <= 0)
        return false;
    // Hands back the same context while size and pixel format stay the same and replaces it when
    // they change, so a stream that changes size midway is handled here.
    m_sws = g_av->sws_getCachedContext(m_sws, w, h, AVPixelFormat(m_frame->format), w, h, AV_PIX_FMT_RGBA,
                                 SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    out.width = w;
    out.height = h;
    // Four bytes per pixel with no padding between rows, matching the stride of w * 4 given below.
    out.rgba.resize(size_t(w) * size_t(h) * 4);
    uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    g_av->sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, h, dst, dstStride);
    const double t = frameTime(m_videoIndex);
    // Without a timestamp the picture follows the one that out held on entry, so the caller's old
    // time and duration are read before being overwritten.
    out.time = t >= 0.0 ? t : out.time + out.duration;
    out.duration = m_frameDuration;
    return true;
}

bool MediaDecoder::convertAudio(AudioChunk& out) {
    const int inChannels = m_frame->ch_layout.nb_channels;
    if (m_frame->nb_samples <= 0 || inChannels <= 0 || m_frame->sample_rate <= 0)
        return false;
    // The resampler is built for one input form and made anew when rate, format or channel count
    // changes within the stream.
    if (!m_swr || m_swrInRate != m_frame->sample_rate || m_swrInFormat != m_frame->format ||
        m_swrInChannels != inChannels) {
        if (m_swr)
            g_av->swr_free(&m_swr);
        // Copying into a layout first releases what it holds: both start empty.
        AVChannelLayout outLayout{};
        g_av->av_channel_layout_default(&outLayout, kAudioChannels);
        AVChannelLayout inLayout{};
        // Some files give only a channel count and no speaker order; the default layout for that
        // count is used then.
        if (g_av->av_channel_layout_copy(&inLayout, &m_frame->ch_layout) < 0 ||
            inLayout.order == AV_CHANNEL_ORDER_UNSPEC)
            g_av->av_channel_layout_default(&inLayout, inChannels);
        const int r = g_av->swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, kAudioRate, &inLayout,
                                          AVSampleFormat(m_frame->format), m_frame->sample_rate, 0, nullptr);
        // The resampler keeps its own copies, so both layouts are released whether or not the
        // setup worked.
        g_av->av_channel_layout_uninit(&inLayout);
        g_av->av_channel_layout_uninit(&outLayout);
        if (r < 0 || g_av->swr_init(m_swr) < 0) {
            if (m_swr)
                g_av->swr_free(&m_swr);
            return false;
        }
        m_swrInRate = m_frame->sample_rate;
        m_swrInFormat = m_frame->format;
        m_swrInChannels = inChannels;
    }
    // An upper bound that includes samples the resampler still holds from earlier calls. The
    // buffer is sized for it and cut to the real count afterwards: 1152 frames at 48000 Hz come to
    // about 1058 at 44100 Hz.
    const int capacity = g_av->swr_get_out_samples(m_swr, m_frame->nb_samples);
    if (capacity <= 0)
        return false;
    out.samples.resize(size_t(capacity) * kAudioChannels);
    // The output format is interleaved, so both channels share one plane and one pointer is
    // enough.
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.samples.data())};
    const int got = g_av->swr_convert(m_swr, dst, capacity, const_cast<const uint8_t**>(m_frame->extended_data),
                                m_frame->nb_samples);
    if (got <= 0)
        return false;
    out.samples.resize(size_t(got) * kAudioChannels);
    const double t = frameTime(m_audioIndex);
    out.time = t >= 0.0 ? t : out.time;
    return true;
}

// Frames waiting in the codecs are taken out before another packet is read, so a codec has room
// when the packet is sent. Only the argument matching the returned item is filled with a new
// result.
MediaDecoder::Item MediaDecoder::next(VideoFrame& video, AudioChunk& audio) {
    if (!m_format)
        return Item::End;
    for (;;) {
        if (m_video) {
            if (g_av->avcodec_receive_frame(m_video, m_frame) == 0) {
                const bool ok = convertVideo(video);
                g_av->av_frame_unref(m_frame);
                if (ok)
                    return Item::Video;
                // A frame that cannot be converted is passed over, and the codec is asked for its
                // next one.
                continue;
            }
        }
        if (m_audio) {
            if (g_av->avcodec_receive_frame(m_audio, m_frame) == 0) {
                const bool ok = convertAudio(audio);
                g_av->av_frame_unref(m_frame);
                if (ok)
                    return Item::Audio;
                continue;
            }
        }
        // After the flush the decoders give out what they held, then nothing.
        if (m_flushed)
            return Item::End;
        const int r = g_av->av_read_frame(m_format, m_packet);
        // End of file and a read error are treated alike: a null packet tells each codec to give
        // out its delayed frames. m_flushed makes sure this happens once and lets the next empty
        // round return End.
        if (r < 0) {
            if (m_video)
                g_av->avcodec_send_packet(m_video, nullptr);
            if (m_audio)
                g_av->avcodec_send_packet(m_audio, nullptr);
            m_flushed = true;
            continue;
        }
        // The send results are ignored, so a packet the codec rejects costs only its own frames.
        // Packets of other streams match neither branch and are dropped.
        if (m_video && m_packet->stream_index == m_videoIndex)
            g_av->avcodec_send_packet(m_video, m_packet);
        else if (m_audio && m_packet->stream_index == m_audioIndex)
            g_av->avcodec_send_packet(m_audio, m_packet);
        // The packet is reused by the next read, so its data has to be released first.
        g_av->av_packet_unref(m_packet);
    }
}

uint32_t openAudioOut(uint16_t samples, bool& subsystem) {
    if (!subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return 0;
        // Stays true even if the device then fails to open, so that closeAudioOut() still ends the
        // subsystem.
        subsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = MediaDecoder::kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = MediaDecoder::kAudioChannels;
    want.samples = samples;
    // With no changes allowed, SDL converts to the hardware's format itself, and queued samples
    // can always be in the decoder's format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    // SDL opens devices paused.
    if (device)
        SDL_PauseAudioDevice(device, 0);
    return device;
}

void closeAudioOut(uint32_t& device, bool& subsystem) {
    if (device) {
        SDL_ClearQueuedAudio(device);
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    // Checked apart from the device because the subsystem may be running without one. SDL counts
    // its starts, so each graph undoes only its own.
    if (subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem = false;
    }
}

} // namespace media
