/*
 * Composes a piece of music from a track number and returns it as MP3 bytes. musicTrackMp3() picks
 * a Style, draws tempo, key and chords from a Random seeded with the number, and mixes notes bar
 * by bar into a Track; pcm() levels the mix and encodeMp3() compresses it. One generator serves
 * both the composing and the noise samples, so the order and number of draws shape the result: an
 * extra draw changes what follows.
 */
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "server/content_pack.h"

namespace server {

namespace {

constexpr int sampleRate = 44100;
constexpr float twoPi = 6.2831853f;

/// Small deterministic generator, so a pack made twice sounds the same.
class Random {
public:
    // This generator can't leave a state of zero, and the + 1 keeps seed 0 from starting there.
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uses the upper 24 bits, as many as a float holds exactly, so the result stays below 1.
    float unit() { return static_cast<float>(next() >> 8) / 16777216.0f; }
    // n must be above zero; the result runs from 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    std::uint32_t state_;
};

enum class Wave { sine, square, saw, triangle, pulse, noise };

// Phase counts whole cycles, and just its fraction matters. Noise ignores the phase and takes one
// number from the generator per sample.
float oscillator(Wave wave, float phase, Random& noise) {
    const float p = phase - std::floor(phase);
    switch (wave) {
        case Wave::sine:
            return std::sin(twoPi * p);
        case Wave::square:
            return p < 0.5f ? 0.6f : -0.6f;
        case Wave::saw:
            return (2 * p - 1) * 0.6f;
        case Wave::triangle:
            // Rises from -1 at p = 0 to 1 at p = 0.5 and falls back to -1.
            return p < 0.5f ? 4 * p - 1 : 3 - 4 * p;
        case Wave::pulse:
            return p < 0.125f ? 0.6f : -0.6f;
        case Wave::noise:
            return noise.unit() * 2 - 1;
    }
    return 0;
}

// Note 69 is 440 Hz and 12 steps double the frequency, so 57 is 220 Hz.
float midiToHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

struct Voice {
    Wave wave;
    float attack, release;  // seconds
    float gain;
    float pitchDrop = 0;  // octaves fallen over the note, for drums
};

class Track {
public:
    explicit Track(int seconds) : samples_(static_cast<std::size_t>(seconds * sampleRate), 0.0f) {}

    // Adds a note to what is already in the buffer, so notes may overlap. The release comes on top
    // of `length` and may sound into the next note; whatever passes the end of the track is
    // dropped. `start` must not be negative, as it becomes an unsigned index.
    void note(const Voice& v, float start, float length, float midi, Random& noise) {
        const auto first = static_cast<std::size_t>(start * sampleRate);
        const auto count = static_cast<std::size_t>((length + v.release) * sampleRate);
        const float hz = midiToHz(midi);
        float phase = 0;
        for (std::size_t i = 0; i < count && first + i < samples_.size(); ++i) {
            const float t = static_cast<float>(i) / sampleRate;
            // Linear attack, then a linear release once t passes `length`. The 0.001 floors avoid
            // dividing by zero.
            float env = std::min(1.0f, t / std::max(v.attack, 0.001f));
            if (t > length) env *= std::max(0.0f, 1 - (t - length) / std::max(v.release, 0.001f));
            const float f = hz * std::pow(2.0f, -v.pitchDrop * t / (length + v.release));
            // The phase is summed step by step because the frequency may fall during the note;
            // computing it from t and f would bend the pitch wrongly.
            phase += f / sampleRate;
            samples_[first + i] += v.gain * env * oscillator(v.wave, phase, noise);
        }
    }

