// The sound engine: banks, cues, variables and categories on the main thread,
// one mixer on SDL's audio thread. Everything the mixer reads (the playing
// cues, their positions and variables, the global variables and the
// categories) is guarded by one mutex, held by the audio callback for the
// time it takes to mix one buffer.

#include "platform/audio/SoundData.h"
#include "platform/audio/XACT.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/CodePage.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace xact {

namespace {
void defaultLog(bool isError, const char* message) {
    std::fprintf(stderr, "%s%s\n", isError ? "ERROR " : "", message);
}
// Holds a callable handler at all times, since setLogHandler swaps null for the default. It has no
// lock: the mixer does not log but queues its messages in m_streamErrors, which DoWork passes on
// from the main thread.
LogHandler g_log = defaultLog;
} // namespace

void setLogHandler(LogHandler handler) {
    g_log = handler ? handler : defaultLog;
}

void log(bool isError, const std::string& message) {
    g_log(isError, message.c_str());
}

// Callers name things in the system's code page; our files are UTF-8.
std::string nameFromAnsi(const char* name) {
    // Bytes below 0x80 mean the same in both encodings, so a plain ASCII name is returned
    // unchanged. One higher byte sends the whole name through the conversion: 0xE4 becomes the two
    // bytes 0xC3 0xA4. The name must not be null; the callers in this file test that first.
    const char* p = name;
    while (*p && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    if (!*p)
        return name;
    const std::wstring wide = win32::codePage1252ToWide(name);
    return win32::wideToUtf8(wide.c_str(), wide.size());
}

} // namespace xact

void* CoTaskMemAlloc(size_t size) {
    // malloc(0) may return null, which a caller would take for a failure; asking for one byte
    // gives an empty request a real pointer to free.
    return std::malloc(size ? size : 1);
}
void CoTaskMemFree(void* p) {
    std::free(p);
}

namespace xact::impl {

using data::Curve;
using data::RpcTarget;
using data::Wave;

// Frames of the fade that a stop with release plays (5 ms), so stopping never clicks.
constexpr uint32_t kReleaseFrames = XACT_MIX_SAMPLE_RATE / 200;
// Frames mixed per step: bounds the scratch buffers.
constexpr uint32_t kChunkFrames = 1024;
// Without a device, time catches up at most this much per DoWork.
constexpr uint32_t kMaxCatchUpFrames = XACT_MIX_SAMPLE_RATE * 2;
// An Ogg wave whose decoded samples would take more than this (music) is
// streamed by each cue through a window of kStreamWindowFrames frames
// instead of being decoded and kept; shorter ones (effects) stay decoded.
constexpr size_t kStreamAboveBytes = size_t(1) << 20;
constexpr size_t kStreamWindowFrames = 4096;

class Engine;
class SoundBank;
class WaveBank;

// A curve tied to the variable that drives it. The names are looked up once, when settings or a
// bank load, so the mixer works with an index: into m_globals when global is set, otherwise into
// the cue's own m_variables. The indexes stay valid because both variable lists are filled once,
// in Initialize.
struct ResolvedRpc {
    RpcTarget target = RpcTarget::Volume;
    bool global = true;
    uint16_t variable = 0;
    Curve curve;
};

// What the cues made from one bank entry share. The bank and its cues hold it through shared
// pointers to const, so a cue that outlives its destroyed bank still finds its volume, pitch and
// curves here.
struct CueData {
    data::CueDef def;
    uint16_t category = 0;
    std::vector<ResolvedRpc> rpcs;
};

// A volume group, with its parent given as an index or -1 for none. The volume from the settings
// and the one set by the program are separate factors, so SetVolume does not overwrite the first:
// 0.8 and 0.5 give 0.4, and setting 1 brings back 0.8.
struct Category {
    std::string name;
    int parent = -1;
    float volume = 1.0f;
    float userVolume = 1.0f;
    bool paused = false;
    std::vector<ResolvedRpc> rpcs;
};

// One wave of a bank. A RIFF wave is decoded with its bank (that is little
// more than a copy); an Ogg stream is opened when a cue first needs it. A
// short one is decoded as far as the mix has reached and kept for later
// plays and loops; a long one is only checked here, and every cue playing it
// decodes it through a small window of its own.
// Guarded by the engine's mix mutex once the bank exists.
struct WaveSource {
    std::shared_ptr<const std::vector<uint8_t>> file; // the bank's copy of its data
    size_t offset = 0;
    size_t size = 0;
    std::string name;
    std::string bankName;
    Wave wave;
    std::unique_ptr<data::OggStreamDecoder> decoder; // while the stream is being decoded
    size_t length = 0;                                // frames the wave plays
    bool streamed = false;                            // wave holds the format and its first frame only
    // Set by the first open whatever comes of it. Later calls return the stored verdict and leave
    // the error text empty, which is how prepare avoids logging the same wave twice.
    bool opened = false;
    bool unusable = false;

    const uint8_t* bytes() const { return file->data() + offset; }
    // Ready to play: decoded or its stream open. False (with the reason) for
    // a wave that cannot play.
    bool open(std::string& error);
    // Decodes until `frames` frames are there (or the stream ends); a
    // stream that breaks off ends where it broke, with the reason in error.
    void decodeTo(size_t frames, std::string& error);
};

// Sorts a wave into one of three forms: decoded whole, an Ogg stream with its decoder left open
// for decodeTo, or a streamed one that keeps its first frame here. Every path ends with a length,
// and a length of 0 is what makes a wave unusable.
bool WaveSource::open(std::string& error) {
    if (opened)
        return !unusable;
    opened = true;
    if (data::isOggStream(bytes(), size)) {
        decoder = std::make_unique<data::OggStreamDecoder>();
        if (decoder->open(bytes(), size, wave, error)) {
            length = size_t(decoder->announcedFrames());
            // Counted in 64 bits so that a long announced length cannot overflow a 32-bit size.
            // 300000 stereo frames take 300000 * 2 * 2 = 1200000 bytes and are streamed; 200000
            // take 800000 and are decoded.
            const uint64_t bytes = uint64_t(length) * wave.channels * sizeof(int16_t);
            if (length == 0) {
                // A stream that does not tell its length is decoded whole.
                decodeTo(std::numeric_limits<size_t>::max(), error);
            } else if (bytes > kStreamAboveBytes) {
                // Its first frame is what a loop's last frame blends into.
                streamed = true;
                // The streamed flag must be set before this call: it keeps decodeTo from replacing
                // the announced length with the few frames decoded here.
                decodeTo(1, error);
                if (wave.frames() == 0) {
                    length = 0;
                } else {
                    // The decoder may deliver more than the one frame asked for; the rest is
                    // dropped and its memory given back.
                    wave.samples.resize(wave.channels);
                    wave.samples.shrink_to_fit();
                }
                decoder.reset();
            } else {
                // The buffer gets its announced size now, so that later decoding under the mix
                // mutex need not move it as it grows.
                wave.samples.reserve(length * wave.channels);
            }
        } else {
            decoder.reset();
        }
    } else if (!data::decodeWave(bytes(), size, wave, error)) {
        wave = Wave{};
    }
    if (!decoder && !streamed)
        length = wave.frames();
    unusable = length == 0;
    if (unusable && error.empty())
        error = "empty";
    return !unusable;
}

// Does nothing once the decoder is gone or enough frames are there, so the mixer can call it for
// each chunk. When the stream ends or fails, the decoder is released and the frames really decoded
// become the length: a stream that announced 1000 frames and ends at 900 plays 900 from then on,
// with the difference told in error.
void WaveSource::decodeTo(size_t frames, std::string& error) {
    if (!decoder || wave.frames() >= frames)
        return;
    const bool ok = decoder->decodeTo(wave, frames, error);
    if (ok && !decoder->finished())
        return;
    decoder.reset();
    if (streamed)
        return;
    // A length of 0 means that none was announced, so there is nothing to compare the end with.
    if (ok && wave.frames() != length && length != 0)
        error = "its stream ends at frame " + std::to_string(wave.frames()) + " of " + std::to_string(length);
    length = wave.frames();
}

struct GlobalVariable {
    data::VariableDef def;
    float value = 0.0f;
};

// One playing of a bank entry. Its state goes from prepared to playing, perhaps through stopping,
// to stopped, and playCue refuses any state but prepared, so a cue cannot be started twice. The
// creator owns the first reference. playCue adds one for the engine, which DoWork or ShutDown
// gives back, so a cue may be released by its caller while it still sounds.
class Cue final : public IXACT3Cue {
public:
    Cue(Engine* engine, SoundBank* bank, XACTINDEX index, std::shared_ptr<const CueData> data,
        WaveBank* waveBank, std::shared_ptr<WaveSource> wave, std::vector<float> variables);

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT Play() override;
    HRESULT Stop(DWORD flags) override;
    HRESULT Pause(BOOL pause) override;
    HRESULT GetState(DWORD* state) override;
    HRESULT Destroy() override;
    HRESULT SetMatrixCoefficients(UINT srcChannelCount, UINT dstChannelCount,
                                  const float* coefficients) override;
    XACTVARIABLEINDEX GetVariableIndex(const char* friendlyName) override;
    HRESULT SetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) override;
    HRESULT GetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) override;
    void SetUserContext(void* context) override { m_userContext = context; }
    void* GetUserContext() override { return m_userContext; }

    // Main thread.
    Engine* m_engine;
    SoundBank* m_bank;
    WaveBank* m_waveBank;
    XACTINDEX m_index;
    std::shared_ptr<const CueData> m_data;
    std::shared_ptr<WaveSource> m_wave; // read and decoded under the mix mutex
    std::unique_ptr<data::OggStreamWindow> m_stream; // a streamed wave's own decoder
    ULONG m_refs = 1;
    bool m_engineHold = false; // the engine's reference while playing or waiting for DoWork
    void* m_userContext = nullptr;

    // Guarded by the engine's mix mutex.
    DWORD m_state = XACT_STATE_PREPARED;
    bool m_paused = false;
    // The place in the wave, in the wave's own frames. The fraction matters: it is the weight
    // between two neighbouring frames and is carried across loops.
    double m_position = 0.0;
    // Repeats after the first pass: 2 here means three passes in all.
    uint32_t m_loopsLeft = 0;
    int32_t m_releaseLeft = -1; // frames of the release fade still to play; -1: not releasing
    bool m_firstMix = true;
    // The gain at the end of the last mixed chunk, where the next chunk's glide begins; m_firstMix
    // tells that there is none yet.
    float m_lastGain = 0.0f;
    bool m_hasMatrix = false;
    float m_matrix[4] = {1, 0, 0, 1}; // level of source channel s on output d at d * sources + s
    // One value for each entry of the engine's m_cueVariables, in the same order.
    std::vector<float> m_variables;

