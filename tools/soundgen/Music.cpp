#include "Music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace soundgen {

namespace {

constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 6.28318531f;

// A loop of a fixed length; everything written past its end wraps round.
class Loop {
public:
    Loop(float bpm, int bars) : m_beat(60.0f / bpm), m_samples(size_t(float(bars) * 4.0f * m_beat * kRate), 0.0f) {}

    float beat() const { return m_beat; }

    // A soft chord tone: detuned sines, slow attack and release.
    void pad(float startBeat, float beats, float freq, float amp) {
        const float length = beats * m_beat;
        const float attack = std::min(0.6f, length * 0.3f), release = 1.2f;
        render(startBeat, length + release, [&](float t) {
            const float env = t < attack ? t / attack : (t < length ? 1.0f : std::exp(-(t - length) / 0.4f));
            const float v = std::sin(kTwoPi * freq * t) + 0.6f * std::sin(kTwoPi * freq * 1.003f * t + 1.0f) +
                            0.25f * std::sin(kTwoPi * freq * 2.0f * t);
            return amp * env * v;
        });
    }
    // A struck bell: a few partials fading at their own speed.
    void bell(float startBeat, float freq, float amp, float decay = 1.2f) {
        render(startBeat, decay * 5.0f, [&](float t) {
            const float attack = std::min(1.0f, t / 0.004f);
            const float v = std::sin(kTwoPi * freq * t) * std::exp(-t / decay) +
                            0.35f * std::sin(kTwoPi * freq * 2.76f * t) * std::exp(-t / (decay * 0.4f)) +
                            0.12f * std::sin(kTwoPi * freq * 5.4f * t) * std::exp(-t / (decay * 0.2f));
            return amp * attack * v;
        });
    }
    // A round plucked bass note.
    void bass(float startBeat, float beats, float freq, float amp) {
        const float length = beats * m_beat;
        render(startBeat, length + 0.3f, [&](float t) {
            const float env = std::min(1.0f, t / 0.01f) * std::exp(-t / (length * 0.8f + 0.1f));
            return amp * env * (std::sin(kTwoPi * freq * t) + 0.3f * std::sin(kTwoPi * freq * 2.0f * t));
        });
    }
    // A brushed off-beat: a short burst of filtered noise.
    void brush(float startBeat, float amp) {
        float lp = 0.0f;
        render(startBeat, 0.12f, [&](float t) {
            m_noise ^= m_noise << 13;
            m_noise ^= m_noise >> 17;
            m_noise ^= m_noise << 5;
            const float x = float(m_noise) / 2147483648.0f - 1.0f;
            lp += 0.35f * (x - lp);
            return amp * (x - lp) * std::exp(-t / 0.03f);
        });
    }

    Sound finish(const char* name, float peak) const {
        float max = 0.0f;
        for (float v : m_samples)
            max = std::max(max, std::fabs(v));
        const float scale = max > 0.0f ? peak / max : 0.0f;
        Sound s{name, true, {}};
        s.wave.sampleRate = uint32_t(kRate);
        s.wave.channels = 1;
        s.wave.samples.reserve(m_samples.size());
        for (float v : m_samples)
            s.wave.samples.push_back(int16_t(std::lrint(std::clamp(v * scale, -1.0f, 1.0f) * 32767.0f)));
        return s;
    }

private:
    template <class F> void render(float startBeat, float seconds, F&& f) {
        const size_t start = size_t(startBeat * m_beat * kRate);
        const size_t count = size_t(seconds * kRate);
        for (size_t i = 0; i < count; ++i)
            m_samples[(start + i) % m_samples.size()] += f(float(i) / kRate);
    }

