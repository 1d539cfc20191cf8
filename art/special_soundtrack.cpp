#include "art/special_soundtrack.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace game {

namespace {

constexpr int kRate = 22050;
constexpr double kTwoPi = 6.283185307179586;

/// A fixed generator: the soundtrack is the same on every run, whatever the
/// game's own seed.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed * 747796405u + 2891336453u) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ >> 8) / 8388608.0f - 1.0f;  // -1 to 1
    }

private:
    std::uint32_t state_;
};

/// Sine from a table: the pieces take tens of millions of oscillator steps.
float sine(double phase) {
    constexpr int kSize = 4096;
    static const std::vector<float> table = [] {
        std::vector<float> t(kSize + 1);
        for (int i = 0; i <= kSize; ++i) t[std::size_t(i)] = float(std::sin(kTwoPi * i / kSize));
        return t;
    }();
    double x = (phase - std::floor(phase)) * kSize;
    auto i = std::size_t(x);
    float f = float(x - double(i));
    return table[i] + (table[i + 1] - table[i]) * f;
}

double hertz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

class Piece {
public:
    explicit Piece(std::uint32_t seed)
        : mix_(std::size_t(kSpecialPieceSeconds * kRate), 0.0f), noise_(seed) {}

    /// A plucked string (Karplus-Strong): a burst of noise in a delay line as
    /// long as one period, averaged on every pass so the high partials die first.
    void pluck(double start, double seconds, int midi, float gain) {
        auto period = std::size_t(std::max(2.0, kRate / hertz(midi)));
        std::vector<float> line(period);
        for (float& s : line) s = noise_.next();
        std::size_t at = 0;
        forEachSample(start, seconds, [&](double t) {
            std::size_t next = (at + 1) % period;
            float out = line[at];
            line[at] = 0.497f * (line[at] + line[next]);
            at = next;
            return gain * out * float(fadeOut(t, seconds, 0.05));
        });
    }

    /// Two-operator FM: `ratio` sets the timbre (1 brass, 3.5 bells), the index
    /// falls from `brightness` to a third of it as the note goes on.
    void fm(double start, double seconds, int midi, float gain, double ratio, double brightness,
            double attack, double vibrato = 0.0) {
        double f = hertz(midi);
        double carrier = 0.0, modulator = 0.0;
        forEachSample(start, seconds, [&](double t) {
            double wobble = 1.0 + vibrato * sine(5.5 * t) * std::min(1.0, t);
            carrier += f * wobble / kRate;
            modulator += f * ratio * wobble / kRate;
            double index = brightness * (0.33 + 0.67 * std::exp(-3.0 * t / seconds));
            float env = float(std::min(1.0, t / attack) * fadeOut(t, seconds, 0.25 * seconds));
            return gain * env * sine(carrier + index * sine(modulator) / kTwoPi);
        });
    }

    /// A frame drum: a low thump that falls in pitch, with a slap of noise.
    void drum(double start, float gain) {
        double phase = 0.0;
        forEachSample(start, 0.35, [&](double t) {
            phase += (70.0 + 90.0 * std::exp(-30.0 * t)) / kRate;
            float body = sine(phase) * float(std::exp(-9.0 * t));
            float slap = noise_.next() * float(std::exp(-60.0 * t)) * 0.3f;
            return gain * (body + slap);
        });
    }

    /// The jingles of a tambourine: noise with its low end taken off, in a short
    /// rattle.
    void jingle(double start, float gain) {
        float last = 0.0f;
        forEachSample(start, 0.12, [&](double t) {
            float n = noise_.next();
            float high = n - last;
            last = n;
            return gain * high * float(std::exp(-35.0 * t) * (0.6 + 0.4 * sine(180.0 * t)));
        });
    }

    std::vector<std::int16_t> pcm() const {
        float peak = 1e-6f;
        for (float s : mix_) peak = std::max(peak, std::fabs(s));
        std::vector<std::int16_t> out(mix_.size());
        const double edge = 0.4 * kRate;
        for (std::size_t i = 0; i < mix_.size(); ++i) {
            double fade = std::min({1.0, double(i) / edge, double(mix_.size() - i) / edge});
            out[i] = std::int16_t(mix_[i] / peak * 0.85f * float(fade) * 32767.0f);
        }
        return out;
    }

private:
    static double fadeOut(double t, double seconds, double release) {
        return std::clamp((seconds - t) / std::max(release, 1e-3), 0.0, 1.0);
    }

