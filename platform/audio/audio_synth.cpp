/*
 * Synthesises each sound by name from oscillators, shaped noise and simple filters. A recipe adds
 * its layers into a float Track, whose pcm() normalises the sum and converts it to 16-bit, so
 * layer amplitudes matter relative to each other. Lengths come from kShapes, or from the syllable
 * plan for the radio chirps, so layout() can size a clip without making a sample. describe() pairs
 * that size with a function that runs the recipe later, while make() runs it at once. Noise seeds
 * are fixed, which keeps the results repeatable.
 */
#include "platform/audio/audio_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

namespace pd::synth {
namespace {

constexpr double kTau = 6.283185307179586;

// Noise of our own: making sounds never draws from the game's random numbers.
class Noise {
public:
    // A state of zero would stay zero through the shifts and xors in next(), so it is replaced.
    explicit Noise(std::uint32_t seed) : s_(seed ? seed : 1u) {}
    // Uniform in [-1, 1).
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        // Dividing by 2^31 spreads the 32-bit state over 0 to 2, so a state of 2^31 gives exactly
        // 0.
        return static_cast<float>(static_cast<double>(s_) / 2147483648.0 - 1.0);
    }
    // Uniform in [lo, hi).
    float range(float lo, float hi) { return lo + (hi - lo) * (next() * 0.5f + 0.5f); }

private:
    std::uint32_t s_;
};

// Equal temperament: note 69 is 440 Hz and twelve notes double it, so 81 gives 880 and 57 gives
// 220.
double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// The sound being made, as floats. Loops wrap what is written past the end.
class Track {
public:
    // right_ takes its size from left_, which works because left_ is declared, and so built,
    // first. A mono track leaves right_ empty.
    Track(int rate, double seconds, bool loop, bool stereo)
        : rate_(rate), seconds_(seconds), loop_(loop), stereo_(stereo),
          left_(frameCount(seconds, rate), 0.0f), right_(stereo ? left_.size() : 0, 0.0f) {}

    // Static so that layout() gets the same count without building a track. Rounds to the nearest
    // frame: 0.05 s at 22050 Hz is 1102.5, which becomes 1103.
    static std::size_t frameCount(double seconds, int rate) {
        return static_cast<std::size_t>(std::lround(seconds * rate));
    }
    int rate() const { return rate_; }
    double seconds() const { return seconds_; }
    std::size_t frames() const { return left_.size(); }
    // Cuts off fractions where frameCount() rounds. Negative times land on frame 0, since a
    // negative value has no place in an unsigned index.
    std::size_t frame(double seconds) const { return static_cast<std::size_t>(std::max(0.0, seconds) * rate_); }

    // pan -1 (left) .. 1 (right); mono tracks ignore it.
    void add(std::size_t i, float v, float pan = 0.0f) {
        // In a loop of 88200 frames, index 88210 lands on frame 10, so a ringing tail carries over
        // the join. A one-shot drops it.
        if (i >= left_.size()) {
            if (!loop_) return;
            i %= left_.size();
        }
        if (!stereo_) {
            left_[i] += v;
            return;
        }
        // The side panned towards keeps its full level and only the other falls: pan 0.5 gives
        // left 0.5 and right 1, pan -0.4 gives left 1 and right 0.6.
        left_[i] += v * (pan > 0.0f ? 1.0f - pan : 1.0f);
        right_[i] += v * (pan < 0.0f ? 1.0f + pan : 1.0f);
    }

    std::vector<float>& left() { return left_; }
    std::vector<float>& right() { return right_; }

