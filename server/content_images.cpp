// The content pack's pictures, drawn in code: the enemies of the three skin
// families as creatures on a clear ground, the billboards as pictures with a
// slogan, clothes laid out where the game's figures wear them, hair, and the
// characters' portraits as their figures are dressed by default.
#include <fmt/format.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "server/content_pack.h"
#include "server/query.h"
#include "server/settings.h"

namespace server {

namespace {

constexpr float kTau = 6.2831853f;

// Channels run from 0 to 1. Values outside that range are tolerated while drawing and clamped in
// png().
struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour scaled(Colour c, float f) { return {c.r * f, c.g * f, c.b * f}; }

Colour hsv(float h, float s, float v) {
    h = std::fmod(h + 1.0f, 1.0f) * 6.0f;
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

const Colour white{1, 1, 1}, black{0, 0, 0};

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

struct Point {
    float x, y;
};

/// A picture with a clear ground: shapes are laid over what is there with
/// smooth edges a pixel wide.
class Canvas {
public:
    Canvas(int width, int height)
        : w_(width), h_(height), px_(std::size_t(w_ * h_)), alpha_(std::size_t(w_ * h_), 0.0f) {}

    /// Every pixel from `f(x, y)`, opaque.
    template <class F>
    void shade(F&& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                at(x, y) = f(x, y);
                alpha_[index(x, y)] = 1.0f;
            }
    }
    void blend(int x, int y, Colour c, float cover) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || cover <= 0) return;
        cover = std::min(cover, 1.0f);
        float& a = alpha_[index(x, y)];
        const float after = a + cover * (1 - a);
        at(x, y) = mix(at(x, y), c, cover / after);
        a = after;
    }
    void rect(float x0, float y0, float x1, float y1, Colour c, float alpha = 1) {
        area(x0, y0, x1, y1, c, alpha, [&](float x, float y) {
            return std::clamp(std::min({x - x0, x1 - x, y - y0, y1 - y}) + 0.5f, 0.0f, 1.0f);
        });
    }
    /// A box with corners of radius `r`.
    void roundRect(float x0, float y0, float x1, float y1, float r, Colour c, float alpha = 1) {
        area(x0, y0, x1, y1, c, alpha, [&](float x, float y) {
            const float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
            const float dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
            const float outside = std::hypot(dx, dy) - r;
            const float edge = std::min({x - x0, x1 - x, y - y0, y1 - y});
            return std::clamp(std::min(0.5f - outside, edge + 0.5f), 0.0f, 1.0f);
        });
    }
    void ellipse(float cx, float cy, float rx, float ry, Colour c, float alpha = 1) {
        area(cx - rx, cy - ry, cx + rx, cy + ry, c, alpha, [&](float x, float y) {
            const float d = std::hypot((x - cx) / rx, (y - cy) / ry);
            return std::clamp((1 - d) * std::min(rx, ry) + 0.5f, 0.0f, 1.0f);
        });
    }
    void disc(float cx, float cy, float r, Colour c, float alpha = 1) {
        ellipse(cx, cy, r, r, c, alpha);
    }
    void ring(float cx, float cy, float r, float thickness, Colour c, float alpha = 1) {
        const float reach = r + thickness;
        area(cx - reach, cy - reach, cx + reach, cy + reach, c, alpha, [&](float x, float y) {
            const float d = std::fabs(std::hypot(x - cx, y - cy) - r);
            return std::clamp(thickness / 2 - d + 0.5f, 0.0f, 1.0f);
        });
    }
    /// A thick line with round ends.
    void line(Point a, Point b, float width, Colour c, float alpha = 1) {
        const float reach = width / 2 + 1;
        area(std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
             std::max(a.y, b.y) + reach, c, alpha, [&](float x, float y) {
                 const float vx = b.x - a.x, vy = b.y - a.y;
                 const float len = vx * vx + vy * vy;
                 const float t =
                     len > 0 ? std::clamp(((x - a.x) * vx + (y - a.y) * vy) / len, 0.0f, 1.0f) : 0;
                 const float d = std::hypot(x - (a.x + t * vx), y - (a.y + t * vy));
                 return std::clamp(width / 2 - d + 0.5f, 0.0f, 1.0f);
             });
    }
    /// A filled polygon, its corners in order; edges smoothed by sampling.
    void polygon(const std::vector<Point>& corners, Colour c, float alpha = 1) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Point& p : corners) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        auto inside = [&](float x, float y) {
            bool in = false;
            for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                const Point& p = corners[i];
                const Point& q = corners[j];
                if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x)
                    in = !in;
            }
            return in;
        };
        area(x0, y0, x1, y1, c, alpha, [&](float x, float y) {
            int hits = 0;
            for (int sy = 0; sy < 3; ++sy)
                for (int sx = 0; sx < 3; ++sx)
                    hits += inside(x - 0.33f + 0.33f * float(sx), y - 0.33f + 0.33f * float(sy));
            return float(hits) / 9.0f;
        });
    }
    /// Text centred on (cx, baseline) at a pixel height; how wide it came out.
    float text(const std::string& s, float cx, float baseline, float pixelHeight, Colour c,
               float alpha = 1) {
        const auto& font = Font::get().info();
        const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
        float width = 0;
        for (unsigned char ch : s) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&font, ch, &advance, &bearing);
            width += static_cast<float>(advance) * scale;
        }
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
                          alpha * glyph[y * gw + x] / 255.0f);
            stbtt_FreeBitmap(glyph, nullptr);
            pen += static_cast<float>(advance) * scale;
        }
        return width;
    }
    /// Gives the clear pixels this colour, unseen: a picture that is filtered or
    /// averaged then keeps its own colour at its edges.
    void clearGround(Colour c) {
        for (std::size_t i = 0; i < px_.size(); ++i)
            if (alpha_[i] <= 0.0f) px_[i] = c;
    }

    /// A PNG of the picture; with `clear`, its clear ground stays clear.
    std::string png(bool clear = false) const {
        const int n = clear ? 4 : 3;
        std::vector<unsigned char> bytes(std::size_t(w_ * h_ * n));
        auto channel = [](float v) {
            return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
        };
        for (std::size_t i = 0; i < px_.size(); ++i) {
            const Colour& c = px_[i];
            // An opaque picture is seen on black where it is clear.
            const float a = clear ? 1.0f : alpha_[i];
            bytes[i * n + 0] = channel(c.r * a);
            bytes[i * n + 1] = channel(c.g * a);
            bytes[i * n + 2] = channel(c.b * a);
            if (clear) bytes[i * n + 3] = channel(alpha_[i]);
        }
        std::string out;
        stbi_write_png_to_func(
            [](void* context, void* data, int size) {
                static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                           static_cast<std::size_t>(size));
            },
            &out, w_, h_, n, bytes.data(), w_ * n);
        if (out.empty()) throw std::runtime_error("PNG encoding failed");
        return out;
    }