private:
    ~Cue() override = default;
    friend class Engine;
};

// Holds names and waves in two lists that share one index. An unusable wave leaves a null entry
// behind, so the indexes after it do not shift. Cues share ownership of their wave, and destroying
// the bank does not pull the samples from under them.
class WaveBank final : public IXACT3WaveBank {
public:
    WaveBank(Engine* engine, std::string name) : m_engine(engine), m_name(std::move(name)) {}
    HRESULT Destroy() override;
    HRESULT GetNumWaves(XACTINDEX* count) override {
        if (!count)
            return E_POINTER;
        *count = XACTINDEX(m_waves.size());
        return S_OK;
    }
    XACTINDEX GetWaveIndex(const char* friendlyName) override {
        return friendlyName ? findWave(nameFromAnsi(friendlyName)) : XACTINDEX_INVALID;
    }
    // Takes a UTF-8 name, unlike GetWaveIndex. When names repeat, the first one is found.
    XACTINDEX findWave(const std::string& name) const {
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == name)
                return XACTINDEX(i);
        return XACTINDEX_INVALID;
    }
    HRESULT GetState(DWORD* state) override {
        if (!state)
            return E_POINTER;
        *state = XACT_STATE_PREPARED;
        return S_OK;
    }

    Engine* m_engine;
    std::string m_name;
    std::vector<std::string> m_names;
    std::vector<std::shared_ptr<WaveSource>> m_waves; // null where a wave is unusable

private:
    ~WaveBank() override = default;
    friend class Engine;
};

class SoundBank final : public IXACT3SoundBank {
public:
    explicit SoundBank(Engine* engine) : m_engine(engine) {}
    XACTINDEX GetCueIndex(const char* friendlyName) override {
        if (!friendlyName)
            return XACTINDEX_INVALID;
        const std::string name = nameFromAnsi(friendlyName);
        for (size_t i = 0; i < m_cues.size(); ++i)
            if (m_cues[i]->def.name == name)
                return XACTINDEX(i);
        return XACTINDEX_INVALID;
    }
    HRESULT GetNumCues(XACTINDEX* count) override {
        if (!count)
            return E_POINTER;
        *count = XACTINDEX(m_cues.size());
        return S_OK;
    }
    HRESULT Prepare(XACTINDEX cueIndex, DWORD flags, XACTTIME timeOffset, IXACT3Cue** cue) override;
    HRESULT Play(XACTINDEX cueIndex, DWORD flags, XACTTIME timeOffset, IXACT3Cue** cue) override;
    HRESULT Stop(XACTINDEX cueIndex, DWORD flags) override;
    HRESULT Destroy() override;
    HRESULT GetState(DWORD* state) override;

    Engine* m_engine;
    std::vector<std::shared_ptr<const CueData>> m_cues;
    // The variation picked last for each cue, or -1 before the first pick; prepare uses it to go
    // on in order or to avoid a repeat.
    std::vector<int> m_lastVariation;
    std::set<XACTINDEX> m_reported; // cues whose missing wave was logged already

private:
    ~SoundBank() override = default;
    friend class Engine;
};

struct Registration {
    XACT_NOTIFICATION_DESCRIPTION desc;
};

// Links the main thread's calls with the mixer. A started cue enters m_active, the mixer takes it
// from there to m_finished when it ends, and DoWork empties that list, sends the notices and drops
// the engine's reference. The mixer neither calls back nor deletes a cue, so DoWork must run
// regularly for finished cues to be freed.
class Engine final : public IXACT3Engine {
public:
    Engine() = default;

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG r = --m_refs;
        // ShutDown has to come first: it closes the device, and after that no callback can reach
        // the engine's memory.
        if (r == 0) {
            ShutDown();
            delete this;
        }
        return r;
    }
    HRESULT GetFinalMixFormat(WAVEFORMATEXTENSIBLE* format) override;
    HRESULT Initialize(const XACT_RUNTIME_PARAMETERS* params) override;
    HRESULT ShutDown() override;
    HRESULT DoWork() override;
    HRESULT CreateSoundBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                            IXACT3SoundBank** soundBank) override;
    HRESULT CreateInMemoryWaveBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                                   IXACT3WaveBank** waveBank) override;
    HRESULT RegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) override;
    HRESULT UnRegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) override;
    XACTCATEGORY GetCategory(const char* friendlyName) override;
    HRESULT Stop(XACTCATEGORY category, DWORD flags) override;
    HRESULT SetVolume(XACTCATEGORY category, XACTVOLUME volume) override;
    HRESULT Pause(XACTCATEGORY category, BOOL pause) override;
    XACTVARIABLEINDEX GetGlobalVariableIndex(const char* friendlyName) override;
    HRESULT SetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) override;
    HRESULT GetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) override;
    HRESULT Render(float* out, uint32_t frames) override;

    bool running() const { return m_initialized && !m_shutDown; }

    // Called by cues and banks (main thread).
    HRESULT playCue(Cue* cue);
    HRESULT stopCue(Cue* cue, DWORD flags);
    HRESULT pauseCue(Cue* cue, bool pause);
    // m_cues lists the living cues without owning them, so a cue must take itself out before it is
    // deleted.
    void forgetCue(Cue* cue) { m_cues.erase(cue); }
    HRESULT prepare(SoundBank* bank, XACTINDEX index, IXACT3Cue** out);
    HRESULT stopBankCues(SoundBank* bank, XACTINDEX index, DWORD flags);
    void destroySoundBank(SoundBank* bank);
    void destroyWaveBank(WaveBank* bank);

    std::mutex m_mix;
    // Read without the mutex, which works because Initialize fills it once, before any cue exists.
    std::vector<data::VariableDef> m_cueVariables;

