// Ogg waves in a bank are decoded while they play: what is heard must be the
// same as from the wave decoded whole, on the first play and on later ones.
#include "AudioTestUtil.h"
#include "platform/crt/TickCount.h"
#include "tools/soundgen/OggWriter.h"

#include <cmath>
#include <fstream>
#include <iterator>

using namespace audiotest;
using namespace xact::data;

namespace {

constexpr const char* kStreamBank = R"(ostrel-soundbank 1
cue ogg category=Sound
  wave Stream chime
cue wav category=Sound
  wave Stream chimewav
cue oggtwice category=Sound loop=1
  wave Stream chime
cue wavtwice category=Sound loop=1
  wave Stream chimewav
cue oggfast category=Sound pitch=12
  wave Stream chime
cue wavfast category=Sound pitch=12
  wave Stream chimewav
cue broken category=Sound
  wave Stream broken
cue cut category=Sound
  wave Stream cut
)";

// An engine with a bank of the chime as Ogg and as the PCM it decodes to.
struct StreamRig : Rig {
    std::vector<uint8_t> ogg = readFixture("chime.ogg");
    Wave whole;
    IXACT3WaveBank* streams = nullptr;
    IXACT3SoundBank* cues = nullptr;

    StreamRig() {
        std::string error;
        EXPECT_TRUE(decodeWave(ogg.data(), ogg.size(), whole, error)) << error;
        std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + std::ptrdiff_t(ogg.size() / 2));
        std::vector<uint8_t> broken(ogg.begin(), ogg.begin() + 60);
        const auto bank = writeWaveBank("Stream", {{"chime", ogg},
                                                    {"chimewav", encodeWav(whole)},
                                                    {"broken", broken},
                                                    {"cut", cut}});
        // The bank keeps its own copy: the buffer goes before anything plays.
        std::vector<uint8_t> buffer = bank;
        EXPECT_EQ(engine->CreateInMemoryWaveBank(buffer.data(), DWORD(buffer.size()), 0, 0, &streams), S_OK);
        std::fill(buffer.begin(), buffer.end(), uint8_t(0));
        const auto text = bytesOf(kStreamBank);
        EXPECT_EQ(engine->CreateSoundBank(text.data(), DWORD(text.size()), 0, 0, &cues), S_OK);
    }
    IXACT3Cue* start(const char* name) {
        IXACT3Cue* cue = nullptr;
        EXPECT_EQ(cues->Prepare(cues->GetCueIndex(name), 0, 0, &cue), S_OK) << name;
        if (cue) {
            EXPECT_EQ(cue->Play(), S_OK);
        }
        return cue;
    }
    // The cue's output until it ends, mixed in uneven pieces.
    std::vector<float> playThrough(const char* name) {
        IXACT3Cue* cue = start(name);
        std::vector<float> all;
        for (int i = 0; cue && i < 400 && !(state(cue) & XACT_STATE_STOPPED); ++i) {
            const auto piece = render(size_t(700 + 113 * (i % 5)));
            all.insert(all.end(), piece.begin(), piece.end());
        }
        if (cue) {
            EXPECT_TRUE(state(cue) & XACT_STATE_STOPPED) << name << " never ended";
            cue->Destroy();
        }
        return all;
    }
};

} // namespace

TEST(AudioStream, AnOggWaveSoundsAsDecodedWholeOnItsFirstAndLaterPlays) {
    StreamRig rig;
    ASSERT_FALSE(rig.ogg.empty());
    ASSERT_GT(rig.whole.frames(), 30000u);
    // Plain, looped (the loop starts again on decoded frames) and an octave
    // up (each piece reads twice as far).
    const std::pair<const char*, const char*> cases[] = {
        {"ogg", "wav"}, {"oggtwice", "wavtwice"}, {"oggfast", "wavfast"}};
    for (const auto& [streamed, decoded] : cases) {
        const auto want = rig.playThrough(decoded);
        const auto first = rig.playThrough(streamed);
        const auto again = rig.playThrough(streamed);
        ASSERT_EQ(first.size(), want.size()) << streamed;
        EXPECT_EQ(first, want) << streamed;
        EXPECT_EQ(again, want) << streamed;
    }
    // The first chunk after Play is already sound, not silence while decoding.
    IXACT3Cue* cue = rig.start("ogg");
    const auto head = rig.render(4096);
    float peak = 0.0f;
    for (float s : head)
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.01f);
    cue->Destroy();
}

