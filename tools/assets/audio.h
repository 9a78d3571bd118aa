// Sound effects and the ambient music loop, synthesised from oscillators, noise and envelopes.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace art {

constexpr int RATE = 44100;

// A mono or stereo buffer of float samples (interleaved when stereo).
struct Buf {
    int channels = 1;
    std::vector<float> s;
    // Number of frames.
    size_t frames() const { return s.size() / channels; }
};

// A mono buffer of the given length in seconds.
inline Buf mono(float seconds) {
    Buf b;
    b.s.assign((size_t)(seconds * RATE), 0.0f);
    return b;
}

// Writes a buffer as a 16-bit WAV file at 44.1 kHz; returns success.
inline bool save_wav(const Buf& b, const std::string& path) {
    std::vector<int16_t> pcm(b.s.size());
    for (size_t i = 0; i < b.s.size(); i++) pcm[i] = (int16_t)std::lround(clampf(b.s[i], -1.0f, 1.0f) * 32767.0f);
    Wave w = {};
    w.frameCount = (unsigned int)b.frames();
    w.sampleRate = RATE;
    w.sampleSize = 16;
    w.channels = (unsigned int)b.channels;
    w.data = pcm.data();
    return ExportWave(w, path.c_str());
}

// Scales a buffer so its loudest sample reaches peak.
inline void normalize(Buf& b, float peak) {
    float m = 1e-9f;
    for (float v : b.s) m = std::max(m, std::fabs(v));
    for (float& v : b.s) v *= peak / m;
}

// Attack-decay envelope: rises over a seconds, then decays exponentially with time constant d.
inline float env(float t, float a, float d) {
    if (t < 0) return 0;
    if (t < a) return t / a;
    return std::exp(-(t - a) / d);
}

// One-pole low-pass filter state.
struct LowPass {
    float y = 0;
    // Filters sample x with cutoff frequency f (Hz).
    float operator()(float x, float f) {
        float k = 1 - std::exp(-2 * PI * f / RATE);
        y += k * (x - y);
        return y;
    }
};

// A tone whose frequency glides from f0 to f1 with the given envelope and waveform mix.
inline void tone(Buf& b, float start, float dur, float f0, float f1, float amp, float attack, float decay, float square = 0,
                 float vibrato = 0) {
    double ph = 0;
    size_t i0 = (size_t)(start * RATE), n = (size_t)(dur * RATE);
    for (size_t i = 0; i < n && i0 + i < b.s.size(); i++) {
        float t = (float)i / RATE, u = t / dur;
        float f = f0 * std::pow(f1 / f0, u) * (1 + vibrato * std::sin(2 * PI * 6 * t));
        ph += f / RATE;
        float s = std::sin(2 * PI * (float)(ph - std::floor(ph)));
        float sq = s > 0 ? 1.0f : -1.0f;
        float v = mixf(s, sq * 0.6f, square);
        float fade = std::min(1.0f, (dur - t) * 200); // no click at the end
        b.s[i0 + i] += amp * v * env(t, attack, decay) * fade;
    }
}

// Filtered noise burst: the cutoff slides from c0 to c1 Hz.
inline void noise(Buf& b, Rng& r, float start, float dur, float c0, float c1, float amp, float attack, float decay) {
    LowPass lp, lp2;
    size_t i0 = (size_t)(start * RATE), n = (size_t)(dur * RATE);
    for (size_t i = 0; i < n && i0 + i < b.s.size(); i++) {
        float t = (float)i / RATE, u = t / dur;
        float c = c0 * std::pow(c1 / c0, u);
        float w = r.range(-1, 1);
        float v = lp2(lp(w, c), c);
        float fade = std::min(1.0f, (dur - t) * 200);
        b.s[i0 + i] += amp * v * env(t, attack, decay) * fade * 3.0f;
    }
}

// High-passed noise (the difference from its own low-pass): hiss and whoosh.
inline void hiss(Buf& b, Rng& r, float start, float dur, float cut, float amp, float attack, float decay) {
    LowPass lp;
    size_t i0 = (size_t)(start * RATE), n = (size_t)(dur * RATE);
    for (size_t i = 0; i < n && i0 + i < b.s.size(); i++) {
        float t = (float)i / RATE;
        float w = r.range(-1, 1);
        float v = w - lp(w, cut);
        float fade = std::min(1.0f, (dur - t) * 200);
        b.s[i0 + i] += amp * v * env(t, attack, decay) * fade;
    }
}