private:
    ~Engine() override = default;

    bool resolveRpcs(const std::vector<data::RpcDef>& defs, bool cueVariablesAllowed,
                     std::vector<ResolvedRpc>& out, std::string& error) const;
    void applySettings(const data::Settings& settings);
    // Mixes into out (stereo floats, zeroed first); m_mix must be held.
    // Without out, the cues only move on in time, as they would when mixed.
    void mixLocked(float* out, uint32_t frames);
    // The cue's gain (category and curves) and its step through the wave
    // per mixed frame (rate and pitch).
    void cueGainAndStep(const Cue& cue, float& gain, double& step) const;
    void mixCue(Cue& cue, float* out, uint32_t frames, bool& finished);
    void advanceCue(Cue& cue, uint32_t frames, bool& finished);
    // A cue past its wave's end starts its next loop there; false when it
    // has none left.
    static bool wrapAtEnd(Cue& cue, size_t length);
    void finishLocked(Cue* cue);
    static void deviceCallback(void* userData, Uint8* stream, int len);
    void advanceSilently();
    int findCategory(const std::string& name) const;

    ULONG m_refs = 1;
    bool m_initialized = false;
    bool m_shutDown = false;
    XACT_NOTIFICATION_CALLBACK m_callback = nullptr;
    std::vector<Registration> m_registrations;
    std::set<Cue*> m_cues;
    std::vector<SoundBank*> m_soundBanks;
    std::vector<WaveBank*> m_waveBanks;
    // A fixed seed, so each engine draws the same series of random numbers for its variations.
    std::mt19937 m_random{20090601u};

    // Says who moves time on: with None the caller through Render, with Device SDL's callback,
    // with Silent the clock read in DoWork. Only one of them mixes, otherwise cues would run too
    // fast.
    enum class Output { None, Device, Silent };
    Output m_output = Output::None;
    SDL_AudioDeviceID m_device = 0;
    bool m_sdlAudioStarted = false;
    uint32_t m_silentStartTick = 0;
    uint64_t m_silentFramesDone = 0;

    // Guarded by m_mix.
    std::vector<GlobalVariable> m_globals;
    std::vector<Category> m_categories;
    // The cues that are playing or fading out. Each is kept alive by the engine's reference until
    // DoWork has handled it.
    std::vector<Cue*> m_active;
    std::vector<Cue*> m_finished;
    std::vector<float> m_categoryGain;
    std::vector<char> m_categoryPaused;
    // Room for one stereo chunk, which is why deviceCallback splits longer buffers into pieces of
    // kChunkFrames.
    std::vector<float> m_scratch = std::vector<float>(kChunkFrames * 2);
    std::vector<std::string> m_streamErrors; // found while mixing, logged by DoWork
};

// ---------------------------------------------------------------- Cue

Cue::Cue(Engine* engine, SoundBank* bank, XACTINDEX index, std::shared_ptr<const CueData> data,
         WaveBank* waveBank, std::shared_ptr<WaveSource> wave, std::vector<float> variables)
    : m_engine(engine), m_bank(bank), m_waveBank(waveBank), m_index(index), m_data(std::move(data)),
      m_wave(std::move(wave)), m_variables(std::move(variables)) {
    m_loopsLeft = m_data->def.loopCount;
}

ULONG Cue::Release() {
    const ULONG r = --m_refs;
    // A playing cue does not get here, because the engine's reference holds its count above 0.
    if (r == 0) {
        if (m_engine)
            m_engine->forgetCue(this);
        delete this;
    }
    return r;
}

HRESULT Cue::Play() {
    return m_engine ? m_engine->playCue(this) : XACTENGINE_E_SHUTDOWN;
}
HRESULT Cue::Stop(DWORD flags) {
    return m_engine ? m_engine->stopCue(this, flags) : XACTENGINE_E_SHUTDOWN;
}
HRESULT Cue::Pause(BOOL pause) {
    return m_engine ? m_engine->pauseCue(this, pause != 0) : XACTENGINE_E_SHUTDOWN;
}

HRESULT Cue::GetState(DWORD* state) {
    if (!state)
        return E_POINTER;
    // ShutDown clears m_engine on cues that are still held; these methods test it because the
    // mutex they would lock belongs to the engine.
    if (!m_engine) {
        *state = XACT_STATE_STOPPED;
        return S_OK;
    }
    std::lock_guard<std::mutex> lock(m_engine->m_mix);
    *state = m_state | (m_paused && (m_state & XACT_STATE_PLAYING) ? XACT_STATE_PAUSED : 0);
    return S_OK;
}

// Stops at once, then gives up the caller's reference. A cue that was playing lives on until
// DoWork has sent its stop notice.
HRESULT Cue::Destroy() {
    if (m_engine)
        m_engine->stopCue(this, XACT_FLAG_STOP_IMMEDIATE);
    Release();
    return S_OK;
}

HRESULT Cue::SetMatrixCoefficients(UINT srcChannelCount, UINT dstChannelCount, const float* coefficients) {
    if (!coefficients || srcChannelCount < 1 || srcChannelCount > 2 || dstChannelCount != XACT_MIX_CHANNELS)
        return E_INVALIDARG;
    if (!m_engine)
        return XACTENGINE_E_SHUTDOWN;
    std::lock_guard<std::mutex> lock(m_engine->m_mix);
    // A mono matrix given for a stereo wave applies to both of its channels.
    const UINT src = m_wave->wave.channels;
    // The matrix is stored for the wave's own channel count, whatever the caller passed. A mono
    // matrix of 0.7 and 0.3 on a stereo wave becomes 0.7, 0.7, 0.3, 0.3; a stereo matrix on a mono
    // wave gives the first column. Values that are not finite become 0, since one NaN would spoil
    // the whole mix.
    for (UINT d = 0; d < dstChannelCount; ++d)
        for (UINT s = 0; s < src; ++s) {
            float v = coefficients[d * srcChannelCount + std::min(s, srcChannelCount - 1)];
            m_matrix[d * src + s] = std::isfinite(v) ? v : 0.0f;
        }
    m_hasMatrix = true;
    return S_OK;
}

XACTVARIABLEINDEX Cue::GetVariableIndex(const char* friendlyName) {
    if (!friendlyName || !m_engine)
        return XACTVARIABLEINDEX_INVALID;
    const std::string name = nameFromAnsi(friendlyName);
    for (size_t i = 0; i < m_engine->m_cueVariables.size(); ++i)
        if (m_engine->m_cueVariables[i].name == name)
            return XACTVARIABLEINDEX(i);
    return XACTVARIABLEINDEX_INVALID;
}

HRESULT Cue::SetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) {
    if (!m_engine)
        return XACTENGINE_E_SHUTDOWN;
    // NaN is refused here because a clamp would let it through, and it would then reach the
    // curves.
    if (index >= m_variables.size() || !std::isfinite(value))
        return XACTENGINE_E_INVALIDVARIABLEINDEX;
    const auto& def = m_engine->m_cueVariables[index];
    std::lock_guard<std::mutex> lock(m_engine->m_mix);
    m_variables[index] = std::clamp(value, def.minValue, def.maxValue);
    return S_OK;
}

HRESULT Cue::GetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) {
    if (!value)
        return E_POINTER;
    if (!m_engine)
        return XACTENGINE_E_SHUTDOWN;
    if (index >= m_variables.size())
        return XACTENGINE_E_INVALIDVARIABLEINDEX;
    std::lock_guard<std::mutex> lock(m_engine->m_mix);
    *value = m_variables[index];
    return S_OK;
}

