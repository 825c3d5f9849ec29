#pragma once
// Our cue-based sound engine in the shape the game's sound layer calls:
// an engine made from a settings file (global variables, cue variables and
// categories), sound banks of named cues and wave banks of waves, mixed on
// SDL's audio thread. The bank and settings formats are our own; they are
// described in SoundData.h.
//
// Names passed in (cues, variables, categories, waves) are in the system's
// code page (1252), as the game converts them; the files are UTF-8.
//
// Threading: every call is made on the main thread. The audio thread only
// mixes; cue-stop notifications are queued by it and handed to the callback
// from DoWork on the main thread.

#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <cstdint>

using XACTINDEX = uint16_t;
using XACTNOTIFICATIONTYPE = uint8_t;
using XACTVARIABLEINDEX = uint16_t;
using XACTVARIABLEVALUE = float;
using XACTCATEGORY = uint16_t;
using XACTVOLUME = float;
using XACTLOOPCOUNT = uint8_t;
using XACTTIME = int32_t;

constexpr DWORD XACT_FLAG_API_AUDITION_MODE = 1;
constexpr DWORD XACT_FLAG_API_DEBUG_MODE = 2;
constexpr DWORD XACT_FLAG_STOP_RELEASE = 0;
constexpr DWORD XACT_FLAG_STOP_IMMEDIATE = 1;
constexpr DWORD XACT_FLAG_NOTIFICATION_PERSIST = 1;
// The engine takes over the settings buffer and frees it with CoTaskMemFree.
constexpr DWORD XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA = 1;

constexpr XACTINDEX XACTINDEX_INVALID = 0xFFFF;
constexpr XACTVARIABLEINDEX XACTVARIABLEINDEX_INVALID = 0xFFFF;
constexpr XACTCATEGORY XACTCATEGORY_INVALID = 0xFFFF;
constexpr XACTLOOPCOUNT XACTLOOPCOUNT_INFINITE = 255;

constexpr XACTNOTIFICATIONTYPE XACTNOTIFICATIONTYPE_CUESTOP = 3;

// Cue, bank and engine states (bit flags, as GetState reports them).
constexpr DWORD XACT_STATE_CREATED = 0x00000001;
constexpr DWORD XACT_STATE_PREPARED = 0x00000004;
constexpr DWORD XACT_STATE_PLAYING = 0x00000008;
constexpr DWORD XACT_STATE_STOPPING = 0x00000010;
constexpr DWORD XACT_STATE_STOPPED = 0x00000020;
constexpr DWORD XACT_STATE_PAUSED = 0x00000040;
constexpr DWORD XACT_STATE_INUSE = 0x00000080;

// Failures of our engine (HRESULT facility 0xAC7, our own codes).
constexpr HRESULT XACTENGINE_E_ALREADYINITIALIZED = static_cast<HRESULT>(0x8AC70001u);
constexpr HRESULT XACTENGINE_E_NOTINITIALIZED = static_cast<HRESULT>(0x8AC70002u);
constexpr HRESULT XACTENGINE_E_INVALIDDATA = static_cast<HRESULT>(0x8AC70003u);
constexpr HRESULT XACTENGINE_E_INVALIDCUEINDEX = static_cast<HRESULT>(0x8AC70004u);
constexpr HRESULT XACTENGINE_E_INVALIDVARIABLEINDEX = static_cast<HRESULT>(0x8AC70005u);
constexpr HRESULT XACTENGINE_E_INVALIDCATEGORY = static_cast<HRESULT>(0x8AC70006u);
constexpr HRESULT XACTENGINE_E_NOWAVEBANK = static_cast<HRESULT>(0x8AC70007u);
constexpr HRESULT XACTENGINE_E_INVALIDSTATE = static_cast<HRESULT>(0x8AC70008u);
constexpr HRESULT XACTENGINE_E_NORENDERER = static_cast<HRESULT>(0x8AC70009u);
constexpr HRESULT XACTENGINE_E_SHUTDOWN = static_cast<HRESULT>(0x8AC7000Au);

