// The mixer on a real SDL audio device: the "disk" driver writes what the
// device plays to a file, which these tests read back.
#include "AudioTestUtil.h"

#include "platform/crt/TickCount.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

using namespace audiotest;

namespace {

std::string tempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("ostrel_audio_") + std::to_string(getpid()) + "_" + name))
        .string();
}

void waitUntilStopped(IXACT3Cue* cue) {
    for (int i = 0; i < 400 && !(Rig::state(cue) & XACT_STATE_STOPPED); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The device's output: interleaved stereo 16-bit samples.
std::vector<int16_t> readOutput(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    std::filesystem::remove(path);
    return s;
}

size_t firstSoundingFrame(const std::vector<int16_t>& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0)
            return i / 2;
    return s.size() / 2;
}

size_t trailingSilentFrames(const std::vector<int16_t>& s) {
    size_t n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == 0)
        ++n;
    return n / 2;
}

// Plays a cue on the disk driver and returns everything the device wrote.
struct DiskRun {
    EnvGuard env;
    std::string path;
    Rig* rig = nullptr;
    explicit DiskRun(const char* name) : path(tempPath(name)) {
        env.set("SDL_AUDIODRIVER", "disk");
        env.set("SDL_DISKAUDIOFILE", path.c_str());
        rig = new Rig(nullptr);
    }
    std::vector<int16_t> finish() {
        delete rig; // closes the device: the file is complete
        rig = nullptr;
        return readOutput(path);
    }
    ~DiskRun() { delete rig; }
};

void expectRampInOutput(const std::vector<int16_t>& s, size_t repeats, float gain) {
    const size_t start = firstSoundingFrame(s);
    ASSERT_GE(s.size() / 2, start + repeats * kRampFrames) << "the cue did not reach the file";
    for (size_t i = 0; i < repeats * kRampFrames; ++i) {
        const int want = int(std::lrint(rampSample(i % kRampFrames) * gain * 32767.0f));
        ASSERT_NEAR(s[2 * (start + i)], want, 1) << "frame " << i;
        ASSERT_NEAR(s[2 * (start + i) + 1], want, 1) << "frame " << i;
    }
    for (size_t i = 2 * (start + repeats * kRampFrames); i < s.size(); ++i)
        ASSERT_EQ(s[i], 0) << "sound after the cue's end";
}

} // namespace

TEST(AudioDevice, DiskDriverReceivesTheCuesSamples) {
    DiskRun run("plain.raw");
    IXACT3Cue* cue = run.rig->play("loop3");
    waitUntilStopped(cue);
    EXPECT_TRUE(Rig::state(cue) & XACT_STATE_STOPPED);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    cue->Release();
    expectRampInOutput(run.finish(), 3, 1.0f);
}

TEST(AudioDevice, HalfVolumeVariableHalvesTheWrittenSamples) {
    DiskRun run("half.raw");
    run.rig->setGlobal("SoundVolume", 50);
    IXACT3Cue* cue = run.rig->play("loop3");
    waitUntilStopped(cue);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    cue->Release();
    expectRampInOutput(run.finish(), 3, 0.5f);
}

TEST(AudioDevice, LoopingCueKeepsSoundingUntilStopThenSilence) {
    DiskRun run("stop.raw");
    IXACT3Cue* cue = run.rig->play("forever");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cue->Stop(XACT_FLAG_STOP_IMMEDIATE);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cue->Release();
    const auto s = run.finish();
    const size_t start = firstSoundingFrame(s);
    const size_t silent = trailingSilentFrames(s);
    ASSERT_LT(start, s.size() / 2);
    // It looped: it sounded for far longer than the wave.
    EXPECT_GT(s.size() / 2 - silent - start, 4 * kRampFrames);
    // And the stop silenced it for the rest of the run (150 ms, give or take a buffer).
    EXPECT_GT(silent, size_t(44100 * 0.08));
}

TEST(AudioDevice, PauseSilencesTheDevice) {
    DiskRun run("pause.raw");
    IXACT3Cue* cue = run.rig->play("forever");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cue->Pause(TRUE);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(Rig::state(cue), XACT_STATE_PLAYING | XACT_STATE_PAUSED);
    cue->Release();
    const auto s = run.finish();
    EXPECT_LT(firstSoundingFrame(s), s.size() / 2);
    EXPECT_GT(trailingSilentFrames(s), size_t(44100 * 0.08));
}

TEST(AudioDevice, StartsOnlyTheAudioSubsystemAndWithoutDelay) {
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", nullptr); // the machine's own choice, likely no device at all
    const Uint32 before = SDL_WasInit(SDL_INIT_EVERYTHING);
    const auto t0 = std::chrono::steady_clock::now();
    {
        Rig rig(nullptr);
        // Generous: this guards against waiting for absent devices or servers (their
        // time-outs run far longer), not for speed, and must hold on a loaded machine.
        const auto elapsed = std::chrono::steady_clock::now() - t0;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 20000);
        // SDL brings its event queue along with audio (device hot-plug events); nothing else.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING) & ~before & ~Uint32(SDL_INIT_AUDIO | SDL_INIT_EVENTS), 0u);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), before);
}

TEST(AudioDevice, WithoutADeviceCuesRunSilentlyAndEndInTime) {
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    LogCapture log;
    crt::TestClock clock(1000000);
    Rig rig(nullptr);
    EXPECT_TRUE(log.contains("No sound"));
    IXACT3Cue* cue = rig.play("loop3"); // 30 ms
    clock.advanceMs(20);
    rig.engine->DoWork();
    EXPECT_EQ(Rig::state(cue), XACT_STATE_PLAYING);
    clock.advanceMs(15);
    rig.engine->DoWork();
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPED);
    cue->Release();
}
