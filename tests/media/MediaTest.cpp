/*
 * Exercises video decoding and playback against a small generated clip whose first half is red and
 * second half blue, so a pixel's colour tells which part of the clip is showing. The fixture
 * writes that clip before each test; the tests then read it straight through MediaDecoder or play
 * it through VideoGraph. The playback tests create a TestClock before running the graph, so their
 * timing is checked in clock time. A graph is taken through renderFile, then run, then getEvent or
 * idle until it completes or is stopped.
 */
#include "platform/crt/TickCount.h"
#include "platform/media/LibAv.h"
#include "platform/media/MediaDecoder.h"
#include "platform/media/VideoGraph.h"
#include "tests/media/MediaTestUtil.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own fresh clip. The process id in the folder name keeps test processes
// running side by side from deleting each other's files.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("ostrel_media_" + std::to_string(getpid()));
        fs::create_directories(m_dir);
        m_video = (m_dir / "intro.wmv").string();
        // A fatal assertion in SetUp keeps the test body from running, so no test starts without
        // its clip.
        ASSERT_TRUE(mediatest::writeTestVideo(m_video));
    }
    void TearDown() override {
        // With the error code overload a failed removal is ignored instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::wstring widePath(const std::string& p) const { return std::wstring(p.begin(), p.end()); }

    fs::path m_dir;
    std::string m_video;
};

// The limits are wide because the codec is lossy: the clip's red is written as 220, 30, 30, which
// leaves 70 of slack on the strong channel and 60 on the weak ones.
bool isReddish(const uint8_t* p) {
    return p[0] > 150 && p[1] < 90 && p[2] < 90;
}
bool isBluish(const uint8_t* p) {
    return p[2] > 150 && p[0] < 90 && p[1] < 90;
}

// The decoding libraries are opened by the first file that needs them, not at start.
TEST_F(MediaTest, DecodingLibrariesOpenOnFirstUse) {
    // This holds only while nothing earlier in the process has loaded the libraries. The clip
    // written in SetUp does not count, as the writer calls the encoders directly.
    EXPECT_FALSE(media::libAvLoaded());
    media::MediaDecoder decoder;
    // A failed open must leave the decoder usable, since the same object opens the real clip next.
    EXPECT_FALSE(decoder.open((m_dir / "missing.wmv").string()));
    ASSERT_TRUE(decoder.open(m_video)) << decoder.error();
    EXPECT_TRUE(media::libAvLoaded());
    EXPECT_TRUE(media::libAvError().empty());
}

TEST_F(MediaTest, DecodesEveryPictureAndTheSound) {
    media::MediaDecoder decoder;
    ASSERT_TRUE(decoder.open(m_video)) << decoder.error();
    EXPECT_TRUE(decoder.hasVideo());
    EXPECT_EQ(decoder.width(), 160);
    EXPECT_EQ(decoder.height(), 120);
    media::VideoFrame video;
    media::AudioChunk audio;
    std::vector<media::VideoFrame> frames;
    size_t samples = 0;
    for (;;) {
        const auto item = decoder.next(video, audio);
        if (item == media::MediaDecoder::Item::End)
            break;
        if (item == media::MediaDecoder::Item::Video)
            frames.push_back(video);
        else
            samples += audio.samples.size() / media::MediaDecoder::kAudioChannels;
    }
    ASSERT_EQ(frames.size(), 10u);
    // Byte offset of the middle pixel at four bytes each: row 60, column 80 gives 9680 pixels, so
    // byte 38720.
    const size_t centre = (60 * 160 + 80) * 4;
    EXPECT_TRUE(isReddish(&frames.front().rgba[centre]));
    EXPECT_TRUE(isBluish(&frames.back().rgba[centre]));
    EXPECT_LT(frames[0].time, 0.1);
    // At ten pictures a second, three pictures apart means 0.3 s.
    EXPECT_NEAR(frames[3].time - frames[0].time, 0.3, 0.01);
    EXPECT_NEAR(frames[3].duration, 0.1, 0.001);
    if (decoder.hasAudio()) {
        // One second of sound, resampled to the output rate (codec padding allowed).
        EXPECT_NEAR(double(samples) / media::MediaDecoder::kAudioRate, 1.0, 0.15);
    }
    // Asking again after the end must report the end again.
    EXPECT_EQ(decoder.next(video, audio), media::MediaDecoder::Item::End);
}