    float m_beat;
    std::vector<float> m_samples;
    uint32_t m_noise = 0x9E3779B9u;
};

float note(int semitonesFromA4) {
    return 440.0f * std::exp2(float(semitonesFromA4) / 12.0f);
}

// Semitones from A4 of a chord's root (octave 3) and its third and fifth.
struct Chord {
    int root;
    int third;
};
// C, Am, F, G, Dm, Bb, Em as roots below A4 with their thirds (4 major, 3 minor).
constexpr Chord C{-21, 4}, Am{-24, 3}, F{-16, 4}, G{-14, 4}, Dm{-19, 3}, Bb{-23, 4}, Em{-17, 3};

void chords(Loop& l, const std::vector<Chord>& progression, float beatsEach, float padAmp, float bassAmp) {
    float at = 0.0f;
    for (const Chord& c : progression) {
        for (int tone : {12, 12 + c.third, 19})
            l.pad(at, beatsEach, note(c.root + tone), padAmp);
        if (bassAmp > 0.0f) {
            l.bass(at, beatsEach * 0.5f, note(c.root), bassAmp);
            l.bass(at + beatsEach * 0.5f, beatsEach * 0.5f, note(c.root + 7), bassAmp * 0.8f);
        }
        at += beatsEach;
    }
}

// A melody of (beat, semitones from A4) pairs, each a bell.
void melody(Loop& l, std::initializer_list<std::pair<float, int>> notes, float amp, float decay) {
    for (const auto& [beat, tone] : notes)
        l.bell(beat, note(tone), amp, decay);
}

} // namespace

std::vector<Sound> makeMusic() {
    std::vector<Sound> out;
    { // The menus: calm, in C, bells over slow pads.
        Loop l(72.0f, 8);
        chords(l, {C, Am, F, G, C, Am, F, G}, 4.0f, 0.06f, 0.0f);
        melody(l, {{0, 3}, {1.5f, 7}, {2, 10}, {4, 12}, {6, 10}, {8, 8}, {9.5f, 7}, {10, 3}, {12, 5}, {14, 2},
                   {16, 3}, {17.5f, 7}, {18, 10}, {20, 15}, {22, 12}, {24, 8}, {25, 10}, {26, 12}, {28, 14},
                   {30, 10}},
               0.16f, 1.0f);
        out.push_back(l.finish("music_menu", 0.55f));
    }
    { // The level selection: brighter, in F, plucked arpeggios.
        Loop l(88.0f, 8);
        chords(l, {F, C, Dm, Bb, F, C, Bb, C}, 4.0f, 0.045f, 0.05f);
        const int arpeggio[] = {0, 4, 7, 12, 7, 4, 0, 4};
        const Chord progression[] = {F, C, Dm, Bb, F, C, Bb, C};
        for (int bar = 0; bar < 8; ++bar)
            for (int i = 0; i < 8; ++i)
                l.bell(float(bar * 4) + float(i) * 0.5f,
                       note(progression[bar].root + 24 + (arpeggio[i] == 4 ? progression[bar].third : arpeggio[i])),
                       0.07f, 0.35f);
        out.push_back(l.finish("music_auswahl", 0.55f));
    }
    { // At the table: quiet and even, so it does not distract.
        Loop l(80.0f, 16);
        chords(l, {Am, F, C, G, Am, F, C, Em, Am, F, C, G, F, G, Am, Am}, 4.0f, 0.05f, 0.045f);
        for (int beat = 0; beat < 64; ++beat)
            if (beat % 2 == 1)
                l.brush(float(beat), 0.02f);
        melody(l, {{0, 7}, {3, 3}, {8, 12}, {11, 10}, {16, 8}, {19, 7}, {24, 5}, {28, 2}, {32, 7}, {35, 3},
                   {40, 12}, {43, 15}, {48, 13}, {52, 10}, {56, 12}, {60, 7}},
               0.1f, 1.4f);
        out.push_back(l.finish("music_ingame", 0.5f));
    }
    { // The story: slow and warm, in D minor.
        Loop l(60.0f, 6);
        chords(l, {Dm, Bb, F, C, Dm, C}, 4.0f, 0.07f, 0.03f);
        melody(l, {{0, 5}, {2, 8}, {3, 10}, {4, 12}, {6, 10}, {8, 8}, {10, 5}, {12, 7}, {14, 3}, {16, 5},
                   {18, 8}, {20, 7}, {22, 3}},
               0.14f, 1.6f);
        out.push_back(l.finish("music_story", 0.55f));
    }
    return out;
}

} // namespace soundgen