// Makes one sound effect by name; the names are the file names without ".wav".
inline Buf make_sound(const std::string& name) {
    Rng r(std::hash<std::string>{}(name) & 0xffff); // seeds differ per sound
    Buf b;
    if (name == "pew") { // magic shot: a bright falling zap with a shimmer
        b = mono(0.35f);
        tone(b, 0, 0.35f, 1400, 300, 0.6f, 0.005f, 0.09f, 0.3f, 0.02f);
        tone(b, 0, 0.3f, 2100, 600, 0.25f, 0.005f, 0.06f);
        hiss(b, r, 0, 0.15f, 3000, 0.15f, 0.002f, 0.04f);
    } else if (name == "click") { // UI: a short woody tick
        b = mono(0.06f);
        tone(b, 0, 0.06f, 1800, 1200, 0.5f, 0.0005f, 0.012f);
        noise(b, r, 0, 0.03f, 4000, 2000, 0.4f, 0.0005f, 0.006f);
    } else if (name == "hit") { // melee blow: a thud with a crunch
        b = mono(0.3f);
        tone(b, 0, 0.3f, 160, 60, 0.9f, 0.002f, 0.07f);
        noise(b, r, 0, 0.2f, 2500, 400, 0.8f, 0.001f, 0.04f);
    } else if (name == "explosion") { // a deep boom with rumble and debris
        b = mono(1.4f);
        tone(b, 0, 1.0f, 90, 35, 0.9f, 0.005f, 0.25f);
        noise(b, r, 0, 1.4f, 1800, 120, 1.0f, 0.004f, 0.35f);
        hiss(b, r, 0, 0.5f, 2500, 0.25f, 0.001f, 0.08f);
    } else if (name == "shot") { // arrow: a string twang and a fast whoosh
        b = mono(0.4f);
        tone(b, 0, 0.25f, 220, 200, 0.5f, 0.001f, 0.05f, 0.4f);
        hiss(b, r, 0.02f, 0.35f, 1500, 0.35f, 0.06f, 0.08f);
    } else if (name == "death") { // a falling groan with a gurgle
        b = mono(0.9f);
        tone(b, 0, 0.9f, 300, 70, 0.6f, 0.02f, 0.35f, 0.5f, 0.08f);
        noise(b, r, 0, 0.8f, 900, 200, 0.35f, 0.05f, 0.3f);
    } else if (name == "swing") { // melee wind-up: an airy whoosh that swells and passes
        b = mono(0.35f);
        hiss(b, r, 0, 0.35f, 900, 0.6f, 0.15f, 0.06f);
        noise(b, r, 0, 0.35f, 600, 1400, 0.2f, 0.15f, 0.06f);
    } else if (name == "upgrade") { // a rising three-note chime
        b = mono(0.8f);
        const float notes[3] = {523.25f, 659.25f, 783.99f};
        for (int k = 0; k < 3; k++) {
            tone(b, k * 0.09f, 0.8f - k * 0.09f, notes[k], notes[k], 0.35f, 0.004f, 0.25f);
            tone(b, k * 0.09f, 0.5f, notes[k] * 2, notes[k] * 2, 0.1f, 0.004f, 0.12f);
        }
    } else if (name == "victory") { // a short rising fanfare ending on a held major chord
        b = mono(1.9f);
        const float notes[4] = {392.0f, 523.25f, 659.25f, 783.99f};
        for (int k = 0; k < 3; k++) tone(b, k * 0.16f, 0.2f, notes[k], notes[k], 0.35f, 0.01f, 0.12f, 0.35f);
        for (int k = 1; k < 4; k++) tone(b, 0.5f, 1.4f, notes[k], notes[k], 0.28f, 0.02f, 0.6f, 0.35f, 0.01f);
        tone(b, 0.5f, 1.4f, 196.0f, 196.0f, 0.3f, 0.02f, 0.7f);
    } else if (name == "defeat") { // a falling minor line ending low
        b = mono(1.9f);
        const float notes[4] = {392.0f, 349.23f, 311.13f, 233.08f};
        for (int k = 0; k < 3; k++) tone(b, k * 0.25f, 0.3f, notes[k], notes[k] * 0.98f, 0.35f, 0.01f, 0.2f, 0.35f);
        tone(b, 0.75f, 1.15f, notes[3], notes[3] * 0.94f, 0.4f, 0.02f, 0.5f, 0.35f, 0.015f);
        tone(b, 0.75f, 1.15f, 116.54f, 110.0f, 0.3f, 0.02f, 0.6f);
    } else if (name == "pause") { // two notes stepping down
        b = mono(0.3f);
        tone(b, 0, 0.14f, 880, 880, 0.4f, 0.003f, 0.06f);
        tone(b, 0.12f, 0.18f, 587.33f, 587.33f, 0.4f, 0.003f, 0.08f);
    } else if (name == "unpause") { // the same two notes stepping up
        b = mono(0.3f);
        tone(b, 0, 0.14f, 587.33f, 587.33f, 0.4f, 0.003f, 0.06f);
        tone(b, 0.12f, 0.18f, 880, 880, 0.4f, 0.003f, 0.08f);
    } else if (name == "not-enough-money-1") { // a low buzzing "nuh-uh"
        b = mono(0.45f);
        tone(b, 0, 0.18f, 180, 170, 0.45f, 0.005f, 0.15f, 0.8f);
        tone(b, 0.22f, 0.22f, 150, 130, 0.45f, 0.005f, 0.15f, 0.8f);
    } else if (name == "not-enough-money-2") { // a demon's grumble: a wobbling growl sliding down
        b = mono(0.55f);
        tone(b, 0, 0.55f, 140, 80, 0.5f, 0.02f, 0.25f, 0.6f, 0.12f);
        noise(b, r, 0, 0.5f, 700, 300, 0.25f, 0.02f, 0.2f);
    }
    normalize(b, 0.8f);
    return b;
}