    /// Normalised, with a short fade at both ends so no track starts or stops with a click.
    std::vector<short> pcm() const {
        // Starts just above zero so that a silent track does not divide by zero.
        float peak = 1e-6f;
        for (float s : samples_) peak = std::max(peak, std::fabs(s));
        std::vector<short> out(samples_.size());
        const float fade = 1.5f * sampleRate;
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            const float edge = std::min({1.0f, static_cast<float>(i) / fade,
                                         static_cast<float>(samples_.size() - i) / fade});
            // The loudest sample lands at 0.8 of full scale, about 26213, unless a fade lowers it,
            // so the cast to short cannot overflow.
            out[i] = static_cast<short>(samples_[i] / peak * 0.8f * edge * 32767);
        }
        return out;
    }

    float seconds() const { return static_cast<float>(samples_.size()) / sampleRate; }

private:
    std::vector<float> samples_;
};

/// One group's sound: tempo, scale, instruments and how busy the parts are.
struct Style {
    float bpmLow, bpmHigh;
    bool minor;
    Voice pad, bass, lead;
    // Also sets the bass rhythm in musicTrackMp3(): eighths with drums, half bars without.
    bool drums;
    // A larger value means fewer notes. It is a loop step, so it must be at least 1.
    int leadDensity;  // sixteenths between lead notes
};

// Tracks 1 to 5 use the first entry, 6 to 10 the second, and so on. The voices leave out
// pitchDrop, which then stays 0.
const Style styles[4] = {
    // Calm: slow sine pads and a soft bell line.
    {68,
     80,
     false,
     {Wave::sine, 1.2f, 1.5f, 0.22f},
     {Wave::sine, 0.05f, 0.6f, 0.25f},
     {Wave::triangle, 0.01f, 0.8f, 0.15f},
     false,
     4},
    // Drive: square bass in eighths, saw lead, four-on-the-floor kick.
    {124,
     138,
     false,
     {Wave::saw, 0.3f, 0.4f, 0.08f},
     {Wave::square, 0.005f, 0.08f, 0.25f},
     {Wave::saw, 0.01f, 0.15f, 0.14f},
     true,
     2},
    // Dusk: minor key, triangle arpeggios over a low drone.
    {96,
     108,
     true,
     {Wave::triangle, 0.8f, 1.0f, 0.18f},
     {Wave::sine, 0.2f, 0.5f, 0.3f},
     {Wave::triangle, 0.005f, 0.2f, 0.16f},
     true,
     1},
    // Chip: fast thin pulses and noise drums.
    {148,
     162,
     false,
     {Wave::pulse, 0.01f, 0.05f, 0.07f},
     {Wave::triangle, 0.005f, 0.05f, 0.3f},
     {Wave::pulse, 0.002f, 0.05f, 0.13f},
     true,
     1},
};

std::string encodeMp3(const std::vector<short>& pcm) {
    // The deleter closes the encoder on the throwing paths too.
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame) throw std::runtime_error("lame_init failed");
    lame_set_num_channels(lame.get(), 1);
    lame_set_mode(lame.get(), MONO);
    lame_set_in_samplerate(lame.get(), sampleRate);
    lame_set_out_samplerate(lame.get(), sampleRate);
    lame_set_brate(lame.get(), 96);
    lame_set_quality(lame.get(), 7);
    // With the tag on, LAME puts a placeholder frame first that the caller has to fill in after
    // encoding.
    lame_set_bWriteVbrTag(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) throw std::runtime_error("lame_init_params failed");
    std::string out;
    // Room for LAME's worst case on one chunk, 1.25 bytes per sample plus 7200, here 17440 bytes.
    // It must grow along with `chunk`.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * 8192 + 7200));
    constexpr std::size_t chunk = 8192;
    for (std::size_t i = 0; i < pcm.size(); i += chunk) {
        const int n = static_cast<int>(std::min(chunk, pcm.size() - i));
        const int bytes = lame_encode_buffer(lame.get(), pcm.data() + i, nullptr, n, buffer.data(),
                                             static_cast<int>(buffer.size()));
        if (bytes < 0) throw std::runtime_error("MP3 encoding failed");
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(bytes));
    }
    // The encoder holds back samples between calls; without the flush the end of the track would
    // be lost.
    const int bytes = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (bytes < 0) throw std::runtime_error("MP3 encoding failed");
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(bytes));
    return out;
}

}  // namespace