    // Peak-normalised 16-bit PCM; one-shots fade out over their last few
    // milliseconds so they end without a click.
    std::vector<std::int16_t> pcm() {
        if (!loop_) {
            // 22050 / 200 is 110 frames, about 5 ms. The minimum keeps the fade inside a track
            // shorter than that.
            const std::size_t fade = std::min(frames(), static_cast<std::size_t>(rate_ / 200));
            for (std::size_t k = 0; k < fade; ++k) {
                const float g = static_cast<float>(k) / static_cast<float>(fade);
                // k counts back from the end, so the last frame gets gain 0 and the one where the
                // fade begins gets 109/110.
                left_[frames() - 1 - k] *= g;
                if (stereo_) right_[frames() - 1 - k] *= g;
            }
        }
        // One peak is taken over both channels, so normalising leaves the stereo balance as it was
        // mixed.
        float peak = 0.0f;
        for (float v : left_) peak = std::max(peak, std::fabs(v));
        for (float v : right_) peak = std::max(peak, std::fabs(v));
        // A peak of 2 gives a gain of 0.425, and the loudest sample lands near 0.85 x 32767 =
        // 27852. A silent track gets gain 0 instead of a division by zero.
        const float gain = peak > 0.0f ? 0.85f / peak : 0.0f;
        auto conv = [gain](float v) {
            return static_cast<std::int16_t>(std::lround(std::clamp(v * gain, -1.0f, 1.0f) * 32767.0f));
        };
        std::vector<std::int16_t> out;
        out.reserve(frames() * (stereo_ ? 2 : 1));
        for (std::size_t i = 0; i < frames(); ++i) {
            out.push_back(conv(left_[i]));
            if (stereo_) out.push_back(conv(right_[i]));
        }
        return out;
    }

private:
    int rate_;
    double seconds_;
    bool loop_;
    bool stereo_;
    std::vector<float> left_, right_;
};

enum class Wave { Sine, Triangle, SoftSquare };

// phase counts cycles, not radians, and only its fraction matters: 2.25 gives 0.25, where the sine
// is 1 and the triangle 0.
float wave(Wave w, double phase) {
    const double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return static_cast<float>(std::sin(kTau * p));
        case Wave::Triangle: return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
        case Wave::SoftSquare:
            // The first three odd harmonics of a square wave; leaving out the higher ones takes
            // off its harsh edge.
            return static_cast<float>(std::sin(kTau * p) + std::sin(3.0 * kTau * p) / 3.0 +
                                      std::sin(5.0 * kTau * p) / 5.0);
    }
    return 0.0f;
}

struct Envelope {
    double attack = 0.005;
    double decay = 0.0;  // exponential rate per second after the attack
    double release = 0.02;
};

// A straight rise, then an exponential fall, with a straight release multiplied on top that
// reaches zero at `duration`. With a decay of 14 the level is about half 0.05 s after the attack.
// An attack of 0 skips its division.
float envelope(const Envelope& e, double t, double duration) {
    double g = t < e.attack ? t / e.attack : std::exp(-e.decay * (t - e.attack));
    if (t > duration - e.release) g *= std::max(0.0, (duration - t) / e.release);
    return static_cast<float>(g);
}

// Time runs from 0 within each tone, so `start` moves the sound without altering its phase or
// envelope.
void tone(Track& tr, double start, double duration, double freq, float amp, Wave w, Envelope env,
          float pan = 0.0f) {
    const std::size_t first = tr.frame(start);
    const std::size_t n = static_cast<std::size_t>(duration * tr.rate());
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / tr.rate();
        tr.add(first + k, amp * envelope(env, t, duration) * wave(w, freq * t), pan);
    }
}

// A tone gliding exponentially from f0 to f1: kicks and thumps.
void sweep(Track& tr, double start, double duration, double f0, double f1, float amp, double decay) {
    const std::size_t first = tr.frame(start);
    const std::size_t n = static_cast<std::size_t>(duration * tr.rate());
    double phase = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / tr.rate();
        // Equal times give equal ratios, as the ear hears pitch: halfway from 160 to 45 Hz is
        // about 85 Hz, not 102.5.
        const double f = f0 * std::pow(f1 / f0, t / duration);
        // Phase is summed frame by frame, because f * t would give the wrong pitch while f is
        // changing.
        phase += f / tr.rate();
        tr.add(first + k, amp * envelope({0.002, decay, 0.01}, t, duration) * wave(Wave::Sine, phase));
    }
}

struct NoiseShape {
    double decay = 0.0;
    float lowpass = 1.0f;  // one-pole coefficient: 1 passes everything
    bool highpass = false;  // keep what the low-pass takes away instead
    double attack = 0.001;
};

// Draws one random number per frame, so the order and length of the calls that share an rng decide
// what the later ones sound like.
void noise(Track& tr, Noise& rng, double start, double duration, float amp, NoiseShape s, float pan = 0.0f) {
    const std::size_t first = tr.frame(start);
    const std::size_t n = static_cast<std::size_t>(duration * tr.rate());
    float low = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / tr.rate();
        const float x = rng.next();
        // low moves by the fraction s.lowpass towards each new sample: 0.04 leaves a rumble, 0.6 a
        // bright hiss. At 1 it equals x, and the high-pass branch would have nothing left.
        low += s.lowpass * (x - low);
        const float v = s.highpass ? x - low : low;
        tr.add(first + k, amp * envelope({s.attack, s.decay, 0.005}, t, duration) * v, pan);
    }
}