TEST(AudioStream, AnUnusableStreamIsLoggedOnceAtItsFirstCueAndThenCountsAsMissing) {
    // A stream cut after its first page, and one cut in half (its end page
    // is missing, so its length cannot be told).
    for (const char* name : {"broken", "cut"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        StreamRig rig;
        const std::string quoted = std::string("\"") + name + "\"";
        EXPECT_FALSE(log.contains(quoted)) << "an Ogg wave is not opened before it plays";
        IXACT3Cue* cue = nullptr;
        EXPECT_EQ(rig.cues->Prepare(rig.cues->GetCueIndex(name), 0, 0, &cue), XACTENGINE_E_NOWAVEBANK);
        EXPECT_EQ(cue, nullptr);
        EXPECT_TRUE(log.contains(quoted + " is unusable"));
        const size_t lines = LogCapture::lines().size();
        EXPECT_EQ(rig.cues->Prepare(rig.cues->GetCueIndex(name), 0, 0, &cue), XACTENGINE_E_NOWAVEBANK);
        EXPECT_EQ(LogCapture::lines().size(), lines);
        // Other waves of the bank still play.
        EXPECT_FALSE(rig.playThrough("ogg").empty());
    }
}

namespace {

// A song long enough to be streamed (about 1.2 MiB decoded): two voices
// gliding in pitch, so no stretch of it repeats.
std::vector<uint8_t> longSong(double seconds) {
    Wave w;
    w.sampleRate = 44100;
    w.channels = 2;
    const size_t frames = size_t(seconds * w.sampleRate);
    double pa = 0, pb = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / w.sampleRate;
        pa += 2 * M_PI * (220 + 110 * std::sin(t * 0.7)) / w.sampleRate;
        pb += 2 * M_PI * (330 + 90 * std::sin(t * 1.3)) / w.sampleRate;
        w.samples.push_back(int16_t(9000 * std::sin(pa) + 3000 * std::sin(3 * pb)));
        w.samples.push_back(int16_t(7000 * std::sin(pb) + 2000 * std::sin(5 * pa)));
    }
    std::vector<uint8_t> ogg;
    EXPECT_TRUE(soundgen::encodeOgg(w, ogg));
    return ogg;
}

constexpr const char* kSongBank = R"(ostrel-soundbank 1
cue song category=Music loop=2
  wave Songs song
cue songwav category=Music loop=2
  wave Songs songwav
cue songfast category=Music loop=1 pitch=7
  wave Songs song
cue songwavfast category=Music loop=1 pitch=7
  wave Songs songwav
)";

} // namespace