// ---------------------------------------------------------------- banks

HRESULT WaveBank::Destroy() {
    // Deletes this object, so nothing may touch a member after the call; the same holds for the
    // sound bank's Destroy.
    m_engine->destroyWaveBank(this);
    return S_OK;
}

HRESULT SoundBank::Prepare(XACTINDEX cueIndex, DWORD, XACTTIME, IXACT3Cue** cue) {
    if (!cue)
        return E_POINTER;
    *cue = nullptr;
    return m_engine->prepare(this, cueIndex, cue);
}

HRESULT SoundBank::Play(XACTINDEX cueIndex, DWORD, XACTTIME, IXACT3Cue** cue) {
    IXACT3Cue* c = nullptr;
    if (cue)
        *cue = nullptr;
    HRESULT hr = m_engine->prepare(this, cueIndex, &c);
    if (FAILED(hr))
        return hr;
    hr = c->Play();
    // Without a place to return the cue, the caller's reference is dropped here. After a
    // successful start the engine's own reference carries the sound to its end; after a failed one
    // this was the last, and the cue is deleted.
    if (FAILED(hr) || !cue) {
        c->Release();
        return hr;
    }
    *cue = c;
    return S_OK;
}

HRESULT SoundBank::Stop(XACTINDEX cueIndex, DWORD flags) {
    return m_engine->stopBankCues(this, cueIndex, flags);
}

HRESULT SoundBank::Destroy() {
    m_engine->destroySoundBank(this);
    return S_OK;
}

HRESULT SoundBank::GetState(DWORD* state) {
    if (!state)
        return E_POINTER;
    *state = XACT_STATE_PREPARED;
    return S_OK;
}

// ---------------------------------------------------------------- engine

HRESULT Engine::GetFinalMixFormat(WAVEFORMATEXTENSIBLE* format) {
    if (!format)
        return E_POINTER;
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    *format = WAVEFORMATEXTENSIBLE{};
    format->Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format->Format.nChannels = XACT_MIX_CHANNELS;
    format->Format.nSamplesPerSec = XACT_MIX_SAMPLE_RATE;
    format->Format.wBitsPerSample = 32;
    // Four bytes for each 32-bit sample, times the channels.
    format->Format.nBlockAlign = 4 * XACT_MIX_CHANNELS;
    format->Format.nAvgBytesPerSec = XACT_MIX_SAMPLE_RATE * format->Format.nBlockAlign;
    // The size of the fields that WAVEFORMATEXTENSIBLE adds to the plain structure: 2 + 4 + 16
    // bytes.
    format->Format.cbSize = 22;
    format->wValidBitsPerSample = 32;
    format->dwChannelMask = SPEAKER_STEREO;
    return S_OK;
}

// Takes no lock itself, because GetCategory calls it with the mutex held and a std::mutex cannot
// be locked twice by one thread. Other callers may go without, as the names do not change after
// Initialize. The -1 for no match also serves as the mark for no parent.
int Engine::findCategory(const std::string& name) const {
    for (size_t i = 0; i < m_categories.size(); ++i)
        if (m_categories[i].name == name)
            return int(i);
    return -1;
}

bool Engine::resolveRpcs(const std::vector<data::RpcDef>& defs, bool cueVariablesAllowed,
                         std::vector<ResolvedRpc>& out, std::string& error) const {
    for (const auto& d : defs) {
        ResolvedRpc r;
        r.target = d.target;
        r.curve = d.curve;
        bool found = false;
        // Cue variables are searched first and hide a global one of the same name. Categories pass
        // false, since they belong to no single cue whose value could be read.
        if (cueVariablesAllowed) {
            for (size_t i = 0; i < m_cueVariables.size() && !found; ++i)
                if (m_cueVariables[i].name == d.variable) {
                    r.global = false;
                    r.variable = uint16_t(i);
                    found = true;
                }
        }
        for (size_t i = 0; i < m_globals.size() && !found; ++i)
            if (m_globals[i].def.name == d.variable) {
                r.global = true;
                r.variable = uint16_t(i);
                found = true;
            }
        if (!found) {
            error = "unknown variable \"" + d.variable + "\"";
            return false;
        }
        out.push_back(std::move(r));
    }
    return true;
}

void Engine::applySettings(const data::Settings& settings) {
    m_globals.clear();
    for (const auto& g : settings.globals)
        m_globals.push_back({g, g.defaultValue});
    m_cueVariables = settings.cueVariables;
    m_categories.clear();
    for (const auto& c : settings.categories)
        m_categories.push_back({c.name, -1, c.volume, 1.0f, false, {}});
    // A second pass, because a category may name a parent that stands later in the list; all names
    // must be there before any is looked up.
    for (size_t i = 0; i < settings.categories.size(); ++i) {
        m_categories[i].parent = findCategory(settings.categories[i].parent);
        std::string error;
        resolveRpcs(settings.categories[i].rpcs, false, m_categories[i].rpcs, error); // checked by the parser
    }
    // Sized once here, so that the mixer can fill both lists without allocating.
    m_categoryGain.assign(m_categories.size(), 1.0f);
    m_categoryPaused.assign(m_categories.size(), 0);
}

HRESULT Engine::Initialize(const XACT_RUNTIME_PARAMETERS* params) {
    if (m_initialized)
        return XACTENGINE_E_ALREADYINITIALIZED;
    if (!params)
        return E_POINTER;
    data::Settings settings = data::builtInSettings();
    if (params->pGlobalSettingsBuffer && params->globalSettingsBufferSize) {
        std::string error;
        if (!data::parseSettings(static_cast<const uint8_t*>(params->pGlobalSettingsBuffer),
                                 params->globalSettingsBufferSize, settings, error))
            log(true, "Sound settings are broken (" + error + "); using the built-in settings.");
    }
    // Freed after parsing, whether the parse succeeded or not. With this flag the buffer must come
    // from CoTaskMemAlloc and belongs to the engine; the early error returns above leave it with
    // the caller.
    if (params->pGlobalSettingsBuffer && (params->globalSettingsFlags & XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA))
        CoTaskMemFree(params->pGlobalSettingsBuffer);
    {
        std::lock_guard<std::mutex> lock(m_mix);
        applySettings(settings);
    }
    m_callback = params->fnNotificationCallback;
    m_initialized = true;

    if (params->pRendererID && std::wcscmp(params->pRendererID, XACT_RENDERER_NONE) == 0) {
        m_output = Output::None;
        return S_OK;
    }
    // Assumed until a device is open. A machine without sound therefore still gets a working
    // engine: Initialize succeeds, and cues end and send their notices by the clock.
    m_output = Output::Silent;
    m_silentStartTick = crt::getTickCount();
    m_silentFramesDone = 0;
    // Only the audio subsystem: sound must not start video or anything else.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(true, std::string("No sound: the audio system did not start (") + SDL_GetError() + ").");
        return S_OK;
    }
    m_sdlAudioStarted = true;
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = int(XACT_MIX_SAMPLE_RATE);
    want.format = AUDIO_S16SYS;
    want.channels = uint8_t(XACT_MIX_CHANNELS);
    want.samples = 1024;
    want.callback = &Engine::deviceCallback;
    want.userdata = this;
    // The last argument permits no changes to the format, so SDL converts where the device differs
    // and the callback can count on 16-bit stereo.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_device == 0) {
        // The subsystem stays up until ShutDown: closing some backends waits
        // for their device-watch threads, which start-up need not wait for.
        log(true, std::string("No sound: no audio device could be opened (") + SDL_GetError() + ").");
        return S_OK;
    }
    m_output = Output::Device;
    // SDL opens a device paused. The callback begins with this call, after the settings it reads
    // are in place.
    SDL_PauseAudioDevice(m_device, 0);
    return S_OK;
}