// Output format of the mix: 44100 Hz, stereo (front left, front right).
constexpr uint32_t XACT_MIX_SAMPLE_RATE = 44100;
constexpr uint32_t XACT_MIX_CHANNELS = 2;
constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;
constexpr DWORD SPEAKER_STEREO = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;

// A renderer id that opens no audio device: the mix is produced only on
// request through IXACT3Engine::Render (tests, tools).
inline constexpr const wchar_t* XACT_RENDERER_NONE = L"none";

struct WAVEFORMATEX {
    WORD wFormatTag = 0;
    WORD nChannels = 0;
    DWORD nSamplesPerSec = 0;
    DWORD nAvgBytesPerSec = 0;
    WORD nBlockAlign = 0;
    WORD wBitsPerSample = 0;
    WORD cbSize = 0;
};
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    WORD wValidBitsPerSample = 0;
    DWORD dwChannelMask = 0;
};

class IXACT3Engine;
class IXACT3SoundBank;
class IXACT3WaveBank;
class IXACT3Cue;

struct XACT_NOTIFICATION_CUE {
    XACTINDEX cueIndex = XACTINDEX_INVALID;
    IXACT3SoundBank* pSoundBank = nullptr;
    IXACT3Cue* pCue = nullptr;
};

struct XACT_NOTIFICATION {
    XACTNOTIFICATIONTYPE type = 0;
    LONG timeStamp = 0;
    void* pvContext = nullptr;
    XACT_NOTIFICATION_CUE cue;
};

using XACT_NOTIFICATION_CALLBACK = void (*)(const XACT_NOTIFICATION* notification);

struct XACT_NOTIFICATION_DESCRIPTION {
    XACTNOTIFICATIONTYPE type = 0;
    BYTE flags = 0;
    IXACT3SoundBank* pSoundBank = nullptr;
    IXACT3WaveBank* pWaveBank = nullptr;
    IXACT3Cue* pCue = nullptr;
    XACTINDEX cueIndex = XACTINDEX_INVALID;
    XACTINDEX waveIndex = 0;
    void* pvContext = nullptr;
};

// Unused by us (banks are always given in memory); kept so the record has the
// members callers fill.
struct XACT_FILEIO_CALLBACKS {
    void* readFileCallback = nullptr;
    void* getOverlappedResultCallback = nullptr;
};

struct XACT_RUNTIME_PARAMETERS {
    DWORD lookAheadTime = 0;
    void* pGlobalSettingsBuffer = nullptr;
    DWORD globalSettingsBufferSize = 0;
    DWORD globalSettingsFlags = 0;
    DWORD globalSettingsAllocAttributes = 0;
    XACT_FILEIO_CALLBACKS fileIOCallbacks;
    XACT_NOTIFICATION_CALLBACK fnNotificationCallback = nullptr;
    const wchar_t* pRendererID = nullptr;
    void* pXAudio2 = nullptr;
    void* pMasteringVoice = nullptr;
};

class IXACT3Engine {
public:
    virtual ULONG AddRef() = 0;
    // Releasing the last reference shuts the engine down first.
    virtual ULONG Release() = 0;

    virtual HRESULT GetFinalMixFormat(WAVEFORMATEXTENSIBLE* format) = 0;
    // Reads the settings buffer and opens the audio device (unless the
    // renderer id is XACT_RENDERER_NONE). A missing device is logged and the
    // engine runs silent: cues still play and end in real time.
    virtual HRESULT Initialize(const XACT_RUNTIME_PARAMETERS* params) = 0;
    // Closes the device and frees all banks; cues that callers still hold
    // stay valid (and inert) until released.
    virtual HRESULT ShutDown() = 0;
    // Per-frame work on the main thread: delivers queued notifications and
    // frees finished cues nobody holds.
    virtual HRESULT DoWork() = 0;