// The names of the sound effects the game loads.
inline const std::vector<std::string>& sound_names() {
    static const std::vector<std::string> n = {"pew",     "click",   "hit",   "explosion", "shot",
                                               "death",   "swing",   "upgrade", "victory", "defeat",
                                               "pause",   "unpause", "not-enough-money-1", "not-enough-money-2"};
    return n;
}

// ---- Music -------------------------------------------------------------------------------------------

constexpr float MUSIC_SECONDS = 64.0f; // 32 bars of 2 s: 4 chords of 16 s

// Adds a note into a circular stereo buffer so that anything running past the end wraps to the
// start: the loop is seamless by construction.
struct Loop {
    std::vector<float> l, r;
    size_t n;
    explicit Loop(size_t frames) : l(frames), r(frames), n(frames) {}
    // Adds sample v at frame i (wrapping), panned by p (-1 left .. 1 right).
    void put(size_t i, float v, float p) {
        i %= n;
        l[i] += v * (1 - p) * 0.5f;
        r[i] += v * (1 + p) * 0.5f;
    }
};

// A soft pad voice: detuned sines with a slow swell, for dur seconds from start.
inline void pad(Loop& m, float start, float dur, float f, float amp, float pan) {
    size_t i0 = (size_t)(start * RATE), n = (size_t)((dur + 3) * RATE);
    for (size_t i = 0; i < n; i++) {
        float t = (float)i / RATE;
        float e = t < dur ? smooth(0, 3.0f, t) : 1 - smooth(dur, dur + 3, t);
        float v = 0;
        for (int k = -1; k <= 1; k++) {
            float ff = f * (1 + k * 0.003f);
            v += std::sin(2 * PI * std::fmod(ff * t, 1.0f)) + 0.2f * std::sin(2 * PI * std::fmod(2 * ff * t, 1.0f));
        }
        m.put(i0 + i, amp * e * v / 3, pan);
    }
}

// A bell-like pluck: a few inharmonic partials decaying at different rates.
inline void bell(Loop& m, float start, float f, float amp, float pan) {
    size_t i0 = (size_t)(start * RATE), n = (size_t)(4.0f * RATE);
    const float ratio[4] = {1, 2.01f, 2.76f, 4.07f}, gain[4] = {1, 0.4f, 0.25f, 0.12f}, dec[4] = {1.6f, 0.9f, 0.5f, 0.3f};
    for (size_t i = 0; i < n; i++) {
        float t = (float)i / RATE;
        float v = 0;
        for (int k = 0; k < 4; k++) v += gain[k] * std::exp(-t / dec[k]) * std::sin(2 * PI * std::fmod(f * ratio[k] * t, 1.0f));
        v *= std::min(1.0f, t * 400);
        m.put(i0 + i, amp * v, pan);
    }
}