TEST_F(MediaTest, MissingDamagedAndTruncatedFiles) {
    media::VideoGraph graph;
    EXPECT_EQ(graph.renderFile(widePath((m_dir / "nothing.wmv").string())), media::VFW_E_NOT_FOUND);
    EXPECT_EQ(graph.run(), media::VFW_E_WRONG_STATE);

    const std::string garbage = (m_dir / "garbage.wmv").string();
    {
        std::ofstream out(garbage, std::ios::binary);
        // A fixed formula instead of random bytes keeps the damaged file the same on each run.
        for (int i = 0; i < 5000; ++i)
            out.put(char((i * 7919) & 0xFF));
    }
    EXPECT_EQ(graph.renderFile(widePath(garbage)), media::VFW_E_UNSUPPORTED_STREAM);

    // A file cut in the middle plays what it holds and then ends.
    const std::string cut = (m_dir / "cut.wmv").string();
    {
        std::ifstream in(m_video, std::ios::binary);
        // The extra parentheses stop the line from being parsed as a function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream out(cut, std::ios::binary);
        // The streams close with this block, so the half file is on disk before the graph opens
        // it.
        out.write(bytes.data(), std::streamsize(bytes.size() / 2));
    }
    crt::TestClock clock;
    // Refusing the cut file is accepted too; the checks below apply only if it opens.
    if (graph.renderFile(widePath(cut)) == S_OK) {
        ASSERT_EQ(graph.run(), S_OK);
        long code = 0;
        int polls = 0;
        // The cap of 100 polls ends the loop if completion is never reported, and the check on
        // polls then fails.
        while (graph.getEvent(code, 100) != S_OK && polls < 100)
            ++polls;
        EXPECT_EQ(code, media::EC_COMPLETE);
        EXPECT_LT(polls, 100);
        EXPECT_LT(graph.framesShown(), 10u);
    }
}

TEST_F(MediaTest, PlaysIntoAWindowOnTheClock) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // Keeps the GL driver loaded after the window goes, so the leak checker
    // can still name the driver's own allocations.
    SDL_GL_LoadLibrary(nullptr);
    SDL_Window* window = SDL_CreateWindow("video", 0, 0, 200, 150, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner block destroys the graph before the window it draws into.
        crt::TestClock clock;
        media::VideoGraph graph;
        ASSERT_EQ(graph.renderFile(widePath(m_video)), S_OK);
        graph.setOwner(window);
        graph.setWindowPosition(0, 0, 200, 150);
        std::vector<std::array<uint8_t, 4>> centres;
        // Samples the middle of the 200 by 150 window, one entry per call, so the list shows both
        // how many pictures were drawn and their order.
        graph.setFrameObserver([&] {
            std::array<uint8_t, 4> px{};
            glReadBuffer(GL_BACK);
            glReadPixels(100, 75, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            centres.push_back(px);
        });
        ASSERT_EQ(graph.run(), S_OK);
        // The loop never advances the clock itself; the elapsed time checked below has to come
        // from the graph's idle calls.
        const uint64_t start = clock.micros();
        long code = 0;
        int polls = 0;
        // The caller's loop: poll without waiting, then give the graph 100 ms.
        while (polls < 50) {
            if (graph.getEvent(code, 0) == S_OK && code == media::EC_COMPLETE)
                break;
            graph.idle(100);
            ++polls;
        }
        EXPECT_EQ(code, media::EC_COMPLETE);
        // One second of video: about ten polls, and each picture shown once.
        EXPECT_GE(polls, 9);
        EXPECT_LE(polls, 12);
        EXPECT_NEAR(double(clock.micros() - start) / 1e6, 1.0, 0.15);
        EXPECT_EQ(graph.framesShown(), 10u);
        ASSERT_EQ(centres.size(), 10u);
        EXPECT_TRUE(isReddish(centres.front().data()));
        EXPECT_TRUE(isBluish(centres.back().data()));
        if (graph.hasAudio()) {
            // At least 0.8 s of the one second of sound must have been queued.
            EXPECT_GT(graph.audioFramesQueued(), uint64_t(media::MediaDecoder::kAudioRate * 8 / 10));
        }
        graph.stop();
        EXPECT_FALSE(graph.isRunning());
        // Stopping must release the GL context, as the window is destroyed next.
        EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    }
    SDL_DestroyWindow(window);
}

TEST_F(MediaTest, StopsOnRequest) {
    crt::TestClock clock;
    media::VideoGraph graph;
    ASSERT_EQ(graph.renderFile(widePath(m_video)), S_OK);
    ASSERT_EQ(graph.run(), S_OK);
    long code = 0;
    // Within 300 ms the pictures due at 0, 0.1 and 0.2 s are shown, and the one at 0.3 s may be,
    // hence three or four.
    EXPECT_EQ(graph.getEvent(code, 300), media::E_ABORT);
    const uint32_t shown = graph.framesShown();
    EXPECT_GE(shown, 3u);
    EXPECT_LE(shown, 4u);
    graph.stop();
    // Once stopped, idle time must not show further pictures, and stopping must not be reported as
    // completion.
    graph.idle(500);
    EXPECT_EQ(graph.framesShown(), shown);
    EXPECT_EQ(graph.getEvent(code, 0), media::E_ABORT);
}

} // namespace
