#pragma once
// The sound engine's file formats: the settings file, sound banks and wave
// banks, and the waves inside wave banks.
//
// Settings file and sound bank: text, UTF-8 or UTF-16LE with the mark FF FE
// (the archive packer may convert text files). One statement per line; "#"
// starts a comment; words are separated by blanks, a word in double quotes
// may hold blanks; options are written key=value. Names compare exactly.
// Volumes are linear amplitude factors (1 = unchanged, 0.5 = half), pitch is
// in semitones. A curve is a list of points "x:y" with x ascending; between
// points it is linear, outside them it holds the end value.
//
//   Settings file ("solitaire.xgs"):
//     ostrel-sound-settings 1                       first statement
//     global NAME [min=F] [max=F] [default=F]       a global variable
//     cuevar NAME [min=F] [max=F] [default=F]       a variable every cue has its own copy of
//     category NAME [parent=NAME] [volume=F]        parent defaults to "Global"
//       rpc volume VARIABLE x:y ...                 the category's volume follows a global variable
//   Built in: global "SpeedOfSound"; cue variables "Distance",
//   "DopplerPitchScalar", "OrientationAngle"; categories "Global", "Default"
//   and "Music" (both under "Global"). Declaring a built-in name changes it.
//   The volume of a category is its own volume times its curves' values
//   times its parent's volume.
//
//   Sound bank:
//     ostrel-soundbank 1                            first statement
//     cue NAME [category=NAME] [volume=F] [pitch=F] [loop=N|infinite] [variations=random|ordered]
//       wave WAVEBANK WAVE [weight=F]               one variation (at least one per cue)
//       rpc volume VARIABLE x:y ...                 volume follows a cue or global variable
//       rpc pitch VARIABLE x:y ...                  pitch (semitones) follows a variable
//   loop is the number of repeats after the first play (0..254). "random"
//   picks by weight and never repeats the previous pick directly.
//
// Wave bank: binary, little-endian.
//   "OSWB", uint32 version (1), uint32 wave count, uint16 name length and the
//   bank's name (UTF-8); per wave: uint16 name length, name, uint32 offset of
//   its data from the start of the file, uint32 size. Each wave's data is a
//   RIFF WAVE file (PCM 8/16/24/32 bit or 32-bit float) or an Ogg Vorbis
//   stream, mono or stereo.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xact::data {

struct Curve {
    std::vector<std::pair<float, float>> points;
    float evaluate(float x) const;
};

enum class RpcTarget { Volume, Pitch };

struct RpcDef {
    RpcTarget target = RpcTarget::Volume;
    std::string variable;
    Curve curve;
};

struct VariableDef {
    std::string name;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float defaultValue = 0.0f;
};

struct CategoryDef {
    std::string name;
    std::string parent;
    float volume = 1.0f;
    std::vector<RpcDef> rpcs;
};

struct Settings {
    std::vector<VariableDef> globals;
    std::vector<VariableDef> cueVariables;
    std::vector<CategoryDef> categories;
};

// The built-in variables and categories, then the file's declarations merged
// in. False with an error text ("line N: ...") for a malformed file.
Settings builtInSettings();
bool parseSettings(const uint8_t* data, size_t size, Settings& settings, std::string& error);

struct VariationDef {
    std::string waveBank;
    std::string wave;
    float weight = 1.0f;
};

struct CueDef {
    std::string name;
    std::string category = "Default";
    float volume = 1.0f;
    float pitch = 0.0f;
    uint8_t loopCount = 0; // 255: for ever
    bool ordered = false;
    std::vector<VariationDef> variations;
    std::vector<RpcDef> rpcs;
};

struct SoundBankDef {
    std::vector<CueDef> cues;
};

bool parseSoundBank(const uint8_t* data, size_t size, SoundBankDef& bank, std::string& error);

struct WaveBankEntry {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct WaveBankDef {
    std::string name;
    std::vector<WaveBankEntry> entries;
};

bool parseWaveBank(const uint8_t* data, size_t size, WaveBankDef& bank, std::string& error);

struct NamedWaveData {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> writeWaveBank(const std::string& bankName, const std::vector<NamedWaveData>& waves);

// Decoded sound: interleaved 16-bit samples.
struct Wave {
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// RIFF WAVE or Ogg Vorbis (told apart by their first bytes).
bool isOggStream(const uint8_t* data, size_t size);
bool decodeWave(const uint8_t* data, size_t size, Wave& wave, std::string& error);
// An Ogg Vorbis stream decoded piece by piece into a wave, so that a long
// piece costs only as much decoding as has been played of it. The data must
// outlive the decoder. Decoding everything gives the same samples as
// decodeWave.
class OggStreamDecoder {
public:
    OggStreamDecoder();
    ~OggStreamDecoder();
    OggStreamDecoder(const OggStreamDecoder&) = delete;
    OggStreamDecoder& operator=(const OggStreamDecoder&) = delete;

    // Reads the headers: the wave gets its channels and rate and no samples.
    bool open(const uint8_t* data, size_t size, Wave& wave, std::string& error);
    // Frames the stream's pages announce (0 when they do not tell).
    uint64_t announcedFrames() const { return m_announced; }
    // Appends until the wave holds at least `frames` frames or the stream
    // ends. False for a damaged or overlong stream (the wave keeps what was
    // decoded, and the decoder is finished).
    bool decodeTo(Wave& wave, size_t frames, std::string& error);
    // Reads up to `frames` frames into `out` (room for frames * channels
    // samples). Returns the frames read, 0 at the end, -1 for a damaged
    // stream (the decoder is finished).
    long read(int16_t* out, size_t frames, std::string& error);
    // The next frame read or decoded is `frame` (exact). False when the
    // stream cannot seek there.
    bool seek(uint64_t frame);
    bool finished() const { return m_finished; }

private:
    struct State;
    State* m_state = nullptr;
    uint64_t m_announced = 0;
    bool m_finished = true;
};

// A long Ogg Vorbis stream played through a small window of decoded frames:
// frames are decoded as the reader moves on, and a read behind the window
// (a loop starting again) seeks back, so memory stays at the window's size
// however long the stream. The data must outlive it.
class OggStreamWindow {
public:
    explicit OggStreamWindow(size_t windowFrames);
    // Reads the headers; the stream must tell its length.
    bool open(const uint8_t* data, size_t size, std::string& error);
    uint16_t channels() const { return m_format.channels; }
    uint32_t sampleRate() const { return m_format.sampleRate; }
    uint64_t frames() const { return m_decoder.announcedFrames(); }
    // Makes frames first..last readable through frame() (last - first must
    // be below the window's size). False when the stream breaks off or ends
    // before `last` (error tells which).
    bool cover(size_t first, size_t last, std::string& error);
    bool covers(size_t index) const { return index >= m_start && index < m_start + m_count; }
    const int16_t* frame(size_t index) const {
        return m_samples.data() + (index - m_start) * m_format.channels;
    }
    // The decoded samples it holds (allocated), in bytes.
    size_t bufferBytes() const { return m_samples.capacity() * sizeof(int16_t); }

private:
    OggStreamDecoder m_decoder;
    Wave m_format; // channels and rate; no samples
    std::vector<int16_t> m_samples;
    size_t m_window;
    size_t m_start = 0; // frame index of the first frame held
    size_t m_count = 0; // frames held
    bool m_ended = false;
};

// A 16-bit PCM RIFF WAVE file.
std::vector<uint8_t> encodeWav(const Wave& wave);

// Text of a settings or bank file as UTF-8 (UTF-16LE with mark converted).
std::string decodeText(const uint8_t* data, size_t size);

} // namespace xact::data
