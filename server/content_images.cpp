/*
 * Draws enemy skins, banners, character skins, hair and portraits in code and returns them as PNG
 * bytes. The public functions fill a Canvas with shade(), paint shapes and text on top, where
 * later calls cover earlier ones, and finish with png(). Colours stay floating point until that
 * last step. Picture numbers count from 1 and choose hues, sizes and table entries, so callers
 * must keep to the ranges packRecipe() uses. The same arguments draw the same picture again, which
 * relies on the one shared Font staying unchanged.
 */
#include <fmt/format.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "server/content_pack.h"

namespace server {

namespace {

// Channels run from 0 to 1. Values outside that range are tolerated while drawing and clamped in
// png().
struct Colour {
    float r, g, b;
};

// Linear blend: t = 0 gives a, t = 1 gives b. t is not clamped here.
Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Hue is a fraction of the colour circle and wraps, so 1.05 equals 0.05 and callers may add
// offsets freely. The circle has six sectors: h = 0.5 becomes 3.0, so i = 3 and f = 0, q equals v,
// and the result {p, v, v} is cyan.
Colour hsv(float h, float s, float v) {
    h = std::fmod(h, 1.0f) * 6.0f;
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

/// The DejaVu face, read once; stb_truetype keeps pointers into the bytes.
class Font {
public:
    static const Font& get() {
        // A function-local static is initialised once even when several threads arrive together,
        // which matters because generateContentPack() draws on many threads. If the constructor
        // throws, the next call tries again.
        static Font font(VARNHOLT_FONT);
        return font;
    }
    const stbtt_fontinfo& info() const { return info_; }

private:
    explicit Font(const char* path) {
        std::ifstream in(path, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        // A file that cannot be opened leaves bytes_ empty. That is tested first, since the stb
        // calls read the font header from the buffer.
        if (bytes_.empty() ||
            !stbtt_InitFont(&info_, reinterpret_cast<const unsigned char*>(bytes_.data()),
                            stbtt_GetFontOffsetForIndex(
                                reinterpret_cast<const unsigned char*>(bytes_.data()), 0))) {
            throw std::runtime_error(fmt::format("cannot read the font {}", path));
        }
    }
    std::vector<char> bytes_;
    stbtt_fontinfo info_{};
};

class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), px_(static_cast<std::size_t>(w_ * h_)) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // Sets every pixel to f(x, y), discarding what was there, so it belongs before the other
    // drawing calls.
    template <class F>
    void shade(F&& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) at(x, y) = f(x, y);
    }
    // Ignores points outside the canvas, which lets the shapes below run over the edges without
    // checks of their own.
    void blend(int x, int y, Colour c, float alpha) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0) return;
        at(x, y) = mix(at(x, y), c, std::min(alpha, 1.0f));
    }
    // x1 and y1 are exclusive: rect(0, 0, 512, 8) covers rows 0 to 7.
    void rect(int x0, int y0, int x1, int y1, Colour c, float alpha = 1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) blend(x, y, c, alpha);
    }
    /// Anti-aliased disc.
    void disc(float cx, float cy, float radius, Colour c, float alpha = 1) {
        for (int y = static_cast<int>(cy - radius - 1); y <= cy + radius + 1; ++y)
            for (int x = static_cast<int>(cx - radius - 1); x <= cx + radius + 1; ++x) {
                // Distance is measured from the pixel's centre, hence the 0.5. Coverage falls from
                // 1 to 0 over one pixel around the edge: for radius 9, d = 8.5 gives 1, d = 9
                // gives 0.5 and d = 9.5 gives 0.
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                blend(x, y, c, alpha * std::clamp(radius - d + 0.5f, 0.0f, 1.0f));
            }
    }
    // `thickness` is the full width of the line, half inside and half outside `radius`. With
    // radius 22 and thickness 4 the line is solid from 20.5 to 23.5 and fades out half a pixel
    // past 20 and 24.
    void ring(float cx, float cy, float radius, float thickness, Colour c) {
        for (int y = static_cast<int>(cy - radius - thickness); y <= cy + radius + thickness; ++y)
            for (int x = static_cast<int>(cx - radius - thickness); x <= cx + radius + thickness;
                 ++x) {
                const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius);
                blend(x, y, c, std::clamp(thickness / 2 - d + 0.5f, 0.0f, 1.0f));
            }
    }
    /// Text centred on (cx, baseline) at a pixel height.
    void text(const std::string& s, float cx, float baseline, float pixelHeight, Colour c) {
        const auto& font = Font::get().info();
        const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
        // The first pass adds up the advances, because the start position for centring needs the
        // whole width. Each byte is taken as one code point, so the text should be plain ASCII.
        float width = 0;
        for (unsigned char ch : s) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
            width += static_cast<float>(advance) * scale;
        }
        // The pen stays fractional and is cut to a whole pixel just for drawing, so rounding does
        // not add up along the line.
        float pen = cx - width / 2;
        for (unsigned char ch : s) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
            int gw = 0, gh = 0, ox = 0, oy = 0;
            unsigned char* glyph =
                stbtt_GetCodepointBitmap(&font, scale, scale, ch, &gw, &gh, &ox, &oy);
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x)
                    blend(static_cast<int>(pen) + ox + x, static_cast<int>(baseline) + oy + y, c,
                          glyph[y * gw + x] / 255.0f);
            stbtt_FreeBitmap(glyph, nullptr);
            pen += static_cast<float>(advance) * scale;
        }
    }

    std::string png() const {
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w_ * h_ * 3));
        for (std::size_t i = 0; i < px_.size(); ++i) {
            const Colour& c = px_[i];
            // Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 128, and 1.0
            // stays 255.
            rgb[i * 3 + 0] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            rgb[i * 3 + 1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            rgb[i * 3 + 2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
        }
        std::string out;
        // The encoder hands over its output through a plain function pointer, so the lambda
        // captures nothing and gets the string through `context`.
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                           static_cast<std::size_t>(size));
            },
            &out, w_, h_, 3, rgb.data(), w_ * 3);
        if (out.empty()) throw std::runtime_error("PNG encoding failed");
        return out;
    }