    // The engine keeps its own copy of the data; the buffer may be freed.
    virtual HRESULT CreateSoundBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                                    IXACT3SoundBank** soundBank) = 0;
    virtual HRESULT CreateInMemoryWaveBank(const void* buffer, DWORD size, DWORD flags, DWORD allocAttributes,
                                           IXACT3WaveBank** waveBank) = 0;

    virtual HRESULT RegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) = 0;
    virtual HRESULT UnRegisterNotification(const XACT_NOTIFICATION_DESCRIPTION* description) = 0;

    virtual XACTCATEGORY GetCategory(const char* friendlyName) = 0;
    virtual HRESULT Stop(XACTCATEGORY category, DWORD flags) = 0;
    virtual HRESULT SetVolume(XACTCATEGORY category, XACTVOLUME volume) = 0;
    virtual HRESULT Pause(XACTCATEGORY category, BOOL pause) = 0;

    virtual XACTVARIABLEINDEX GetGlobalVariableIndex(const char* friendlyName) = 0;
    // Values are clamped to the variable's range.
    virtual HRESULT SetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) = 0;
    virtual HRESULT GetGlobalVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) = 0;

    // Mixes the next frames (interleaved stereo floats in -1..1). Only for an
    // engine initialised with XACT_RENDERER_NONE; otherwise the device's
    // thread owns the mix and this fails.
    virtual HRESULT Render(float* out, uint32_t frames) = 0;

protected:
    virtual ~IXACT3Engine() = default;
};

class IXACT3SoundBank {
public:
    virtual XACTINDEX GetCueIndex(const char* friendlyName) = 0;
    virtual HRESULT GetNumCues(XACTINDEX* count) = 0;
    // The prepared cue carries one reference for the caller (see IXACT3Cue).
    virtual HRESULT Prepare(XACTINDEX cueIndex, DWORD flags, XACTTIME timeOffset, IXACT3Cue** cue) = 0;
    // Prepares and plays; the cue is handed out (with a reference) only when
    // cue is not null, otherwise the engine frees it when it ends.
    virtual HRESULT Play(XACTINDEX cueIndex, DWORD flags, XACTTIME timeOffset, IXACT3Cue** cue) = 0;
    virtual HRESULT Stop(XACTINDEX cueIndex, DWORD flags) = 0;
    virtual HRESULT Destroy() = 0;
    virtual HRESULT GetState(DWORD* state) = 0;

protected:
    virtual ~IXACT3SoundBank() = default;
};

class IXACT3WaveBank {
public:
    virtual HRESULT Destroy() = 0;
    virtual HRESULT GetNumWaves(XACTINDEX* count) = 0;
    virtual XACTINDEX GetWaveIndex(const char* friendlyName) = 0;
    virtual HRESULT GetState(DWORD* state) = 0;

protected:
    virtual ~IXACT3WaveBank() = default;
};

// A cue is reference counted: Prepare gives the caller one reference and a
// playing cue holds one of the engine's own, so a cue released while it
// plays sounds to its end and is freed afterwards.
class IXACT3Cue {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    virtual HRESULT Play() = 0;
    virtual HRESULT Stop(DWORD flags) = 0;
    virtual HRESULT Pause(BOOL pause) = 0;
    virtual HRESULT GetState(DWORD* state) = 0;
    // Stops at once and gives up the caller's reference.
    virtual HRESULT Destroy() = 0;

    virtual HRESULT SetMatrixCoefficients(UINT srcChannelCount, UINT dstChannelCount,
                                          const float* coefficients) = 0;
    virtual XACTVARIABLEINDEX GetVariableIndex(const char* friendlyName) = 0;
    virtual HRESULT SetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE value) = 0;
    virtual HRESULT GetVariable(XACTVARIABLEINDEX index, XACTVARIABLEVALUE* value) = 0;

    // A pointer of the caller's, handed back by GetUserContext (the sound
    // layer finds its own cue object from a notification this way).
    virtual void SetUserContext(void* context) = 0;
    virtual void* GetUserContext() = 0;

protected:
    virtual ~IXACT3Cue() = default;
};

// Creates an engine with one reference. The audition and debug flags are
// accepted and change nothing.
HRESULT XACT3CreateEngine(DWORD creationFlags, IXACT3Engine** engine);

// Memory whose ownership passes between the game and the engine (the
// settings buffer).
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* p);

namespace xact {
// Where the engine's log lines go (bad data, no device). The default writes
// to stderr; the sound layer routes them into the program's log.
using LogHandler = void (*)(bool isError, const char* message);
void setLogHandler(LogHandler handler);
} // namespace xact