// Takes things down in an order that matters: first the audio thread, then the cues' links to the
// engine and banks, and the banks last. Further calls do nothing, because the engine cannot be
// initialised again.
HRESULT Engine::ShutDown() {
    if (!m_initialized || m_shutDown)
        return S_OK;
    m_shutDown = true;
    if (m_device) {
        // Must be called without m_mix: a callback waiting for the mutex could not finish, and
        // closing would wait for it without end.
        SDL_CloseAudioDevice(m_device); // waits for a running callback
        m_device = 0;
    }
    if (m_sdlAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdlAudioStarted = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mix);
        for (Cue* c : m_active)
            c->m_state = XACT_STATE_STOPPED;
        m_active.clear();
        m_finished.clear();
    }
    // Cues that callers still hold live on, detached and silent.
    std::vector<Cue*> cues(m_cues.begin(), m_cues.end());
    // The loop works on a copy, and the links are cleared before Release, so that a cue deleted
    // here does not try to remove itself from the engine's set.
    m_cues.clear();
    for (Cue* c : cues) {
        c->m_engine = nullptr;
        c->m_bank = nullptr;
        c->m_waveBank = nullptr;
        c->m_state = XACT_STATE_STOPPED;
        if (c->m_engineHold) {
            c->m_engineHold = false;
            c->Release();
        }
    }
    for (SoundBank* b : m_soundBanks)
        delete b;
    m_soundBanks.clear();
    for (WaveBank* b : m_waveBanks)
        delete b;
    m_waveBanks.clear();
    m_registrations.clear();
    m_callback = nullptr;
    return S_OK;
}

void Engine::advanceSilently() {
    const uint32_t elapsedMs = crt::getTickCount() - m_silentStartTick;
    // Counted from the start rather than added up call by call, so the rounding of milliseconds to
    // frames does not pile up. At a rate of 48000, 250 ms make 12000 frames due; with 10000 done,
    // 2000 remain.
    const uint64_t due = uint64_t(elapsedMs) * XACT_MIX_SAMPLE_RATE / 1000;
    if (due <= m_silentFramesDone)
        return;
    uint64_t frames = due - m_silentFramesDone;
    // The whole debt is marked as paid before the limit cuts it. After a long pause the surplus is
    // dropped, not caught up later.
    m_silentFramesDone = due;
    frames = std::min<uint64_t>(frames, kMaxCatchUpFrames);
    std::lock_guard<std::mutex> lock(m_mix);
    while (frames > 0) {
        const uint32_t n = uint32_t(std::min<uint64_t>(frames, kChunkFrames));
        mixLocked(nullptr, n);
        frames -= n;
    }
}

HRESULT Engine::DoWork() {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    if (m_output == Output::Silent)
        advanceSilently();
    // The lists are swapped out under the mutex and worked through without it. Callbacks may stop
    // or start cues, which locks the same mutex, and the log handler must not hold up the audio
    // thread.
    std::vector<Cue*> finished;
    std::vector<std::string> streamErrors;
    {
        std::lock_guard<std::mutex> lock(m_mix);
        finished.swap(m_finished);
        streamErrors.swap(m_streamErrors);
    }
    for (const std::string& e : streamErrors)
        log(true, e);
    for (Cue* c : finished) {
        // The callback may play, stop or release cues and change registrations.
        const std::vector<Registration> regs = m_registrations;
        for (const Registration& r : regs) {
            // The callback and running() are tested for each registration again, since an earlier
            // callback may have shut the engine down.
            if (r.desc.type != XACTNOTIFICATIONTYPE_CUESTOP || !m_callback || !running())
                continue;
            // A registration for one cue matches that cue alone and ignores its bank fields. One
            // for a bank matches its cues, narrowed to one index if given. One with neither
            // matches any cue.
            if (r.desc.pCue && r.desc.pCue != c)
                continue;
            if (!r.desc.pCue && r.desc.pSoundBank &&
                (r.desc.pSoundBank != c->m_bank ||
                 (r.desc.cueIndex != XACTINDEX_INVALID && r.desc.cueIndex != c->m_index)))
                continue;
            // A one-time registration is removed before its callback runs, so the callback can
            // register again without losing the new entry.
            if (!(r.desc.flags & XACT_FLAG_NOTIFICATION_PERSIST))
                UnRegisterNotification(&r.desc);
            XACT_NOTIFICATION n;
            n.type = XACTNOTIFICATIONTYPE_CUESTOP;
            n.timeStamp = LONG(crt::getTickCount());
            n.pvContext = r.desc.pvContext;
            n.cue.cueIndex = c->m_index;
            n.cue.pSoundBank = c->m_bank;
            n.cue.pCue = c;
            m_callback(&n);
        }
        // The reference is dropped after the notices, because dropping it may delete the cue they
        // point to.
        if (c->m_engineHold) {
            c->m_engineHold = false;
            c->Release();
        }
    }
    return S_OK;
}

HRESULT Engine::CreateSoundBank(const void* buffer, DWORD size, DWORD, DWORD, IXACT3SoundBank** soundBank) {
    if (!soundBank)
        return E_POINTER;
    *soundBank = nullptr;
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    data::SoundBankDef def;
    std::string error;
    if (!buffer || !data::parseSoundBank(static_cast<const uint8_t*>(buffer), size, def, error)) {
        log(true, "Sound bank rejected: " + (buffer ? error : std::string("no data")));
        return XACTENGINE_E_INVALIDDATA;
    }
    auto* bank = new SoundBank(this);
    for (auto& cd : def.cues) {
        auto c = std::make_shared<CueData>();
        int cat = findCategory(cd.category);
        // An unknown category is forgiven, while an unknown variable further down rejects the
        // whole bank. If there is no \"Default\" either, the first category takes the cue.
        if (cat < 0) {
            log(false, "Sound bank: cue \"" + cd.name + "\" names an unknown category \"" + cd.category +
                           "\"; it plays in \"Default\".");
            cat = findCategory("Default");
        }
        c->category = uint16_t(std::max(cat, 0));
        if (!resolveRpcs(cd.rpcs, true, c->rpcs, error)) {
            log(true, "Sound bank rejected: cue \"" + cd.name + "\": " + error);
            delete bank;
            return XACTENGINE_E_INVALIDDATA;
        }
        // Moved last, since the messages above still need the name.
        c->def = std::move(cd);
        bank->m_cues.push_back(std::move(c));
    }
    bank->m_lastVariation.assign(bank->m_cues.size(), -1);
    m_soundBanks.push_back(bank);
    *soundBank = bank;
    return S_OK;
}

// Copies the data once and gives each wave a share in that copy, so the bytes live as long as any
// wave or cue needs them. A wave that cannot be decoded is logged and left empty; the rest of the
// bank stays usable.
HRESULT Engine::CreateInMemoryWaveBank(const void* buffer, DWORD size, DWORD, DWORD,
                                       IXACT3WaveBank** waveBank) {
    if (!waveBank)
        return E_POINTER;
    *waveBank = nullptr;
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    data::WaveBankDef def;
    std::string error;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    if (!buffer || !data::parseWaveBank(bytes, size, def, error)) {
        log(true, "Wave bank rejected: " + (buffer ? error : std::string("no data")));
        return XACTENGINE_E_INVALIDDATA;
    }
    auto* bank = new WaveBank(this, def.name);
    // The caller may free its buffer once the bank exists.
    auto file = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
    for (const auto& e : def.entries) {
        auto w = std::make_shared<WaveSource>();
        w->file = file;
        w->offset = e.offset;
        w->size = e.size;
        w->name = e.name;
        w->bankName = def.name;
        // Ogg streams wait for their first play; anything else is decoded now.
        if (!data::isOggStream(w->bytes(), w->size) && !w->open(error)) {
            log(true, "Wave bank \"" + def.name + "\": wave \"" + e.name + "\" is unusable (" + error + ").");
            w.reset();
        }
        // The text is reused for the next wave; open fills in its own reason only if it finds none
        // there.
        error.clear();
        bank->m_names.push_back(e.name);
        bank->m_waves.push_back(std::move(w));
    }
    m_waveBanks.push_back(bank);
    *waveBank = bank;
    return S_OK;
}

