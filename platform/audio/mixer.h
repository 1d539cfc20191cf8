#pragma once
/// @file Mixing what the audio sources play into one stereo stream. The main
/// thread tells the mixer each frame what plays; the device's thread pulls
/// samples. Neither touches the other's state except through the hand-over here.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio.h"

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
    void mix(float* out, int frames);
    /// Voices being mixed now.
    std::size_t voiceCount() const;
    int sampleRate() const { return rate_; }
    /// The device's rate, once it is known (before it starts pulling).
    void setSampleRate(int sampleRate) { rate_ = sampleRate > 0 ? sampleRate : rate_; }
    /// Scales everything (the listener's volume).
    void setMasterVolume(float volume);

private:
    struct Voice {
        std::uint64_t id;  ///< the source's voice id
        std::shared_ptr<AudioClip> clip;
        float gain;
        bool looping;
        double cursor = 0.0;  ///< position in clip frames
        bool done = false;    ///< played out here before the main thread noticed
    };
    int rate_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    float master_ = 1.0f;
};

}  // namespace engine