// Filtered noise for loops: the filter runs round the loop twice, so its
// state where the loop closes is the one it had at the start.
void loopNoise(Track& tr, Noise& rng, float amp, const std::function<float(double)>& lowpassAt,
               const std::function<float(double)>& gainAt) {
    // Stored rather than drawn on the fly, because both passes must filter the same noise.
    std::vector<float> raw(tr.frames());
    for (float& v : raw) v = rng.next();
    float low = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const double t = static_cast<double>(i) / tr.rate();
            // The first pass only settles the filter. lowpassAt and gainAt must themselves repeat
            // over the track's length, or the join would still show a step.
            low += lowpassAt(t) * (raw[i] - low);
            if (pass == 1) tr.add(i, amp * gainAt(t) * low);
        }
    }
}

// One period of a sum of harmonics, read back at any frequency.
class WaveTable {
public:
    // harmonics[0] is the strength of the fundamental, harmonics[1] that of twice its frequency,
    // and so on.
    explicit WaveTable(const std::vector<float>& harmonics) {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            const double p = static_cast<double>(i) / table_.size();
            double v = 0.0;
            for (std::size_t h = 0; h < harmonics.size(); ++h) v += harmonics[h] * std::sin(kTau * (h + 1) * p);
            table_[i] = static_cast<float>(v);
        }
    }
    float at(double phase) const {
        const double p = (phase - std::floor(phase)) * table_.size();
        // The modulo catches a fraction that rounds up to 1, which would index one past the table.
        const auto i = static_cast<std::size_t>(p) % table_.size();
        const float f = static_cast<float>(p - std::floor(p));
        // Blends two neighbouring entries; entry 1023 blends with entry 0, since the table is one
        // closed period.
        return table_[i] + (table_[(i + 1) % table_.size()] - table_[i]) * f;
    }

private:
    std::array<float, 1024> table_{};
};

// Frequencies of looping drones complete whole cycles over the loop, so it
// closes without a step.
void drone(Track& tr, const WaveTable& table, double freq, float amp, const std::function<float(double)>& gainAt) {
    for (std::size_t i = 0; i < tr.frames(); ++i) {
        const double t = static_cast<double>(i) / tr.rate();
        tr.add(i, amp * gainAt(t) * table.at(freq * t));
    }
}

// Adds a delayed copy (one echo).
void echo(Track& tr, double delay, float gain) {
    auto& x = tr.left();
    const std::size_t d = tr.frame(delay);
    // Runs from the end backwards so that x[i - d] is still the dry sample; forwards, each echo
    // would be echoed again. Only the left channel is changed, which is all a mono track has.
    for (std::size_t i = x.size(); i-- > d;) x[i] += gain * x[i - d];
}

