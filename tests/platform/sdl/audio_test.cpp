// Sound timing with and without a device, mixing, MP3 decoding, and clips
// streamed from their MP3 bytes.
#include "platform/audio/audio.h"

#include <gtest/gtest.h>
#include <lame/lame.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "platform/audio/mixer.h"
#include "platform/audio/stream.h"
#include "platform/core/world.h"
#include "platform/sdl/audio_device.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 30;

double rms(const std::vector<float>& stereo) {
    double sum = 0;
    for (float v : stereo) sum += double(v) * v;
    return std::sqrt(sum / double(stereo.size()));
}

std::vector<float> mixed(Mixer& mixer, int frames) {
    std::vector<float> out(std::size_t(frames) * 2);
    mixer.mix(out.data(), frames);
    return out;
}

int signChanges(const std::vector<float>& stereo) {
    int n = 0;
    for (std::size_t i = 2; i < stereo.size(); i += 2)
        n += (stereo[i] >= 0) != (stereo[i - 2] >= 0);
    return n;
}

/// A mono tone encoded to MP3 with LAME, as the content server's tracks are.
std::string encodeMp3(double seconds, double frequency, int rate) {
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, 64);
    lame_init_params(lame);
    std::vector<short> pcm(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short(12000 * std::sin(2 * M_PI * frequency * double(i) / rate));
    std::vector<unsigned char> out(pcm.size() * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), int(pcm.size()), out.data(),
                               int(out.size()));
    n += lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
    lame_close(lame);
    return std::string(reinterpret_cast<char*>(out.data()), std::size_t(n));
}

class SoundTest : public ::testing::Test {
protected:
    AudioSource& source(const std::string& name) {
        return world.createObject(name).addComponent<AudioSource>();
    }
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) world.runFrame(kFrame);
    }
    World world;
};

}  // namespace

TEST_F(SoundTest, ClipStopsPlayingAfterItsLengthOfUnscaledTime) {
    auto& s = source("Music");
    auto streamed = AudioClip::streamed(encodeMp3(2.0, 440, 22050));
    ASSERT_TRUE(streamed);
    const double length = streamed->length();
    for (auto clip : {AudioClip::tone("two seconds", length), streamed}) {
        s.clip = clip;
        for (float scale : {1.0f, 0.0f}) {
            world.setTimeScale(scale);
            s.play();
            run(length - 2 * kFrame);
            EXPECT_TRUE(s.isPlaying()) << clip->name() << ", time scale " << scale;
            run(3 * kFrame);
            EXPECT_FALSE(s.isPlaying()) << clip->name() << ", time scale " << scale;
        }
    }
}

TEST_F(SoundTest, OneShotsOverlapAndStopEndsThemAll) {
    auto& s = source("Gun");
    auto shot = AudioClip::tone("shot", 1.0, 300);
    s.playOneShot(shot);
    run(0.5);
    s.playOneShot(shot);
    EXPECT_EQ(s.voices().size(), 2u);
    Mixer mixer(22050);
    mixer.update(world);
    EXPECT_EQ(mixer.voiceCount(), 2u);
    run(0.6);
    EXPECT_EQ(s.voices().size(), 1u) << "the first ended after its second";
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    mixer.update(world);
    EXPECT_EQ(mixer.voiceCount(), 0u);
    EXPECT_EQ(rms(mixed(mixer, 512)), 0.0);
}

TEST_F(SoundTest, ARenderedClipIsMadeOnlyWhenItFirstPlays) {
    int renders = 0;
    auto piece = AudioClip::rendered("piece", 8000, 1, 0.5, [&] {
        ++renders;
        return std::vector<std::int16_t>(4000, 1000);
    });
    EXPECT_DOUBLE_EQ(piece->length(), 0.5) << "known before its samples";
    EXPECT_FALSE(piece->ready());
    EXPECT_TRUE(piece->samples().empty());
    run(1.0);
    EXPECT_EQ(renders, 0);

    auto& s = source("Music");
    s.playOneShot(piece);
    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(piece->ready());
    Mixer mixer(8000);
    mixer.update(world);
    EXPECT_GT(rms(mixed(mixer, 256)), 0.0);
    s.clip = piece;
    s.play();
    piece->prepare();
    EXPECT_EQ(renders, 1) << "rendered once";
}

