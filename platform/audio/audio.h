#pragma once
/// @file Sound: clips and sources. Playback advances with unscaled time whether or
/// not an audio device is open; the device (platform/sdl/) only mixes what plays.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace engine {

/// PCM audio, interleaved 16-bit samples.
class AudioClip {
public:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);
    /// Decodes MP3 with libmpg123, into a buffer sized from the frame headers.
    /// Returns null and sets `error` for bytes that are not MPEG audio. A `stop`
    /// flag set from another thread ends the decoding early, as a failure.
    static std::shared_ptr<AudioClip> decode(const std::string& bytes, std::string* error = nullptr,
                                             std::string name = {},
                                             const std::atomic<bool>* stop = nullptr);
    /// A clip made in code: `seconds` of a tone (for built-in sounds and tests).
    static std::shared_ptr<AudioClip> tone(std::string name, double seconds,
                                           double frequency = 440.0, int sampleRate = 22050);
    /// A clip made in code when it is first played: its length is known at once,
    /// and `render` makes its samples the first time it is played or `prepare`
    /// is called, so music a run never plays costs nothing. `render` must hold
    /// only what it was given: a source's `play` has it run on a worker thread.
    using Render = std::function<std::vector<std::int16_t>()>;
    static std::shared_ptr<AudioClip> rendered(std::string name, int sampleRate, int channels,
                                               double seconds, Render render);
    /// Renders a clip made by `rendered` that has not been rendered yet, now;
    /// while a worker renders it, waits for that.
    void prepare();
    /// Has a worker render `clip` if it has not been rendered yet, and returns at
    /// once: a long piece does not hold up the frame that starts it, and plays
    /// silence for the moments its samples take.
    static void prepareSoon(const std::shared_ptr<AudioClip>& clip);

    /// A streamed clip: keeps its MP3 bytes (a tenth of the samples' size, or
    /// less) and decodes them only as a voice plays it, a little ahead (see
    /// `ClipStream`). Its format and exact length come from a walk over the frame
    /// headers, so it can play at once. Null, with `error` set, for bytes that are
    /// not MPEG audio.
    static std::shared_ptr<AudioClip> streamed(std::string bytes, std::string* error = nullptr,
                                               std::string name = {});
    /// The MP3 bytes of a streamed clip; null for the others.
    const std::shared_ptr<const std::string>& compressed() const { return compressed_; }
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    /// Whether a voice of it has anything to play: samples, or bytes to stream.
    bool playable() const { return ready() && (compressed_ || !samples_.empty()); }

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    double length() const;  ///< seconds
    /// Sample frames (a sample for each channel): the length in samples.
    std::size_t frames() const;
    /// The samples; none for a streamed clip, and none while a rendered one waits
    /// for them. The audio device's thread reads them too, which is why a
    /// rendered clip publishes them once, whole.
    const std::vector<std::int16_t>& samples() const;

private:
    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<std::int16_t> samples_;
    double declaredLength_ =
        -1.0;  ///< a streamed or rendered clip's length, known before its samples
    std::size_t streamedFrames_ = 0;
    std::shared_ptr<const std::string> compressed_;
    Render render_;
    std::once_flag rendering_;
    std::atomic<bool> ready_{true};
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
    /// The names of the clips that play now, for the inspector.
    std::vector<std::string> playingClips() const;
    static void describe(Describer<AudioSource>& d) {
        d.field("volume", &AudioSource::volume)
            .property("playing", &AudioSource::isPlaying)
            .property("clips", &AudioSource::playingClips);
    }

private:
    mutable std::vector<Voice> voices_;
};

/// What a reaction sounds like (the effects' `Cue::sound`): `clip` played once on
/// `voice`, a source that outlives the reacting object (which may be removed at
/// once), or without one, on the object's own source. Empty without a clip.
std::function<void(GameObject&)> oneShot(std::shared_ptr<AudioClip> clip,
                                         AudioSource* voice = nullptr);

}  // namespace engine
