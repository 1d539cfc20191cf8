/*
 * Draws a frame's list of quads and texts through an SDL renderer, either SDL's software one into
 * a surface or a given one into a target texture of the frame's size. A call to draw() runs the
 * world commands, at a reduced size if the preset asks, then the effects layer, the UI and the
 * debug boxes, and last clears out old cache entries. Uploaded images, scaled copies, labels and
 * corner pieces are cached as SDL textures, stamped where they age with the current frame number.
 * The finished frame is then read back with capture(), or put on screen with presentTo() for the
 * surface and show() for the texture. The text measurer and the shared start of SDL live here too.
 */
#include "platform/sdl/frame_renderer.h"

#include <SDL2/SDL_ttf.h>
#include <fmt/format.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/common.hpp>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "platform/sdl/font_set.h"

namespace engine::sdl {

// Out of line, where a font set is whole.
TextMeasure::TextMeasure() = default;
TextMeasure::~TextMeasure() = default;

// Returns the height in pixels of the text as a frame would draw it, -1 when SDL does not start,
// and 0 when the font does not open or there is nothing to draw. The lock covers both the fonts
// and the remembered heights, so it can be called from several threads.
int TextMeasure::height(const std::string& text, int pixelSize, int wrapWidth) {
    if (!startSdl(0).empty()) return -1;
    std::lock_guard lock(mutex_);
    pixelSize = std::clamp(pixelSize, 4, 200);
    // The key is made after clamping, so sizes 2 and 4 share one entry.
    auto key = std::make_tuple(pixelSize, wrapWidth, text);
    if (auto it = heights_.find(key); it != heights_.end()) return it->second;
    // Measured with the fallbacks, as the frames draw it.
    std::unique_ptr<FontSet>& font = fonts_[pixelSize];
    // A set whose font failed to open stays in the map, so the file is not tried again for that
    // size at each call.
    if (!font) font = std::make_unique<FontSet>(VARNHOLT_FONT, fallbackFontFiles(), pixelSize);
    if (!font->ok()) return 0;
    SDL_Surface* s = font->render(text, wrapWidth, Text::Align::Left);
    int height = s ? s->h : 0;
    SDL_FreeSurface(s);
    if (heights_.size() > 256) heights_.clear();  // texts change seldom; keep it small all the same
    heights_.emplace(std::move(key), height);
    return height;
}

// Starts SDL and SDL_ttf once, then the subsystems named in flags; 0 asks for the base alone.
// Returns an empty string on success, otherwise the reason. The audio device, the text measurer
// and the renderer all come through here, in whatever order they are made, and the lock keeps two
// of them from starting SDL at once.
std::string startSdl(std::uint32_t flags) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    static bool base = false;
    if (!base) {
        // Touches arrive as touches; SDL would otherwise also report them as a mouse.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // Hints are set before SDL_Init so that they hold from the first event on.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(0) != 0) return std::string("SDL did not start: ") + SDL_GetError();
        if (TTF_Init() != 0) return std::string("SDL_ttf did not start: ") + TTF_GetError();
        // Set only when both libraries are up, so a failed start is tried again at the next call.
        base = true;
    }
    // Subsystems that already run are not initialised again, which would raise SDL's count of
    // their users.
    if (flags && SDL_WasInit(flags) != flags && SDL_InitSubSystem(flags) != 0)
        return SDL_GetError();
    return {};
}

namespace {
// Turns 0..1 into 0..255, rounding to the nearest step and clamping what lies outside: 0.5 gives
// 128, and 1.7 gives 255.
std::uint8_t channel(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

SDL_FRect rectAround(glm::vec2 centre, glm::vec2 size) {
    return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
}

// Looks at each fourth byte, the alpha. This walks the whole image until it meets a translucent
// pixel, so the answer is kept in the cache entry and worked out again only on an upload.
bool allOpaque(const Texture& texture) {
    const auto& px = texture.pixels();
    for (std::size_t i = 3; i < px.size(); i += 4)
        if (px[i] != 255) return false;
    return true;
}

/// How a quad meets what lies under it. Blending costs the software renderer
/// some twenty times a plain copy (and the GPU bandwidth), so a quad that hides
/// what it covers is copied: opaque colours (both ends of a shaded one) over an
/// opaque texture (or none).
SDL_BlendMode blendFor(const DrawQuad& q, bool opaqueTexture) {
    // Adding light needs what lies beneath, so it comes before the test for opacity.
    if (q.blend == Blend::Add) return SDL_BLENDMODE_ADD;
    const bool opaqueColour =
        channel(q.color.w) == 255 && (!q.shaded() || channel(q.bottomColor.w) == 255);
    return opaqueTexture && opaqueColour ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
}

// How many frames a cached texture may go unused before evict() drops it.
constexpr std::uint64_t kKeepUnusedFrames = 120;
}  // namespace

// The software way: the renderer draws into surface_. On failure error_ holds the reason and
// renderer_ stays null, which makes draw() return at once.
FrameRenderer::FrameRenderer(int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)) {
    if (std::string e = startSdl(0); !e.empty()) {
        error_ = e;
        return;
    }
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        error_ = std::string("cannot make the frame surface: ") + SDL_GetError();
        return;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        error_ = std::string("cannot start the software renderer: ") + SDL_GetError();
        return;
    }
    start();
}