private:
    // Rows are stored one after another. There is no bounds check, so callers must pass
    // coordinates inside the canvas.
    Colour& at(int x, int y) { return px_[static_cast<std::size_t>(y * w_ + x)]; }
    int w_, h_;
    std::vector<Colour> px_;
};

const Colour white{1, 1, 1}, black{0, 0, 0};

}  // namespace

std::string enemySkinPng(char family, int number) {
    Canvas c(256, 256);
    const float n = static_cast<float>(number - 1);
    if (family == 'T') {
        // Hazard family: warm diagonal stripes, a single staring eye.
        const Colour a = hsv(0.0f + n * 0.025f, 0.85f, 0.9f),
                     b = hsv(0.08f + n * 0.02f, 0.9f, 0.35f);
        // Stripes widen with the number, from a period of 24 pixels for 1 to 48 for 5; half of
        // each period is the bright colour.
        const float period = 24 + n * 6;
        c.shade([&](int x, int y) {
            return std::fmod(static_cast<float>(x + y), period) < period / 2 ? a : b;
        });
        // The eye is built from the outside in: rim, white, iris, pupil. The iris grows from 22 to
        // 34 and so stays inside the white's radius of 52.
        c.disc(128, 128, 62, black);
        c.disc(128, 128, 52, hsv(0.15f, 0.2f, 1));
        c.disc(128, 128, 22 + n * 3, hsv(0.0f, 1, 0.6f));
        c.disc(128, 128, 9, black);
    } else if (family == 'M') {
        // Machine family: cool green hexagonal-looking cells with rivets.
        const Colour base = hsv(0.30f + n * 0.03f, 0.7f, 0.55f), line = hsv(0.35f, 0.9f, 0.2f);
        // Cells shrink from 29 pixels for number 1 to 17 for 5. This is a divisor below, so it
        // must stay above zero.
        const int cell = 32 - number * 3;
        c.shade([&](int x, int y) {
            const int row = y / cell;
            // Odd rows shift by half a cell, as in brickwork: 14 pixels when the cell is 29.
            const int xs = x + (row % 2) * cell / 2;
            const bool edge = (xs % cell) < 3 || (y % cell) < 3;
            // Neighbouring cells step through three tints: 0, 15 and 30 percent white.
            return edge ? line
                        : mix(base, white, 0.15f * static_cast<float>((xs / cell + row) % 3));
        });
        for (int i = 0; i < 4; ++i) {
            c.disc(40 + 58.0f * static_cast<float>(i), 220, 10, hsv(0.12f, 0.1f, 0.85f));
        }
        c.rect(60, 90, 196, 130, black, 0.8f);
        c.rect(70, 100, 186, 120, hsv(0.33f, 1, 1));
    } else {
        // Bubble family: blue concentric rings around several cores.
        const Colour deep = hsv(0.6f + n * 0.02f, 0.8f, 0.3f),
                     glow = hsv(0.55f + n * 0.03f, 0.6f, 1);
        c.shade([&](int x, int y) {
            const float d = std::hypot(static_cast<float>(x - 128), static_cast<float>(y - 128));
            // The sine is moved to the range 0 to 1. One ring spans 2 * pi * (6 + n) pixels, about
            // 38 for number 1.
            const float t = 0.5f + 0.5f * std::sin(d / (6 + n));
            return mix(deep, glow, t * 0.8f);
        });
        for (int i = 0; i < number + 1; ++i) {
            // Spaces number + 1 discs evenly on a circle; number 1 puts two at (198, 128) and (58,
            // 128).
            const float angle = static_cast<float>(i) * 6.2831853f / static_cast<float>(number + 1);
            c.disc(128 + 70 * std::cos(angle), 128 + 70 * std::sin(angle), 14, white, 0.85f);
        }
    }
    c.text(fmt::format("{}{}", family, number), 128, 246, 28, white);
    return c.png();
}