// Band-pass biquad (constant peak gain), for the formants of the radio voice.
class BandPass {
public:
    // Sets the coefficients but keeps the history, so a recipe can retune the filter while it
    // runs. A higher q gives a narrower band. Dividing by a0 here saves run() a division per
    // sample.
    void tune(double freq, double q, int rate) {
        const double w = kTau * freq / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0_ = alpha / a0;
        b2_ = -alpha / a0;
        a1_ = -2.0 * std::cos(w) / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    float run(float x) {
        // The previous input x1_ has no term of its own, as its coefficient is zero in this kind
        // of filter; it is kept to become x2_.
        const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }

private:
    double b0_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// ---------------------------------------------------------------- recipes

// The length and layout of each sound but the radio chirps (whose length
// follows from their syllables): what a clip is known by before it is made.
struct Shape {
    const char* name;
    double seconds;
    // Decides whether writes past the end wrap and whether pcm() fades the end. recipes() states
    // the same flag again for its callers, so the two must agree.
    bool loop;
    bool stereo;
};
constexpr Shape kShapes[] = {
    {"shot", 0.4, false, false},
    {"sniper_shot", 1.0, false, false},
    {"grenade_blast", 1.8, false, false},
    {"knife", 0.3, false, false},
    {"click", 0.05, false, false},
    {"level_complete", 1.6, false, false},
    {"level_fail", 1.6, false, false},
    {"menu_music", 4.0, true, true},
    {"mission_music", 4.0, true, false},
    {"aircraft_drone", 3.0, true, false},
    {"wind", 4.0, true, false},
    {"engine", 2.0, true, false},
    {"parachute_open", 1.3, false, false},
    {"landing_rustle", 1.1, false, false},
    {"chest_swoosh", 1.1, false, false},
    {"weapon_reload", 0.8, false, false},
};

const Shape* shapeOf(const std::string& name) {
    for (const Shape& s : kShapes)
        if (name == s.name) return &s;
    return nullptr;
}

Track track(int rate, const std::string& name) {
    // The name must have a row in kShapes, as the lookup is not checked here. The radio chirps
    // have none and build their Track directly.
    const Shape& s = *shapeOf(name);
    return Track(rate, s.seconds, s.loop, s.stereo);
}


std::vector<std::int16_t> shot(int rate) {
    Track tr = track(rate, "shot");
    Noise rng(11);
    // Three layers start together: a noise burst that falls to about a tenth in 0.1 s, a 20 ms
    // crack and a dropping thump.
    noise(tr, rng, 0.0, 0.4, 0.9f, {22.0, 0.6f});
    noise(tr, rng, 0.0, 0.02, 0.6f, {150.0, 1.0f});
    sweep(tr, 0.0, 0.25, 160.0, 45.0, 0.9f, 14.0);
    return tr.pcm();
}

std::vector<std::int16_t> sniperShot(int rate) {
    Track tr = track(rate, "sniper_shot");
    Noise rng(12);
    noise(tr, rng, 0.0, 0.03, 1.0f, {120.0, 0.9f});
    sweep(tr, 0.0, 0.6, 110.0, 40.0, 1.0f, 6.0);
    noise(tr, rng, 0.0, 1.0, 0.35f, {4.0, 0.15f});
    // Comes after the layers, so all three are repeated 0.2 s later at 0.3 of their level.
    echo(tr, 0.2, 0.3f);
    return tr.pcm();
}

std::vector<std::int16_t> grenadeBlast(int rate) {
    Track tr = track(rate, "grenade_blast");
    Noise rng(13);
    // The `false` is the default for highpass, spelled out to reach the slower attack behind it.
    noise(tr, rng, 0.0, 1.8, 1.0f, {2.5, 0.04f, false, 0.005});
    sweep(tr, 0.0, 1.2, 70.0, 28.0, 1.0f, 3.0);
    // Forty crackles of 12 ms at random places in the first second. Their starts come from the
    // same generator as the noise, so changing one crackle's length changes those after it.
    for (int i = 0; i < 40; ++i) noise(tr, rng, rng.range(0.02f, 1.0f), 0.012, 0.3f, {200.0, 0.7f});
    return tr.pcm();
}

std::vector<std::int16_t> knife(int rate) {
    Track tr = track(rate, "knife");
    const double length = tr.seconds();
    Noise rng(14);
    BandPass band;
    // The band's centre climbs from 700 to 4200 Hz, passing about 1715 halfway. Retuning every 32
    // frames, about 1.5 ms at 22050 Hz, avoids working out the coefficients for each sample.
    for (std::size_t i = 0; i < tr.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // A band of noise sweeping up as the blade passes.
        if (i % 32 == 0) band.tune(700.0 * std::pow(6.0, t / length), 2.0, rate);
        // Half a sine cycle over the whole sound, squared below: silent at both ends and full in
        // the middle.
        const float s = static_cast<float>(std::sin(kTau * 0.5 * t / length));
        tr.add(i, s * s * band.run(rng.next()));
    }
    return tr.pcm();
}

std::vector<std::int16_t> click(int rate) {
    Track tr = track(rate, "click");
    Noise rng(15);
    tone(tr, 0.0, 0.05, 1800.0, 0.8f, Wave::Sine, {0.0005, 110.0, 0.005});
    noise(tr, rng, 0.0, 0.004, 0.4f, {0.0, 1.0f});
    return tr.pcm();
}

std::vector<std::int16_t> levelComplete(int rate) {
    Track tr = track(rate, "level_complete");
    const int notes[] = {72, 76, 79};
    // C, E and G start 0.13 s apart and last 0.16 s, so each overlaps the next a little. The high
    // C follows at 0.39 s, where a fourth step would fall.
    for (int i = 0; i < 3; ++i) tone(tr, 0.13 * i, 0.16, midi(notes[i]), 0.5f, Wave::SoftSquare, {0.005, 3.0, 0.03});
    tone(tr, 0.39, 1.2, midi(84), 0.5f, Wave::SoftSquare, {0.005, 2.0, 0.2});
    tone(tr, 0.39, 1.2, midi(79), 0.3f, Wave::Triangle, {0.01, 2.0, 0.2});
    return tr.pcm();
}

std::vector<std::int16_t> levelFail(int rate) {
    Track tr = track(rate, "level_fail");
    const int notes[] = {67, 66, 65};
    // Steps down by semitones, G, F sharp, F, to the E at 0.9 s, which is doubled an octave below
    // and fills the track to its end.
    for (int i = 0; i < 3; ++i) tone(tr, 0.3 * i, 0.32, midi(notes[i]), 0.5f, Wave::Triangle, {0.01, 1.5, 0.04});
    tone(tr, 0.9, 0.7, midi(64), 0.5f, Wave::Triangle, {0.01, 1.5, 0.2});
    tone(tr, 0.9, 0.7, midi(52), 0.3f, Wave::Sine, {0.01, 1.5, 0.2});
    return tr.pcm();
}

std::vector<std::int16_t> menuMusic(int rate) {
    Track tr = track(rate, "menu_music");
    // Am, F, C, G: one bar each; the pad rings into the next bar (and round the loop).
    const int pads[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
    // The roots of the four chords: A, F, C and G.
    const int bass[4] = {45, 41, 48, 43};
    // Indexes into the bar's pad notes, up and back. Raised an octave by the + 12 below, the first
    // bar plays 69, 72, 76, 72.
    const int arp[4] = {0, 1, 2, 1};
    for (int bar = 0; bar < 4; ++bar) {
        const double at = bar * 1.0;
        // The pad leans left and the arpeggio right, with the bass in the middle.
        for (int n : pads[bar]) tone(tr, at, 1.15, midi(n), 0.12f, Wave::Triangle, {0.15, 0.5, 0.3}, -0.4f);
        tone(tr, at, 0.95, midi(bass[bar]), 0.35f, Wave::Sine, {0.01, 1.0, 0.1});
        for (int k = 0; k < 4; ++k)
            tone(tr, at + 0.25 * k, 0.24, midi(pads[bar][arp[k]] + 12), 0.1f, Wave::SoftSquare, {0.005, 6.0, 0.03},
                 0.5f);
    }
    return tr.pcm();
}

std::vector<std::int16_t> missionMusic(int rate) {
    Track tr = track(rate, "mission_music");
    Noise rng(16);
    // Eight beats half a second apart fill the 4 s loop, with a kick on each and a snare-like hit
    // on every second one.
    for (int beat = 0; beat < 8; ++beat) {
        const double at = beat * 0.5;
        sweep(tr, at, 0.3, 140.0, 45.0, 0.9f, 14.0);
        if (beat % 2 == 1) {
            noise(tr, rng, at, 0.2, 0.45f, {18.0, 0.5f});
            tone(tr, at, 0.1, 190.0, 0.2f, Wave::Sine, {0.001, 25.0, 0.01});
        }
    }
    for (int e = 0; e < 16; ++e) noise(tr, rng, e * 0.25, 0.05, 0.15f, {70.0, 0.3f, true});
    // One note per quarter second, sixteen to the loop. Note 38 is a low D of about 73 Hz; each
    // lasts 0.24 s, which leaves a small gap before the next.
    const int line[16] = {38, 38, 50, 38, 41, 38, 48, 38, 36, 36, 48, 36, 40, 41, 43, 45};
    for (int e = 0; e < 16; ++e) tone(tr, e * 0.25, 0.24, midi(line[e]), 0.25f, Wave::SoftSquare, {0.005, 8.0, 0.03});
    return tr.pcm();
}

std::vector<std::int16_t> aircraftDrone(int rate) {
    Track tr = track(rate, "aircraft_drone");
    const double length = tr.seconds();
    Noise rng(17);
    const WaveTable engine({1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.16f});
    // One slow swell between 0.85 and 1.15. Dividing by the loop's length makes it end where it
    // began.
    auto throb = [&](double t) { return static_cast<float>(1.0 + 0.15 * std::sin(kTau * t / length)); };
    // 80 and 82 Hz: two engines beating twice a second.
    drone(tr, engine, 80.0, 0.5f, throb);
    // Over the 3 s loop the two drones run 240 and 246 whole cycles; a new pitch or loop length
    // has to keep such counts whole.
    drone(tr, engine, 82.0, 0.35f, throb);
    loopNoise(tr, rng, 0.5f, [](double) { return 0.05f; }, [](double) { return 1.0f; });
    return tr.pcm();
}

std::vector<std::int16_t> wind(int rate) {
    Track tr = track(rate, "wind");
    const double length = tr.seconds();
    Noise rng(18);
    loopNoise(
        tr, rng, 1.0f,
        [&](double t) { return static_cast<float>(0.02 + 0.03 * (0.5 + 0.5 * std::sin(kTau * t / length))); },
        [&](double t) {
            // The sum cannot fall below 0.55 - 0.3 - 0.15 = 0.1, so the wind does not die out. The
            // swells run one and two whole cycles per loop, and the offset of 1.0 just shifts
            // where the first begins.
            return static_cast<float>(0.55 + 0.3 * std::sin(kTau * t / length + 1.0) +
                                      0.15 * std::sin(kTau * 2.0 * t / length));
        });
    return tr.pcm();
}

std::vector<std::int16_t> engine(int rate) {
    Track tr = track(rate, "engine");
    Noise rng(19);
    const WaveTable saw({1.0f, 0.5f, 0.33f, 0.25f, 0.2f, 0.17f, 0.14f, 0.125f});
    // The 55 Hz tone and its 25 Hz flutter make 110 and 50 whole cycles in 2 s, so the loop
    // closes.
    drone(tr, saw, 55.0, 0.6f, [](double t) { return static_cast<float>(1.0 + 0.3 * std::sin(kTau * 25.0 * t)); });
    loopNoise(tr, rng, 0.4f, [](double) { return 0.1f; }, [](double) { return 1.0f; });
    return tr.pcm();
}

// A canopy coming out of its bag: fabric flapping faster and louder as the
// air takes it, then the deep whump of the canopy filling.
std::vector<std::int16_t> parachuteOpen(int rate) {
    Track tr = track(rate, "parachute_open");
    Noise rng(20);
    double phase = 0.0;
    float low = 0.0f;
    for (std::size_t i = 0; i < tr.frame(0.55); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The flap rate climbs from 9 to 25.5 a second over 0.55 s; summing it keeps the flaps
        // continuous as it changes.
        phase += (9.0 + 30.0 * t) / rate;
        // The cube narrows each swing into a slap: a level of 0.5 drops to 0.125 while the top
        // stays at 1.
        const float flap = static_cast<float>(std::pow(0.5 + 0.5 * std::sin(kTau * phase), 3.0));
        low += 0.25f * (rng.next() - low);
        tr.add(i, static_cast<float>(0.25 + 0.9 * t) * flap * low);
    }
    // Starts 0.05 s before the flapping ends, so no gap opens between them.
    sweep(tr, 0.5, 0.7, 95.0, 38.0, 1.0f, 5.0);
    noise(tr, rng, 0.5, 0.8, 0.55f, {5.0, 0.06f, false, 0.01});
    return tr.pcm();
}

// Boots on the ground and the canopy settling on top: a soft thud and a
// rustle of cloth that dies away.
std::vector<std::int16_t> landingRustle(int rate) {
    Track tr = track(rate, "landing_rustle");
    Noise rng(21);
    sweep(tr, 0.0, 0.35, 90.0, 40.0, 0.9f, 10.0);
    noise(tr, rng, 0.0, 0.08, 0.5f, {40.0, 0.2f});
    for (int i = 0; i < 14; ++i) {
        const float at = rng.range(0.08f, 0.9f);
        // A later rustle is also quieter: one at 0.1 s has an amplitude of 0.315, one at 0.8 s
        // only 0.07.
        noise(tr, rng, at, 0.09, 0.35f * (1.0f - at), {25.0, 0.35f, true, 0.01});
    }
    noise(tr, rng, 0.1, 1.0, 0.2f, {3.5, 0.12f, false, 0.05});
    return tr.pcm();
}

// Garbled speech over a radio: a buzz shaped by two formants per syllable,
// band-limited, with squelch at both ends.
struct Syllable {
    // start and length are in seconds, pitch and the two formant centres f1 and f2 in Hz. glide is
    // the share by which the pitch has changed at the end: -0.2 takes 160 Hz down to about 128.
    double start, length, pitch, glide, f1, f2;
};
struct RadioPlan {
    Noise rng;  // as the plan left it: the sound goes on drawing from it
    std::vector<Syllable> syllables;
    double length = 0.0;
};

// layout() and radio() both run this, and the same n gives the same draws, so the length announced
// and the length made agree.
RadioPlan radioPlan(int n) {
    RadioPlan p{Noise(100u + static_cast<std::uint32_t>(n)), {}, 0.0};
    double at = 0.07;
    // n = 1 gives 5 syllables, 2 gives 4 and 3 gives 3.
    const int count = 3 + (n * 2) % 3;
    for (int i = 0; i < count; ++i) {
        // A braced list is evaluated from left to right, unlike function arguments, so each draw
        // goes to the same field on any compiler.
        Syllable s{at, p.rng.range(0.08f, 0.16f), p.rng.range(140.0f, 200.0f), p.rng.range(-0.2f, 0.2f),
                   p.rng.range(350.0f, 800.0f), p.rng.range(1000.0f, 2200.0f)};
        p.syllables.push_back(s);
        at += s.length + p.rng.range(0.02f, 0.05f);
    }
    p.length = at + 0.08;
    return p;
}

std::vector<std::int16_t> radio(int rate, int n) {
    RadioPlan p = radioPlan(n);
    Noise& rng = p.rng;
    const std::vector<Syllable>& plan = p.syllables;
    const double length = p.length;
    Track tr(rate, length, false, false);
    noise(tr, rng, 0.0, 0.05, 0.3f, {30.0, 0.3f, true});
    // The plan leaves at least 0.1 s after the last syllable, so this closing burst does not cover
    // speech.
    noise(tr, rng, length - 0.07, 0.06, 0.3f, {30.0, 0.3f, true});
    noise(tr, rng, 0.05, length - 0.12, 0.03f, {0.0, 1.0f});
    for (const auto& s : plan) {
        // New filters for each syllable, so none starts with the ringing of the one before.
        BandPass low, high;
        low.tune(s.f1, 5.0, rate);
        high.tune(s.f2, 6.0, rate);
        double phase = 0.0;
        const std::size_t first = tr.frame(s.start);
        const std::size_t frames = static_cast<std::size_t>(s.length * rate);
        for (std::size_t k = 0; k < frames; ++k) {
            const double x = static_cast<double>(k) / static_cast<double>(frames);
            phase += s.pitch * (1.0 + s.glide * x) / rate;
            // A sawtooth from -1 to 1, rich in harmonics for the two filters to pick from.
            const float buzz = static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0);
            const float shape = static_cast<float>(std::sin(kTau * 0.5 * x));
            const float v = low.run(buzz) + 0.7f * high.run(buzz);
            // tanh bends the peaks into -1 to 1, which gives the overdriven radio sound. As shape
            // is inside it, the loud middle of a syllable distorts more than its ends.
            tr.add(first + k, static_cast<float>(std::tanh(3.0 * shape * v)));
        }
    }
    return tr.pcm();
}

// The reward chest's lid: a wooden creak under a rising whoosh, then a sparkle.
std::vector<std::int16_t> chestSwoosh(int rate) {
    Track tr = track(rate, "chest_swoosh");
    Noise rng(16);
    BandPass band;
    for (std::size_t i = 0; i < tr.frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Climbs from 300 to 2400 Hz in 0.6 s; the minimum then holds it there.
        if (i % 32 == 0) band.tune(300.0 * std::pow(8.0, std::min(t / 0.6, 1.0)), 1.5, rate);
        // Full at 0.4 s and back to silence at 0.8 s. Without the minimum the squared sine would
        // swell a second time.
        const float s = static_cast<float>(std::sin(kTau * 0.5 * std::min(t / 0.8, 1.0)));
        tr.add(i, 0.8f * s * s * band.run(rng.next()));
    }
    sweep(tr, 0.0, 0.35, 140.0, 90.0, 0.35f, 5.0);
    // Four notes three semitones apart. The last starts at 0.72 s and would ring until 1.22, so
    // the track's end at 1.1 s cuts it and the fade in pcm() softens the cut.
    for (int k = 0; k < 4; ++k)
        tone(tr, 0.45 + 0.09 * k, 0.5, midi(84 + 3 * k), 0.18f, Wave::Sine, {0.002, 7.0, 0.05});
    return tr.pcm();
}

// A rifle made ready: the magazine seated, the slide pulled back and let go.
std::vector<std::int16_t> weaponReload(int rate) {
    Track tr = track(rate, "weapon_reload");
    Noise rng(17);
    // Both clicks, here and at 0.56 s, pair a noise burst for the edge with a short tone for the
    // ring of metal.
    noise(tr, rng, 0.02, 0.05, 0.8f, {60.0, 0.5f});
    tone(tr, 0.02, 0.06, 950.0, 0.4f, Wave::Triangle, {0.001, 60.0, 0.01});
    noise(tr, rng, 0.32, 0.12, 0.5f, {18.0, 0.35f, true});
    noise(tr, rng, 0.56, 0.04, 1.0f, {90.0, 0.8f});
    tone(tr, 0.56, 0.08, 1400.0, 0.45f, Wave::Triangle, {0.0005, 50.0, 0.01});
    sweep(tr, 0.56, 0.1, 220.0, 120.0, 0.4f, 30.0);
    return tr.pcm();
}

}  // namespace

// A name added here also needs a branch in pcm() and, unless it is a radio chirp, a row in
// kShapes.
const std::vector<Recipe>& recipes() {
    static const std::vector<Recipe> all = {
        {"shot", false},           {"sniper_shot", false},    {"grenade_blast", false}, {"knife", false},
        {"click", false},          {"level_complete", false}, {"level_fail", false},    {"menu_music", true},
        {"mission_music", true},   {"aircraft_drone", true},  {"wind", true},           {"engine", true},
        {"radio_1", false},        {"radio_2", false},        {"radio_3", false},
        {"parachute_open", false}, {"landing_rustle", false},
        {"chest_swoosh", false},   {"weapon_reload", false},
    };
    return all;
}

namespace {
// make() and describe() come here after layout() has accepted the name. A name with a row in
// kShapes but no branch here would give a deferred clip of pure silence.
std::vector<std::int16_t> pcm(const std::string& name, int rate) {
    if (name == "shot") return shot(rate);
    if (name == "sniper_shot") return sniperShot(rate);
    if (name == "grenade_blast") return grenadeBlast(rate);
    if (name == "knife") return knife(rate);
    if (name == "click") return click(rate);
    if (name == "level_complete") return levelComplete(rate);
    if (name == "level_fail") return levelFail(rate);
    if (name == "menu_music") return menuMusic(rate);
    if (name == "mission_music") return missionMusic(rate);
    if (name == "aircraft_drone") return aircraftDrone(rate);
    if (name == "wind") return wind(rate);
    if (name == "engine") return engine(rate);
    if (name == "radio_1") return radio(rate, 1);
    if (name == "radio_2") return radio(rate, 2);
    if (name == "radio_3") return radio(rate, 3);
    if (name == "parachute_open") return parachuteOpen(rate);
    if (name == "landing_rustle") return landingRustle(rate);
    if (name == "chest_swoosh") return chestSwoosh(rate);
    if (name == "weapon_reload") return weaponReload(rate);
    return {};
}
}  // namespace

// Leaves `out` untouched when it returns false.
bool layout(const std::string& name, int rate, Layout& out) {
    if (const Shape* s = shapeOf(name)) {
        out = {s->stereo ? 2 : 1, static_cast<int>(Track::frameCount(s->seconds, rate))};
        return true;
    }
    for (int n = 1; n <= 3; ++n) {
        if (name != "radio_" + std::to_string(n)) continue;
        // Builds the syllable plan just for its length; no samples are made.
        out = {1, static_cast<int>(Track::frameCount(radioPlan(n).length, rate))};
        return true;
    }
    return false;
}

std::shared_ptr<const AudioClip> make(const std::string& name, int rate) {
    Layout l;
    if (!layout(name, rate, l)) return nullptr;
    // The channel count matches the interleaving of the samples because layout() and track() read
    // the same row of kShapes.
    return AudioClip::create(name, l.channels, rate, pcm(name, rate));
}

std::shared_ptr<const AudioClip> describe(const std::string& name, int rate) {
    Layout l;
    if (!layout(name, rate, l)) return nullptr;
    // Captures copies of the name and rate, as the function may run long after this call has
    // returned, and on another thread.
    return AudioClip::deferred(name, l.channels, rate, l.frames, [name, rate] { return pcm(name, rate); });
}

}  // namespace pd::synth