// The accelerated way. This object takes over the renderer and destroys it, here when the frame
// texture cannot be used and in the destructor otherwise, so the caller must not destroy it as
// well.
FrameRenderer::FrameRenderer(SDL_Renderer* renderer, int width, int height)
    : width_(std::max(1, width)), height_(std::max(1, height)), renderer_(renderer) {
    if (!renderer_) {
        error_ = "no renderer";
        return;
    }
    accelerated_ = true;
    // The frame has its own texture, so that it is drawn at its own size whatever
    // the window's, and read back for screenshots as the software frame is.
    frameTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                     width_, height_);
    if (!frameTarget_ || SDL_SetRenderTarget(renderer_, frameTarget_) != 0) {
        error_ = std::string("the renderer cannot draw into a frame: ") + SDL_GetError();
        if (frameTarget_) SDL_DestroyTexture(frameTarget_);
        frameTarget_ = nullptr;
        // With the renderer gone and the pointer cleared, draw(), show() and the destructor find
        // nothing to work on.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        return;
    }
    start();
}

// Makes the small texture that stands in where a quad has no image. It needs a working renderer,
// so both constructors call it last.
void FrameRenderer::start() {
    Texture white(1, 1);
    white_ = upload(white, nullptr);
}

// Textures go before the renderer, since destroying a renderer frees its textures too, and the
// surface goes last because the software renderer draws into it.
FrameRenderer::~FrameRenderer() {
    for (auto& [key, e] : textures_) SDL_DestroyTexture(e.texture);
    for (auto& [key, e] : labels_) SDL_DestroyTexture(e.texture);
    for (auto& [key, e] : scaled_) SDL_DestroyTexture(e.texture);
    for (auto& [key, t] : corners_) SDL_DestroyTexture(t);
    if (white_) SDL_DestroyTexture(white_);
    if (worldTarget_) SDL_DestroyTexture(worldTarget_);
    if (effects_) SDL_DestroyTexture(effects_);
    if (frameTarget_) SDL_DestroyTexture(frameTarget_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

// Uploads the image into `reuse` when the size matches and into a new texture otherwise. It takes
// over `reuse`: one of another size is destroyed here, so the caller must keep only the returned
// pointer, which is null when no texture could be made.
SDL_Texture* FrameRenderer::upload(const Texture& texture, SDL_Texture* reuse) {
    int w = texture.width(), h = texture.height();
    SDL_Texture* t = reuse;
    if (t) {
        int tw = 0, th = 0;
        SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
        if (tw != w || th != h) {
            SDL_DestroyTexture(t);
            t = nullptr;
        }
    }
    if (!t)
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    // The frame is ARGB; converting once here keeps every blit on SDL's fast path.
    scratch_.resize(std::size_t(w) * std::size_t(h) * 4);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ABGR8888, texture.pixels().data(), w * 4,
                      SDL_PIXELFORMAT_ARGB8888, scratch_.data(), w * 4);
    SDL_UpdateTexture(t, nullptr, scratch_.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

void FrameRenderer::setScaleMode(SDL_Texture* texture, bool linear) {
    SDL_ScaleMode want = linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest, now;
    // Leaving early when the filter is unchanged also avoids the flush below, so quads with the
    // same filter can still be batched.
    if (SDL_GetTextureScaleMode(texture, &now) == 0 && now == want) return;
    // The texture's filter is read when queued draws run, not when they are
    // queued: those queued with the old one go first.
    SDL_RenderFlush(renderer_);
    SDL_SetTextureScaleMode(texture, want);
}

// Finds or makes the SDL texture of an image, keyed by the image's address. A changed version
// number means changed pixels, which are uploaded again. No image, or a failed upload, gives the
// white texture, so the quad shows as its plain colour.
FrameRenderer::Drawn FrameRenderer::textureFor(const std::shared_ptr<Texture>& texture) {
    const Drawn white{white_, true};
    if (!texture) return white;
    auto it = textures_.find(texture.get());
    if (it != textures_.end() && it->second.source.lock() != texture) {
        // Same address, different image: the old one is gone.
        SDL_DestroyTexture(it->second.texture);
        textures_.erase(it);
        it = textures_.end();
    }
    if (it == textures_.end()) {
        SDL_Texture* t = upload(*texture, nullptr);
        if (!t) return white;
        it = textures_
                 .emplace(texture.get(),
                          TextureEntry{texture, t, texture->version(), frame_, allOpaque(*texture)})
                 .first;
    } else if (it->second.version != texture->version()) {
        it->second.texture = upload(*texture, it->second.texture);
        it->second.version = texture->version();
        it->second.opaque = allOpaque(*texture);
        // On a failed upload the old texture is already destroyed, so erasing the entry is enough.
        if (!it->second.texture) {
            textures_.erase(it);
            return white;
        }
    }
    it->second.lastUsed = frame_;
    return {it->second.texture, it->second.opaque};
}

// Finds or makes a copy of the image stretched to exactly w by h pixels, so that the software
// renderer can place it without scaling at each draw. Returns an empty result on failure, and
// drawQuad then scales as it draws.
FrameRenderer::Drawn FrameRenderer::scaledFor(const std::shared_ptr<Texture>& texture, int w, int h,
                                              bool linear) {
    // Version, size and filter are part of the key, so a changed image or a new size makes a new
    // copy, while the old one goes unused and is dropped by evict().
    std::string key = fmt::format("{}|{}|{}x{}|{}", static_cast<const void*>(texture.get()),
                                  texture->version(), w, h, linear);
    auto it = scaled_.find(key);
    // An address can be used again by a new image after the old one is freed; the weak pointer
    // tells the two apart.
    if (it != scaled_.end() && it->second.source.lock() != texture) {
        SDL_DestroyTexture(it->second.texture);
        scaled_.erase(it);
        it = scaled_.end();
    }
    if (it == scaled_.end()) {
        int sw = texture->width(), sh = texture->height();
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, sw, sh, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Texture* t = nullptr;
        if (src && dst) {
            SDL_ConvertPixels(sw, sh, SDL_PIXELFORMAT_ABGR8888,
                              std::as_const(*texture).pixels().data(), sw * 4,
                              SDL_PIXELFORMAT_ARGB8888, src->pixels, src->pitch);
            int ok = linear ? SDL_SoftStretchLinear(src, nullptr, dst, nullptr)
                            : SDL_SoftStretch(src, nullptr, dst, nullptr);
            if (ok == 0)
                t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      w, h);
            if (t) {
                SDL_UpdateTexture(t, nullptr, dst->pixels, dst->pitch);
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            }
        }
        // Freed on success and failure alike; SDL accepts a null surface here.
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
        if (!t) return {};
        it = scaled_.emplace(std::move(key), ScaledEntry{texture, t, frame_, allOpaque(*texture)})
                 .first;
    }
    it->second.lastUsed = frame_;
    return {it->second.texture, it->second.opaque};
}

// Opens the fonts of a size on first use and keeps them. Once a size has failed to open, no
// further size is tried, but those already open are still found, as the lookup comes first.
FontSet* FrameRenderer::font(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 4, 200);
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second.get();
    if (fontMissing_) return nullptr;
    auto set = std::make_unique<FontSet>(VARNHOLT_FONT, fallbackFontFiles(), pixelSize);
    if (!set->ok()) {
        fontMissing_ = true;
        if (error_.empty()) error_ = set->error();
        return nullptr;
    }
    return (fonts_[pixelSize] = std::move(set)).get();
}

glm::ivec2 FrameRenderer::measure(const std::string& text, int pixelSize) {
    FontSet* f = font(pixelSize);
    return f ? f->measure(text) : glm::ivec2(0, 0);
}

// Finds or makes the texture of a text at a size, wrap width and alignment. Its glyphs are white
// and are tinted when drawn, so one entry serves each colour. The pointer stays good while the
// frame is drawn, since evict() runs after the last command.
FrameRenderer::LabelEntry* FrameRenderer::label(const std::string& text, int pixelSize,
                                                int wrapWidth, Text::Align align) {
    // The text comes last in the key, so a "|" inside it cannot be confused with the separators.
    std::string key = fmt::format("{}|{}|{}|{}", pixelSize, wrapWidth, int(align), text);
    auto it = labels_.find(key);
    if (it == labels_.end()) {
        FontSet* f = font(pixelSize);
        if (!f) return nullptr;
        SDL_Surface* s = f->render(text, wrapWidth, align);
        if (!s) return nullptr;
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
        LabelEntry entry{t, s->w, s->h, frame_};
        SDL_FreeSurface(s);
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        it = labels_.emplace(std::move(key), entry).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

// Takes the cheapest way that can draw the quad: a plain fill, then a box built from rows and
// corner pieces, then a copy already scaled to size, and last a textured copy or a triangle fan.
// Quads without area or with no alpha in their main colour are left out.
void FrameRenderer::drawQuad(const DrawQuad& q, bool linear) {
    if (q.size.x <= 0.0f || q.size.y <= 0.0f || q.color.w <= 0.0f) return;
    SDL_FRect dst = rectAround(q.centre, q.size);
    const bool shaped =
        q.ellipse || q.radius > 0.0f || q.shaded() || q.uv != glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    // Plain unturned rectangles are filled directly, which is cheapest.
    if (!q.texture && !shaped && std::fabs(q.angle) < 0.01f) {
        // A quad without a texture counts as having an opaque one, so its colour alone decides
        // whether it is blended.
        SDL_SetRenderDrawBlendMode(renderer_, blendFor(q, true));
        SDL_SetRenderDrawColor(renderer_, channel(q.color.x), channel(q.color.y),
                               channel(q.color.z), channel(q.color.w));
        SDL_RenderFillRectF(renderer_, &dst);
        return;
    }
    bool straight = std::fabs(q.angle) < 0.01f && !q.flipX;
    if (straight && !q.texture && !q.ellipse && q.uv == glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)) {
        // An ellipse, a turned shape or one with its own texture coordinates does not come here;
        // drawShape handles those.
        drawRoundedBox(q);
        return;
    }
    // Only SDL's software renderer is slow to scale as it draws; the GPU scales for nothing.
    if (straight && q.texture && !shaped && !accelerated_) {
        // Drawn at a size it already has a copy for: place it in whole pixels, unscaled.
        int x0 = int(std::lround(dst.x * scale_)), y0 = int(std::lround(dst.y * scale_));
        // Both edges are rounded, rather than the width, so that quads sharing an edge still meet.
        // At scale 1, x 10.4 and width 20.3 give edges 10 and 31, so 21 pixels.
        int w = int(std::lround((dst.x + dst.w) * scale_)) - x0,
            h = int(std::lround((dst.y + dst.h) * scale_)) - y0;
        // An image drawn at its own size needs no copy, and the limit of 1024 a side keeps one
        // copy to 4 MB at most.
        bool worthIt = w > 0 && h > 0 && w <= 1024 && h <= 1024 &&
                       (w != q.texture->width() || h != q.texture->height());
        if (Drawn scaled = worthIt ? scaledFor(q.texture, w, h, linear) : Drawn{}; scaled.texture) {
            SDL_Texture* t = scaled.texture;
            // Tint, alpha and blend mode are state of the cached texture, which other quads share,
            // so they are set before each draw.
            SDL_SetTextureColorMod(t, channel(q.color.x), channel(q.color.y), channel(q.color.z));
            SDL_SetTextureAlphaMod(t, channel(q.color.w));
            SDL_SetTextureBlendMode(t, blendFor(q, scaled.opaque));
            // The rectangle is already in pixels of the target, so the scale must be off for this
            // copy and back on for the commands that follow.
            SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
            SDL_Rect pixels{x0, y0, w, h};
            SDL_RenderCopy(renderer_, t, nullptr, &pixels);
            SDL_RenderSetScale(renderer_, scale_, scale_);
            return;
        }
    }
    Drawn drawn = textureFor(q.texture);
    SDL_Texture* t = drawn.texture;
    SDL_SetTextureColorMod(t, channel(q.color.x), channel(q.color.y), channel(q.color.z));
    SDL_SetTextureAlphaMod(t, channel(q.color.w));
    SDL_SetTextureBlendMode(t, blendFor(q, drawn.opaque));
    setScaleMode(t, linear);
    if (shaped)
        drawShape(q, t);
    else if (straight)
        SDL_RenderCopyF(renderer_, t, nullptr, &dst);
    else
        SDL_RenderCopyExF(renderer_, t, nullptr, &dst, double(q.angle), nullptr,
                          q.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void FrameRenderer::drawShape(const DrawQuad& q, SDL_Texture* t) {
    // A fan around the centre through the corners (or rim points) of the
    // rectangle's own frame, which runs from -0.5 to 0.5; no allocation a shape.
    // A rounded rectangle's rim runs round its four corner arcs; all three shapes
    // are convex, so one fan covers each.
    constexpr int kRim = 28;
    // Seven points including both ends, so a step of 15 degrees; each corner repeats no point of
    // its neighbour unless the straight side between them has no length.
    constexpr int kArc = 7;  // points on each rounded corner
    constexpr int kMost = std::max(kRim, 4 * kArc);
    constexpr std::array<glm::vec2, 4> kCorners{
        {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};
    // At most half the shorter side, so that opposite corners do not overlap.
    const float radius = q.ellipse ? 0.0f : std::min(q.radius, 0.5f * std::min(q.size.x, q.size.y));
    const bool rounded = radius > 0.5f;
    const int n = q.ellipse ? kRim : rounded ? 4 * kArc : int(kCorners.size());
    const float c = std::cos(glm::radians(q.angle)), s = std::sin(glm::radians(q.angle));
    auto sdlColour = [](glm::vec4 v) {
        return SDL_Color{channel(v.x), channel(v.y), channel(v.z), channel(v.w)};
    };
    // Turns a point of the -0.5 to 0.5 frame into a screen vertex. For size 100 by 40 the corner
    // (0.5, 0.5) lies at (50, 20) from the centre, and a turn of 90 degrees takes it to (-20, 50),
    // clockwise because y runs down.
    auto vertex = [&](glm::vec2 local) {
        glm::vec2 v = local * q.size;
        // Flipping mirrors only the texture coordinate; the outline stays where it is.
        float across = q.flipX ? 0.5f - local.x : local.x + 0.5f;
        SDL_Vertex out;
        out.position = {q.centre.x + v.x * c - v.y * s, q.centre.y + v.x * s + v.y * c};
        // Colours between the corners of a fan interpolate evenly, so a shade
        // that is even down the shape at every vertex is even everywhere.
        out.color =
            sdlColour(q.shaded() ? glm::mix(q.color, q.bottomColor, local.y + 0.5f) : q.color);
        out.tex_coord = {q.uv.x + across * (q.uv.z - q.uv.x),
                         q.uv.y + (local.y + 0.5f) * (q.uv.w - q.uv.y)};
        return out;
    };
    // The rim point `i` of a rounded rectangle: corner arcs clockwise from the top left.
    const glm::vec2 arc{radius / q.size.x, radius / q.size.y};
    auto roundedRim = [&](int i) {
        int corner = i / kArc;
        // Corner 0 runs from 180 to 270 degrees, that is from the left edge to the top edge, and
        // each following corner starts 90 degrees further on.
        float a = glm::radians(180.0f + 90.0f * float(corner) +
                               90.0f * float(i % kArc) / float(kArc - 1));
        glm::vec2 inner = kCorners[std::size_t(corner)] * (glm::vec2(1.0f) - 2.0f * arc);
        return inner + arc * glm::vec2(std::cos(a), std::sin(a));
    };
    std::array<SDL_Vertex, kMost + 1> vertices;
    std::array<int, 3 * kMost> fan;
    vertices[0] = vertex({0.0f, 0.0f});
    for (int i = 0; i < n; ++i) {
        float a = 6.2831853f * float(i) / float(kRim);
        vertices[std::size_t(i + 1)] =
            vertex(q.ellipse ? glm::vec2(0.5f * std::cos(a), 0.5f * std::sin(a))
                   : rounded ? roundedRim(i)
                             : kCorners[std::size_t(i)]);
        fan[std::size_t(3 * i)] = 0;
        fan[std::size_t(3 * i + 1)] = 1 + i;
        // The modulo joins the last rim point to the first: with four corners, i = 3 gives vertex
        // 1 again, which closes the fan.
        fan[std::size_t(3 * i + 2)] = 1 + (i + 1) % n;
    }
    SDL_RenderGeometry(renderer_, t, vertices.data(), n + 1, fan.data(), 3 * n);
}

// Returns a white quarter disc for one corner, made on first use. Corners count clockwise from the
// top left, 0 to 3, so radius * 4 + corner is a different key for each pair. The pieces are tinted
// when drawn and are kept until the renderer goes.
SDL_Texture* FrameRenderer::cornerFor(int radius, int corner) {
    SDL_Texture*& t = corners_[radius * 4 + corner];
    if (t) return t;
    Texture piece(radius, radius);
    // The disc's centre at the piece's inner corner.
    const float cx = (corner == 1 || corner == 2) ? 0.0f : float(radius);
    const float cy = corner >= 2 ? 0.0f : float(radius);
    for (int y = 0; y < radius; ++y)
        for (int x = 0; x < radius; ++x) {
            // Distance from the pixel's middle to the disc's centre; alpha falls from 1 to 0 over
            // one pixel around the rim. With radius 8 in corner 0, pixel (0, 0) is 10.6 away and
            // clear, while (2, 2) is 7.78 away and gets 0.72.
            float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            piece.setPixel(x, y,
                           {1.0f, 1.0f, 1.0f, std::clamp(float(radius) - d + 0.5f, 0.0f, 1.0f)});
        }
    t = upload(piece, nullptr);
    return t;
}

// Builds an upright box from filled rows and four small corner textures, without the triangles
// that drawShape needs. The corner squares are left free by the rows, so that a translucent box is
// not drawn twice there.
void FrameRenderer::drawRoundedBox(const DrawQuad& q) {
    // Whole pixels of the frame, so that the rows meet without a seam.
    const float x0 = std::round(q.centre.x - q.size.x * 0.5f),
                x1 = std::round(q.centre.x + q.size.x * 0.5f);
    const float y0 = std::round(q.centre.y - q.size.y * 0.5f),
                y1 = std::round(q.centre.y + q.size.y * 0.5f);
    const int r = int(std::floor(std::clamp(q.radius, 0.0f, 0.5f * std::min(x1 - x0, y1 - y0))));
    // The rows hide what they cover when the box is opaque; the corners' edges never do.
    const SDL_BlendMode rowMode = blendFor(q, true);
    const SDL_BlendMode cornerMode =
        q.blend == Blend::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    // The shade at a height: the top colour at y0, the bottom colour at y1, evenly mixed between
    // them.
    auto colourAt = [&](float y) {
        return q.shaded()
                   ? glm::mix(q.color, q.bottomColor, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f))
                   : q.color;
    };
    auto fill = [&](float left, float top, float right, float bottom, glm::vec4 c) {
        // Rows that lie wholly beside a corner give side strips without height, and boxes as wide
        // as their two corners have no middle; both end here.
        if (right <= left || bottom <= top || c.w <= 0.0f) return;
        SDL_SetRenderDrawBlendMode(renderer_, rowMode);
        SDL_SetRenderDrawColor(renderer_, channel(c.x), channel(c.y), channel(c.z), channel(c.w));
        SDL_FRect rect{left, top, right - left, bottom - top};
        SDL_RenderFillRectF(renderer_, &rect);
    };
    // A shade runs down the box in rows two pixels high; a plain box is one row.
    const int rows = q.shaded() ? std::max(1, int(y1 - y0) / 2) : 1;
    for (int i = 0; i < rows; ++i) {
        const float top = i == 0 ? y0 : std::round(y0 + (y1 - y0) * float(i) / float(rows));
        const float bottom =
            i == rows - 1 ? y1 : std::round(y0 + (y1 - y0) * float(i + 1) / float(rows));
        const glm::vec4 c = colourAt((top + bottom) * 0.5f);
        fill(x0 + float(r), top, x1 - float(r), bottom, c);
        // Beside the middle, between the corners.
        const float sideTop = std::max(top, y0 + float(r)),
                    sideBottom = std::min(bottom, y1 - float(r));
        fill(x0, sideTop, x0 + float(r), sideBottom, c);
        fill(x1 - float(r), sideTop, x1, sideBottom, c);
    }
    if (r < 1) return;
    const std::array<glm::vec2, 4> at{
        {{x0, y0}, {x1 - float(r), y0}, {x1 - float(r), y1 - float(r)}, {x0, y1 - float(r)}}};
    for (int k = 0; k < 4; ++k) {
        SDL_Texture* t = cornerFor(r, k);
        if (!t) continue;
        // A corner piece has one colour, the shade at its middle height, since a texture copy
        // takes a single tint.
        const glm::vec4 c = colourAt(at[std::size_t(k)].y + float(r) * 0.5f);
        SDL_SetTextureColorMod(t, channel(c.x), channel(c.y), channel(c.z));
        SDL_SetTextureAlphaMod(t, channel(c.w));
        SDL_SetTextureBlendMode(t, cornerMode);
        SDL_FRect dst{at[std::size_t(k)].x, at[std::size_t(k)].y, float(r), float(r)};
        SDL_RenderCopyF(renderer_, t, nullptr, &dst);
    }
}

// Places a cached label in its box and draws the caret of an entry field. Empty text without a
// caret draws nothing; empty text with one still shows the caret, at the font's height.
void FrameRenderer::drawText(const DrawText& text) {
    if (text.text.empty() && text.caret < 0) return;
    FontSet* f = font(text.pixelSize);
    if (!f) return;
    // A width of 0 means no wrapping, which is also what a text without a box gets.
    int wrap = (!text.singleLine && text.box.x > 0.0f) ? int(text.box.x) : 0;
    LabelEntry* l =
        text.text.empty() ? nullptr : label(text.text, text.pixelSize, wrap, text.align);
    int w = l ? l->width : 0, h = l ? l->height : f->height();
    float left;
    float boxW = text.box.x > 0.0f ? text.box.x : float(w);
    switch (text.align) {
        case Text::Align::Left:
            left = text.centre.x - boxW * 0.5f;
            break;
        case Text::Align::Right:
            left = text.centre.x + boxW * 0.5f - float(w);
            break;
        default:
            left = text.centre.x - float(w) * 0.5f;
            break;
    }
    bool scrolled = text.scroll >= 0.0f;
    // A scroll of 0 or more pins the text's top to the box's top and moves it up by that much; a
    // negative value centres it vertically.
    float top = scrolled ? text.centre.y - text.box.y * 0.5f - text.scroll
                         : text.centre.y - float(h) * 0.5f;
    bool clip = (text.singleLine || scrolled) && text.box.x > 0.0f;
    float caretX = 0.0f;
    if (text.caret >= 0) {
        std::string before;
        int chars = 0;
        for (char c : text.text) {
            // The caret counts characters, not bytes, so UTF-8 continuation bytes are passed over.
            // In "aé" with the caret at 1, the loop stops at the first byte of "é" with "a" before
            // it. A caret past the end comes to rest after the last character.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && chars++ == text.caret) break;
            before += c;
        }
        caretX = left + float(measure(before, text.pixelSize).x);
        // A long entry scrolls so the caret stays inside the field.
        float right = text.centre.x + text.box.x * 0.5f - 2.0f;
        // With a field from 0 to 100 the limit is 98. A caret at 130 moves the text 32 to the left
        // and stands at 98.
        if (clip && caretX > right) {
            left -= caretX - right;
            caretX = right;
        }
    }
    if (clip) {
        SDL_Rect c{int(text.centre.x - text.box.x * 0.5f), int(text.centre.y - text.box.y * 0.5f),
                   int(text.box.x), int(text.box.y)};
        // The clip holds for later draws too, so it is taken off again at the end of this
        // function.
        SDL_RenderSetClipRect(renderer_, &c);
    }
    if (l) {
        SDL_SetTextureColorMod(l->texture, channel(text.color.x), channel(text.color.y),
                               channel(text.color.z));
        SDL_SetTextureAlphaMod(l->texture, channel(text.color.w));
        // Whole units keep the glyphs from being smeared by the filter where the frame is drawn at
        // scale 1.
        SDL_FRect dst{std::round(left), std::round(top), float(w), float(h)};
        SDL_RenderCopyF(renderer_, l->texture, nullptr, &dst);
    }
    if (text.caret >= 0) {
        float x = caretX;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, channel(text.color.x), channel(text.color.y),
                               channel(text.color.z), 255);
        SDL_FRect caret{x, top + 2.0f, 2.0f, float(h) - 4.0f};
        SDL_RenderFillRectF(renderer_, &caret);
    }
    if (clip) SDL_RenderSetClipRect(renderer_, nullptr);
}

// A command is either a quad or a text; `linear` matters only to quads.
void FrameRenderer::drawCommand(const DrawCommand& command, bool linear) {
    if (auto* q = std::get_if<DrawQuad>(&command))
        drawQuad(*q, linear);
    else
        drawText(std::get<DrawText>(command));
}

// Lays the effects texture over the whole frame. The caller has set the scale to 1, and the copy
// stretches over the entire target.
void FrameRenderer::drawEffects() {
    if (!effects_) {
        // Vignette and faint scanlines, made once for the frame's size.
        Texture t(width_, height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                float dx = (float(x) + 0.5f) / float(width_) * 2.0f - 1.0f;
                float dy = (float(y) + 0.5f) / float(height_) * 2.0f - 1.0f;
                // Clear in the middle and darker outwards: the middle of a side gets about 0.30,
                // and a corner comes to 0.85 and is held at 0.6. Odd rows add 0.07, so the darkest
                // pixel is 0.67.
                float v = std::clamp((dx * dx + dy * dy - 0.45f) * 0.55f, 0.0f, 0.6f);
                float a = v + ((y & 1) ? 0.07f : 0.0f);
                t.setPixel(x, y, {0.0f, 0.0f, 0.02f, std::min(a, 1.0f)});
            }
        effects_ = upload(t, nullptr);
        if (!effects_) return;
    }
    SDL_RenderCopy(renderer_, effects_, nullptr, nullptr);
}

// Draws lines of text on a dark translucent box, in pixels of the frame. `at` is the top left
// corner, or the middle of the top edge when centred.
void FrameRenderer::drawBox(const std::vector<std::string>& lines, glm::ivec2 at, bool centred) {
    if (lines.empty()) return;
    constexpr int size = 14;
    int lineH = measure("Ag", size).y + 2, widest = 0;
    for (const auto& line : lines) widest = std::max(widest, measure(line, size).x);
    if (centred) at.x -= (widest + 12) / 2;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 170);
    // Leaves 6 pixels on the left and right of the widest line and 4 above and below the lines.
    SDL_Rect box{at.x, at.y, widest + 12, lineH * int(lines.size()) + 8};
    SDL_RenderFillRect(renderer_, &box);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        glm::ivec2 m = measure(lines[i], size);
        // drawText places a text by its centre, so adding half of each line's own width makes all
        // lines start 6 pixels inside the box.
        DrawText t{lines[i],
                   size,
                   {float(at.x) + 6.0f + float(m.x) * 0.5f,
                    float(at.y) + 4.0f + float(lineH) * (float(i) + 0.5f)},
                   {0, 0},
                   Text::Align::Center,
                   {0.6f, 1.0f, 0.6f, 1.0f},
                   -1,
                   false};
        drawText(t);
    }
}

// Draws one whole frame and leaves it in the surface or the frame texture; showing it is a
// separate step. Does nothing when the renderer did not start.
void FrameRenderer::draw(const DrawList& list, const std::vector<std::string>& overlay,
                         const std::string& caption) {
    if (!renderer_) return;
    ++frame_;
    const QualityPreset& q = list.quality;
    // The list is laid out for its logical screen; fit it to this frame.
    float fit = std::min(float(width_) / list.screen.x, float(height_) / list.screen.y);
    float scale = std::clamp(q.renderScale, 0.1f, 1.0f);
    targetFrame();
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    bool reduced = scale < 0.999f;
    if (reduced) {
        int tw = std::max(1, int(std::lround(float(width_) * scale))),
            th = std::max(1, int(std::lround(float(height_) * scale)));
        // The smaller target is kept between frames and made again only when its size changes.
        if (!worldTarget_ || tw != worldTargetW_ || th != worldTargetH_) {
            if (worldTarget_) SDL_DestroyTexture(worldTarget_);
            worldTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_TARGET, tw, th);
            worldTargetW_ = tw;
            worldTargetH_ = th;
        }
        // If the target cannot be made or set, the world is drawn straight into the frame at full
        // size instead.
        reduced = worldTarget_ && SDL_SetRenderTarget(renderer_, worldTarget_) == 0;
        // Same factor both ways: the target keeps the frame's shape.
        scale_ = fit * float(tw) / float(width_);
        if (reduced) SDL_RenderSetScale(renderer_, scale_, scale_);
    }
    if (!reduced) {
        scale_ = fit;
        SDL_RenderSetScale(renderer_, fit, fit);
    }
    SDL_SetRenderDrawColor(renderer_, channel(list.background.x), channel(list.background.y),
                           channel(list.background.z), 255);
    SDL_RenderClear(renderer_);
    for (const auto& c : list.world) drawCommand(c, q.linearFiltering);
    if (reduced) {
        // The low-resolution world is blown up with whole pixels: the visible cost of the preset.
        targetFrame();
        SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
        // The copy replaces the frame's pixels, since the world's target was cleared to an opaque
        // background.
        SDL_SetTextureBlendMode(worldTarget_, SDL_BLENDMODE_NONE);
        setScaleMode(worldTarget_, false);
        SDL_RenderCopy(renderer_, worldTarget_, nullptr, nullptr);
    }
    // From here on everything is drawn at the frame's full resolution, so effects, UI and debug
    // text stay sharp under a reduced world.
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    if (q.effectsLayer) drawEffects();
    scale_ = fit;
    SDL_RenderSetScale(renderer_, fit, fit);
    for (const auto& c : list.ui) drawCommand(c, true);
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    drawBox(overlay, {4, 4}, false);
    if (!caption.empty()) drawBox({caption}, {width_ / 2, height_ - 28}, true);
    // Runs the queued draws. capture() and presentTo() read the software surface directly and
    // would otherwise miss them.
    SDL_RenderFlush(renderer_);
    evict();
}

