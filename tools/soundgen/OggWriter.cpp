/*
 * Turns interleaved 16-bit samples into a complete Ogg Vorbis stream in memory. Frames go to
 * libvorbis in runs of up to 4096, come back as blocks and packets, and are gathered into Ogg
 * pages that are appended to the caller's vector. The codec objects depend on each other, so they
 * are cleared in the reverse order of their set-up.
 */
#include "OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace soundgen {

bool encodeOgg(const xact::data::Wave& wave, std::vector<uint8_t>& out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, wave.channels, long(wave.sampleRate), 0.5f) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x0571);
    ogg_packet header, headerComm, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComm, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComm);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page og;
    auto emit = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    // A flush forces the headers out even though they do not fill a page, so that the audio starts
    // on a new page as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &og) != 0)
        emit(og);

    const size_t frames = wave.frames();
    size_t done = 0;
    bool eos = false, ended = false;
    while (!eos) {
        const size_t n = std::min<size_t>(4096, frames - done);
        if (n == 0) {
            if (ended)
                break;
            // Zero frames mark the end of the input. The encoder then releases what it still
            // holds, and the last packet's page sets eos; ended stops the loop should no such page
            // come.
            vorbis_analysis_wrote(&vd, 0);
            ended = true;
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            // libvorbis wants one float array per channel, so the samples are separated here;
            // -16384 becomes -0.5.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < wave.channels; ++c)
                    buf[c][i] = float(wave.samples[(done + i) * wave.channels + size_t(c)]) / 32768.0f;
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    emit(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

} // namespace soundgen
