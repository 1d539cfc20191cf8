#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/audio/stream.h"
#include "platform/core/world.h"
#include "platform/sys/workers.h"

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate > 0 ? sampleRate : 22050),
      channels_(channels > 0 ? channels : 1),
      samples_(std::move(samples)) {}

double AudioClip::length() const {
    if (declaredLength_ >= 0.0) return declaredLength_;
    return double(samples_.size()) / double(channels_) / double(sampleRate_);
}

const std::vector<std::int16_t>& AudioClip::samples() const {
    static const std::vector<std::int16_t> none;
    return ready() ? samples_ : none;
}

std::size_t AudioClip::frames() const {
    return compressed_ ? streamedFrames_ : samples_.size() / std::size_t(channels_);
}

std::shared_ptr<AudioClip> AudioClip::streamed(std::string bytes, std::string* error,
                                               std::string name) {
    auto compressed = std::make_shared<const std::string>(std::move(bytes));
    Mp3Decoder decoder(*compressed);
    std::optional<std::size_t> frames;
    if (decoder.error().empty()) frames = decoder.scanLength();
    if (!frames) {
        if (error)
            *error = decoder.error().empty() ? "damaged MP3 data: its length cannot be found"
                                             : decoder.error();
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(std::move(name), decoder.sampleRate(),
                                            decoder.channels(), std::vector<std::int16_t>{});
    clip->streamedFrames_ = *frames;
    clip->declaredLength_ = double(*frames) / double(clip->sampleRate_);
    clip->compressed_ = std::move(compressed);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::tone(std::string name, double seconds, double frequency,
                                           int sampleRate) {
    std::size_t n = std::size_t(std::max(0.0, seconds) * sampleRate);
    std::vector<std::int16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] =
            std::int16_t(8000.0 * std::sin(2.0 * M_PI * frequency * double(i) / sampleRate));
    return std::make_shared<AudioClip>(std::move(name), sampleRate, 1, std::move(samples));
}

std::shared_ptr<AudioClip> AudioClip::rendered(std::string name, int sampleRate, int channels,
                                               double seconds, Render render) {
    auto clip = std::make_shared<AudioClip>(std::move(name), sampleRate, channels,
                                            std::vector<std::int16_t>{});
    clip->declaredLength_ = std::max(0.0, seconds);
    clip->render_ = std::move(render);
    clip->ready_.store(false, std::memory_order_release);
    return clip;
}

void AudioClip::prepare() {
    if (ready()) return;
    std::call_once(rendering_, [this] {
        if (render_) samples_ = render_();
        render_ = nullptr;
        // As for a streamed clip: the samples are in place before the flag says so.
        ready_.store(true, std::memory_order_release);
    });
}

void AudioClip::prepareSoon(const std::shared_ptr<AudioClip>& clip) {
    if (!clip || clip->ready()) return;
    // One thread is enough: a run renders a handful of pieces, each once.
    static Workers renderers(1);
    renderers.submit([clip] { clip->prepare(); });
}

std::shared_ptr<AudioClip> AudioClip::decode(const std::string& bytes, std::string* error,
                                             std::string name, const std::atomic<bool>* stop) {
    auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    Mp3Decoder decoder(bytes);
    if (!decoder.error().empty()) return fail(decoder.error());
    constexpr std::size_t kMaxSamples = std::size_t(1) << 28;
    const auto channels = std::size_t(decoder.channels());
    std::vector<std::int16_t> samples;
    // The frame headers tell the decoded size, so the samples never move.
    if (auto frames = decoder.scanLength())
        samples.reserve(std::min(*frames * channels, kMaxSamples));
    std::vector<std::int16_t> chunk(std::size_t(1) << 15);
    for (;;) {
        long n = decoder.read(chunk.data(), chunk.size() / channels);
        if (n < 0) return fail(decoder.error());
        if (n == 0) break;
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + n * long(channels));
        if (samples.size() > kMaxSamples) return fail("MP3 too long");
        if (stop && stop->load(std::memory_order_relaxed)) return fail("decoding stopped");
    }
    if (samples.empty()) return fail("not MPEG audio: no frames could be decoded");
    return std::make_shared<AudioClip>(std::move(name), decoder.sampleRate(), decoder.channels(),
                                       std::move(samples));
}

// ---- sources -------------------------------------------------------------------------

namespace {
double now() { return World::exists() ? World::current().time().unscaledTime : 0.0; }
/// The plays of a world's sources, counted, so that the mixer tells two plays
/// of one clip begun at the same moment apart.
struct VoiceCount {
    std::uint64_t plays = 0;
};
std::uint64_t nextVoiceId(World& world) { return ++world.service<VoiceCount>().plays; }
}  // namespace

void AudioSource::play() {
    std::erase_if(voices_, [](const Voice& v) { return v.looping || v.volumeScale < 0; });
    if (!clip) return;
    AudioClip::prepareSoon(clip);
    voices_.push_back({clip, now(), -1.0f, loop, nextVoiceId(world())});
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    oneShot->prepare();
    voices_.push_back({std::move(oneShot), now(), volumeScale, false, nextVoiceId(world())});
}

void AudioSource::stop() { voices_.clear(); }

const std::vector<AudioSource::Voice>& AudioSource::voices() const {
    double t = now();
    std::erase_if(
        voices_, [t](const Voice& v) { return !v.looping && t - v.startedAt >= v.clip->length(); });
    return voices_;
}

bool AudioSource::isPlaying() const { return !voices().empty(); }

std::vector<std::string> AudioSource::playingClips() const {
    std::vector<std::string> names;
    for (const Voice& v : voices()) names.push_back(v.clip->name());
    return names;
}

std::function<void(GameObject&)> oneShot(std::shared_ptr<AudioClip> clip, AudioSource* voice) {
    if (!clip) return {};
    // A copy of the reacting object's template keeps the voice, remapped as a field would be.
    return [clip = std::move(clip), voice = Weak<AudioSource>(voice)](GameObject& object) {
        AudioSource* source = voice.get();
        if (!source) source = object.getComponent<AudioSource>();
        if (source) source->playOneShot(clip);
    };
}

}  // namespace engine
