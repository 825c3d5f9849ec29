// The music graph: decoding runs a little ahead of the playing position on
// the test clock, pausing holds the position, stopping goes back to the
// start, and the end of the file is reported once all of it has played.

#include "platform/crt/TickCount.h"
#include "platform/media/AudioGraph.h"
#include "platform/media/MediaDecoder.h"
#include "platform/media/VideoGraph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using media::AudioGraph;

std::wstring fixture(const std::string& name) {
    // Data paths are relative to the working folder: copy the fixture there.
    const std::string local = "audiograph_" + std::to_string(getpid()) + "_" + name;
    std::filesystem::copy_file(std::string(OSTREL_FIXTURES_DIR) + "/audio/" + name, local,
                               std::filesystem::copy_options::overwrite_existing);
    return std::wstring(local.begin(), local.end());
}

TEST(AudioGraph, PlaysOnTheClockUntilItsEnd) {
    crt::TestClock clock(5000000);
    const std::wstring file = fixture("chime.ogg");
    AudioGraph g;
    long code = 0;
    EXPECT_EQ(g.run(), media::VFW_E_WRONG_STATE);
    EXPECT_EQ(g.renderFile(L"nicht_da.ogg"), media::VFW_E_NOT_FOUND);
    ASSERT_EQ(g.renderFile(file), S_OK) << g.error();
    EXPECT_EQ(g.waitForCompletion(0, code), media::E_ABORT); // not running

    // Length of the file, from a decoder of its own.
    media::MediaDecoder d;
    ASSERT_TRUE(d.open(std::string(file.begin(), file.end())));
    media::VideoFrame v;
    media::AudioChunk a;
    uint64_t frames = 0;
    while (d.next(v, a) != media::MediaDecoder::Item::End)
        frames += a.samples.size() / media::MediaDecoder::kAudioChannels;
    const double seconds = double(frames) / media::MediaDecoder::kAudioRate;
    ASSERT_GT(seconds, 0.05);

    EXPECT_EQ(g.putVolume(1), E_INVALIDARG);
    EXPECT_EQ(g.putVolume(-10001), E_INVALIDARG);
    EXPECT_EQ(g.putVolume(-600), S_OK);
    ASSERT_EQ(g.run(), S_OK);
    EXPECT_DOUBLE_EQ(g.position(), 0.0);
    clock.advanceUs(uint64_t(seconds * 0.5e6));
    EXPECT_EQ(g.waitForCompletion(0, code), media::E_ABORT);
    EXPECT_NEAR(g.position(), seconds * 0.5, 1e-6);

    // Paused, the clock runs on but the file does not.
    EXPECT_EQ(g.pause(), S_OK);
    clock.advanceMs(60000);
    EXPECT_NEAR(g.position(), seconds * 0.5, 1e-6);
    EXPECT_EQ(g.waitForCompletion(0, code), media::E_ABORT);
    ASSERT_EQ(g.run(), S_OK);
    clock.advanceUs(uint64_t(seconds * 0.5e6) + 1000);
    EXPECT_EQ(g.waitForCompletion(0, code), S_OK);
    EXPECT_EQ(code, AudioGraph::kEventComplete);
    EXPECT_EQ(g.waitForCompletion(0, code), S_OK); // and from then on

    // Stopped: back at the start, the whole file to play again.
    EXPECT_EQ(g.stop(), S_OK);
    EXPECT_DOUBLE_EQ(g.position(), 0.0);
    ASSERT_EQ(g.run(), S_OK);
    EXPECT_EQ(g.waitForCompletion(0, code), media::E_ABORT);
    clock.advanceUs(uint64_t(seconds * 1e6) + 1000);
    EXPECT_EQ(g.waitForCompletion(0, code), S_OK);
    std::filesystem::remove(std::string(file.begin(), file.end()));
}

TEST(AudioGraph, DecodesOnlyALittleAhead) {
    // A long file: the test tone of twenty seconds, written as WAV.
    crt::TestClock clock(5000000);
    const std::string name = "audiograph_" + std::to_string(getpid()) + "_long.wav";
    {
        const uint32_t rate = 44100, frames = rate * 20;
        std::string wav = "RIFF";
        const auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
        u32(36 + frames * 2);
        wav += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        wav += "data";
        u32(frames * 2);
        wav.append(size_t(frames) * 2, '\0');
        FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(wav.data(), 1, wav.size(), f);
        std::fclose(f);
    }
    AudioGraph g;
    ASSERT_EQ(g.renderFile(std::wstring(name.begin(), name.end())), S_OK) << g.error();
    ASSERT_EQ(g.run(), S_OK);
    const uint64_t rate = media::MediaDecoder::kAudioRate;
    // Without a sound device nothing is queued; with one, about a second ahead.
    EXPECT_LE(g.audioFramesQueued(), rate * 3 / 2);
    clock.advanceMs(5000);
    long code = 0;
    EXPECT_EQ(g.waitForCompletion(0, code), media::E_ABORT);
    EXPECT_LE(g.audioFramesQueued(), rate * 13 / 2);
    clock.advanceMs(16000);
    EXPECT_EQ(g.waitForCompletion(0, code), S_OK);
    std::filesystem::remove(name);
}

} // namespace
