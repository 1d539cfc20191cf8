#pragma once
/// @file Mixing what the audio sources play into one stereo stream. The main
/// thread tells the mixer each frame what plays; the device's thread pulls
/// samples. Neither touches the other's state except through the hand-over here.
/// Streamed clips are decoded a little ahead by `fill`, which the back end calls
/// once a frame: on a worker where it has threads, else between frames.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/stream.h"

namespace engine {

class World;

class Mixer {
public:
    /// A mixer for a device that plays `sampleRate` frames a second.
    explicit Mixer(int sampleRate = 48000) : rate_(sampleRate > 0 ? sampleRate : 48000) {}

    /// @brief Main thread, once a frame: takes over what every live audio source
    /// plays now. New voices start, stopped or finished ones end, volumes follow.
    void update(const World& world);
    /// @brief Any thread: fills `frames` frames of interleaved stereo floats.
    /// Decodes nothing and allocates nothing: a streamed voice whose decoding is
    /// behind waits, silent, where it is.
    void mix(float* out, int frames);
    /// @brief Any thread but the one that mixes: decodes the streamed voices
    /// ahead, each up to its ring's room.
    void fill();
    /// Voices being mixed now.
    std::size_t voiceCount() const;
    int sampleRate() const { return rate_; }
    /// The device's rate, once it is known (before it starts pulling).
    void setSampleRate(int sampleRate) { rate_ = sampleRate > 0 ? sampleRate : rate_; }

private:
    struct Voice {
        std::uint64_t id;  ///< the source's voice id
        std::shared_ptr<AudioClip> clip;
        float gain;
        bool looping;
        double cursor = 0.0;  ///< position in clip frames (where a stream starts)
        bool done = false;    ///< played out here before the main thread noticed
        /// A streamed clip's decoding, and the two frames the output lies
        /// between: `between` runs from 0 at `before` to 1 at `after`.
        std::shared_ptr<ClipStream> stream{};
        float before[2] = {0, 0}, after[2] = {0, 0};
        double between = 2.0;  ///< two frames to read before the first output
    };
    void mixSamples(Voice& v, float* out, int frames, float gain) const;
    void mixStream(Voice& v, float* out, int frames, float gain) const;
    int rate_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<std::uint64_t> ids_;  ///< the voices' ids, for the main thread alone
};

}  // namespace engine