std::string bannerPng(int place, int alternative) {
    static const char* const slogans[4][4] = {
        {"VARNHOLT ARMS", "FRESH CLIPS DAILY", "RELOAD FASTER", "BULLETS IN BULK"},
        {"HEARTY STEW", "TWO HEARTS, ONE PRICE", "EAT, THEN RUN", "THE FLOOR IS SAFE"},
        {"SKY WATCH", "LOOK UP!", "FALLING? CALL US", "UMBRELLAS 50% OFF"},
        {"COIN EXCHANGE", "SHINY AND ROUND", "COLLECT THEM ALL", "GOLD FROM ABOVE"},
    };
    Canvas c(512, 128);
    // Places lie a quarter of the colour circle apart and alternatives a twentieth. Place 4 with
    // alternative 4 gives 0.95, and its right-hand hue of 1.05 wraps in hsv().
    const float hue =
        0.25f * static_cast<float>(place - 1) + 0.05f * static_cast<float>(alternative);
    const Colour left = hsv(hue, 0.8f, 0.8f), right = hsv(hue + 0.1f, 0.9f, 0.35f);
    c.shade([&](int x, int) { return mix(left, right, static_cast<float>(x) / 511.0f); });
    c.rect(0, 0, 512, 8, white, 0.7f);
    c.rect(0, 120, 512, 128, white, 0.7f);
    c.text(slogans[place - 1][alternative - 1], 256, 80, 44, white);
    c.text(fmt::format("{}-{}", place, alternative), 490, 112, 16, white);
    return c.png();
}