TEST_F(SoundTest, PlayingARenderedClipLeavesItsRenderingToAWorker) {
    // The render waits (two seconds at most) until the test lets it go: `play`
    // must return before it.
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto piece = AudioClip::rendered("long piece", 8000, 1, 0.5, [released] {
        for (int i = 0; i < 2000 && !released->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::vector<std::int16_t>(4000, 1000);
    });
    auto& s = source("Music");
    s.clip = piece;
    s.play();
    EXPECT_TRUE(s.isPlaying()) << "playing from the start, in silence until rendered";
    EXPECT_FALSE(piece->ready());
    released->store(true);
    for (int i = 0; i < 5000 && !piece->ready(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(piece->ready());
    EXPECT_EQ(piece->samples().size(), 4000u);
}

TEST_F(SoundTest, MixerSumsVoicesAndAppliesVolumes) {
    auto tone = AudioClip::tone("a", 1.0, 441, 22050);
    auto& a = source("A");
    Mixer mixer(22050);
    a.clip = tone;
    a.play();
    mixer.update(world);
    double one = rms(mixed(mixer, 2205));
    EXPECT_NEAR(one, 8000.0 / 32768.0 / std::sqrt(2.0), 0.01);

    struct Case {
        float volume, scale;
        double want;
    } cases[] = {{0.5f, 1.0f, 0.5}, {1.0f, 0.25f, 0.25}, {0.5f, 0.5f, 0.25}, {0.0f, 1.0f, 0.0}};
    a.stop();
    for (const Case& c : cases) {
        auto& s = source("S");
        s.volume = c.volume;
        s.playOneShot(tone, c.scale);
        Mixer m(22050);
        m.update(world);
        EXPECT_NEAR(rms(mixed(m, 2205)), one * c.want, 1e-3) << c.volume << " x " << c.scale;
        s.stop();
    }

    // Two sources playing the same tone in step: twice the amplitude.
    auto& b = source("B");
    b.clip = tone;
    a.play();
    b.play();
    Mixer both(22050);
    both.update(world);
    EXPECT_NEAR(rms(mixed(both, 2205)), 2 * one, 1e-3);

    // Volume changes reach voices already playing; hiding the source silences it.
    a.volume = 0.0f;
    both.update(world);
    EXPECT_NEAR(rms(mixed(both, 2205)), one, 1e-3);
    b.gameObject().setActive(false);
    both.update(world);
    EXPECT_EQ(rms(mixed(both, 2205)), 0.0);
}

TEST_F(SoundTest, MixerResamplesToTheDeviceRateAndPlaysOut) {
    auto& s = source("S");
    s.clip = AudioClip::tone("half a second", 0.5, 441, 22050);
    s.play();
    Mixer mixer(48000);
    mixer.update(world);
    auto first = mixed(mixer, 24000);  // the whole clip at 48 kHz
    EXPECT_NEAR(signChanges(first), 441, 4) << "the pitch is kept";
    auto after = mixed(mixer, 4800);
    EXPECT_EQ(rms(after), 0.0) << "a clip that has played out stays silent";
    EXPECT_EQ(mixer.voiceCount(), 0u);

    // A looping clip goes round again.
    s.loop = true;
    s.play();
    mixer.update(world);
    mixed(mixer, 24000);
    EXPECT_GT(rms(mixed(mixer, 4800)), 0.1);
}

TEST_F(SoundTest, DeviceOrNoDeviceTheGameRunsTheSame) {
    // CI has no sound card: SDL's dummy driver pulls samples on its own thread as a card would.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    sdl::AudioDevice device(world);
    if (!device.open()) GTEST_SKIP() << device.error();
    auto& s = source("Music");
    s.clip = AudioClip::tone("one second", 1.0);
    s.play();
    run(0.5);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(device.mixer().voiceCount(), 1u);
    run(0.6);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(device.mixer().voiceCount(), 0u);
}

TEST(Mp3, DecodesWhatAnEncoderWrote) {
    std::string bytes = encodeMp3(1.0, 440, 22050);
    ASSERT_GT(bytes.size(), 1000u);
    std::string error;
    auto clip = AudioClip::decode(bytes, &error, "tone");
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_NEAR(clip->length(), 1.0, 0.15) << "encoder delay and padding only";
    // Count crossings of the tone itself, not the coder's noise around zero.
    int changes = 0, sign = 0;
    for (std::int16_t v : clip->samples()) {
        int now = v > 2000 ? 1 : v < -2000 ? -1 : 0;
        if (now && sign && now != sign) ++changes;
        if (now) sign = now;
    }
    EXPECT_NEAR(changes, 880, 20);
}

// A streamed clip keeps the MP3's bytes, decodes none of them, and knows its
// format and its exact length all the same.
TEST(StreamedClip, KnowsItsFormatAndLengthWithoutDecoding) {
    for (double seconds : {0.5, 3.0}) {
        std::string mp3 = encodeMp3(seconds, 440, 22050);
        std::string error;
        auto decoded = AudioClip::decode(mp3, &error);
        ASSERT_TRUE(decoded) << error;
        // With an ID3v2 tag in front, as many encoders write it.
        std::string tagged = std::string("ID3\x03\x00\x00\x00\x00\x00\x05", 10) + "12345" + mp3;
        for (const std::string& bytes : {mp3, tagged}) {
            auto clip = AudioClip::streamed(bytes, &error, "track");
            ASSERT_TRUE(clip) << error;
            EXPECT_TRUE(clip->playable());
            EXPECT_TRUE(clip->samples().empty()) << "nothing decoded";
            EXPECT_EQ(*clip->compressed(), bytes);
            EXPECT_EQ(clip->sampleRate(), decoded->sampleRate());
            EXPECT_EQ(clip->channels(), decoded->channels());
            EXPECT_EQ(clip->frames(), decoded->frames()) << seconds;
            EXPECT_DOUBLE_EQ(clip->length(), decoded->length());
        }
    }
}

TEST(Mp3, DamagedDataGetsAClearError) {
    std::mt19937 rng(7);
    std::string noise(20000, '\0');
    for (char& c : noise) c = char(rng() & 0xFF);
    // Strip anything that could pass for a frame header, so this is surely no MP3.
    for (std::size_t i = 0; i < noise.size(); ++i)
        if (static_cast<unsigned char>(noise[i]) == 0xFF) noise[i] = 0x00;
    std::string good = encodeMp3(0.5, 440, 22050);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"noise", noise},
        {"a tag and nothing else", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10)},
        {"the first few bytes of a track", good.substr(0, 3)},
        {"sync bits alone", std::string(4096, '\xff')},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioClip::decode(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        error.clear();
        EXPECT_FALSE(AudioClip::streamed(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::string error;
    AudioClip::streamed("not audio at all, just text", &error);
    EXPECT_NE(error.find("not MPEG audio"), std::string::npos) << error;
}

namespace {

/// A voice of a streamed clip played by a mixer at the clip's own rate, so that
/// what comes out is the decoded samples themselves.
class StreamTest : public SoundTest {
protected:
    void SetUp() override {
        mp3 = encodeMp3(1.0, 440, kRate);
        decoded = AudioClip::decode(mp3);
        ASSERT_TRUE(decoded);
        clip = AudioClip::streamed(mp3, nullptr, "track");
        ASSERT_TRUE(clip);
    }
    /// `frames` frames, mixed a device's buffer at a time with a fill before each.
    std::vector<float> play(Mixer& mixer, std::size_t frames) {
        std::vector<float> out;
        while (out.size() < frames * 2) {
            mixer.fill();
            auto part = mixed(mixer, 512);
            out.insert(out.end(), part.begin(), part.end());
        }
        out.resize(frames * 2);
        return out;
    }
    /// How many of `out`'s left samples from `first` on are not the decoded ones
    /// from `from` on.
    std::size_t mismatches(const std::vector<float>& out, std::size_t first, std::size_t from,
                           std::size_t count) const {
        std::size_t bad = 0;
        for (std::size_t i = 0; i < count; ++i)
            bad += std::fabs(out[2 * (first + i)] * 32768.0f -
                             float(decoded->samples()[(from + i) % decoded->frames()])) > 1.0f;
        return bad;
    }
    static constexpr int kRate = 22050;
    std::string mp3;
    std::shared_ptr<AudioClip> decoded, clip;
};

}  // namespace

TEST_F(StreamTest, AVoicePlaysWhatDecodingTheWholeClipYieldsAndEnds) {
    auto& s = source("Music");
    s.clip = clip;
    s.play();
    Mixer mixer(kRate);
    mixer.update(world);
    // Before any fill the voice waits where it is, silent: nothing is skipped.
    EXPECT_EQ(rms(mixed(mixer, 2048)), 0.0);
    EXPECT_EQ(mixer.voiceCount(), 1u);
    const std::size_t n = clip->frames();
    auto out = play(mixer, n + 1024);
    EXPECT_EQ(mismatches(out, 0, 0, n - 1), 0u);
    EXPECT_EQ(rms({out.begin() + std::ptrdiff_t(2 * n), out.end()}), 0.0) << "silent after its end";
    EXPECT_EQ(mixer.voiceCount(), 0u) << "played out";
}

TEST_F(StreamTest, ALoopGoesRoundAndALateVoiceJoinsAtItsPlace) {
    const std::size_t n = clip->frames();
    {
        auto& s = source("Loop");
        s.clip = clip;
        s.loop = true;
        s.play();
        Mixer mixer(kRate);
        mixer.update(world);
        auto out = play(mixer, 2 * n + 3000);
        EXPECT_EQ(mismatches(out, n, 0, n), 0u) << "the second time round";
        EXPECT_EQ(mismatches(out, 2 * n, 0, 3000), 0u) << "the third";
        s.stop();
        mixer.update(world);
        EXPECT_EQ(mixer.voiceCount(), 0u);
    }
    // A voice the mixer first hears of half a second in starts half a second in.
    auto& s = source("Late");
    s.clip = clip;
    s.play();
    run(0.5);
    Mixer mixer(kRate);
    mixer.update(world);
    auto out = play(mixer, 4000);
    const auto late =
        std::size_t(world.time().unscaledTime * kRate - s.voices().front().startedAt * kRate);
    EXPECT_EQ(mismatches(out, 0, late, 4000), 0u) << "from frame " << late;
}

// The ring is bounded: a long clip is decoded a ring's worth ahead at most, and
// what is read makes room for more.
TEST_F(StreamTest, DecodingStaysARingAhead) {
    auto longer = AudioClip::streamed(encodeMp3(4.0, 440, kRate));
    ASSERT_TRUE(longer);
    ClipStream stream(longer, 0, false);
    EXPECT_EQ(stream.available(), 0u) << "nothing decoded before the first fill";
    ASSERT_LT(stream.capacity(), longer->frames());
    stream.fill();
    EXPECT_EQ(stream.available(), stream.capacity());
    std::size_t total = 0;
    for (int turn = 0; !stream.ended() || stream.available() > 0; ++turn) {
        ASSERT_LT(turn, 1000) << "never ends";
        std::size_t n = std::min<std::size_t>(stream.available(), 10000);
        stream.consume(n);
        total += n;
        stream.fill();
        ASSERT_LE(stream.available(), stream.capacity());
    }
    EXPECT_EQ(total, longer->frames());
}