private:
    std::size_t index(int x, int y) const { return std::size_t(y * w_ + x); }
    Colour& at(int x, int y) { return px_[index(x, y)]; }
    /// Lays `c` over the box's pixels by `coverage(x, y)` of each pixel's middle.
    template <class F>
    void area(float x0, float y0, float x1, float y1, Colour c, float alpha, F coverage) {
        const int left = std::max(0, int(std::floor(x0)) - 1),
                  top = std::max(0, int(std::floor(y0)) - 1);
        const int right = std::min(w_ - 1, int(std::ceil(x1)) + 1),
                  bottom = std::min(h_ - 1, int(std::ceil(y1)) + 1);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                blend(x, y, c, alpha * coverage(float(x) + 0.5f, float(y) + 0.5f));
    }
    int w_, h_;
    std::vector<Colour> px_;
    std::vector<float> alpha_;
};

/// A star of `points` points round (cx, cy).
std::vector<Point> star(float cx, float cy, int points, float outer, float inner,
                        float turn = 0.0f) {
    std::vector<Point> corners;
    for (int i = 0; i < points * 2; ++i) {
        const float a = turn + float(i) * kTau / float(points * 2) - kTau / 4;
        const float r = i % 2 ? inner : outer;
        corners.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return corners;
}

// ---- enemies ----------------------------------------------------------------------------

/// Two eyes looking down, as a falling or flying thing watches the street.
void eyes(Canvas& c, float cx, float y, float apart, float size, Colour iris) {
    for (float side : {-1.0f, 1.0f}) {
        c.ellipse(cx + side * apart, y, size, size * 1.15f, white);
        c.disc(cx + side * apart + 1.5f, y + size * 0.35f, size * 0.55f, iris);
        c.disc(cx + side * apart + 1.5f, y + size * 0.35f, size * 0.28f, black);
        c.disc(cx + side * apart - size * 0.35f, y - size * 0.4f, size * 0.22f, white);
    }
}

/// The falling family ("T"): round, warm creatures with a temper, five faces.
void fallingSkin(Canvas& c, int n) {
    const Colour body = hsv(0.0f + 0.022f * float(n - 1), 0.78f, 0.92f);
    const Colour dark = scaled(body, 0.45f);
    c.disc(64, 68, 54, dark);
    c.disc(64, 66, 50, body);
    c.disc(52, 52, 30, mix(body, white, 0.25f), 0.5f);
    c.disc(44, 40, 8, white, 0.7f);
    if (n == 3)  // horns
        for (float side : {-1.0f, 1.0f})
            c.polygon({{64 + side * 22, 24}, {64 + side * 40, 6}, {64 + side * 36, 30}},
                      mix(dark, white, 0.6f));
    if (n == 5) {  // a sprout on top
        c.line({64, 18}, {64, 6}, 4, hsv(0.3f, 0.7f, 0.5f));
        c.ellipse(72, 6, 8, 4, hsv(0.3f, 0.7f, 0.7f));
    }
    eyes(c, 64, 64, 17, 11, scaled(body, 0.35f));
    for (float side : {-1.0f, 1.0f}) c.line({64 + side * 30, 44}, {64 + side * 9, 52}, 5, dark);
    switch (n) {
        case 1:
            c.line({52, 92}, {76, 92}, 5, dark);
            break;
        case 2:
            c.ellipse(64, 92, 12, 8, dark);
            for (Point p : {Point{40, 80}, Point{88, 80}, Point{46, 88}, Point{82, 88}})
                c.disc(p.x, p.y, 2.5f, scaled(body, 0.7f));
            break;
        case 3:
            c.line({48, 90}, {80, 90}, 5, dark);
            c.polygon({{54, 90}, {60, 90}, {57, 98}}, white);
            c.polygon({{68, 90}, {74, 90}, {71, 98}}, white);
            break;
        case 4:
            c.ellipse(64, 92, 15, 9, dark);
            c.rect(50, 86, 78, 90, white);
            // A sticking plaster across the brow.
            c.roundRect(70, 30, 96, 40, 4, hsv(0.09f, 0.35f, 0.95f));
            break;
        default:
            c.ellipse(64, 92, 12, 8, dark);
            c.ellipse(64, 97, 6, 4, hsv(0.97f, 0.5f, 1.0f));
            break;
    }
    c.clearGround(body);
}

/// The drifting family ("M"): green flying drones with a glass dome and a gun's eye.
void drifterSkin(Canvas& c, int n) {
    const Colour hull = hsv(0.3f + 0.035f * float(n - 1), 0.65f, 0.7f);
    const Colour dark = scaled(hull, 0.45f);
    const float span = n == 4 ? 62.0f : 54.0f;
    for (float side : {-1.0f, 1.0f}) {
        c.polygon({{64 + side * 18, 60}, {64 + side * span, 74}, {64 + side * 18, 86}}, dark);
        if (n == 4) c.disc(64 + side * (span - 4), 74, 4, hsv(0.12f, 0.6f, 1));
    }
    c.ellipse(64, 76, 42, 22, dark);
    c.ellipse(64, 72, 38, 16, hull);
    if (n == 3)
        for (float x : {40.0f, 56.0f, 72.0f, 88.0f}) c.rect(x, 64, x + 6, 82, scaled(hull, 0.75f));
    c.ellipse(64, 52, 21, 17, hsv(0.52f, 0.45f, 0.95f), 0.9f);
    c.ellipse(58, 46, 7, 5, white, 0.7f);
    if (n == 5) c.rect(44, 50, 84, 56, scaled(hull, 0.4f));
    if (n == 2)
        for (float side : {-1.0f, 1.0f}) {
            c.line({64 + side * 10, 38}, {64 + side * 18, 16}, 3, dark);
            c.disc(64 + side * 18, 16, 4, hsv(0.0f, 0.7f, 1));
        }
    // The gun's eye under the hull, and its glow.
    c.disc(64, 94, 11, hsv(0.0f, 0.5f, 1), 0.25f);
    c.disc(64, 93, 7, scaled(hull, 0.25f));
    c.disc(64, 93, 4.5f, hsv(0.98f, 0.85f, 1));
    if (n == 5)
        for (float side : {-1.0f, 1.0f})
            c.polygon({{64 + side * 28, 88}, {64 + side * 22, 88}, {64 + side * 25, 104}},
                      hsv(0.1f, 0.8f, 1));
    c.clearGround(hull);
}

/// The big family ("B"): spiked violet bulks with one great eye.
void bigSkin(Canvas& c, int n) {
    const Colour body = hsv(0.76f + 0.025f * float(n - 1), 0.7f, 0.55f);
    c.polygon(star(64, 64, 12 + 2 * n, 62, 48, 0.1f * float(n)), scaled(body, 0.5f));
    c.disc(64, 64, 48, body);
    c.disc(54, 52, 28, mix(body, white, 0.2f), 0.5f);
    c.ring(64, 64, 36, 7, mix(body, white, 0.55f));
    const Colour iris = hsv(0.1f + 0.18f * float(n - 1), 0.85f, 0.9f);
    c.disc(64, 64, 22, white);
    c.disc(64, 67, 12, iris);
    c.disc(64, 67, 5, black);
    c.disc(58, 58, 4, white);
    c.clearGround(body);
}

// ---- banners ----------------------------------------------------------------------------

void cartridges(Canvas& c, float x, float y, int count, float hue) {
    const Colour brass = hsv(0.11f + hue * 0.02f, 0.7f, 0.9f), copper = hsv(0.06f, 0.7f, 0.75f);
    for (int i = 0; i < count; ++i) {
        const float left = x + float(i) * 26;
        c.roundRect(left, y + 24, left + 20, y + 86, 3, brass);
        c.rect(left + 2, y + 24, left + 6, y + 86, white, 0.35f);
        c.ellipse(left + 10, y + 24, 10, 20, copper);
        c.rect(left, y + 78, left + 20, y + 86, scaled(brass, 0.6f));
    }
}

void heart(Canvas& c, float cx, float cy, float size, Colour colour) {
    const float r = size * 0.27f;
    c.disc(cx - r * 0.95f, cy - r * 0.45f, r, colour);
    c.disc(cx + r * 0.95f, cy - r * 0.45f, r, colour);
    c.polygon({{cx - size * 0.5f, cy - r * 0.2f},
               {cx + size * 0.5f, cy - r * 0.2f},
               {cx, cy + size * 0.48f}},
              colour);
    c.disc(cx - r * 1.2f, cy - r * 0.8f, r * 0.3f, white, 0.6f);
}

void coin(Canvas& c, float cx, float cy, float r, float squash = 1.0f) {
    const Colour gold = hsv(0.12f, 0.75f, 0.95f);
    c.ellipse(cx, cy + 4, r, r * squash, scaled(gold, 0.6f));
    c.ellipse(cx, cy, r, r * squash, gold);
    c.ellipse(cx, cy, r * 0.75f, r * 0.75f * squash, scaled(gold, 0.85f));
    if (squash > 0.8f) c.polygon(star(cx, cy, 5, r * 0.5f, r * 0.22f), mix(gold, white, 0.5f));
}

/// A falling creature under an umbrella, for the sky watch.
void umbrella(Canvas& c, float cx, float cy, Colour canopy) {
    c.polygon({{cx - 40, cy - 8}, {cx, cy - 40}, {cx + 40, cy - 8}}, canopy);
    c.line({cx, cy - 10}, {cx, cy + 20}, 3, {0.2f, 0.2f, 0.25f});
    c.disc(cx, cy + 34, 16, hsv(0.02f, 0.78f, 0.92f));
    eyes(c, cx, cy + 32, 6, 4, {0.3f, 0.05f, 0.05f});
}

}  // namespace