TEST(AudioStream, AStreamWindowHoldsFewFramesAndReadsAsTheWholeDecodeAcrossLoops) {
    const auto song = longSong(7.0);
    Wave whole;
    std::string error;
    ASSERT_TRUE(decodeWave(song.data(), song.size(), whole, error)) << error;
    const size_t frames = whole.frames();
    ASSERT_GT(frames, 300000u);

    constexpr size_t kWindow = 2048;
    OggStreamWindow stream(kWindow);
    ASSERT_TRUE(stream.open(song.data(), song.size(), error)) << error;
    EXPECT_EQ(stream.frames(), frames);
    EXPECT_EQ(stream.channels(), 2);
    // Three passes as a looping player reads: frame by frame with the next
    // one beside it, each pass after the first starting again behind the
    // window; the last pass reads every third frame (a higher pitch).
    size_t mismatches = 0, largest = 0;
    for (size_t step : {1u, 1u, 3u}) {
        for (size_t i = 0; i + 1 < frames; i += step) {
            if (!stream.covers(i) || !stream.covers(i + 1)) {
                ASSERT_TRUE(stream.cover(i, i + 1, error)) << "frame " << i << ": " << error;
            }
            largest = std::max(largest, stream.bufferBytes());
            const int16_t* got = stream.frame(i);
            if (got[0] != whole.samples[2 * i] || got[1] != whole.samples[2 * i + 1])
                ++mismatches;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_LE(largest, kWindow * 2 * sizeof(int16_t));
    // A jump far ahead decodes from there; reading past the end fails.
    ASSERT_TRUE(stream.cover(frames / 2, frames / 2 + 10, error)) << error;
    EXPECT_EQ(stream.frame(frames / 2 + 10)[1], whole.samples[2 * (frames / 2 + 10) + 1]);
    EXPECT_FALSE(stream.cover(frames - 2, frames, error));
    EXPECT_FALSE(stream.cover(0, kWindow, error)) << "more than the window holds";
}

TEST(AudioStream, ALongSongPlaysStreamedAsDecodedWholeAcrossItsLoopPoints) {
    const auto song = longSong(7.0);
    Rig rig;
    Wave whole;
    std::string error;
    ASSERT_TRUE(decodeWave(song.data(), song.size(), whole, error)) << error;
    const auto bank = writeWaveBank("Songs", {{"song", song}, {"songwav", encodeWav(whole)}});
    IXACT3WaveBank* songs = nullptr;
    ASSERT_EQ(rig.engine->CreateInMemoryWaveBank(bank.data(), DWORD(bank.size()), 0, 0, &songs), S_OK);
    IXACT3SoundBank* cues = nullptr;
    const auto text = bytesOf(kSongBank);
    ASSERT_EQ(rig.engine->CreateSoundBank(text.data(), DWORD(text.size()), 0, 0, &cues), S_OK);
    auto playThrough = [&](const char* name) {
        IXACT3Cue* cue = nullptr;
        EXPECT_EQ(cues->Prepare(cues->GetCueIndex(name), 0, 0, &cue), S_OK) << name;
        std::vector<float> all;
        if (!cue)
            return all;
        EXPECT_EQ(cue->Play(), S_OK);
        for (int i = 0; i < 2000 && !(Rig::state(cue) & XACT_STATE_STOPPED); ++i) {
            const auto piece = rig.render(size_t(1500 + 337 * (i % 7)));
            all.insert(all.end(), piece.begin(), piece.end());
        }
        EXPECT_TRUE(Rig::state(cue) & XACT_STATE_STOPPED) << name << " never ended";
        cue->Destroy();
        return all;
    };
    // Played three times over (the loop points fall inside mixed pieces),
    // and a fifth up, where the mix reads between frames across the loop.
    const std::pair<const char*, const char*> cases[] = {{"song", "songwav"}, {"songfast", "songwavfast"}};
    for (const auto& [streamed, decoded] : cases) {
        const auto want = playThrough(decoded);
        const auto got = playThrough(streamed);
        ASSERT_EQ(got.size(), want.size()) << streamed;
        EXPECT_GT(want.size(), whole.frames() * 2) << streamed << ": more than one play";
        size_t firstDiff = got.size();
        for (size_t i = 0; i < got.size() && firstDiff == got.size(); ++i)
            if (got[i] != want[i])
                firstDiff = i;
        EXPECT_EQ(firstDiff, got.size()) << streamed << " differs from frame " << firstDiff / 2 << " on";
    }
    // Two songs at once (the screens' pieces play together) each keep their place.
    auto twoAtOnce = [&](const char* name) {
        IXACT3Cue* a = nullptr;
        IXACT3Cue* b = nullptr;
        EXPECT_EQ(cues->Prepare(cues->GetCueIndex(name), 0, 0, &a), S_OK);
        EXPECT_EQ(a->Play(), S_OK);
        rig.render(100000);
        EXPECT_EQ(cues->Prepare(cues->GetCueIndex(name), 0, 0, &b), S_OK);
        EXPECT_EQ(b->Play(), S_OK);
        const auto both = rig.render(20000);
        a->Destroy();
        b->Destroy();
        rig.render(1024);
        return both;
    };
    const auto want = twoAtOnce("songwav");
    EXPECT_EQ(twoAtOnce("song"), want);
    float peak = 0;
    for (float v : want)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f);
}

TEST(AudioStream, WithoutADeviceASongMovesOnInTimeThroughItsLoopsAndItsRelease) {
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", "no-such-driver");
    crt::TestClock clock(1000000);
    Rig rig(nullptr);
    const auto song = longSong(7.0);
    const auto bank = writeWaveBank("Songs", {{"song", song}});
    IXACT3WaveBank* songs = nullptr;
    ASSERT_EQ(rig.engine->CreateInMemoryWaveBank(bank.data(), DWORD(bank.size()), 0, 0, &songs), S_OK);
    IXACT3SoundBank* cues = nullptr;
    const auto text = bytesOf(kSongBank);
    ASSERT_EQ(rig.engine->CreateSoundBank(text.data(), DWORD(text.size()), 0, 0, &cues), S_OK);
    // Three plays of seven seconds; two a fifth up.
    const std::pair<const char*, double> cases[] = {{"song", 21.0}, {"songfast", 14.0 / std::exp2(7.0 / 12.0)}};
    for (const auto& [name, seconds] : cases) {
        IXACT3Cue* cue = rig.play(name, cues);
        ASSERT_TRUE(cue);
        int ms = 0;
        while (ms < 40000 && !(Rig::state(cue) & XACT_STATE_STOPPED)) {
            clock.advanceMs(250);
            ms += 250;
            rig.engine->DoWork();
        }
        EXPECT_GE(ms, int(seconds * 1000)) << name;
        EXPECT_LE(ms, int(seconds * 1000) + 250) << name;
        cue->Destroy();
    }
    // A song let go fades out within its release.
    IXACT3Cue* cue = rig.play("song", cues);
    ASSERT_TRUE(cue);
    clock.advanceMs(3000);
    rig.engine->DoWork();
    EXPECT_EQ(Rig::state(cue), XACT_STATE_PLAYING);
    EXPECT_EQ(cue->Stop(0), S_OK);
    clock.advanceMs(2);
    rig.engine->DoWork();
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPING);
    clock.advanceMs(20);
    rig.engine->DoWork();
    EXPECT_EQ(Rig::state(cue), XACT_STATE_STOPPED);
    cue->Destroy();
}
