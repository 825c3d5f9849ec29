/*
 * Builds a small, fully known sound setup in memory and lets a test pull the mix as interleaved
 * stereo floats. Rig loads kSettings, the waves of testWaveBank and the cues of kBank into a new
 * engine, by default without a device; a test then starts cues with play and advances them with
 * render. What comes out can be compared with rampSample, which recomputes the wave behind most
 * cues. LogCapture and EnvGuard change process-wide state, so their lifetime has to enclose the
 * code they are meant to affect.
 */
#pragma once
// Helpers for the sound engine's tests: waves, banks and an engine that
// mixes on request.

#include "platform/audio/SoundData.h"
#include "platform/audio/XACT.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

// A file of the audio fixtures folder, whole; empty when it cannot be read.
inline std::vector<uint8_t> readFixture(const char* name) {
    std::ifstream f(std::string(OSTREL_FIXTURES_DIR) + "/audio/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A wave whose every sample differs from its neighbours, so a shifted,
// skipped or repeated sample shows.
inline xact::data::Wave rampWave(size_t frames, uint32_t rate = 44100, uint16_t channels = 1) {
    xact::data::Wave w;
    w.sampleRate = rate;
    w.channels = channels;
    // Each frame moves 37 steps of 8, wrapping after 2000 steps; 37 and 2000 share no factor, so a
    // channel repeats no value within 2000 frames. The + 4 keeps samples off zero, so none passes
    // for silence. Values stay within -7996 to 7996.
    for (size_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            w.samples.push_back(int16_t((int(i * 37 + c * 11) % 2000 - 1000) * 8 + 4));
    return w;
}

inline std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

inline const char* kSettings = R"(ostrel-sound-settings 1
global SoundVolume min=0 max=100 default=100
global MusicVolume min=0 max=100 default=100
cuevar Fade min=0 max=1 default=1
category Sound parent=Default
  rpc volume SoundVolume 0:0 100:1
category Music
  rpc volume MusicVolume 0:0 100:1
)";

// loop counts the repeats after the first play. The wave bank and wave names must match those
// testWaveBank writes, except for missing, which is meant to find none.
inline const char* kBank = R"(ostrel-soundbank 1
cue ramp category=Sound
  wave Test ramp
cue loop3 category=Sound loop=2
  wave Test ramp
cue forever category=Music loop=infinite
  wave Test ramp
cue slow category=Sound
  wave Test ramp22k
cue faded category=Sound
  rpc volume Fade 0:0 1:1
  wave Test ramp
cue seq variations=ordered
  wave Test a
  wave Test b
cue stereo
  wave Test stereo
cue missing
  wave Nowhere x
)";

constexpr size_t kRampFrames = 441;

inline std::vector<uint8_t> testWaveBank() {
    std::vector<xact::data::NamedWaveData> waves;
    waves.push_back({"ramp", xact::data::encodeWav(rampWave(kRampFrames))});
    waves.push_back({"ramp22k", xact::data::encodeWav(rampWave(kRampFrames, 22050))});
    xact::data::Wave a;
    a.sampleRate = 44100;
    a.channels = 1;
    a.samples.assign(100, 1000);
    waves.push_back({"a", xact::data::encodeWav(a)});
    a.samples.assign(100, -2000);
    waves.push_back({"b", xact::data::encodeWav(a)});
    waves.push_back({"stereo", xact::data::encodeWav(rampWave(kRampFrames, 44100, 2))});
    return xact::data::writeWaveBank("Test", waves);
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    void set(const char* name, const char* value) {
        // The old value is copied before the change, as setenv may invalidate the pointer from
        // getenv.
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        // Undone backwards, so a name set twice ends on its first value: a, then b, then c saves a
        // and b, and restores b, then a.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> m_saved;
};

// Log lines of the engine, collected while a LogCapture lives.
struct LogCapture {
    // Static because the handler captures nothing and cannot reach the object. Captures therefore
    // do not nest: a second one clears the lines of the first.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    LogCapture() {
        lines().clear();
        xact::setLogHandler([](bool, const char* m) { lines().push_back(m); });
    }
    ~LogCapture() { xact::setLogHandler(nullptr); }
    bool contains(const std::string& part) const {
        for (const auto& l : lines())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

struct Rig {
    IXACT3Engine* engine = nullptr;
    IXACT3WaveBank* waveBank = nullptr;
    IXACT3SoundBank* soundBank = nullptr;
    std::vector<uint8_t> settings;

    explicit Rig(const wchar_t* renderer = XACT_RENDERER_NONE, XACT_NOTIFICATION_CALLBACK cb = nullptr,
                 const std::string& settingsText = kSettings, const std::string& bankText = kBank) {
        settings = bytesOf(settingsText);
        // EXPECT is used because a constructor cannot contain gtest's ASSERT macros, which return
        // from the function.
        EXPECT_EQ(XACT3CreateEngine(0, &engine), S_OK);
        XACT_RUNTIME_PARAMETERS p;
        p.pGlobalSettingsBuffer = settings.data();
        p.globalSettingsBufferSize = DWORD(settings.size());
        p.fnNotificationCallback = cb;
        p.pRendererID = renderer;
        EXPECT_EQ(engine->Initialize(&p), S_OK);
        const auto wb = testWaveBank();
        EXPECT_EQ(engine->CreateInMemoryWaveBank(wb.data(), DWORD(wb.size()), 0, 0, &waveBank), S_OK);
        const auto sb = bytesOf(bankText);
        EXPECT_EQ(engine->CreateSoundBank(sb.data(), DWORD(sb.size()), 0, 0, &soundBank), S_OK);
    }
    ~Rig() {
        if (engine)
            engine->Release();
    }
    // The cue of that name from the rig's sound bank (or another), playing.
    IXACT3Cue* play(const char* name, IXACT3SoundBank* bank = nullptr) {
        if (!bank)
            bank = soundBank;
        IXACT3Cue* cue = nullptr;
        // The caller gets the reference and must Release or Destroy it; the result is null when
        // Prepare fails.
        EXPECT_EQ(bank->Prepare(bank->GetCueIndex(name), 0, 0, &cue), S_OK) << name;
        if (cue) {
            EXPECT_EQ(cue->Play(), S_OK);
        }
        return cue;
    }
    std::vector<float> render(size_t frames) {
        // 99 lies outside the mix's range of -1 to 1, so a frame the engine left unwritten fails a
        // check instead of passing as silence.
        std::vector<float> out(frames * 2, 99.0f);
        EXPECT_EQ(engine->Render(out.data(), uint32_t(frames)), S_OK);
        return out;
    }
    void setGlobal(const char* name, float v) {
        const XACTVARIABLEINDEX i = engine->GetGlobalVariableIndex(name);
        ASSERT_NE(i, XACTVARIABLEINDEX_INVALID) << name;
        ASSERT_EQ(engine->SetGlobalVariable(i, v), S_OK);
    }
    static DWORD state(IXACT3Cue* cue) {
        DWORD s = 0;
        cue->GetState(&s);
        return s;
    }
};

// Valid for i below kRampFrames only; the index is not checked. The whole wave is rebuilt on each
// call.
inline float rampSample(size_t i) {
    return float(rampWave(kRampFrames).samples[i]) / 32768.0f;
}

} // namespace audiotest
