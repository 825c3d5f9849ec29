// Ogg waves in a bank are decoded while they play: what is heard must be the
// same as from the wave decoded whole, on the first play and on later ones.
#include "AudioTestUtil.h"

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