std::string characterSkinPng(int number) {
    Canvas c(256, 256);
    const float n = static_cast<float>(number - 1);
    const Colour shirt = hsv(n / 8.0f, 0.65f, 0.75f), trousers = hsv(n / 8.0f + 0.5f, 0.4f, 0.3f);
    c.shade([&](int x, int y) {
        if (y < 128) {
            // Even numbers get a check of 16-pixel squares, odd ones horizontal stripes 12 pixels
            // high.
            const bool check = ((x / 16) + (y / 16)) % 2 == 0 && number % 2 == 0;
            const bool stripe = number % 2 == 1 && (y / 12) % 2 == 0;
            return mix(shirt, white, check || stripe ? 0.2f : 0.0f);
        }
        return mix(trousers, black, (x % 32) < 2 ? 0.5f : 0.0f);
    });
    // The belt lies across row 128 and hides the seam between shirt and trousers.
    c.rect(0, 120, 256, 136, hsv(0.08f, 0.6f, 0.25f));
    c.rect(116, 118, 140, 138, hsv(0.13f, 0.8f, 0.9f));
    c.text(fmt::format("{}", number), 200, 100, 48, white);
    return c.png();
}

std::string hairPng(int number) {
    Canvas c(128, 128);
    static const Colour tones[8] = {
        {0.10f, 0.07f, 0.05f}, {0.35f, 0.20f, 0.08f}, {0.80f, 0.62f, 0.30f}, {0.55f, 0.12f, 0.05f},
        {0.85f, 0.85f, 0.85f}, {0.20f, 0.20f, 0.22f}, {0.60f, 0.10f, 0.50f}, {0.15f, 0.35f, 0.70f}};
    const Colour base = tones[number - 1];
    std::uint32_t seed = 2166136261u * static_cast<std::uint32_t>(number);
    // One brightness per pixel column, so the length must match the canvas width.
    std::vector<float> strand(128);
    for (float& s : strand) {
        // Unsigned arithmetic wraps, which this generator relies on. The upper 24 bits then give a
        // value from 0 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(seed >> 8) / 16777216.0f;
    }
    c.shade([&](int x, int y) {
        const float wave = std::sin(static_cast<float>(y) * 0.1f + static_cast<float>(x) * 0.05f);
        const float shine = strand[static_cast<std::size_t>(x)] * 0.35f + 0.1f * wave;
        // The wave can pull shine down to -0.1; the clamp turns that into the plain base tone.
        return mix(base, white, std::clamp(shine, 0.0f, 0.5f));
    });
    return c.png();
}

std::string portraitPng(int number) {
    static const char* const names[8] = {"Aldo",  "Brynn", "Cato",   "Dagny",
                                         "Eskil", "Freya", "Gunnar", "Hedda"};
    static const Colour skin[4] = {
        {0.96f, 0.80f, 0.69f}, {0.85f, 0.64f, 0.48f}, {0.62f, 0.42f, 0.28f}, {0.40f, 0.26f, 0.17f}};
    Canvas c(256, 256);
    const float n = static_cast<float>(number - 1);
    const Colour back = hsv(n / 8.0f, 0.5f, 0.6f);
    c.shade([&](int, int y) { return mix(back, black, static_cast<float>(y) / 400.0f); });
    const Colour face = skin[(number - 1) % 4];
    c.disc(128, 230, 90, hsv(n / 8.0f + 0.5f, 0.6f, 0.5f));  // shoulders
    // The order makes the hair: a face disc, a hair disc over its top, then a smaller face disc
    // that leaves hair showing above the forehead.
    c.disc(128, 110, 62, face);
    c.disc(128, 70, 58, hsv(0.07f, 0.6f, 0.15f + 0.08f * static_cast<float>(number % 4)));
    c.disc(128, 112, 56, face);
    c.ring(128, 124, 22, 4, hsv(0.0f, 0.6f, 0.4f));
    c.rect(100, 98, 156, 128, face);  // the ring's upper half hidden: a smile
    // The eyes come after the face-coloured rectangle, which would otherwise paint over them.
    c.disc(106, 104, 7, black);
    c.disc(150, 104, 7, black);
    c.rect(0, 212, 256, 256, black, 0.55f);
    c.text(names[number - 1], 128, 246, 30, white);
    return c.png();
}

}  // namespace server
