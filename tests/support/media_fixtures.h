/*
 * Builds both files wholly in memory and returns their bytes in a std::string, which may hold zero
 * bytes, so its size and not a terminator marks the end.
 */
#pragma once
// Small real media files for the readers: a PNG drawn with stb_image_write and
// an MP3 encoded with libmp3lame.

#include <lame/lame.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace http_fixture {

// Fills the picture with one opaque colour; `red` lets a test tell one picture from another after
// decoding.
inline std::string pngBytes(int width, int height, std::uint8_t red) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 1] = 40;
        pixels[i + 2] = 90;
        pixels[i + 3] = 255;
    }
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The writer hands over encoded bytes through this callback, whose context is `out`;
            // appending keeps them right however many calls it makes.
            static_cast<std::string*>(context)->append(static_cast<char*>(data), std::size_t(size));
        },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

/// `seconds` of a stereo tone at 22050 Hz.
inline std::string mp3Bytes(double seconds) {
    const int rate = 22050;
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 64);
    lame_init_params(lame);
    std::size_t frames = std::size_t(seconds * rate);
    std::vector<short> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i)
        left[i] = right[i] = short(6000.0 * std::sin(double(i) * 0.05));
    // One second gives 22050 frames and so 27562 + 7200 + 16384 = 51146 bytes.
    std::vector<unsigned char> buffer(frames * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer(lame, left.data(), right.data(), int(frames), buffer.data(),
                               int(buffer.size()));
    std::string out(reinterpret_cast<char*>(buffer.data()), std::size_t(n > 0 ? n : 0));
    // The flush reuses `buffer`, so the first part must already be copied to `out`. A negative
    // result adds nothing.
    n = lame_encode_flush(lame, buffer.data(), int(buffer.size()));
    out.append(reinterpret_cast<char*>(buffer.data()), std::size_t(n > 0 ? n : 0));
    lame_close(lame);
    return out;
}

}  // namespace http_fixture
