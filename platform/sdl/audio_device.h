#pragma once
/// @file The sound card: an SDL audio device that plays the mixer's stream.

#include <SDL2/SDL.h>

#include <atomic>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/core/world.h"
#include "platform/sys/workers.h"

namespace engine::sdl {

/// @brief Opens the default audio device and, as the world's audio mix, keeps
/// the mixer in step with the world once a frame (phase 8), and its streamed
/// voices decoded ahead: on a worker where the build has threads, else right
/// there between frames. Without a device the game runs the same, silently.
class AudioDevice : public AudioMix {
public:
    explicit AudioDevice(World& world);
    ~AudioDevice() override;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool open() const { return device_ != 0; }
    /// Why there is no sound, empty when there is.
    const std::string& error() const { return error_; }
    Mixer& mixer() { return mixer_; }
    void mix() override;

private:
    static void callback(void* self, Uint8* stream, int bytes);
    World& world_;
    Mixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    std::string error_;
    std::atomic<bool> filling_{false};  ///< a fill is queued or running
    Workers filler_{1};                 ///< last: gone (and its fill done) before the mixer
};

}  // namespace engine::sdl