HRESULT Engine::RegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) {
    if (!description)
        return E_POINTER;
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    if (description->type != XACTNOTIFICATIONTYPE_CUESTOP)
        return E_INVALIDARG;
    m_registrations.push_back({*description});
    return S_OK;
}

// Compares type, bank, cue and index, but not the context or the flags, and removes the first
// match only. Registering the same thing twice takes two calls to undo.
HRESULT Engine::UnRegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) {
    if (!description)
        return E_POINTER;
    for (auto it = m_registrations.begin(); it != m_registrations.end(); ++it) {
        const auto& d = it->desc;
        if (d.type == description->type && d.pSoundBank == description->pSoundBank &&
            d.pCue == description->pCue && d.cueIndex == description->cueIndex) {
            m_registrations.erase(it);
            return S_OK;
        }
    }
    return S_FALSE;
}

XACTCATEGORY Engine::GetCategory(const char* friendlyName) {
    if (!friendlyName)
        return XACTCATEGORY_INVALID;
    std::lock_guard<std::mutex> lock(m_mix);
    const int i = findCategory(nameFromAnsi(friendlyName));
    return i < 0 ? XACTCATEGORY_INVALID : XACTCATEGORY(i);
}

static bool inCategory(const std::vector<Category>& cats, int cat, int wanted) {
    // Climbs from the cue's category to its ancestors, so stopping a parent also reaches cues in
    // its children. The step count ends the climb if the parents form a ring.
    for (size_t steps = 0; cat >= 0 && steps <= cats.size(); ++steps) {
        if (cat == wanted)
            return true;
        cat = cats[size_t(cat)].parent;
    }
    return false;
}

HRESULT Engine::Stop(XACTCATEGORY category, DWORD flags) {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    // The cues are gathered first and stopped after the lock is gone, because stopCue locks again
    // and takes cues out of m_active. If the mixer ends one in between, stopCue finds it stopped
    // and leaves it.
    std::vector<Cue*> victims;
    {
        std::lock_guard<std::mutex> lock(m_mix);
        if (category >= m_categories.size())
            return XACTENGINE_E_INVALIDCATEGORY;
        for (Cue* c : m_active)
            if (inCategory(m_categories, c->m_data->category, category))
                victims.push_back(c);
    }
    for (Cue* c : victims)
        stopCue(c, flags);
    return S_OK;
}

HRESULT Engine::SetVolume(XACTCATEGORY category, XACTVOLUME volume) {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    std::lock_guard<std::mutex> lock(m_mix);
    if (category >= m_categories.size() || !std::isfinite(volume))
        return XACTENGINE_E_INVALIDCATEGORY;
    // Negative volumes become 0. There is no upper limit here; the finished mix is clamped
    // instead.
    m_categories[category].userVolume = std::max(volume, 0.0f);
    return S_OK;
}

HRESULT Engine::Pause(XACTCATEGORY category, BOOL pause) {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    std::lock_guard<std::mutex> lock(m_mix);
    if (category >= m_categories.size())
        return XACTENGINE_E_INVALIDCATEGORY;
    // Kept apart from the pause of a single cue, and a cue moves only while neither applies.
    // Resuming a category leaves cues paused that were paused on their own.
    m_categories[category].paused = pause != 0;
    return S_OK;
}

XACTVARIABLEINDEX Engine::GetGlobalVariableIndex(const char* friendlyName) {
    if (!friendlyName || !running())
        return XACTVARIABLEINDEX_INVALID;
    std::lock_guard<std::mutex> lock(m_mix);
    const std::string name = nameFromAnsi(friendlyName);
    for (size_t i = 0; i < m_globals.size(); ++i)
        if (m_globals[i].def.name == name)
            return XACTVARIABLEINDEX(i);
    return XACTVARIABLEINDEX_INVALID;
}

HRESULT Engine::SetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    std::lock_guard<std::mutex> lock(m_mix);
    if (index >= m_globals.size() || !std::isfinite(value))
        return XACTENGINE_E_INVALIDVARIABLEINDEX;
    auto& g = m_globals[index];
    g.value = std::clamp(value, g.def.minValue, g.def.maxValue);
    return S_OK;
}

HRESULT Engine::GetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) {
    if (!value)
        return E_POINTER;
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    std::lock_guard<std::mutex> lock(m_mix);
    if (index >= m_globals.size())
        return XACTENGINE_E_INVALIDVARIABLEINDEX;
    *value = m_globals[index].value;
    return S_OK;
}

HRESULT Engine::Render(float* out, uint32_t frames) {
    if (!out)
        return E_POINTER;
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    // Only an engine without output may be drawn from by hand; elsewhere these frames would be
    // taken from the running sound.
    if (m_output != Output::None)
        return XACTENGINE_E_NORENDERER;
    std::lock_guard<std::mutex> lock(m_mix);
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunkFrames);
        mixLocked(out, n);
        out += n * 2;
        frames -= n;
    }
    return S_OK;
}

// Turns an index into a cue ready to play: it picks a variation, finds its wave by bank and name,
// opens it if needed and sets the cue variables to their defaults. The wave bank is looked up on
// each call, so it may be loaded after the sound bank, but has to be there by now.
HRESULT Engine::prepare(SoundBank* bank, XACTINDEX index, IXACT3Cue** out) {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    if (index >= bank->m_cues.size())
        return XACTENGINE_E_INVALIDCUEINDEX;
    const auto& data = bank->m_cues[index];
    const auto& vars = data->def.variations;
    // Pick a variation: in order, or at random by weight without repeating the last pick.
    int pick = 0;
    const int last = bank->m_lastVariation[index];
    if (vars.size() > 1) {
        if (data->def.ordered) {
            // The -1 of a fresh cue leads to 0, so three variations play as 0, 1, 2, 0.
            pick = (last + 1) % int(vars.size());
        } else {
            float total = 0;
            for (size_t i = 0; i < vars.size(); ++i)
                if (int(i) != last)
                    total += vars[i].weight;
            // The number is drawn over the weights without the last pick, then used up entry by
            // entry. With weights 1, 2, 3 and entry 1 played last, the total is 4; a draw of 2.5
            // passes entry 0, leaves 1.5 and lands on entry 2.
            float r = std::uniform_real_distribution<float>(0.0f, total)(m_random);
            pick = -1;
            for (size_t i = 0; i < vars.size(); ++i) {
                if (int(i) == last)
                    continue;
                // Set before the comparison, so that a draw rounded up to the very end still
                // leaves the last candidate chosen.
                pick = int(i);
                if (r < vars[i].weight)
                    break;
                r -= vars[i].weight;
            }
        }
    }
    // Recorded before the wave is looked up, so a variation whose wave is missing does not block
    // the others on the next try.
    bank->m_lastVariation[index] = pick;
    const auto& v = vars[size_t(pick)];
    WaveBank* waveBank = nullptr;
    std::shared_ptr<WaveSource> wave;
    for (WaveBank* wb : m_waveBanks)
        if (wb->m_name == v.waveBank) {
            waveBank = wb;
            const XACTINDEX wi = wb->findWave(v.wave);
            if (wi != XACTINDEX_INVALID)
                wave = wb->m_waves[wi];
            break;
        }
    if (wave) {
        // A stream's first play opens it; one that cannot play is logged once
        // and then counts as missing.
        std::string error;
        bool usable = false;
        {
            // The same source may be sounding in another cue, with the mixer decoding it. The lock
            // ends before the failure is logged.
            std::lock_guard<std::mutex> lock(m_mix);
            usable = wave->open(error);
        }
        if (!usable) {
            if (!error.empty())
                log(true, "Wave bank \"" + wave->bankName + "\": wave \"" + wave->name + "\" is unusable (" +
                              error + ").");
            const XACTINDEX wi = waveBank->findWave(v.wave);
            // Emptying the entry makes later calls take the missing-wave path below at once.
            waveBank->m_waves[wi].reset();
            wave.reset();
        }
    }
    if (!wave) {
        // The insert succeeds once per cue, so a cue played again and again without its wave fills
        // the log with one line, not hundreds.
        if (bank->m_reported.insert(index).second)
            log(true, "Cue \"" + data->def.name + "\" cannot play: wave \"" + v.wave + "\" of wave bank \"" +
                          v.waveBank + "\" is not loaded.");
        return XACTENGINE_E_NOWAVEBANK;
    }
    std::vector<float> values;
    for (const auto& d : m_cueVariables)
        values.push_back(d.defaultValue);
    std::unique_ptr<data::OggStreamWindow> stream;
    if (wave->streamed) {
        // The bank's bytes do not change: opening needs no lock.
        std::string error;
        // Each cue gets a window of its own, so two cues can play the same music at different
        // places.
        stream = std::make_unique<data::OggStreamWindow>(kStreamWindowFrames);
        if (!stream->open(wave->bytes(), wave->size, error)) {
            log(true, "Wave bank \"" + wave->bankName + "\": wave \"" + wave->name + "\" is unusable (" + error +
                          ").");
            return XACTENGINE_E_NOWAVEBANK;
        }
    }
    auto* cue = new Cue(this, bank, index, data, waveBank, std::move(wave), std::move(values));
    cue->m_stream = std::move(stream);
    // From here the engine can find the cue when a bank is destroyed; the single reference belongs
    // to the caller.
    m_cues.insert(cue);
    *out = cue;
    return S_OK;
}

