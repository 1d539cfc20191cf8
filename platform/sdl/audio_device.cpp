#include "platform/sdl/audio_device.h"

#include "platform/sdl/frame_renderer.h"

namespace engine::sdl {

namespace {
int openRate(std::string* error, SDL_AudioDeviceID* device, void* self, SDL_AudioCallback cb) {
    if (std::string e = startSdl(SDL_INIT_AUDIO); !e.empty()) {
        *error = "no sound: " + e;
        return 0;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 21 ms: short enough for shots, long enough not to stutter
    want.callback = cb;
    want.userdata = self;
    *device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (*device == 0) {
        *error = std::string("no sound device: ") + SDL_GetError();
        return 0;
    }
    // The device may run at another rate than the one asked for, so the mixer gets the real one.
    return have.freq;
}
}  // namespace

AudioDevice::AudioDevice(World& world) : world_(world) {
    int rate = openRate(&error_, &device_, this, &AudioDevice::callback);
    if (rate > 0) mixer_.setSampleRate(rate);
    if (!error_.empty()) world_.log().warning(error_ + "; the game runs silently");
    world_.attachAudioMix(this);
    if (device_) SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
    world_.detachAudioMix(this);
    if (device_) SDL_CloseAudioDevice(device_);
}

void AudioDevice::mix() {
    mixer_.update(world_);
    if (!device_) return;  // nothing pulls samples: nothing to decode for
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    mixer_.fill();
#else
    // One fill at a time; a frame that finds the last one still running skips its turn.
    if (!filling_.exchange(true, std::memory_order_acq_rel))
        filler_.submit([this] {
            mixer_.fill();
            filling_.store(false, std::memory_order_release);
        });
#endif
}

void AudioDevice::callback(void* self, Uint8* stream, int bytes) {
    // A stereo frame is 8 bytes, so 8192 bytes ask for 1024 frames.
    static_cast<AudioDevice*>(self)->mixer_.mix(reinterpret_cast<float*>(stream),
                                                bytes / int(2 * sizeof(float)));
}

}  // namespace engine::sdl
