/*
 * Turns sound data held in memory into definitions and 16-bit samples, and writes wave banks and
 * WAV files back out as bytes. Text settings and sound banks go through decodeText, tokenize and
 * checkHeader, then a keyword loop that builds a local result and moves it to the caller once the
 * whole input has passed. Wave data is told apart by its first four bytes: RIFF is converted in
 * one go, while Ogg Vorbis goes through OggStreamDecoder, which also serves callers that want it
 * piece by piece. OggStreamWindow sits on top of that decoder and keeps a sliding run of decoded
 * frames, seeking when a request falls outside it. Failures come back as a false or negative
 * result with a message in the error string, except that a failed seek has no message of its own.
 */
#include "platform/audio/SoundData.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace xact::data {

namespace {

// Longest decoded wave we accept (about 50 minutes of stereo at 44.1 kHz);
// bounds what a hostile stream can make us allocate.
constexpr size_t kMaxSamples = size_t(1) << 28;
// Counted in bytes, not characters. parseWaveBank refuses a bank or entry whose stored name length
// is larger.
constexpr size_t kMaxNameLength = 256;

// Picks the sequence length from the size of the code point, then spreads its bits six at a time
// over the trailing bytes. For example, 0xE9 becomes 0xC3 0xA9: the top bits give 3 and the low
// six give 0x29.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// One source line that had at least one word. tokenize drops blank and comment-only lines, so the
// parsers may read words[0] without a check, and line is kept apart from the index for error
// messages.
struct Statement {
    int line = 0;
    std::vector<std::string> words;
};

// Splits text into lines and lines into words. Quotes may open in the middle of a word, so
// parent="My Group" yields the single word parent=My Group. There is no escape for a quote inside
// quotes, and a quoted word cannot run over a line end.
bool tokenize(const std::string& text, std::vector<Statement>& out, std::string& error) {
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // When the text ends in a newline, one more empty line is scanned after it; it yields no
        // words and so adds no statement.
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        Statement st;
        st.line = lineNo;
        std::string word;
        bool inWord = false, inQuote = false;
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (inQuote) {
                if (c == '"')
                    inQuote = false;
                else
                    word += c;
                continue;
            }
            if (c == '"') {
                inQuote = true;
                // Set at the opening quote so that "" still counts as a word, though an empty one.
                inWord = true;
                continue;
            }
            // Reached outside quotes only, so a quoted # stays literal. It also ends a word it
            // touches: abc#def gives abc, which is stored after the loop.
            if (c == '#')
                break;
            // Treating the carriage return as a blank lets files with CRLF line ends parse like
            // those with plain newlines.
            if (c == ' ' || c == '\t' || c == '\r') {
                if (inWord)
                    st.words.push_back(word);
                word.clear();
                inWord = false;
                continue;
            }
            word += c;
            inWord = true;
        }
        if (inQuote) {
            error = "line " + std::to_string(lineNo) + ": unclosed quote";
            return false;
        }
        if (inWord)
            st.words.push_back(word);
        if (!st.words.empty())
            out.push_back(std::move(st));
        if (end == text.size())
            break;
    }
    return true;
}