std::string enemySkinPng(char family, int number) {
    Canvas c(128, 128);
    if (family == 'T')
        fallingSkin(c, number);
    else if (family == 'M')
        drifterSkin(c, number);
    else
        bigSkin(c, number);
    return c.png(true);
}

std::string bannerPng(int place, int alternative) {
    static const char* const slogans[4][4] = {
        {"VARNHOLT ARMS", "FRESH CLIPS DAILY", "RELOAD FASTER", "BULLETS IN BULK"},
        {"HEARTY STEW", "TWO HEARTS, ONE PRICE", "EAT, THEN RUN", "THE FLOOR IS SAFE"},
        {"SKY WATCH", "LOOK UP!", "FALLING? CALL US", "UMBRELLAS 50% OFF"},
        {"COIN EXCHANGE", "SHINY AND ROUND", "COLLECT THEM ALL", "GOLD FROM ABOVE"},
    };
    static const float hues[4] = {0.58f, 0.99f, 0.64f, 0.8f};
    Canvas c(512, 128);
    const float a = float(alternative - 1);
    const Colour top = hsv(hues[place - 1] + 0.02f * a, 0.55f, 0.45f + 0.05f * a),
                 bottom = hsv(hues[place - 1] + 0.04f * a, 0.7f, 0.16f);
    c.shade([&](int, int y) { return mix(top, bottom, float(y) / 127.0f); });
    // Light falling from the lamps above, across the board.
    for (int k = 0; k < 3; ++k)
        c.polygon({{float(120 + 150 * k), 0},
                   {float(170 + 150 * k), 0},
                   {float(120 + 150 * k + 30), 128},
                   {float(90 + 150 * k), 128}},
                  white, 0.05f);
    // The picture stands in its own panel on the left.
    c.roundRect(12, 12, 164, 116, 12, scaled(bottom, 0.6f));
    switch (place) {
        case 1:
            cartridges(c, 30, 12, 3 + (alternative % 2), a);
            break;
        case 2:
            if (alternative % 2) {
                heart(c, 88, 66, 80, hsv(0.98f, 0.8f, 0.95f));
            } else {
                // A bowl of stew, steaming.
                c.ellipse(88, 78, 54, 26, hsv(0.07f, 0.5f, 0.55f));
                c.rect(34, 52, 142, 78, scaled(bottom, 0.6f));
                c.ellipse(88, 60, 54, 12, hsv(0.05f, 0.8f, 0.55f));
                for (float x : {70.0f, 88.0f, 106.0f})
                    c.line({x, 46}, {x + 6, 24}, 4, white, 0.35f);
            }
            break;
        case 3:
            for (int k = 0; k < 12; ++k)
                c.disc(20 + float((k * 37) % 140), 18 + float((k * 23) % 90), 1.5f, white, 0.8f);
            umbrella(c, 88, 60, hsv(0.5f + 0.1f * a, 0.7f, 0.9f));
            break;
        default:
            for (int k = 0; k < 4; ++k) coin(c, 56, 96 - float(k) * 12, 30, 0.35f);
            coin(c, 118, 58, 34);
            break;
    }
    // The slogan, over a soft shadow, on the right.
    const char* slogan = slogans[place - 1][alternative - 1];
    const float size = std::string_view(slogan).size() > 16 ? 30.0f : 38.0f;
    c.text(slogan, 340, 80, size, black, 0.6f);
    c.text(slogan, 338, 77, size, white);
    c.rect(220, 90, 456, 93, hsv(hues[place - 1] + 0.5f, 0.6f, 1.0f), 0.8f);
    // The board's frame.
    for (int k = 0; k < 4; ++k) {
        const float d = float(k);
        c.rect(d, d, 512 - d, d + 1, white, 0.3f - 0.07f * d);
        c.rect(d, 127 - d, 512 - d, 128 - d, black, 0.5f - 0.1f * d);
    }
    return c.png();
}

