#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace soundgen {

namespace {

constexpr float kRate = 44100.0f;
constexpr float kPi = 3.14159265f;

// xorshift32: our own noise, independent of every other generator.
struct Noise {
    uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
};

using Buffer = std::vector<float>;

Buffer silence(float seconds) {
    return Buffer(size_t(seconds * kRate), 0.0f);
}

// A struck tone: partials (ratio, level) decaying exponentially.
void addBell(Buffer& b, float start, float freq, float amp, float decay,
             std::initializer_list<std::pair<float, float>> partials = {{1.0f, 1.0f}}) {
    const size_t s0 = size_t(start * kRate);
    for (size_t i = s0; i < b.size(); ++i) {
        const float t = float(i - s0) / kRate;
        const float attack = std::min(1.0f, t / 0.002f);
        float v = 0;
        for (const auto& [ratio, level] : partials)
            v += level * std::sin(2 * kPi * freq * ratio * t) * std::exp(-t / (decay / ratio));
        b[i] += amp * attack * v;
    }
}

// Noise through a one-pole low-pass (cutoff may glide) and an envelope.
void addNoise(Buffer& b, Noise& n, float start, float length, float amp, float attack, float decay,
              float cutoffFrom, float cutoffTo, bool highPass = false) {
    const size_t s0 = size_t(start * kRate);
    const size_t s1 = std::min(b.size(), size_t((start + length) * kRate));
    float lp = 0;
    for (size_t i = s0; i < s1; ++i) {
        const float t = float(i - s0) / kRate;
        const float cutoff = cutoffFrom + (cutoffTo - cutoffFrom) * (t / length);
        const float a = 1.0f - std::exp(-2 * kPi * cutoff / kRate);
        const float x = n.next();
        lp += a * (x - lp);
        const float filtered = highPass ? x - lp : lp;
        const float env = (t < attack ? t / attack : std::exp(-(t - attack) / decay));
        b[i] += amp * env * filtered;
    }
}

void addSquare(Buffer& b, float start, float freq, float amp, float decay) {
    const size_t s0 = size_t(start * kRate);
    for (size_t i = s0; i < b.size(); ++i) {
        const float t = float(i - s0) / kRate;
        float v = 0;
        for (int k = 1; k <= 9; k += 2)
            v += std::sin(2 * kPi * freq * float(k) * t) / float(k);
        b[i] += amp * std::min(1.0f, t / 0.003f) * std::exp(-t / decay) * v;
    }
}

float note(int semitonesFromA4) {
    return 440.0f * std::exp2(float(semitonesFromA4) / 12.0f);
}

xact::data::Wave toWave(Buffer b, float peak) {
    float max = 0;
    for (float v : b)
        max = std::max(max, std::fabs(v));
    const float scale = max > 0 ? peak / max : 0.0f;
    // A short fade at the end so no sound stops on a step.
    const size_t fade = std::min<size_t>(b.size(), 64);
    for (size_t i = 0; i < fade; ++i)
        b[b.size() - 1 - i] *= float(i) / float(fade);
    xact::data::Wave w;
    w.sampleRate = uint32_t(kRate);
    w.channels = 1;
    w.samples.reserve(b.size());
    for (float v : b)
        w.samples.push_back(int16_t(std::lrint(std::clamp(v * scale, -1.0f, 1.0f) * 32767.0f)));
    return w;
}

const std::initializer_list<std::pair<float, float>> kBell = {{1.0f, 1.0f}, {2.76f, 0.4f}, {5.4f, 0.15f}};
const std::initializer_list<std::pair<float, float>> kGlass = {{1.0f, 1.0f}, {2.0f, 0.3f}, {3.0f, 0.1f}};

} // namespace