    template <class F>
    void forEachSample(double start, double seconds, F&& sample) {
        auto first = std::size_t(std::max(0.0, start) * kRate);
        auto count = std::size_t(seconds * kRate);
        for (std::size_t i = 0; i < count && first + i < mix_.size(); ++i)
            mix_[first + i] += sample(double(i) / kRate);
    }

    std::vector<float> mix_;
    Noise noise_;
};

/// One piece's character: pace, key and which parts play.
struct Arrangement {
    double barsPerMinute;  ///< bars of six eighths
    int root;              ///< MIDI note of the key
    bool lead, bells, drums, drone;
    int pluckEvery;  ///< eighths between plucks
};

constexpr Arrangement kArrangements[5] = {
    {22.0, 50, false, true, false, true, 1},  // dawn: bells and strings over the drone
    {28.0, 52, true, false, true, true, 1},   // the march
    {36.0, 48, true, false, true, false, 1},  // the chase, quick and bare
    {20.0, 53, false, true, false, true, 2},  // the vigil, slow bells
    {30.0, 50, true, true, true, true, 1},    // the last stand, everything at once
};

// The key is the Phrygian dominant, whose lowered second and raised third give
// the pieces their colour; the chords move from the home chord to the one a
// half step above and back, then down a whole step.
constexpr int kScale[7] = {0, 1, 4, 5, 7, 8, 10};
constexpr int kChords[4] = {0, 1, 0, 6};
constexpr int kArpeggio[6] = {0, 2, 4, 7, 4, 2};

int note(int root, int degree) {
    int octave = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
    int step = degree - octave * 7;
    return root + kScale[step] + 12 * octave;
}

std::vector<std::int16_t> compose(int number) {
    const Arrangement& a = kArrangements[number];
    Piece piece(std::uint32_t(number + 1) * 977u);
    Noise melody(std::uint32_t(number + 11));
    const double bar = 60.0 / a.barsPerMinute;
    const double eighth = bar / 6.0;
    const int bars = int(kSpecialPieceSeconds / bar) + 1;
    int tune = 7;  // the lead's degree, wandering stepwise
    for (int b = 0; b < bars; ++b) {
        const double at = b * bar;
        const int chord = kChords[b % 4];
        if (a.drone) {
            piece.fm(at, bar * 1.05, note(a.root - 12, chord), 0.10f, 1.0, 0.6, 0.4);
            piece.fm(at, bar * 1.05, note(a.root - 12, chord + 4), 0.06f, 1.0, 0.4, 0.4);
        }
        for (int e = 0; e < 6; e += a.pluckEvery)
            piece.pluck(at + e * eighth, eighth * 1.8, note(a.root + 12, chord + kArpeggio[e]),
                        e == 0 ? 0.30f : 0.20f);
        if (a.bells)
            for (int beat = 0; beat < 2; ++beat)
                piece.fm(at + beat * 3 * eighth, eighth * 5,
                         note(a.root + 24, chord + 2 * beat + 4), 0.10f, 3.5, 2.5, 0.005);
        if (a.lead) {
            // Long-short in each half bar: the lilt of six-eight.
            for (int half = 0; half < 2; ++half) {
                tune += melody.next() > 0.0f ? 1 : -1;
                tune = std::clamp(tune, 4, 11);
                piece.fm(at + half * 3 * eighth, eighth * 2, note(a.root + 12, chord + tune), 0.16f,
                         1.0, 3.0, 0.03, 0.006);
                piece.fm(at + (half * 3 + 2) * eighth, eighth, note(a.root + 12, chord + tune + 1),
                         0.12f, 1.0, 2.5, 0.02, 0.006);
            }
        }
        if (a.drums) {
            piece.drum(at, 0.45f);
            piece.drum(at + 3 * eighth, 0.30f);
            for (int e : {2, 5}) piece.jingle(at + e * eighth, 0.18f);
        }
    }
    return piece.pcm();
}

std::shared_ptr<engine::AudioClip> pieceClip(int number) {
    return engine::AudioClip::rendered(fmt::format("special:{}", number + 1), kRate, 1,
                                       kSpecialPieceSeconds, [number] { return compose(number); });
}

}  // namespace

const std::array<std::shared_ptr<engine::AudioClip>, 5>& specialSoundtrack() {
    // Shared, so each piece is rendered at most once in a run, the first time it plays.
    static const std::array<std::shared_ptr<engine::AudioClip>, 5> pieces = {
        pieceClip(0), pieceClip(1), pieceClip(2), pieceClip(3), pieceClip(4)};
    return pieces;
}

}  // namespace game
