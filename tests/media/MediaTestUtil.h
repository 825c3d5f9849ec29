/*
 * Encodes a synthetic clip to disk so that the media tests need no binary fixture. writeTestVideo
 * hands a VideoSpec to a short-lived Writer, which sets up the container and its streams, writes
 * the header, encodes all the sound and then the pictures, and finishes with the trailer. Both
 * kinds of frame pass through encode, which moves packets from the codec to the muxer. The
 * Writer's members own the libav objects, so a return at any step leaves the cleanup to its
 * destructor.
 */
#pragma once
// Writes short test videos with libavcodec: solid red pictures for the first
// half, solid blue for the second, and a sine tone. Windows Media (ASF with
// WMV2 and WMA2) when those encoders exist, else MPEG-4 in AVI.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <string>
#include <vector>

namespace mediatest {

// Frames divided by fps gives the length in seconds, for the sound as well; the defaults make one
// second. Width and height should be even, because the colour planes have half the size in each
// direction.
struct VideoSpec {
    int width = 160;
    int height = 120;
    int fps = 10;
    int frames = 10;
    bool audio = true;
};

// Fills the picture with one colour, using the integer form of the BT.601 conversion to limited
// range. Red 220, 30, 30 becomes Y 91, U 101, V 211. The frame must be YUV 4:2:0 with its buffers
// already allocated.
inline void fillYuv(AVFrame* f, int r, int g, int b) {
    const int y = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
    const int u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
    const int v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
    // Rows are stepped by linesize, not width, since libav may pad each row for alignment.
    for (int row = 0; row < f->height; ++row)
        for (int x = 0; x < f->width; ++x)
            f->data[0][row * f->linesize[0] + x] = uint8_t(y);
    // In 4:2:0 one U and one V sample cover a block of two by two pixels.
    for (int row = 0; row < f->height / 2; ++row)
        for (int x = 0; x < f->width / 2; ++x) {
            f->data[1][row * f->linesize[1] + x] = uint8_t(u);
            f->data[2][row * f->linesize[2] + x] = uint8_t(v);
        }
}

// Good for one write call per object: a second one would overwrite the pointers still owned from
// the first.
class Writer {
public:
    // Also runs after a write that stopped halfway; the libav free functions used here accept
    // pointers that are still null.
    ~Writer() {
        avcodec_free_context(&m_video);
        avcodec_free_context(&m_audio);
        // The output file is closed separately because avformat_free_context does not close it.
        if (m_out) {
            if (m_out->pb)
                avio_closep(&m_out->pb);
            avformat_free_context(m_out);
        }
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

    bool write(const std::string& path, const VideoSpec& spec) {
        const AVCodec* vcodec = avcodec_find_encoder_by_name("wmv2");
        const AVCodec* acodec = avcodec_find_encoder_by_name("wmav2");
        const char* container = "asf";
        // The video encoder alone decides the container. If wmv2 exists but wmav2 does not, the
        // clip is written without sound.
        if (!vcodec) {
            vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
            acodec = avcodec_find_encoder(AV_CODEC_ID_MP2);
            container = "avi";
        }
        if (!vcodec || avformat_alloc_output_context2(&m_out, nullptr, container, path.c_str()) < 0)
            return false;
        AVStream* vs = avformat_new_stream(m_out, nullptr);
        m_video = avcodec_alloc_context3(vcodec);
        m_video->width = spec.width;
        m_video->height = spec.height;
        // One tick is one picture, so the picture's index can serve as its timestamp.
        m_video->time_base = AVRational{1, spec.fps};
        m_video->framerate = AVRational{spec.fps, 1};
        m_video->pix_fmt = AV_PIX_FMT_YUV420P;
        m_video->gop_size = 5;
        m_video->bit_rate = 400000;
        // Some containers keep the codec's setup data in their header instead of in the packets.
        // The flag has to be set before the codec is opened.
        if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
            m_video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(m_video, vcodec, nullptr) < 0)
            return false;
        // Copied after opening, because the encoder fills in its setup data only then.
        avcodec_parameters_from_context(vs->codecpar, m_video);
        // Only a wish: writing the header may replace the stream's time base, which is why encode
        // rescales each packet.
        vs->time_base = m_video->time_base;
        AVStream* as = nullptr;
        if (spec.audio && acodec) {
            as = avformat_new_stream(m_out, nullptr);
            m_audio = avcodec_alloc_context3(acodec);
            m_audio->sample_rate = 22050;
            m_audio->sample_fmt = acodec->sample_fmts ? acodec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
            av_channel_layout_default(&m_audio->ch_layout, 2);
            m_audio->bit_rate = 64000;
            m_audio->time_base = AVRational{1, 22050};
            if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
                m_audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            if (avcodec_open2(m_audio, acodec, nullptr) < 0)
                return false;
            avcodec_parameters_from_context(as->codecpar, m_audio);
            as->time_base = m_audio->time_base;
        }
        if (avio_open(&m_out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        if (avformat_write_header(m_out, nullptr) < 0)
            return false;
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();

        // Sound first (a whole second's worth), then the pictures: the muxer interleaves.
        if (m_audio) {
            // A frame size of 0 means the encoder takes any number of samples, so 1024 is used.
            const int frameSize = m_audio->frame_size > 0 ? m_audio->frame_size : 1024;
            const int total = 22050 * spec.frames / spec.fps;
            int64_t pts = 0;
            // Whole frames are written, so the sound is rounded up: 22050 samples in frames of
            // 1024 take 22 frames, or 22528 samples.
            for (int done = 0; done < total; done += frameSize) {
                // The encoder may still hold a reference to the previous buffer, so each round
                // drops ours and allocates a new one.
                av_frame_unref(m_frame);
                m_frame->nb_samples = frameSize;
                m_frame->format = m_audio->sample_fmt;
                av_channel_layout_copy(&m_frame->ch_layout, &m_audio->ch_layout);
                m_frame->sample_rate = 22050;
                if (av_frame_get_buffer(m_frame, 0) < 0)
                    return false;
                for (int i = 0; i < frameSize; ++i) {
                    // The phase comes from the running sample position, which keeps the tone free
                    // of jumps between frames.
                    const float s = 0.3f * std::sin(2.0f * 3.14159265f * 440.0f * float(pts + i) / 22050.0f);
                    for (int c = 0; c < 2; ++c) {
                        // Planar formats have one buffer per channel, while S16 interleaves both
                        // channels in the first buffer.
                        if (m_audio->sample_fmt == AV_SAMPLE_FMT_FLTP)
                            reinterpret_cast<float*>(m_frame->data[c])[i] = s;
                        else if (m_audio->sample_fmt == AV_SAMPLE_FMT_S16)
                            reinterpret_cast<int16_t*>(m_frame->data[0])[i * 2 + c] = int16_t(s * 32767);
                        else if (m_audio->sample_fmt == AV_SAMPLE_FMT_S16P)
                            reinterpret_cast<int16_t*>(m_frame->data[c])[i] = int16_t(s * 32767);
                    }
                }
                m_frame->pts = pts;
                pts += frameSize;
                if (!encode(m_audio, as, m_frame))
                    return false;
            }
            // A null frame drains the packets the encoder still holds back; without it the end of
            // the sound would be lost.
            if (!encode(m_audio, as, nullptr))
                return false;
        }
        for (int i = 0; i < spec.frames; ++i) {
            av_frame_unref(m_frame);
            m_frame->format = AV_PIX_FMT_YUV420P;
            m_frame->width = spec.width;
            m_frame->height = spec.height;
            if (av_frame_get_buffer(m_frame, 0) < 0)
                return false;
            // With ten pictures, 0 to 4 are red and 5 to 9 blue.
            if (i < spec.frames / 2)
                fillYuv(m_frame, 220, 30, 30);
            else
                fillYuv(m_frame, 30, 30, 220);
            m_frame->pts = i;
            if (!encode(m_video, vs, m_frame))
                return false;
        }
        if (!encode(m_video, vs, nullptr))
            return false;
        return av_write_trailer(m_out) >= 0;
    }

private:
    // Sends one frame, or null to drain, and writes out whatever packets are ready. One frame may
    // yield no packet or several, so it loops until the encoder wants more input or has reached
    // its end; both count as success.
    bool encode(AVCodecContext* c, AVStream* s, AVFrame* f) {
        if (avcodec_send_frame(c, f) < 0)
            return false;
        for (;;) {
            const int r = avcodec_receive_packet(c, m_packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            // Converts from codec ticks to stream ticks: with a stream base of 1/1000, picture 3
            // at ten a second moves from 3 to 300.
            av_packet_rescale_ts(m_packet, c->time_base, s->time_base);
            m_packet->stream_index = s->index;
            // This call takes over the packet's data and leaves the packet blank, ready for the
            // next round.
            if (av_interleaved_write_frame(m_out, m_packet) < 0)
                return false;
        }
    }

    AVFormatContext* m_out = nullptr;
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

// The file is closed when the Writer is destroyed on return, so the caller can open it at once.
// False means that no usable clip can be expected at the path.
inline bool writeTestVideo(const std::string& path, const VideoSpec& spec = VideoSpec()) {
    Writer w;
    return w.write(path, spec);
}

} // namespace mediatest