// ---- characters -------------------------------------------------------------------------
// The figures wear a skin laid out in three bands: the shirt above (its left
// quarter the sleeves), the belt across the middle, the trousers below (the back
// leg's on the left half, the front leg's on the right). The game's figures have
// these faces, builds, beards and hair; the portraits show them as dressed by the
// server's lists at their defaults.

namespace {

Colour shirtOf(int number) { return hsv(float(number - 1) / 8.0f, 0.6f, 0.78f); }
Colour trousersOf(int number) { return hsv(float(number - 1) / 8.0f + 0.55f, 0.35f, 0.3f); }

constexpr std::array<Colour, 4> kSkinTones{
    {{0.96f, 0.80f, 0.69f}, {0.85f, 0.64f, 0.48f}, {0.62f, 0.42f, 0.28f}, {0.40f, 0.26f, 0.17f}}};
Colour skinOf(int number) { return kSkinTones[std::size_t((number - 1) % 4)]; }

constexpr std::array<Colour, 8> kHairTones{{{0.10f, 0.07f, 0.05f},
                                            {0.35f, 0.20f, 0.08f},
                                            {0.80f, 0.62f, 0.30f},
                                            {0.55f, 0.12f, 0.05f},
                                            {0.85f, 0.85f, 0.85f},
                                            {0.20f, 0.20f, 0.22f},
                                            {0.60f, 0.10f, 0.50f},
                                            {0.15f, 0.35f, 0.70f}}};
/// The colour the figures grow their beards and brows in.
constexpr std::array<Colour, 8> kWhiskers{{{0.25f, 0.16f, 0.10f},
                                           {0.42f, 0.26f, 0.12f},
                                           {0.66f, 0.50f, 0.28f},
                                           {0.14f, 0.10f, 0.08f},
                                           {0.80f, 0.80f, 0.78f},
                                           {0.18f, 0.18f, 0.20f},
                                           {0.30f, 0.18f, 0.10f},
                                           {0.10f, 0.08f, 0.07f}}};

/// Slot `number`'s entry of a list of the server's, as it serves it by default.
int listed(const std::string& list, int number, int fallback) {
    const std::vector<std::string> entries = splitFields(list);
    if (number < 1 || std::size_t(number) > entries.size()) return fallback;
    try {
        return std::stoi(entries[std::size_t(number - 1)]);
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

std::string characterSkinPng(int number) {
    Canvas c(256, 256);
    const Colour shirt = shirtOf(number), trousers = trousersOf(number);
    c.shade([&](int x, int y) {
        if (y < 120) {
            // Stripes, checks or plain cloth with a fine weave.
            bool light = false;
            if (number % 3 == 1) light = (y / 12) % 2 == 0;
            if (number % 3 == 2) light = ((x / 16) + (y / 16)) % 2 == 0;
            Colour cloth = mix(shirt, white, light ? 0.18f : 0.0f);
            if ((x + y) % 4 == 0) cloth = scaled(cloth, 0.94f);
            // The sleeves a shade darker, with cuffs.
            if (x < 64) cloth = scaled(cloth, y > 104 ? 0.7f : 0.88f);
            return cloth;
        }
        if (y < 136) return hsv(0.07f, 0.6f, 0.25f);  // the belt
        Colour cloth = trousers;
        if ((x + y / 2) % 3 == 0) cloth = scaled(cloth, 0.92f);
        if (y > 240) cloth = scaled(cloth, 0.7f);  // the hems
        return cloth;
    });
    // The collar, a button placket and a pocket on the shirt's front.
    c.rect(64, 0, 256, 10, scaled(shirt, 0.6f));
    c.rect(156, 10, 162, 120, scaled(shirt, 0.75f));
    for (float y : {30.0f, 58.0f, 86.0f}) c.disc(159, y, 3.5f, mix(shirt, white, 0.6f));
    c.rect(184, 34, 222, 68, scaled(shirt, 0.82f));
    c.rect(184, 34, 222, 38, scaled(shirt, 0.65f));
    // The belt's buckle, and the loops beside it.
    c.roundRect(116, 119, 140, 137, 3, hsv(0.13f, 0.75f, 0.95f));
    c.rect(121, 124, 135, 132, hsv(0.07f, 0.6f, 0.25f));
    for (float x : {90.0f, 166.0f}) c.rect(x, 118, x + 6, 138, hsv(0.07f, 0.6f, 0.18f));
    // Seams down the legs and a pocket on each.
    for (float x : {64.0f, 192.0f}) c.rect(x - 1, 136, x + 1, 256, scaled(trousers, 0.6f));
    for (float x : {20.0f, 148.0f}) c.line({x, 146}, {x + 36, 146}, 2, scaled(trousers, 0.6f));
    return c.png();
}

std::string hairPng(int number) {
    Canvas c(128, 128);
    const Colour base = kHairTones[std::size_t(number - 1)];
    std::uint32_t seed = 2166136261u * static_cast<std::uint32_t>(number);
    std::vector<float> strand(128);
    for (float& s : strand) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<float>(seed >> 8) / 16777216.0f;
    }
    c.shade([&](int x, int y) {
        // Strands that wave, darker at their roots, with a band of sheen.
        const float wave = std::sin(static_cast<float>(y) * 0.1f + static_cast<float>(x) * 0.05f);
        const float sheen = std::exp(-std::pow((float(y) - 40.0f) / 14.0f, 2.0f)) * 0.35f;
        const float shine = strand[static_cast<std::size_t>(x)] * 0.3f + 0.08f * wave + sheen;
        const Colour lit = mix(base, white, std::clamp(shine, 0.0f, 0.6f));
        return scaled(lit, 0.75f + 0.25f * float(y) / 127.0f);
    });
    return c.png();
}

std::string portraitPng(int number) {
    const Settings served;
    const int build = listed(served.slots, number, 2), beard = listed(served.beards, number, 1),
              hair = listed(served.hair, number, 1);
    Canvas c(256, 256);
    const Colour shirt = shirtOf(number), skin = skinOf(number);
    const Colour hairTone = kHairTones[std::size_t(number - 1)],
                 whiskers = kWhiskers[std::size_t(number - 1)];
    // A dusky ground in the shirt's colour, lighter behind the head.
    c.shade([&](int x, int y) {
        const float d = std::hypot(float(x - 128), float(y - 100)) / 200.0f;
        return mix(scaled(shirt, 0.55f), hsv(0.7f, 0.5f, 0.12f), std::clamp(d, 0.0f, 1.0f));
    });
    const float wide = build == 1 ? 0.9f : build == 3 ? 1.15f : 1.0f;
    // The shoulders in the shirt the figure wears, and the neck.
    c.ellipse(128, 250, 96 * wide, 62, scaled(shirt, 0.7f));
    c.ellipse(128, 252, 90 * wide, 56, shirt);
    c.rect(108, 166, 148, 206, scaled(skin, 0.85f));
    c.polygon({{100, 198}, {128, 230}, {156, 198}}, scaled(shirt, 0.6f));
    const float rx = 50 * wide, ry = 60;
    if (hair == 3)  // long hair falls behind the head
        c.roundRect(128 - rx - 8, 60, 128 + rx + 8, 186, 30, scaled(hairTone, 0.8f));
    c.ellipse(128, 118, rx, ry, skin);
    c.ellipse(128 - rx + 6, 122, 9, 14, scaled(skin, 0.9f));  // ears
    c.ellipse(128 + rx - 6, 122, 9, 14, scaled(skin, 0.9f));
    c.ellipse(108, 100, 26, 30, white, 0.12f);  // the light on the face
    // Hair by the figure's style: none, a crop, long, or a crest.
    if (hair == 2 || hair == 3) {
        c.ellipse(128, 80, rx + 4, 36, hairTone);
        c.rect(128 - rx, 80, 128 + rx, 92, hairTone);
    } else if (hair == 4) {
        c.roundRect(114, 28, 142, 92, 12, hairTone);
    } else {
        c.ellipse(112, 72, 16, 8, white, 0.25f);  // a shine on a bare head
    }
    // Brows and eyes, and the beard by the figure's style: shaven, short or full.
    for (float side : {-1.0f, 1.0f}) {
        c.line({128 + side * 14, 104}, {128 + side * 32, 100}, 6, whiskers);
        c.ellipse(128 + side * 22, 118, 7, 8, white);
        c.disc(128 + side * 22 + 1, 119, 4.5f, {0.1f, 0.08f, 0.1f});
    }
    c.ellipse(128, 134, 7, 5, scaled(skin, 0.82f));  // the nose
    if (beard == 3) {
        c.polygon({{128 - rx + 4, 130},
                   {128 + rx - 4, 130},
                   {128 + rx * 0.5f, 188},
                   {128, 200},
                   {128 - rx * 0.5f, 188}},
                  whiskers);
        c.ellipse(128, 152, 14, 5, scaled(whiskers, 0.6f));
    } else {
        if (beard == 2)
            for (int k = 0; k < 60; ++k) {
                const float a = kTau * 0.05f + kTau * 0.4f * float(k) / 60.0f;
                c.disc(128 + (rx - 8) * std::cos(a), 122 + (ry - 8) * std::sin(a), 2.2f, whiskers,
                       0.8f);
            }
        c.ring(128, 142, 16, 4, scaled(skin, 0.55f));
        c.rect(108, 124, 148, 146, skin);  // the ring's upper half hidden: a smile
    }
    return c.png();
}

}  // namespace server
