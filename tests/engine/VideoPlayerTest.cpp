/*
 * Plays a short generated video through VideoPlayer and judges each run by the Result that play()
 * returns and by how far the test clock moved meanwhile. The fixture first creates the 640 by 480
 * window and writes the video into a scratch folder. The input tests push their SDL events before
 * calling play(), so the events are already waiting when playback begins. The engine's run state
 * tells a video that merely ended from a program that has to stop.
 */
#include "engine/display/VideoPlayer.h"
#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"
#include "platform/media/VideoGraph.h"
#include "platform/win32/Window.h"
#include "tests/media/MediaTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace Ostrel;

// The window exists, the engine has not started: where the program plays its intro.
class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32::initVideo());
        engine = OstrelEngine::getInstance();
        D3DInitParams& d3d = engine->getParams().m_d3d;
        d3d.m_displayMode.Width = 640;
        d3d.m_displayMode.Height = 480;
        d3d.m_presentParams.Windowed = TRUE;
        ASSERT_TRUE(D3DInterface::getInstance()->createWindow());
        win32::resetMessageQueue();
        // The process id in the folder name keeps test processes running in the same directory
        // apart, since TearDown deletes the whole folder.
        dir = fs::current_path() / ("video_" + std::to_string(getpid()));
        fs::create_directories(dir);
        video = (dir / "intro.wmv").string();
        ASSERT_TRUE(mediatest::writeTestVideo(video));
        path = std::wstring(video.begin(), video.end());
    }
    void TearDown() override { fs::remove_all(dir); }

    void push(const SDL_Event& e) {
        // SDL_PushEvent takes a non-const pointer and copies the event into its queue, so a local
        // copy is enough and the caller can change and push its event again.
        SDL_Event copy = e;
        SDL_PushEvent(&copy);
    }

    crt::TestClock clock{1000000};
    OstrelEngine* engine = nullptr;
    fs::path dir;
    std::string video;
    std::wstring path;
};

TEST_F(VideoPlayerTest, PlaysToTheEnd) {
    const uint64_t start = clock.micros();
    VideoPlayer player(path);
    const VideoPlayer::Result r = player.play();
    EXPECT_FALSE(r.quitRequested);
    EXPECT_EQ(r.result, S_OK);
    // One second of video, polled every 100 ms.
    EXPECT_NEAR(double(clock.micros() - start) / 1e6, 1.0, 0.2);
    EXPECT_EQ(engine->getRunState(), 0);
}

TEST_F(VideoPlayerTest, MissingFileIsSkippedWithALogLine) {
    LogCapture log;
    const uint64_t start = clock.micros();
    VideoPlayer player(L"no_intro_here.wmv");
    const VideoPlayer::Result r = player.play();
    EXPECT_FALSE(r.quitRequested);
    EXPECT_EQ(r.result, media::VFW_E_NOT_FOUND);
    // Exact equality: a file that cannot be opened must not cost even one polling wait.
    EXPECT_EQ(clock.micros(), start);
    EXPECT_TRUE(log.contains(L"no_intro_here.wmv")) << log.text();
}

TEST_F(VideoPlayerTest, EscapeEndsItAClickDoesNot) {
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(win32::sdlWindow(engine->getMainWindow()->getHandle()));
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    click.button.clicks = 1;
    push(click);
    click.type = SDL_MOUSEBUTTONUP;
    click.button.state = SDL_RELEASED;
    push(click);
    uint64_t start = clock.micros();
    {
        VideoPlayer player(path);
        EXPECT_FALSE(player.play().quitRequested);
    }
    // In microseconds: at least 0.8 s of the one-second video must have run despite the click.
    EXPECT_GT(clock.micros() - start, 800000u);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = click.button.windowID;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    start = clock.micros();
    {
        VideoPlayer player(path);
        EXPECT_FALSE(player.play().quitRequested);
    }
    // 0.3 s leaves room for a few polls of 100 ms but not for the whole video.
    EXPECT_LT(clock.micros() - start, 300000u);
    EXPECT_EQ(engine->getRunState(), 0);
}

TEST_F(VideoPlayerTest, ClosingTheWindowEndsTheProgram) {
    // The handle is taken before playback, because the window is expected to be gone when play()
    // returns and IsWindow needs the old value.
    const HWND window = engine->getMainWindow()->getHandle();
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(win32::sdlWindow(window));
    push(close);
    const uint64_t start = clock.micros();
    VideoPlayer player(path);
    const VideoPlayer::Result r = player.play();
    EXPECT_TRUE(r.quitRequested);
    EXPECT_LT(clock.micros() - start, 300000u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(engine->getRunState(), -1);
}

} // namespace