HRESULT Engine::playCue(Cue* cue) {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    {
        std::lock_guard<std::mutex> lock(m_mix);
        if (cue->m_state != XACT_STATE_PREPARED)
            return XACTENGINE_E_INVALIDSTATE;
        cue->m_state = XACT_STATE_PLAYING;
        m_active.push_back(cue);
    }
    // The mixer may already have finished the cue by now. That does no harm: it only moves the cue
    // to m_finished, and the reference is given back by DoWork, on this same thread.
    cue->m_engineHold = true;
    cue->AddRef();
    return S_OK;
}

// Needs m_mix held. A cue is passed on to m_finished only if it was active, so it is not reported
// twice.
void Engine::finishLocked(Cue* cue) {
    cue->m_state = XACT_STATE_STOPPED;
    auto it = std::find(m_active.begin(), m_active.end(), cue);
    if (it != m_active.end()) {
        m_active.erase(it);
        m_finished.push_back(cue);
    }
}

HRESULT Engine::stopCue(Cue* cue, DWORD flags) {
    std::lock_guard<std::mutex> lock(m_mix);
    if (cue->m_state & XACT_STATE_STOPPED)
        return S_OK;
    // A cue that was not started has no engine reference and is not in m_active, so it simply
    // becomes unplayable and no notice is sent.
    if (cue->m_state == XACT_STATE_PREPARED) {
        cue->m_state = XACT_STATE_STOPPED;
        return S_OK;
    }
    // A paused cue has nothing to fade out.
    if ((flags & XACT_FLAG_STOP_IMMEDIATE) || cue->m_paused) {
        finishLocked(cue);
    } else if (cue->m_releaseLeft < 0) {
        cue->m_state = XACT_STATE_STOPPING;
        cue->m_releaseLeft = int32_t(kReleaseFrames);
    }
    return S_OK;
}

HRESULT Engine::pauseCue(Cue* cue, bool pause) {
    std::lock_guard<std::mutex> lock(m_mix);
    // A cue in its release may be paused too; both its place and its fade stand still until it
    // resumes.
    if (!(cue->m_state & (XACT_STATE_PLAYING | XACT_STATE_STOPPING)))
        return XACTENGINE_E_INVALIDSTATE;
    cue->m_paused = pause;
    return S_OK;
}

HRESULT Engine::stopBankCues(SoundBank* bank, XACTINDEX index, DWORD flags) {
    if (!running())
        return XACTENGINE_E_NOTINITIALIZED;
    if (index >= bank->m_cues.size())
        return XACTENGINE_E_INVALIDCUEINDEX;
    std::vector<Cue*> cues;
    // Goes through all living cues, not just the active ones, so cues that were prepared but not
    // yet played are stopped as well and can no longer be started.
    for (Cue* c : m_cues)
        if (c->m_bank == bank && c->m_index == index)
            cues.push_back(c);
    for (Cue* c : cues)
        stopCue(c, flags);
    return S_OK;
}

void Engine::destroySoundBank(SoundBank* bank) {
    std::vector<Cue*> cues;
    for (Cue* c : m_cues)
        if (c->m_bank == bank)
            cues.push_back(c);
    for (Cue* c : cues) {
        stopCue(c, XACT_FLAG_STOP_IMMEDIATE);
        // The stop notice comes later, from DoWork, and then carries no bank. Registrations for
        // the destroyed bank no longer match; those for the cue itself or for any cue still do.
        c->m_bank = nullptr;
    }
    m_soundBanks.erase(std::remove(m_soundBanks.begin(), m_soundBanks.end(), bank), m_soundBanks.end());
    delete bank;
}

void Engine::destroyWaveBank(WaveBank* bank) {
    std::vector<Cue*> cues;
    for (Cue* c : m_cues)
        if (c->m_waveBank == bank)
            cues.push_back(c);
    for (Cue* c : cues) {
        stopCue(c, XACT_FLAG_STOP_IMMEDIATE);
        // The samples stay alive through the cue's share in its wave; just the link to the bank is
        // cut.
        c->m_waveBank = nullptr;
    }
    m_waveBanks.erase(std::remove(m_waveBanks.begin(), m_waveBanks.end(), bank), m_waveBanks.end());
    delete bank;
}

// ---------------------------------------------------------------- mixer