// Renders the ambient loop: a low drone, a slow minor chord progression, sparse bells and a
// breath of cave wind, with a feedback echo run twice round the loop so its tail wraps too.
inline Buf make_music() {
    size_t frames = (size_t)(MUSIC_SECONDS * RATE);
    Loop m(frames);
    Rng r(4242);
    // Drone on D with its fifth, breathing slowly. Both the tones and the breathing complete whole
    // cycles in the loop (4699 and 7040 cycles of the tones, 4 of the breath), so the seam is smooth.
    const double d_hz = 4699.0 / MUSIC_SECONDS, a_hz = 7040.0 / MUSIC_SECONDS;
    for (size_t i = 0; i < frames; i++) {
        double t = (double)i / RATE;
        float breathe = 0.75f + 0.25f * (float)std::sin(2 * PI * t / 16.0);
        float v = 0.5f * (float)std::sin(2 * PI * std::fmod(d_hz * t, 1.0)) + 0.25f * (float)std::sin(2 * PI * std::fmod(a_hz * t, 1.0));
        m.put(i, 0.11f * breathe * v, 0);
    }
    // Chords: Dm, Bb, F, C (in the low octave) for 16 s each.
    const float chords[4][3] = {{146.83f, 174.61f, 220.0f}, {116.54f, 146.83f, 174.61f}, {130.81f, 174.61f, 220.0f}, {130.81f, 164.81f, 196.0f}};
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 3; k++) pad(m, c * 16.0f, 15.0f, chords[c][k], 0.07f, -0.5f + 0.5f * k);
    // Bells on a D minor pentatonic scale, sparse and irregular but fixed by the seed.
    const float scale[6] = {587.33f, 698.46f, 783.99f, 880.0f, 1046.5f, 1174.66f};
    for (float t = 0.5f; t < MUSIC_SECONDS; t += r.range(1.5f, 4.0f)) bell(m, t, scale[r.below(6)] * (r.uni() < 0.3f ? 0.5f : 1.0f), 0.06f, r.range(-0.8f, 0.8f));
    // Cave wind: low-passed noise whose loudness swells over 32 s. It runs 2 s past the end and
    // wraps onto the start with an equal-power crossfade, so the seam is continuous.
    {
        LowPass a, b2;
        const size_t x = 2 * RATE;
        for (size_t i = 0; i < frames + x; i++) {
            double t = (double)(i % frames) / RATE;
            float w = b2(a(r.range(-1, 1), 300), 300);
            float g = i < x ? std::sin(0.5f * PI * i / x) : (i >= frames ? std::cos(0.5f * PI * (i - frames) / x) : 1.0f);
            m.put(i, 0.15f * g * w * (0.6f + 0.4f * (float)std::sin(2 * PI * t / 32.0)), 0.3f * (float)std::sin(2 * PI * t / 64.0));
        }
    }
    // Echo: a stereo feedback delay, run round the loop twice so the second pass starts with
    // the tail of the first; the output is the second pass.
    Buf out;
    out.channels = 2;
    out.s.resize(frames * 2);
    size_t dl = (size_t)(0.75f * RATE), dr = (size_t)(1.0f * RATE);
    std::vector<float> bl(dl, 0.0f), br(dr, 0.0f);
    size_t pl = 0, pr = 0;
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < frames; i++) {
            float yl = m.l[i] + 0.45f * bl[pl], yr = m.r[i] + 0.45f * br[pr];
            bl[pl] = m.l[i] + 0.5f * br[pr] * 0.6f + 0.3f * bl[pl];
            br[pr] = m.r[i] + 0.5f * yl * 0.3f + 0.3f * br[pr];
            pl = (pl + 1) % dl;
            pr = (pr + 1) % dr;
            if (pass == 1) {
                out.s[2 * i] = yl;
                out.s[2 * i + 1] = yr;
            }
        }
    normalize(out, 0.7f);
    return out;
}

} // namespace art