std::string at(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Accepts the string only if strtod uses up all of it, so "1.5x" fails. The output is left alone
// on failure.
bool parseFloat(const std::string& s, float& out) {
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The bound lies just under the largest float, so the narrowing below cannot overflow.
    // Infinity and NaN, which strtod can parse, are refused here too.
    if (end != s.c_str() + s.size() || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return false;
    out = float(v);
    return true;
}

// Splits "key=value"; a word without "=" has an empty value and hasValue false.
bool splitOption(const std::string& w, std::string& key, std::string& value) {
    // The first = splits, so a=b=c gives key a and value b=c. A word with no = or with nothing
    // before it fails and leaves both outputs as they were, whereas key= passes with an empty
    // value.
    const size_t eq = w.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    key = w.substr(0, eq);
    value = w.substr(eq + 1);
    return true;
}

// Serves both global and cuevar statements. Options may come in any order, and a repeated one
// overrides the earlier value, which is why the range is checked after the loop.
bool parseVariable(const Statement& st, VariableDef& v, std::string& error) {
    if (st.words.size() < 2) {
        error = at(st.line) + "variable without a name";
        return false;
    }
    v.name = st.words[1];
    for (size_t i = 2; i < st.words.size(); ++i) {
        std::string key, value;
        float f = 0;
        if (!splitOption(st.words[i], key, value) || !parseFloat(value, f)) {
            error = at(st.line) + "bad option \"" + st.words[i] + "\"";
            return false;
        }
        if (key == "min")
            v.minValue = f;
        else if (key == "max")
            v.maxValue = f;
        else if (key == "default")
            v.defaultValue = f;
        else {
            error = at(st.line) + "unknown option \"" + key + "\"";
            return false;
        }
    }
    if (v.minValue > v.maxValue) {
        error = at(st.line) + "min above max";
        return false;
    }
    // std::clamp needs min not above max, which the test before it ensures. With min=0 max=10
    // default=15 the stored default becomes 10.
    v.defaultValue = std::clamp(v.defaultValue, v.minValue, v.maxValue);
    return true;
}

// Parses a target, a variable name and x:y points, as in "rpc volume Distance 0:1 100:0". Cues may
// steer pitch, while categories pass pitchAllowed as false and get the unknown target error. The
// variable name is just stored here; parseSettings looks it up afterwards.
bool parseRpc(const Statement& st, RpcDef& rpc, bool pitchAllowed, std::string& error) {
    if (st.words.size() < 4) {
        error = at(st.line) + "rpc needs a target, a variable and at least one point";
        return false;
    }
    if (st.words[1] == "volume")
        rpc.target = RpcTarget::Volume;
    else if (st.words[1] == "pitch" && pitchAllowed)
        rpc.target = RpcTarget::Pitch;
    else {
        error = at(st.line) + "unknown rpc target \"" + st.words[1] + "\"";
        return false;
    }
    rpc.variable = st.words[2];
    for (size_t i = 3; i < st.words.size(); ++i) {
        const std::string& w = st.words[i];
        const size_t colon = w.find(':');
        float x = 0, y = 0;
        if (colon == std::string::npos || !parseFloat(w.substr(0, colon), x) ||
            !parseFloat(w.substr(colon + 1), y)) {
            error = at(st.line) + "bad curve point \"" + w + "\"";
            return false;
        }
        // Strict ascent keeps two points from sharing an x, which would make Curve::evaluate
        // divide by zero between them.
        if (!rpc.curve.points.empty() && x <= rpc.curve.points.back().first) {
            error = at(st.line) + "curve points must ascend";
            return false;
        }
        rpc.curve.points.emplace_back(x, y);
    }
    return true;
}

// The first statement must be exactly the magic word and the version 1. Comments and blank lines
// may come before it, as tokenize has already dropped them.
bool checkHeader(const std::vector<Statement>& sts, const char* magic, std::string& error) {
    if (sts.empty() || sts[0].words.size() != 2 || sts[0].words[0] != magic || sts[0].words[1] != "1") {
        error = std::string("not a sound file of this kind (expected \"") + magic + " 1\" first)";
        return false;
    }
    return true;
}

// Returns a pointer into the vector, so it goes stale once the vector grows. The match is exact,
// including letter case.
template <class T> T* findByName(std::vector<T>& list, const std::string& name) {
    for (T& t : list)
        if (t.name == name)
            return &t;
    return nullptr;
}

// Builds the value byte by byte, so it is little-endian on any host and needs no alignment. The
// caller must have checked that the bytes exist; rd32 works the same way.
uint16_t rd16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void wr16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void wr32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// Walks the chunks until it reaches the sample data, then converts every sample to signed 16 bits.
// The RIFF tag itself is checked by decodeWave, and the size field after it is not used, as the
// real buffer size sets the limits.
bool decodeRiff(const uint8_t* data, size_t size, Wave& wave, std::string& error) {
    if (size < 12 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFmt = false;
    const uint8_t* pcm = nullptr;
    size_t pcmSize = 0;
    size_t pos = 12;
    // The format chunk has to come before the data chunk, because the walk stops at the data.
    while (pos + 8 <= size) {
        const uint32_t len = rd32(data + pos + 4);
        const uint8_t* body = data + pos + 8;
        const size_t avail = size - pos - 8;
        if (std::memcmp(data + pos, "fmt ", 4) == 0) {
            // Both the stated length and the bytes really present must cover the 16 bytes read
            // below.
            if (len < 16 || avail < 16) {
                error = "short format chunk";
                return false;
            }
            tag = rd16(body);
            channels = rd16(body + 2);
            rate = rd32(body + 4);
            bits = rd16(body + 14);
            if (tag == 0xFFFE && len >= 40 && avail >= 40)
                tag = rd16(body + 24); // the sub-format's first two bytes name the format
            haveFmt = true;
        } else if (std::memcmp(data + pos, "data", 4) == 0) {
            pcm = body;
            pcmSize = std::min<size_t>(len, avail); // a cut-off file plays what it has
            break;
        }
        // A chunk that claims more than is left ends the walk, which also keeps the next position
        // from passing the end of the buffer.
        if (len > avail)
            break;
        // Chunks start on even offsets: a body of 5 bytes moves the position by 8 + 5 + 1 = 14.
        pos += 8 + size_t(len) + (len & 1);
    }
    if (!haveFmt || !pcm) {
        error = "missing format or data chunk";
        return false;
    }
    if (channels < 1 || channels > 2) {
        error = "only mono and stereo waves are supported";
        return false;
    }
    if (rate < 1000 || rate > 192000) {
        error = "unsupported sample rate";
        return false;
    }
    const bool isFloat = tag == 3 && bits == 32;
    if (!(tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat) {
        error = "unsupported sample format";
        return false;
    }
    const size_t bytesPerSample = bits / 8;
    // Counts samples over all channels, rounded down to whole frames. Ten bytes of 16-bit stereo
    // give 10 / 4 * 2 = 4 samples, and the last two bytes are dropped.
    const size_t count = pcmSize / (bytesPerSample * channels) * channels;
    if (count > kMaxSamples) {
        error = "wave too long";
        return false;
    }
    wave.sampleRate = rate;
    wave.channels = channels;
    wave.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = pcm + i * bytesPerSample;
        int32_t v = 0;
        if (isFloat) {
            float f;
            std::memcpy(&f, s, 4);
            // NaN would pass through the clamp unchanged and has no integer value to round to, so
            // non-finite input becomes silence.
            if (!std::isfinite(f))
                f = 0;
            v = int32_t(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so 0 maps to -32768, 128 to 0
            // and 255 to 32512.
            v = (int32_t(s[0]) - 128) << 8;
        } else if (bits == 16) {
            v = int16_t(rd16(s));
        } else if (bits == 24) {
            // The bytes are little-endian, so skipping the lowest one of three, or the lowest two
            // of four in the next branch, keeps the top 16 bits.
            v = int16_t(rd16(s + 1));
        } else {
            v = int16_t(rd16(s + 2));
        }
        wave.samples[i] = int16_t(v);
    }
    return true;
}

// A read position over bytes it does not own: the encoded data has to stay in place as long as a
// decoder is open on it. pos stays at or below size, so the subtraction in memRead cannot wrap.
struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Follows fread: it copies whole items and returns their number, so a short or zero result tells
// vorbisfile that the data has ended.
size_t memRead(void* ptr, size_t size, size_t nmemb, void* src) {
    auto* m = static_cast<MemoryStream*>(src);
    if (size == 0)
        return 0;
    const size_t n = std::min(nmemb, (m->size - m->pos) / size);
    std::memcpy(ptr, m->data + m->pos, n * size);
    m->pos += n * size;
    return n;
}
int memSeek(void* src, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryStream*>(src);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(m->pos)
                                            : ogg_int64_t(m->size);
    // The position just past the last byte is allowed, since vorbisfile seeks to the end to find
    // the stream's length. A target outside the data fails and leaves the position unchanged.
    const ogg_int64_t p = base + offset;
    if (p < 0 || p > ogg_int64_t(m->size))
        return -1;
    m->pos = size_t(p);
    return 0;
}
long memTell(void* src) {
    return long(static_cast<MemoryStream*>(src)->pos);
}

// Decodes a whole stream by giving decodeTo a frame target it cannot reach, so it runs on to the
// end of the stream or an error.
bool decodeOgg(const uint8_t* data, size_t size, Wave& wave, std::string& error) {
    OggStreamDecoder decoder;
    if (!decoder.open(data, size, wave, error))
        return false;
    // The stream knows its length: one allocation instead of a growing copy.
    const uint64_t total = decoder.announcedFrames() * wave.channels;
    // The announced length only sizes the reservation. A value over the limit reserves nothing,
    // and decodeTo still applies the limit to the samples it really gets.
    if (total > 0 && total <= kMaxSamples)
        wave.samples.reserve(size_t(total));
    return decoder.decodeTo(wave, std::numeric_limits<size_t>::max(), error);
}

} // namespace

// Lives on the heap at a fixed address because vorbisfile keeps the pointer to stream that open
// hands it. Moving or copying a State while its file is open would break that link.
struct OggStreamDecoder::State {
    MemoryStream stream;
    OggVorbis_File file;
    int channels = 0;
};

OggStreamDecoder::OggStreamDecoder() = default;

OggStreamDecoder::~OggStreamDecoder() {
    if (m_state)
        ov_clear(&m_state->file);
    delete m_state;
}

// Drops any earlier stream, then opens the new one. The decoder reads from the caller's bytes
// without copying them, so they must outlive it. On failure the wave is left untouched and the
// decoder acts as if it had not been opened.
bool OggStreamDecoder::open(const uint8_t* data, size_t size, Wave& wave, std::string& error) {
    if (m_state) {
        ov_clear(&m_state->file);
        delete m_state;
        m_state = nullptr;
    }
    m_finished = true;
    m_announced = 0;
    auto* state = new State{MemoryStream{data, size, 0}, {}, 0};
    // No close callback: the bytes belong to the caller, so ov_clear has nothing to release on the
    // input side.
    ov_callbacks cb{memRead, memSeek, nullptr, memTell};
    if (!data || ov_open_callbacks(&state->stream, &state->file, nullptr, 0, cb) != 0) {
        // ov_clear is for a file that did open, so this path frees just the State, unlike the
        // format check below.
        delete state;
        error = "not a readable Ogg Vorbis stream";
        return false;
    }
    const vorbis_info* info = ov_info(&state->file, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 1000 || info->rate > 192000) {
        ov_clear(&state->file);
        delete state;
        error = "unsupported Ogg Vorbis stream (channels or rate)";
        return false;
    }
    state->channels = info->channels;
    wave.channels = uint16_t(info->channels);
    wave.sampleRate = uint32_t(info->rate);
    wave.samples.clear();
    // The total is negative when vorbisfile cannot tell the length, as with an unseekable stream;
    // the announced length then stays 0.
    const ogg_int64_t total = ov_pcm_total(&state->file, -1);
    if (total > 0)
        m_announced = uint64_t(total);
    // Stored only after every check has passed, because a set m_state is what the other methods
    // take as an open stream.
    m_state = state;
    m_finished = false;
    return true;
}

// frames is the total length the wave should reach, not an amount to add: a wave already holding
// 1000 frames gets nothing more for a target of 1000. It may overshoot, since each block is
// appended whole, up to 8192 bytes or 2048 stereo frames.
bool OggStreamDecoder::decodeTo(Wave& wave, size_t frames, std::string& error) {
    if (!m_state)
        return true; // finished, or never opened

    const size_t channels = size_t(m_state->channels);
    // Ends the stream and frees the decoder, on error as well as at the end, so a later call
    // returns true at once and seek no longer works. Samples decoded so far stay in the wave, cut
    // to whole frames.
    auto finish = [&] {
        ov_clear(&m_state->file);
        delete m_state;
        m_state = nullptr;
        m_finished = true;
        wave.samples.resize(wave.samples.size() / channels * channels);
    };
    char buf[8192];
    int section = 0;
    while (wave.samples.size() / channels < frames) {
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples, the layout that the
        // memcpy below needs on a little-endian host.
        const long n = ov_read(&m_state->file, buf, sizeof buf, 0, 2, 1, &section);
        // A hole is a gap in the data, not a fatal error; vorbisfile picks up again after it.
        if (n == OV_HOLE)
            continue;
        if (n < 0) {
            finish();
            error = "damaged Ogg Vorbis stream";
            return false;
        }
        if (n == 0) {
            finish();
            return true;
        }
        // A chained stream may change its format; we keep the first one's.
        const vorbis_info* cur = ov_info(&m_state->file, section);
        if (cur && size_t(cur->channels) != channels)
            continue;
        const size_t count = size_t(n) / 2;
        // Checked before the resize, so memory stays bounded whatever length the stream announced.
        if (wave.samples.size() + count > kMaxSamples) {
            finish();
            error = "wave too long";
            return false;
        }
        const size_t old = wave.samples.size();
        wave.samples.resize(old + count);
        std::memcpy(wave.samples.data() + old, buf, count * 2);
    }
    return true;
}

// Decodes straight into the caller's buffer, which must hold frames times the channel count.
// Returns the frames written, often fewer than asked for, 0 at the end or when nothing is open,
// and -1 on damage. Unlike decodeTo, it keeps the decoder at the end of the stream, so a caller
// can still seek back.
long OggStreamDecoder::read(int16_t* out, size_t frames, std::string& error) {
    if (!m_state)
        return 0;
    const size_t channels = size_t(m_state->channels);
    size_t done = 0;
    int section = 0;
    while (done < frames) {
        // Room is in bytes, two per sample. The cap of 65536 also keeps the cast to int in range.
        const size_t room = std::min<size_t>((frames - done) * channels * 2, 1 << 16);
        const long n = ov_read(&m_state->file, reinterpret_cast<char*>(out + done * channels), int(room), 0, 2, 1,
                               &section);
        if (n == OV_HOLE)
            continue;
        if (n < 0) {
            ov_clear(&m_state->file);
            delete m_state;
            m_state = nullptr;
            m_finished = true;
            error = "damaged Ogg Vorbis stream";
            return -1;
        }
        if (n == 0)
            break;
        // A chained stream may change its format; we keep the first one's.
        const vorbis_info* cur = ov_info(&m_state->file, section);
        if (cur && size_t(cur->channels) != channels)
            continue;
        // Bytes to frames: 4096 bytes of stereo are 4096 / 4 = 1024 frames. The loop goes round
        // again only after a hole or a skipped section.
        done += size_t(n) / (2 * channels);
        // A packet's worth at a time: enough for the caller to go on.
        if (done > 0)
            break;
    }
    return long(done);
}

// Moves to an exact frame, so the next read starts there. It fails without a message, which
// OggStreamWindow::cover supplies.
bool OggStreamDecoder::seek(uint64_t frame) {
    if (!m_state || ov_seekable(&m_state->file) == 0)
        return false;
    return ov_pcm_seek(&m_state->file, ogg_int64_t(frame)) == 0;
}

// At least two frames, so that cover can hold a frame and the one after it.
OggStreamWindow::OggStreamWindow(size_t windowFrames) : m_window(std::max<size_t>(windowFrames, 2)) {}

bool OggStreamWindow::open(const uint8_t* data, size_t size, std::string& error) {
    // Cleared before the decoder is tried, because cover takes an empty buffer as "not open"; a
    // failed open must not leave old samples behind.
    m_start = m_count = 0;
    m_ended = false;
    m_samples.clear();
    if (!m_decoder.open(data, size, m_format, error))
        return false;
    if (m_decoder.announcedFrames() == 0) {
        error = "the stream does not tell its length";
        return false;
    }
    // Sized once for the full window, after open has filled in the channel count. cover moves data
    // within it but does not resize it.
    m_samples.resize(m_window * m_format.channels);
    return true;
}

// Makes frames first to last, both included, available in m_samples, where frame f starts at (f -
// m_start) * channels. m_count frames from m_start on are valid. A call may shift the window, so
// positions worked out earlier no longer hold.
bool OggStreamWindow::cover(size_t first, size_t last, std::string& error) {
    if (m_samples.empty()) {
        error = "not open";
        return false;
    }
    const size_t channels = m_format.channels;
    if (last < first || last - first >= m_window) {
        error = "reads more than the window holds";
        return false;
    }
    // first may equal the end of the window: nothing is kept then, but decoding simply runs on
    // without a seek.
    if (first < m_start || first > m_start + m_count) {
        // Behind the window (a loop) or far ahead of it: decode from there.
        if (!m_decoder.seek(first)) {
            error = "cannot seek to frame " + std::to_string(first);
            return false;
        }
        m_start = first;
        m_count = 0;
        m_ended = false;
    }
    if (last < m_start + m_count)
        return true;
    // Keep what is still ahead of the reader, then fill the window up.
    const size_t drop = first - m_start;
    // With a window of 4096 frames from 0, a request for 3000 to 5000 drops 3000, moves the other
    // 1096 to the front and leaves room for 3000 new ones. The ranges can overlap, hence memmove.
    if (drop > 0) {
        std::memmove(m_samples.data(), m_samples.data() + drop * channels, (m_count - drop) * channels * 2);
        m_start = first;
        m_count -= drop;
    }
    // Each read may return just a packet's worth, so it repeats until the window is full or the
    // stream ends. Filling past last lets later calls return early.
    while (m_count < m_window && !m_ended) {
        const long n = m_decoder.read(m_samples.data() + m_count * channels, m_window - m_count, error);
        if (n < 0)
            return false;
        if (n == 0)
            m_ended = true;
        m_count += size_t(n);
    }
    if (last >= m_start + m_count) {
        error = "its stream ends at frame " + std::to_string(m_start + m_count) + " of " +
                std::to_string(frames());
        return false;
    }
    return true;
}

// Linear between points and flat beyond both ends; a curve without points gives 1. With points (0,
// 1) and (100, 0), x = 25 gives t = 0.25 and a result of 0.75.
float Curve::evaluate(float x) const {
    if (points.empty())
        return 1.0f;
    if (x <= points.front().first)
        return points.front().second;
    if (x >= points.back().first)
        return points.back().second;
    for (size_t i = 1; i < points.size(); ++i) {
        if (x <= points[i].first) {
            const auto& a = points[i - 1];
            const auto& b = points[i];
            const float t = (x - a.first) / (b.first - a.first);
            return a.second + (b.second - a.second) * t;
        }
    }
    return points.back().second;
}

// Brings text to UTF-8, going by the byte order mark: UTF-16 little-endian is converted, a UTF-8
// mark is stripped, and anything else is passed on as it is.
std::string decodeText(const uint8_t* data, size_t size) {
    std::string out;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        for (size_t i = 2; i + 1 < size; i += 2) {
            uint32_t cp = rd16(data + i);
            if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < size) {
                const uint32_t lo = rd16(data + i + 2);
                if (lo >= 0xDC00 && lo < 0xE000) {
                    // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600. The extra step of i skips the second half.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    i += 2;
                }
            }
            appendUtf8(out, cp);
        }
        return out;
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    out.assign(reinterpret_cast<const char*>(data), size);
    return out;
}

// The base that parseSettings starts from, so these names exist even if the file does not declare
// them. Global has an empty parent, which marks it as the root of the other two.
Settings builtInSettings() {
    Settings s;
    s.globals.push_back({"SpeedOfSound", 0.0f, 1000000.0f, 343.5f});
    s.cueVariables.push_back({"Distance", 0.0f, 3.0e38f, 0.0f});
    s.cueVariables.push_back({"DopplerPitchScalar", 0.0f, 4.0f, 1.0f});
    s.cueVariables.push_back({"OrientationAngle", -180.0f, 180.0f, 0.0f});
    s.categories.push_back({"Global", "", 1.0f, {}});
    s.categories.push_back({"Default", "Global", 1.0f, {}});
    s.categories.push_back({"Music", "Global", 1.0f, {}});
    return s;
}

// Builds on a local copy of the built-in settings and hands it over at the very end, so a failed
// parse leaves the caller's settings as they were.
bool parseSettings(const uint8_t* data, size_t size, Settings& settings, std::string& error) {
    std::vector<Statement> sts;
    if (!tokenize(decodeText(data, size), sts, error) || !checkHeader(sts, "ostrel-sound-settings", error))
        return false;
    Settings s = builtInSettings();
    CategoryDef* current = nullptr;
    for (size_t i = 1; i < sts.size(); ++i) {
        const Statement& st = sts[i];
        const std::string& kw = st.words[0];
        if (kw == "global" || kw == "cuevar") {
            VariableDef v;
            if (!parseVariable(st, v, error))
                return false;
            auto& list = kw == "global" ? s.globals : s.cueVariables;
            // A repeated name replaces the whole definition. Options left out fall back to
            // VariableDef's own defaults, not to the values of the built-in or earlier entry.
            if (VariableDef* old = findByName(list, v.name))
                *old = v;
            else
                list.push_back(v);
            // A variable statement closes the open category, so an rpc line right after it is
            // refused.
            current = nullptr;
        } else if (kw == "category") {
            if (st.words.size() < 2) {
                error = at(st.line) + "category without a name";
                return false;
            }
            CategoryDef c;
            c.name = st.words[1];
            // Hangs a category under Global unless parent= says otherwise; Global itself must have
            // no parent or the walk at the end would not stop.
            c.parent = c.name == "Global" ? "" : "Global";
            for (size_t w = 2; w < st.words.size(); ++w) {
                std::string key, value;
                if (!splitOption(st.words[w], key, value)) {
                    error = at(st.line) + "bad option \"" + st.words[w] + "\"";
                    return false;
                }
                if (key == "parent") {
                    c.parent = value;
                } else if (key == "volume") {
                    if (!parseFloat(value, c.volume) || c.volume < 0) {
                        error = at(st.line) + "bad volume";
                        return false;
                    }
                } else {
                    error = at(st.line) + "unknown option \"" + key + "\"";
                    return false;
                }
            }
            if (CategoryDef* old = findByName(s.categories, c.name)) {
                *old = c;
                // Redefining a category also discards the rpcs it had, as the whole entry was
                // overwritten.
                current = old;
            } else {
                s.categories.push_back(c);
                // Growing the vector can move its elements, so the pointer is taken after the push
                // and set again at each category statement.
                current = &s.categories.back();
            }
        } else if (kw == "rpc") {
            if (!current) {
                error = at(st.line) + "rpc outside a category";
                return false;
            }
            RpcDef rpc;
            if (!parseRpc(st, rpc, false, error))
                return false;
            // The global must be built in or declared further up in the file. A cuevar does not
            // count here.
            if (!findByName(s.globals, rpc.variable)) {
                error = at(st.line) + "unknown global variable \"" + rpc.variable + "\"";
                return false;
            }
            current->rpcs.push_back(rpc);
        } else {
            error = at(st.line) + "unknown statement \"" + kw + "\"";
            return false;
        }
    }
    // Parents must exist and form no cycle.
    for (const CategoryDef& c : s.categories) {
        std::string p = c.parent;
        size_t steps = 0;
        while (!p.empty()) {
            const CategoryDef* parent = findByName(s.categories, p);
            if (!parent) {
                error = "category \"" + c.name + "\" has an unknown parent \"" + p + "\"";
                return false;
            }
            // A chain without a cycle has fewer links than there are categories. With five of
            // them, two being each other's parent, the sixth step proves the loop. Running this
            // after all statements lets a category name a parent declared further down.
            if (++steps > s.categories.size()) {
                error = "category \"" + c.name + "\" is its own ancestor";
                return false;
            }
            p = parent->parent;
        }
    }
    settings = std::move(s);
    return true;
}

// Reads cues, each followed by its wave and rpc lines, into a local bank that replaces the
// caller's only on success. Wave bank and wave names are stored as text and not looked up here.
bool parseSoundBank(const uint8_t* data, size_t size, SoundBankDef& bank, std::string& error) {
    std::vector<Statement> sts;
    if (!tokenize(decodeText(data, size), sts, error) || !checkHeader(sts, "ostrel-soundbank", error))
        return false;
    SoundBankDef b;
    CueDef* current = nullptr;
    int currentLine = 0;
    for (size_t i = 1; i < sts.size(); ++i) {
        const Statement& st = sts[i];
        const std::string& kw = st.words[0];
        if (kw == "cue") {
            // A cue is known to be complete only when the next one starts, so the check looks
            // back; the last cue gets the same check after the loop. currentLine makes the message
            // point at the cue, not at the statement that revealed it.
            if (current && current->variations.empty()) {
                error = at(currentLine) + "cue \"" + current->name + "\" has no wave";
                return false;
            }
            if (st.words.size() < 2) {
                error = at(st.line) + "cue without a name";
                return false;
            }
            // Tested before the push, so a bank holds at most 65534 cues.
            if (b.cues.size() >= 0xFFFE) {
                error = at(st.line) + "too many cues";
                return false;
            }
            CueDef c;
            c.name = st.words[1];
            for (size_t w = 2; w < st.words.size(); ++w) {
                std::string key, value;
                // Each branch can turn ok false, so an unknown key, a missing = and a bad value
                // all end in the same error.
                bool ok = splitOption(st.words[w], key, value);
                if (ok && key == "category") {
                    c.category = value;
                } else if (ok && key == "volume") {
                    ok = parseFloat(value, c.volume) && c.volume >= 0;
                } else if (ok && key == "pitch") {
                    ok = parseFloat(value, c.pitch) && std::fabs(c.pitch) <= 48;
                } else if (ok && key == "loop") {
                    if (value == "infinite") {
                        // 255 stands for endless looping, which is why a written count may go no
                        // higher than 254.
                        c.loopCount = 255;
                    } else {
                        float f = 0;
                        // Whole numbers only: loop=2.5 fails the floor test. The cast below runs
                        // only for a value that fits in a byte.
                        ok = parseFloat(value, f) && f >= 0 && f <= 254 && f == std::floor(f);
                        c.loopCount = ok ? uint8_t(f) : 0;
                    }
                } else if (ok && key == "variations") {
                    ok = value == "random" || value == "ordered";
                    c.ordered = value == "ordered";
                } else {
                    ok = false;
                }
                if (!ok) {
                    error = at(st.line) + "bad option \"" + st.words[w] + "\"";
                    return false;
                }
            }
            b.cues.push_back(c);
            current = &b.cues.back();
            currentLine = st.line;
        } else if (kw == "wave") {
            if (!current) {
                error = at(st.line) + "wave outside a cue";
                return false;
            }
            if (st.words.size() < 3 || st.words.size() > 4) {
                error = at(st.line) + "wave needs a wave bank and a wave name";
                return false;
            }
            VariationDef v;
            v.waveBank = st.words[1];
            v.wave = st.words[2];
            if (st.words.size() == 4) {
                std::string key, value;
                // The tests run left to right, so the weight is parsed only for the right key.
                // Zero and negative weights are refused, and without the option the weight keeps
                // its default.
                if (!splitOption(st.words[3], key, value) || key != "weight" ||
                    !parseFloat(value, v.weight) || v.weight <= 0) {
                    error = at(st.line) + "bad option \"" + st.words[3] + "\"";
                    return false;
                }
            }
            current->variations.push_back(v);
        } else if (kw == "rpc") {
            if (!current) {
                error = at(st.line) + "rpc outside a cue";
                return false;
            }
            RpcDef rpc;
            if (!parseRpc(st, rpc, true, error))
                return false;
            current->rpcs.push_back(rpc);
        } else {
            error = at(st.line) + "unknown statement \"" + kw + "\"";
            return false;
        }
    }
    if (current && current->variations.empty()) {
        error = at(currentLine) + "cue \"" + current->name + "\" has no wave";
        return false;
    }
    bank = std::move(b);
    return true;
}

// Reads the directory of a binary bank: magic, version, entry count and bank name, then a name,
// offset and size per entry. Entries record where each wave lies without copying its bytes, so the
// file data is still needed to decode them.
bool parseWaveBank(const uint8_t* data, size_t size, WaveBankDef& bank, std::string& error) {
    // 14 bytes are the 12 fixed ones plus the length field of the bank name.
    if (!data || size < 14 || std::memcmp(data, "OSWB", 4) != 0) {
        error = "not a wave bank";
        return false;
    }
    if (rd32(data + 4) != 1) {
        error = "unknown wave bank version";
        return false;
    }
    const uint32_t count = rd32(data + 8);
    size_t pos = 12;
    // Reads a 16-bit length and that many bytes, and moves pos past both. pos does not pass size,
    // so size - pos cannot wrap. After a failure pos may already be past the length, so the
    // callers give up at once.
    auto readName = [&](std::string& out) {
        if (pos + 2 > size)
            return false;
        const size_t len = rd16(data + pos);
        pos += 2;
        if (len > kMaxNameLength || len > size - pos)
            return false;
        out.assign(reinterpret_cast<const char*>(data + pos), len);
        pos += len;
        return true;
    };
    WaveBankDef b;
    if (!readName(b.name)) {
        error = "truncated wave bank header";
        return false;
    }
    // Each entry takes at least 10 bytes: a count the file cannot hold is a lie.
    if (count >= 0xFFFF || size_t(count) * 10 > size - pos) {
        error = "wave bank entry count does not fit the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        WaveBankEntry e;
        if (!readName(e.name) || pos + 8 > size) {
            error = "truncated wave bank directory";
            return false;
        }
        e.offset = rd32(data + pos);
        e.size = rd32(data + pos + 4);
        pos += 8;
        // Offsets count from the start of the file. The sum is taken in 64 bits, as in 32 an
        // offset of 0xFFFFFFFF with size 1 would wrap to 0 and pass.
        if (uint64_t(e.offset) + e.size > size) {
            error = "wave \"" + e.name + "\" lies outside the file";
            return false;
        }
        b.entries.push_back(std::move(e));
    }
    bank = std::move(b);
    return true;
}

// Writes the layout parseWaveBank reads. Offsets precede the wave bytes, so the header's full size
// is added up first.
std::vector<uint8_t> writeWaveBank(const std::string& bankName, const std::vector<NamedWaveData>& waves) {
    std::vector<uint8_t> out = {'O', 'S', 'W', 'B'};
    wr32(out, 1);
    wr32(out, uint32_t(waves.size()));
    wr16(out, uint16_t(bankName.size()));
    out.insert(out.end(), bankName.begin(), bankName.end());
    size_t header = out.size();
    for (const auto& w : waves)
        header += 2 + w.name.size() + 8;
    // The first wave starts right after the directory. For a bank named b with waves x and y of 5
    // bytes each, the header is 15 + 11 + 11 = 37 bytes, so the offsets are 37 and 42.
    size_t offset = header;
    for (const auto& w : waves) {
        wr16(out, uint16_t(w.name.size()));
        out.insert(out.end(), w.name.begin(), w.name.end());
        wr32(out, uint32_t(offset));
        wr32(out, uint32_t(w.bytes.size()));
        offset += w.bytes.size();
    }
    for (const auto& w : waves)
        out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    return out;
}

// Looks at the capture pattern only; the stream may still fail to open, for instance when it holds
// another codec than Vorbis.
bool isOggStream(const uint8_t* data, size_t size) {
    return data && size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

// Chooses the decoder by content, so callers need not know the format. The size test comes before
// each compare so that short input ends in the error below.
bool decodeWave(const uint8_t* data, size_t size, Wave& wave, std::string& error) {
    if (data && size >= 4 && std::memcmp(data, "RIFF", 4) == 0)
        return decodeRiff(data, size, wave, error);
    if (data && size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return decodeOgg(data, size, wave, error);
    error = "neither a RIFF WAVE file nor an Ogg stream";
    return false;
}

// Writes a 44-byte header and 16-bit PCM samples, a form that decodeRiff reads back.
std::vector<uint8_t> encodeWav(const Wave& wave) {
    std::vector<uint8_t> out;
    const uint32_t dataBytes = uint32_t(wave.samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own tag and size field, so it is 44 - 8 = 36 plus the sample
    // bytes.
    wr32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    wr32(out, 16);
    wr16(out, 1);
    wr16(out, wave.channels);
    wr32(out, wave.sampleRate);
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400. The field after it is the
    // size of one frame, 4 bytes in that case.
    wr32(out, wave.sampleRate * wave.channels * 2);
    wr16(out, uint16_t(wave.channels * 2));
    wr16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    wr32(out, dataBytes);
    for (int16_t s : wave.samples)
        wr16(out, uint16_t(s));
    return out;
}

} // namespace xact::data
