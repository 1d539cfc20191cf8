#include "platform/audio/audio.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <mutex>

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

std::optional<Mp3Outline> outlineMp3(std::string_view bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<Mp3Outline> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::size_t pos = 0;
    if (bytes.size() >= 10 && bytes.substr(0, 3) == "ID3") {
        auto b = [&](std::size_t i) { return std::size_t(std::uint8_t(bytes[i])); };
        std::size_t size =
            ((b(6) & 0x7f) << 21) | ((b(7) & 0x7f) << 14) | ((b(8) & 0x7f) << 7) | (b(9) & 0x7f);
        pos = 10 + size + ((b(5) & 0x10) ? 10 : 0);
    }
    static constexpr int kBitrates[2][16] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},     // MPEG 2 and 2.5
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}  // MPEG 1
    };
    static constexpr int kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    struct Frame {
        std::size_t length;
        int samples, rate, channels;
    };
    // A layer III frame header at `at`, or nothing.
    auto frameAt = [&](std::size_t at) -> std::optional<Frame> {
        if (at + 4 > bytes.size()) return std::nullopt;
        std::uint32_t h = 0;
        for (int i = 0; i < 4; ++i) h = (h << 8) | std::uint8_t(bytes[at + std::size_t(i)]);
        if ((h >> 21) != 0x7ff) return std::nullopt;
        int version = int(h >> 19) & 3, layer = int(h >> 17) & 3;
        int bitrateIndex = int(h >> 12) & 15, rateIndex = int(h >> 10) & 3,
            padding = int(h >> 9) & 1;
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
            return std::nullopt;
        bool mpeg1 = version == 3;
        int rate = kRates[version][rateIndex];
        int kbps = kBitrates[mpeg1 ? 1 : 0][bitrateIndex];
        std::size_t length = std::size_t((mpeg1 ? 144000 : 72000) * kbps / rate + padding);
        return Frame{length, mpeg1 ? 1152 : 576, rate, ((h >> 6) & 3) == 3 ? 1 : 2};
    };
    Mp3Outline outline;
    double seconds = 0.0;
    while (pos + 4 <= bytes.size()) {
        auto frame = frameAt(pos);
        // Before the first frame, a header only counts when the next one follows
        // it, so that stray bytes cannot pass for a stream.
        if (!frame || (outline.frames == 0 && pos + frame->length < bytes.size() &&
                       !frameAt(pos + frame->length))) {
            ++pos;  // not a frame here: find the next one (skips tags and junk)
            continue;
        }
        if (outline.frames == 0) {
            outline.sampleRate = frame->rate;
            outline.channels = frame->channels;
        }
        ++outline.frames;
        outline.samples += std::size_t(frame->samples);
        seconds += double(frame->samples) / double(frame->rate);
        pos += frame->length;
    }
    if (outline.frames == 0) return fail("not MPEG audio: no frames could be found");
    outline.seconds = seconds;
    return outline;
}

std::shared_ptr<AudioClip> AudioClip::streamed(const std::string& bytes, std::string* error,
                                               std::string name) {
    auto outline = outlineMp3(bytes, error);
    if (!outline) return nullptr;
    auto clip = std::make_shared<AudioClip>(std::move(name), outline->sampleRate, outline->channels,
                                            std::vector<std::int16_t>{});
    clip->declaredLength_ = outline->seconds;
    clip->ready_.store(false, std::memory_order_release);
    return clip;
}

void AudioClip::deliver(AudioClip&& decoded) {
    if (ready() || &decoded == this) return;
    if (decoded.sampleRate_ != sampleRate_ || decoded.channels_ != channels_) return;
    samples_ = std::move(decoded.samples_);
    decoded.samples_.clear();
    // The audio thread may look at any moment: the samples are in place before
    // the flag says so.
    ready_.store(true, std::memory_order_release);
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

std::shared_ptr<AudioClip> AudioClip::decodeMp3(const std::string& bytes, std::string* error,
                                                std::string name, const std::atomic<bool>* stop) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    auto fail = [&](std::string why) -> std::shared_ptr<AudioClip> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("empty audio data");
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        return fail(std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err));
    struct Closer {
        mpg123_handle* h;
        ~Closer() {
            mpg123_close(h);
            mpg123_delete(h);
        }
    } closer{mh};
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK) return fail("cannot open the MP3 decoder");
    constexpr std::size_t kMaxSamples = std::size_t(1) << 28;
    std::vector<std::int16_t> samples;
    // The frame headers tell the decoded size, so the samples never move.
    if (auto outline = outlineMp3(bytes))
        samples.reserve(std::min(outline->samples * std::size_t(outline->channels), kMaxSamples));
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<unsigned char> out(1 << 16);
    int result =
        mpg123_feed(mh, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (result != MPG123_OK) return fail("the MP3 decoder refused the data");
    bool sawFrames = false;
    for (;;) {
        std::size_t done = 0;
        result = mpg123_read(mh, out.data(), out.size(), &done);
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &rate, &channels, &encoding);
            continue;
        }
        if (done > 0) {
            sawFrames = true;
            auto* s = reinterpret_cast<const std::int16_t*>(out.data());
            samples.insert(samples.end(), s, s + done / 2);
        }
        if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;
        if (result != MPG123_OK)
            return fail(std::string("damaged MP3 data: ") + mpg123_strerror(mh));
        if (samples.size() > kMaxSamples) return fail("MP3 too long");
        if (stop && stop->load(std::memory_order_relaxed)) return fail("decoding stopped");
    }
    if (!sawFrames || rate <= 0 || channels <= 0)
        return fail("not MPEG audio: no frames could be decoded");
    return std::make_shared<AudioClip>(std::move(name), int(rate), channels, std::move(samples));
}

// ---- sources -------------------------------------------------------------------------

namespace {
double now() { return World::exists() ? World::current().time().unscaledTime : 0.0; }
std::uint64_t nextVoiceId() {
    static std::uint64_t next = 0;
    return ++next;
}
}  // namespace

void AudioSource::play() {
    std::erase_if(voices_, [](const Voice& v) { return v.looping || v.volumeScale < 0; });
    if (!clip) return;
    AudioClip::prepareSoon(clip);
    voices_.push_back({clip, now(), -1.0f, loop, nextVoiceId()});
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) return;
    oneShot->prepare();
    voices_.push_back({std::move(oneShot), now(), volumeScale, false, nextVoiceId()});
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

}  // namespace engine
