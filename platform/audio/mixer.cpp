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
                if (!v.clip || v.clip->samples().empty()) continue;
                float scale = v.volumeScale < 0.0f ? 1.0f : v.volumeScale;
                Voice voice{v.id, v.clip, std::max(0.0f, source.volume * scale), v.looping};
                double late = now - v.startedAt;
                if (late > kJoinLate) voice.cursor = late * v.clip->sampleRate();
                wanted.push_back(std::move(voice));
            }
        }
    });
    std::lock_guard lock(mutex_);
    for (Voice& w : wanted) {
        auto same = [&](const Voice& v) { return v.id == w.id; };
        if (auto it = std::find_if(voices_.begin(), voices_.end(), same); it != voices_.end()) {
            w.cursor = it->cursor;
            w.done = it->done;
        }
    }
    voices_.swap(wanted);
}

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + std::size_t(frames) * 2, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.done || v.gain <= 0.0f) continue;
        const AudioClip& clip = *v.clip;
        const std::int16_t* s = clip.samples().data();
        const int ch = clip.channels();
        const std::size_t length = clip.samples().size() / std::size_t(ch);
        if (length == 0) continue;
        const double step = double(clip.sampleRate()) / double(rate_);
        const float gain = v.gain * master_ / 32768.0f;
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
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return std::size_t(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void Mixer::setMasterVolume(float volume) {
    std::lock_guard lock(mutex_);
    master_ = std::clamp(volume, 0.0f, 4.0f);
}

}  // namespace engine