std::vector<Sound> makeAllSounds() {
    std::vector<Sound> out;
    Noise n{0x2545F491u};
    auto add = [&](const char* name, Buffer b, float peak, bool ogg = false) {
        out.push_back({name, ogg, toWave(std::move(b), peak)});
    };

    { // A sharp click: a tick of noise and a short high tone.
        Buffer b = silence(0.03f);
        addNoise(b, n, 0, 0.01f, 1.0f, 0.0002f, 0.0015f, 3000, 3000, true);
        addBell(b, 0, 2200, 0.6f, 0.004f);
        add("click", b, 0.7f);
    }
    { // A softer, lower click for presses.
        Buffer b = silence(0.035f);
        addNoise(b, n, 0, 0.012f, 0.8f, 0.0003f, 0.002f, 1500, 1500);
        addBell(b, 0, 1100, 0.7f, 0.006f);
        add("click_soft", b, 0.6f);
    }
    { // A faint tick when the pointer reaches a button.
        Buffer b = silence(0.02f);
        addBell(b, 0, 3200, 1.0f, 0.0025f);
        add("tick", b, 0.25f);
    }
    { // A card flip: a short swish of noise.
        Buffer b = silence(0.09f);
        addNoise(b, n, 0, 0.09f, 1.0f, 0.012f, 0.02f, 5000, 1800);
        addNoise(b, n, 0.004f, 0.01f, 0.5f, 0.0005f, 0.002f, 4000, 4000, true);
        add("flip", b, 0.55f);
    }
    { // Shuffling: a riffle of flips.
        Buffer b = silence(0.5f);
        for (int i = 0; i < 9; ++i)
            addNoise(b, n, 0.045f * float(i), 0.07f, 0.6f + 0.4f * std::fabs(n.next()), 0.008f, 0.015f, 4500,
                     2000);
        add("shuffle", b, 0.55f);
    }
    { // A short chime of two bell notes (kept as Ogg Vorbis).
        Buffer b = silence(0.9f);
        addBell(b, 0, note(19), 0.8f, 0.35f, kBell);
        addBell(b, 0.12f, note(26), 0.7f, 0.35f, kBell);
        add("chime", b, 0.6f, true);
    }
    { // A rising arpeggio for a win.
        Buffer b = silence(1.2f);
        const int notes[] = {3, 7, 10, 15};
        for (int i = 0; i < 4; ++i)
            addBell(b, 0.11f * float(i), note(notes[i]), 0.7f, 0.3f, kGlass);
        add("fanfare", b, 0.65f);
    }
    { // Two falling notes for a loss.
        Buffer b = silence(0.8f);
        addBell(b, 0, note(-2), 0.7f, 0.25f, kGlass);
        addBell(b, 0.2f, note(-6), 0.7f, 0.3f, kGlass);
        add("fall", b, 0.5f);
    }
    { // A low buzz for a refused move.
        Buffer b = silence(0.18f);
        addSquare(b, 0, 110, 0.6f, 0.06f);
        add("error", b, 0.45f);
    }
    { // One bright bell.
        Buffer b = silence(0.45f);
        addBell(b, 0, note(24), 0.8f, 0.15f, kBell);
        add("pling", b, 0.5f);
    }
    { // Two quick plings rising: combos and finds.
        Buffer b = silence(0.4f);
        addBell(b, 0, note(24), 0.7f, 0.1f, kBell);
        addBell(b, 0.08f, note(31), 0.7f, 0.12f, kBell);
        add("sparkle", b, 0.5f);
    }
    { // A lock opening: a click and a small bell.
        Buffer b = silence(0.3f);
        addNoise(b, n, 0, 0.015f, 1.0f, 0.0003f, 0.003f, 2500, 2500, true);
        addBell(b, 0.03f, note(17), 0.7f, 0.09f, kBell);
        add("unlock", b, 0.5f);
    }
    { // Points being counted: ticks rising in pitch.
        Buffer b = silence(0.65f);
        for (int i = 0; i < 10; ++i)
            addBell(b, 0.055f * float(i), note(12 + i), 0.6f, 0.02f);
        add("count", b, 0.45f);
    }
    { // A swish of magic for the powers.
        Buffer b = silence(0.55f);
        addNoise(b, n, 0, 0.55f, 1.0f, 0.2f, 0.12f, 400, 6000);
        addBell(b, 0.15f, note(22), 0.3f, 0.2f, kGlass);
        add("whoosh", b, 0.5f);
    }
    { // Coins for a purchase.
        Buffer b = silence(0.35f);
        addSquare(b, 0, note(14), 0.3f, 0.05f);
        addSquare(b, 0.07f, note(19), 0.3f, 0.12f);
        add("coin", b, 0.4f);
    }
    return out;
}

} // namespace soundgen
