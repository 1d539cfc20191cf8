#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

namespace engine {

namespace {
// A voice that began this long before the mixer first heard of it (a source
// that played while the device was busy elsewhere) joins at its place in time;
// anything younger starts from its first sample so short sounds keep their attack.
constexpr double kJoinLate = 0.2;
}  // namespace

void Mixer::update(const World& world) {
    std::vector<Voice> wanted;
    double now = world.time().unscaledTime;
    world.forEachObject([&](const GameObject& o) {
        if (o.isTemplate() || !o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            if (!c->isLive() || !c->type().isA(AudioSource::staticType())) continue;
            auto& source = static_cast<const AudioSource&>(*c);
            for (const AudioSource::Voice& v : source.voices()) {
                if (!v.clip || !v.clip->playable()) continue;
                float scale = v.volumeScale < 0.0f ? 1.0f : v.volumeScale;
                Voice voice{v.id, v.clip, std::max(0.0f, source.volume * scale), v.looping};
                double late = now - v.startedAt;
                if (late > kJoinLate) voice.cursor = late * v.clip->sampleRate();
                // A new voice's stream is made here, outside the lock the device waits on.
                if (v.clip->compressed() && std::find(ids_.begin(), ids_.end(), v.id) == ids_.end())
                    voice.stream =
                        std::make_shared<ClipStream>(v.clip, std::size_t(voice.cursor), v.looping);
                wanted.push_back(std::move(voice));
            }
        }
    });
    ids_.clear();
    for (const Voice& w : wanted) ids_.push_back(w.id);
    // What ends here is freed on this thread once the lock is let go.
    std::lock_guard lock(mutex_);
    for (Voice& w : wanted) {
        auto same = [&](const Voice& v) { return v.id == w.id; };
        if (auto it = std::find_if(voices_.begin(), voices_.end(), same); it != voices_.end()) {
            float gain = w.gain;
            w = std::move(*it);
            w.gain = gain;
        }
    }
    voices_.swap(wanted);
}

void Mixer::fill() {
    std::vector<std::shared_ptr<ClipStream>> streams;
    {
        std::lock_guard lock(mutex_);
        for (const Voice& v : voices_)
            if (v.stream && !v.done) streams.push_back(v.stream);
    }
    // Decoding runs without the lock, so the device never waits for it.
    for (const auto& s : streams) s->fill();
}

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.done || v.gain <= 0.0f) continue;
        const float gain = v.gain / 32768.0f;
        if (v.stream)
            mixStream(v, out, frames, gain);
        else
            mixSamples(v, out, frames, gain);
    }
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::mixSamples(Voice& v, float* out, int frames, float gain) const {
    const AudioClip& clip = *v.clip;
    const std::int16_t* s = clip.samples().data();
    const int ch = clip.channels();
    const std::size_t length = clip.samples().size() / std::size_t(ch);
    if (length == 0) return;
    const double step = double(clip.sampleRate()) / double(rate_);
    double cursor = v.cursor;
    for (int i = 0; i < frames; ++i) {
        if (cursor >= double(length)) {
            if (!v.looping) {
                v.done = true;
                break;
            }
            cursor = std::fmod(cursor, double(length));
        }
        std::size_t a = std::size_t(cursor);
        std::size_t b = a + 1 < length ? a + 1 : (v.looping ? 0 : a);
        float t = float(cursor - double(a));
        float left, right;
        if (ch == 1) {
            left = right = float(s[a]) + (float(s[b]) - float(s[a])) * t;
        } else {
            left = float(s[a * ch]) + (float(s[b * ch]) - float(s[a * ch])) * t;
            right = float(s[a * ch + 1]) + (float(s[b * ch + 1]) - float(s[a * ch + 1])) * t;
        }
        out[2 * i] += left * gain;
        out[2 * i + 1] += right * gain;
        cursor += step;
    }
    v.cursor = cursor;
}

void Mixer::mixStream(Voice& v, float* out, int frames, float gain) const {
    ClipStream& stream = *v.stream;
    // The end is read first: every frame written before it is then in `available`.
    const bool ended = stream.ended();
    const std::size_t available = stream.available();
    const std::size_t last = std::size_t(stream.channels() - 1);
    const double step = double(v.clip->sampleRate()) / double(rate_);
    std::size_t used = 0;
    for (int i = 0; i < frames; ++i) {
        while (v.between >= 1.0 && used < available) {
            const std::int16_t* f = stream.frame(used++);
            v.before[0] = v.after[0];
            v.before[1] = v.after[1];
            v.after[0] = float(f[0]);
            v.after[1] = float(f[last]);
            v.between -= 1.0;
        }
        if (v.between >= 1.0) break;  // decoding is behind, or the clip has ended
        const float t = float(v.between);
        out[2 * i] += (v.before[0] + (v.after[0] - v.before[0]) * t) * gain;
        out[2 * i + 1] += (v.before[1] + (v.after[1] - v.before[1]) * t) * gain;
        v.between += step;
    }
    stream.consume(used);
    if (ended && used == available && v.between >= 1.0) v.done = true;
}

std::size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return std::size_t(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

}  // namespace engine