void Engine::mixLocked(float* out, uint32_t frames) {
    if (out)
        std::fill(out, out + size_t(frames) * 2, 0.0f);
    // Category volumes: own volume and curves times the parent's.
    for (size_t i = 0; i < m_categories.size(); ++i) {
        float gain = 1.0f;
        bool paused = false;
        int c = int(i);
        // Multiplies the way up to the topmost parent: 0.5 under a parent of 0.8 gives 0.4, and a
        // pause anywhere on the way pauses this category too. The step limit guards against
        // parents that form a ring.
        for (size_t steps = 0; c >= 0 && steps <= m_categories.size(); ++steps) {
            const Category& cat = m_categories[size_t(c)];
            gain *= cat.volume * cat.userVolume;
            for (const auto& r : cat.rpcs)
                gain *= std::max(0.0f, r.curve.evaluate(m_globals[r.variable].value));
            paused = paused || cat.paused;
            c = cat.parent;
        }
        m_categoryGain[i] = gain;
        m_categoryPaused[i] = paused;
    }
    // The index moves on only when the cue stays; after an erase the next cue has slid into the
    // same place.
    for (size_t i = 0; i < m_active.size();) {
        Cue* cue = m_active[i];
        bool finished = false;
        if (!cue->m_paused && !m_categoryPaused[cue->m_data->category]) {
            if (out)
                mixCue(*cue, out, frames, finished);
            else
                advanceCue(*cue, frames, finished);
        }
        if (finished) {
            cue->m_state = XACT_STATE_STOPPED;
            m_active.erase(m_active.begin() + std::ptrdiff_t(i));
            m_finished.push_back(cue);
        } else {
            ++i;
        }
    }
    // Several loud cues can add up beyond full level. The limit also keeps the later conversion to
    // 16 bits in range.
    if (out)
        for (size_t i = 0; i < size_t(frames) * 2; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Subtracts the length instead of going to 0, so the fraction survives and loops keep exact time.
// It repeats because one advance may pass several ends: position 250.5 in a wave of 100 with two
// loops left becomes 50.5 with none. The length must not be 0, which both callers rule out first.
bool Engine::wrapAtEnd(Cue& cue, size_t length) {
    while (cue.m_position >= double(length)) {
        if (cue.m_loopsLeft == 0)
            return false;
        if (cue.m_loopsLeft != XACTLOOPCOUNT_INFINITE)
            --cue.m_loopsLeft;
        cue.m_position -= double(length);
    }
    return true;
}

// Relies on the category gains mixLocked has just worked out. Volume curves multiply and cannot go
// below 0, while the others add to the pitch.
void Engine::cueGainAndStep(const Cue& cue, float& gain, double& step) const {
    const CueData& data = *cue.m_data;
    gain = data.def.volume * m_categoryGain[data.category];
    float pitch = data.def.pitch;
    for (const auto& r : data.rpcs) {
        const float x = r.global ? m_globals[r.variable].value : cue.m_variables[r.variable];
        const float y = r.curve.evaluate(x);
        if (r.target == RpcTarget::Volume)
            gain *= std::max(0.0f, y);
        else
            pitch += y;
    }
    pitch = std::clamp(pitch, -48.0f, 48.0f);
    // The pitch counts semitones, so 12 doubles the speed. A wave of half the mix rate raised by
    // 12 gives 0.5 * 2 = 1, one source frame per mixed frame; the clamp above limits the factor to
    // between 1/16 and 16.
    step = double(cue.m_wave->wave.sampleRate) / XACT_MIX_SAMPLE_RATE * std::exp2(double(pitch) / 12.0);
}

// Nothing is heard: the cue's place, loops, release and end move on as in
// mixCue, and nothing is decoded (music decoded for no one costs as much as
// the rest of a resting game).
void Engine::advanceCue(Cue& cue, uint32_t frames, bool& finished) {
    float gain = 0.0f;
    double step = 0.0;
    cueGainAndStep(cue, gain, step);
    cue.m_firstMix = false;
    cue.m_lastGain = gain;
    const size_t length = cue.m_wave->length;
    if (length == 0 || cue.m_position >= double(length)) {
        finished = true;
        return;
    }
    if (cue.m_releaseLeft >= 0) {
        // mixCue ends the cue at the frame its release has run out.
        if (cue.m_releaseLeft < int32_t(frames)) {
            finished = true;
            return;
        }
        cue.m_releaseLeft -= int32_t(frames);
    }
    // One jump for the whole chunk, which may cross several loop ends.
    cue.m_position += step * double(frames);
    finished = !wrapAtEnd(cue, length);
}

void Engine::mixCue(Cue& cue, float* out, uint32_t frames, bool& finished) {
    WaveSource& source = *cue.m_wave;
    const Wave& wave = source.wave;
    float gain = 0.0f;
    double step = 0.0;
    cueGainAndStep(cue, gain, step);
    // Volume changes glide over one buffer instead of jumping.
    const float startGain = cue.m_firstMix ? gain : cue.m_lastGain;
    cue.m_firstMix = false;
    cue.m_lastGain = gain;

    // A stream is decoded as far as this chunk reads (a loop starts again on
    // frames decoded already); one that breaks off ends where it broke.
    if (source.decoder) {
        // The 2 extra frames cover the neighbour used for blending and the fraction cut off by the
        // conversion to a whole count.
        const double reach = cue.m_position + step * double(frames) + 2.0;
        std::string error;
        source.decodeTo(size_t(std::min(reach, double(source.length))), error);
        if (!error.empty())
            m_streamErrors.push_back("Wave bank \"" + source.bankName + "\": wave \"" + source.name +
                                     "\" breaks off (" + error + ").");
    }
    // Read after decoding, because a stream that broke off has just been given a shorter length.
    const size_t length = source.length;
    if (length == 0 || cue.m_position >= double(length)) {
        finished = true;
        return;
    }
    const uint32_t channels = wave.channels;
    float m[4];
    if (cue.m_hasMatrix)
        std::copy(cue.m_matrix, cue.m_matrix + 4, m);
    else if (channels == 1)
        m[0] = m[1] = 1.0f; // mono on both outputs
    else
        m[0] = 1, m[1] = 0, m[2] = 0, m[3] = 1;
    // Also taken after decoding, which may have moved the samples to a larger buffer.
    const int16_t* s = wave.samples.data();
    constexpr float kScale = 1.0f / 32768.0f;
    data::OggStreamWindow* stream = cue.m_stream.get();
    std::string streamError;

    for (uint32_t i = 0; i < frames; ++i) {
        // Reaches the new gain exactly on the last frame: from 0.2 to 0.6 over four frames it
        // gives 0.3, 0.4, 0.5 and 0.6.
        float g = startGain == gain ? gain : startGain + (gain - startGain) * (float(i + 1) / float(frames));
        if (cue.m_releaseLeft >= 0) {
            if (cue.m_releaseLeft == 0) {
                finished = true;
                return;
            }
            // Falls in a straight line from full level; when the count reaches 0, the next frame
            // ends the cue.
            g *= float(cue.m_releaseLeft) / float(kReleaseFrames);
            --cue.m_releaseLeft;
        }
        const size_t idx = size_t(cue.m_position);
        const float frac = float(cue.m_position - double(idx));
        size_t next = idx + 1;
        bool haveNext = true;
        // The last frame has no successor. If a loop follows, it blends into frame 0; otherwise it
        // blends towards silence.
        if (next >= length) {
            next = 0;
            haveNext = cue.m_loopsLeft > 0;
        }
        const int16_t* at = s + idx * channels;
        const int16_t* after = s + next * channels;
        if (stream) {
            // A loop's last frame blends into the first, which the wave keeps.
            const size_t last = next > idx ? next : idx;
            // The window is moved only when one of the two frames lies outside it. If it cannot be
            // filled, this cue ends and the reason waits for DoWork.
            if ((!stream->covers(idx) || !stream->covers(last)) && !stream->cover(idx, last, streamError)) {
                m_streamErrors.push_back("Wave bank \"" + source.bankName + "\": wave \"" + source.name +
                                         "\" breaks off (" + streamError + ").");
                finished = true;
                return;
            }
            at = stream->frame(idx);
            after = next > idx ? stream->frame(next) : s;
        }
        float in[2];
        for (uint32_t c = 0; c < channels; ++c) {
            const float a = float(at[c]) * kScale;
            // On a whole position the sample is taken as it is. In between, the two neighbours are
            // mixed: 0.5 and -0.1 at a quarter of the way give 0.35.
            if (frac == 0.0f) {
                in[c] = a;
            } else {
                const float b = haveNext ? float(after[c]) * kScale : 0.0f;
                in[c] = a + (b - a) * frac;
            }
        }
        if (channels == 1) {
            // Added, not assigned: the other cues of this chunk are already in the buffer, which
            // mixLocked cleared beforehand.
            out[2 * i] += in[0] * m[0] * g;
            out[2 * i + 1] += in[0] * m[1] * g;
        } else {
            out[2 * i] += (in[0] * m[0] + in[1] * m[1]) * g;
            out[2 * i + 1] += (in[0] * m[2] + in[1] * m[3]) * g;
        }
        cue.m_position += step;
        if (!wrapAtEnd(cue, length)) {
            finished = true;
            return;
        }
    }
}

// Runs on SDL's audio thread and holds the mutex for the entire buffer, so any main-thread call
// that locks it may wait that long. Each stereo frame takes 4 bytes of the stream, and each sample
// is written even when nothing plays.
void Engine::deviceCallback(void* userData, Uint8* stream, int len) {
    auto* self = static_cast<Engine*>(userData);
    auto* out = reinterpret_cast<int16_t*>(stream);
    uint32_t frames = uint32_t(len) / (2 * sizeof(int16_t));
    std::lock_guard<std::mutex> lock(self->m_mix);
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunkFrames);
        self->mixLocked(self->m_scratch.data(), n);
        for (uint32_t i = 0; i < n * 2; ++i)
            out[i] = int16_t(std::lrint(self->m_scratch[i] * 32767.0f));
        out += n * 2;
        frames -= n;
    }
}

} // namespace xact::impl

// The new engine starts with one reference, owned by the caller. Until Initialize has run, playing
// and loading are refused.
HRESULT XACT3CreateEngine(DWORD, IXACT3Engine** engine) {
    if (!engine)
        return E_POINTER;
    *engine = new xact::impl::Engine();
    return S_OK;
}