int musicTrackSeconds(int number) {
    // Spread over 30..90 s, neighbours differing so a group is not all one length.
    return 30 + ((number - 1) * 7 % 20) * 3;
}

std::string musicTrackMp3(int number) {
    if (number < 1 || number > 20) throw std::out_of_range("music track number");
    const Style& style = styles[(number - 1) / 5];
    Random rnd(static_cast<std::uint32_t>(number));
    Track track(musicTrackSeconds(number));

    const float bpm = style.bpmLow + (style.bpmHigh - style.bpmLow) * rnd.unit();
    // Four sixteenths make a beat: 120 bpm gives 0.125 s, and a bar of 16 lasts 2 s.
    const float sixteenth = 60.0f / bpm / 4;
    const int root = 45 + rnd.below(7);  // A2 .. D#3
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11}, minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* scale = style.minor ? minor : major;
    static const int progressions[4][4] = {{0, 5, 3, 4}, {0, 3, 4, 3}, {0, 4, 5, 3}, {5, 3, 0, 4}};
    const int* progression = progressions[rnd.below(4)];
    // Turns a scale step into semitones, going up an octave every seven steps: in major, step 9 is
    // scale[2] + 12 = 16. d must not be negative.
    auto degree = [&](int d) { return scale[d % 7] + 12 * (d / 7); };

    // The extra bar covers the remainder at the end; Track::note() drops what does not fit.
    const int bars = static_cast<int>(track.seconds() / (sixteenth * 16)) + 1;
    // Falls two octaves in 0.22 s, from about 131 Hz at note 48 to about 33 Hz.
    const Voice kick{Wave::sine, 0.002f, 0.12f, 0.5f, 2.0f};
    const Voice hat{Wave::noise, 0.001f, 0.03f, 0.06f};
    for (int bar = 0; bar < bars; ++bar) {
        const float barStart = static_cast<float>(bar) * sixteenth * 16;
        const int chord = progression[bar % 4];
        // Pad: the chord's triad, held for the bar.
        for (int k = 0; k < 3; ++k) {
            // Every second scale step builds the triad: chord 0 in major gives steps 0, 2 and 4,
            // or 0, 4 and 7 semitones.
            track.note(style.pad, barStart, sixteenth * 15,
                       static_cast<float>(root + 12 + degree(chord + 2 * k)), rnd);
        }
        // Bass: the chord root on eighths (calm music: once per half bar).
        const int bassStep = style.drums ? 2 : 8;
        for (int s = 0; s < 16; s += bassStep) {
            track.note(style.bass, barStart + static_cast<float>(s) * sixteenth,
                       sixteenth * static_cast<float>(bassStep) * 0.8f,
                       static_cast<float>(root + degree(chord)), rnd);
        }
        // Lead: an arpeggio that wanders over the chord, resting now and then.
        for (int s = 0; s < 16; s += style.leadDensity) {
            // A rest still uses up this one draw.
            if (rnd.unit() < 0.2f) continue;
            const int d = chord + 2 * rnd.below(3) + 7 * rnd.below(2);
            track.note(style.lead, barStart + static_cast<float>(s) * sixteenth,
                       sixteenth * static_cast<float>(style.leadDensity) * 0.7f,
                       static_cast<float>(root + 24 + degree(d)), rnd);
        }
        if (style.drums) {
            for (int s = 0; s < 16; s += 4)
                track.note(kick, barStart + static_cast<float>(s) * sixteenth, 0.1f, 48, rnd);
            // Hats fall halfway between the kicks. Their noise draws from rnd for each sample, so
            // changing a hat's length also changes the lead in later bars.
            for (int s = 2; s < 16; s += 4)
                track.note(hat, barStart + static_cast<float>(s) * sixteenth, 0.02f, 90, rnd);
        }
    }
    return encodeMp3(track.pcm());
}

}  // namespace server
