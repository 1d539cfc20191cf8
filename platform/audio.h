#pragma once
/// @file Sound: clips and sources. Playback advances with unscaled time whether or
/// not an audio device is open; the device (platform/sdl/) only mixes what plays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace engine {

/// PCM audio, interleaved 16-bit samples.
class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);
    /// Decodes MP3 with libmpg123. Returns null and sets `error` for bytes that
    /// are not MPEG audio.
    static std::shared_ptr<AudioClip> decodeMp3(const std::string& bytes, std::string* error = nullptr,
                                                std::string name = {});
    /// A clip made in code: `seconds` of a tone (for built-in sounds and tests).
    static std::shared_ptr<AudioClip> tone(std::string name, double seconds, double frequency = 440.0,
                                           int sampleRate = 22050);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    double length() const;  ///< seconds
    const std::vector<std::int16_t>& samples() const { return samples_; }

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<std::int16_t> samples_;
};

/// Plays clips. One-shots overlap; `stop` ends them all.
class AudioSource : public Component {
    VARNHOLT_COMPONENT(AudioSource, Component)
    float volume = 1.0f;
    std::shared_ptr<AudioClip> clip;
    bool loop = false;

    void play();  ///< plays `clip` from the start, replacing what `play` started before
    void playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.0f);
    void stop();
    bool isPlaying() const;

    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double startedAt;  ///< unscaled time
        float volumeScale;
        bool looping;
        std::uint64_t id = 0;  ///< tells apart two plays of one clip begun at the same moment
    };
    /// What plays now (finished voices are dropped as time goes on).
    const std::vector<Voice>& voices() const;
    static void describe(Describer<AudioSource>& d) {
        d.field("volume", &AudioSource::volume).property("playing", &AudioSource::isPlaying);
    }

private:
    mutable std::vector<Voice> voices_;
};

}  // namespace engine
