#pragma once
// The decoding libraries (libavformat, libavcodec, libavutil, libswscale,
// libswresample), opened when a video or a piece of music is first played
// rather than when the program starts: they and what they pull in are most
// of the program's shared libraries, and the first picture needs none of them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace media {

// Every function the decoder calls, with the signature of the headers it was built against.
#define OSTREL_LIBAV_FUNCTIONS(X)                                                                          \
    X(avutil, av_strerror)                                                                                 \
    X(avutil, av_frame_alloc)                                                                              \
    X(avutil, av_frame_free)                                                                               \
    X(avutil, av_frame_unref)                                                                              \
    X(avutil, av_channel_layout_copy)                                                                      \
    X(avutil, av_channel_layout_default)                                                                   \
    X(avutil, av_channel_layout_uninit)                                                                    \
    X(avcodec, av_packet_alloc)                                                                            \
    X(avcodec, av_packet_free)                                                                             \
    X(avcodec, av_packet_unref)                                                                            \
    X(avcodec, avcodec_alloc_context3)                                                                     \
    X(avcodec, avcodec_free_context)                                                                       \
    X(avcodec, avcodec_open2)                                                                              \
    X(avcodec, avcodec_parameters_to_context)                                                              \
    X(avcodec, avcodec_receive_frame)                                                                      \
    X(avcodec, avcodec_send_packet)                                                                        \
    X(avformat, av_find_best_stream)                                                                       \
    X(avformat, av_read_frame)                                                                             \
    X(avformat, avformat_open_input)                                                                       \
    X(avformat, avformat_close_input)                                                                      \
    X(avformat, avformat_find_stream_info)                                                                 \
    X(swscale, sws_getCachedContext)                                                                       \
    X(swscale, sws_scale)                                                                                  \
    X(swscale, sws_freeContext)                                                                            \
    X(swresample, swr_alloc_set_opts2)                                                                     \
    X(swresample, swr_init)                                                                                \
    X(swresample, swr_free)                                                                                \
    X(swresample, swr_get_out_samples)                                                                     \
    X(swresample, swr_convert)

struct LibAv {
#define OSTREL_LIBAV_POINTER(lib, name) decltype(&::name) name = nullptr;
    OSTREL_LIBAV_FUNCTIONS(OSTREL_LIBAV_POINTER)
#undef OSTREL_LIBAV_POINTER
};

// The loaded libraries, or null (with a line on standard error, once) when
// one of them or one of its functions is missing; the first call loads them.
const LibAv* libAv();
// Why libAv() is null; empty when it is not.
const std::string& libAvError();
// True once libAv() has loaded them (tests: nothing is loaded at start).
bool libAvLoaded();

} // namespace media