// The software renderer has no frame texture; the null pointer then selects its default target,
// the surface.
void FrameRenderer::targetFrame() { SDL_SetRenderTarget(renderer_, frameTarget_); }

// Drops cached textures that are no longer wanted. It runs at the end of draw(), when no command
// still holds a pointer into the caches. Fonts and corner pieces are not swept.
void FrameRenderer::evict() {
    // Labels whose text changes every frame would pile up between the regular sweeps.
    constexpr std::size_t kManyLabels = 2000;
    if (labels_.size() > kManyLabels) {
        for (auto it = labels_.begin(); it != labels_.end();) {
            // Too many labels: only those drawn in this very frame stay.
            if (it->second.lastUsed != frame_) {
                SDL_DestroyTexture(it->second.texture);
                it = labels_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The regular sweep runs each thirtieth frame. An entry last used in frame 7 is 113 frames old
    // at the sweep of frame 120 and stays, and goes at that of frame 150.
    if (frame_ % 30 != 0) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // An image that no longer exists cannot be drawn again, so its texture goes without
        // waiting for its age.
        if (frame_ - it->second.lastUsed > kKeepUnusedFrames || it->second.source.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        if (frame_ - it->second.lastUsed > kKeepUnusedFrames || it->second.source.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (frame_ - it->second.lastUsed > kKeepUnusedFrames) {
            SDL_DestroyTexture(it->second.texture);
            it = labels_.erase(it);
        } else {
            ++it;
        }
    }
}

// Copies the last drawn frame into a new image in the byte order that Texture uses. Without a
// frame of either kind, the image is returned as it was made.
std::shared_ptr<Texture> FrameRenderer::capture() const {
    auto out = std::make_shared<Texture>(width_, height_, "frame");
    if (frameTarget_) {
        // show() and outputSize() leave the window as the target, so the frame is selected again
        // before reading.
        SDL_SetRenderTarget(renderer_, frameTarget_);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, out->pixels().data(),
                             width_ * 4);
    } else if (surface_) {
        SDL_LockSurface(surface_);
        SDL_ConvertPixels(width_, height_, surface_->format->format, surface_->pixels,
                          surface_->pitch, SDL_PIXELFORMAT_ABGR8888, out->pixels().data(),
                          width_ * 4);
        SDL_UnlockSurface(surface_);
    } else {
        return out;
    }
    // The frame is opaque whatever the last blend left in its alpha.
    auto& px = out->pixels();
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return out;
}

// Returns an empty string when the file is written, otherwise the reason; a renderer that did not
// start reports its own error.
std::string FrameRenderer::savePng(const std::string& path) const {
    if (!renderer_) return error_.empty() ? "nothing has been drawn" : error_;
    auto frame = capture();
    if (!stbi_write_png(path.c_str(), width_, height_, 4, frame->pixels().data(), width_ * 4))
        return "cannot write the PNG " + path;
    return {};
}

// Puts the software frame on a window's surface, as large as fits, with black around it. An
// accelerated renderer has no surface and returns here; its frame goes through show().
void FrameRenderer::presentTo(SDL_Surface* out) const {
    if (!out || !surface_) return;
    SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    Viewport v = letterbox(out->w, out->h, width_, height_);
    SDL_Rect dst{v.x, v.y, v.width, v.height};
    // A plain copy, so the alpha left in the frame cannot mix it with the black beneath.
    SDL_SetSurfaceBlendMode(surface_, SDL_BLENDMODE_NONE);
    if (v.width == width_ && v.height == height_)
        SDL_BlitSurface(surface_, nullptr, out, &dst);
    else
        SDL_BlitScaled(surface_, nullptr, out, &dst);
}

// The window's size in pixels, or (0, 0) for the software renderer. It leaves the window as the
// render target; draw() and capture() set the target they need themselves.
glm::ivec2 FrameRenderer::outputSize() const {
    glm::ivec2 size{0, 0};
    if (!accelerated_ || !renderer_) return size;
    // With a target set, SDL answers with the target's size, not the window's.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_GetRendererOutputSize(renderer_, &size.x, &size.y);
    return size;
}

// Shows the accelerated frame in the window, fitted and with black bars. The target is switched to
// the window first, since a texture cannot be copied onto itself, and the next draw() switches
// back.
void FrameRenderer::show() {
    if (!frameTarget_) return;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetScale(renderer_, 1.0f, 1.0f);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clears the whole window, so the bars beside the frame hold nothing from earlier frames.
    SDL_RenderClear(renderer_);
    glm::ivec2 out = outputSize();
    Viewport v = letterbox(out.x, out.y, width_, height_);
    SDL_Rect dst{v.x, v.y, v.width, v.height};
    // Whole pixels, as the software frame is blown up.
    SDL_SetTextureBlendMode(frameTarget_, SDL_BLENDMODE_NONE);
    setScaleMode(frameTarget_, false);
    SDL_RenderCopy(renderer_, frameTarget_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

}  // namespace engine::sdl
