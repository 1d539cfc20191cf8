#pragma once
/// @file Draws a frame's draw list through SDL's renderer, into an 800 x 480 (or
/// other) frame: on the GPU where the window has an accelerated renderer, else
/// with SDL's software renderer into a surface, as headless screenshots always
/// are. Both draw the same list the same way, so their pixels match closely.

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/render.h"

namespace engine::sdl {
class FontSet;
}

namespace engine::sdl {

/// @brief Starts the SDL parts named by `flags` (0: none) and SDL_ttf, once per
/// process. Returns an error text, empty on success.
std::string startSdl(std::uint32_t flags);

/// @brief Measures text as the frames draw it, with fonts of its own, so that a
/// presenter can answer the UI's measures before it has drawn a frame.
class TextMeasure {
public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    /// As `Presenter::textHeight`; negative when SDL_ttf cannot start.
    int height(const std::string& text, int pixelSize, int wrapWidth);

private:
    std::mutex mutex_;
    std::map<int, std::unique_ptr<FontSet>> fonts_;
    std::map<std::tuple<int, int, std::string>, int> heights_;
};

/// @brief Draws frames into a surface of its own, or on the GPU into a texture of its own.
class FrameRenderer {
public:
    /// A frame of `width` x `height` pixels drawn in software. Check `error()`:
    /// without SDL's software renderer nothing can be drawn.
    explicit FrameRenderer(int width = kScreenWidth, int height = kScreenHeight);
    /// A frame drawn by `renderer`, an accelerated renderer of a window, which
    /// this takes over (and destroys, even when it cannot be used: see `ready`).
    /// `show` puts the frame in the window.
    FrameRenderer(SDL_Renderer* renderer, int width, int height);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    const std::string& error() const { return error_; }
    /// False when SDL's renderer could not be made or cannot draw into a frame
    /// (see `error`).
    bool ready() const { return renderer_ != nullptr; }
    /// Drawn on the GPU, not into a surface in memory.
    bool accelerated() const { return accelerated_; }
    int width() const { return width_; }
    int height() const { return height_; }

    /// @brief Draws a frame: background, world (at the preset's render scale,
    /// with its effects layer), UI, then `overlay` lines at the top left (the debug
    /// overlay) and a `caption` at the bottom centre (a replay's).
    void draw(const DrawList& list, const std::vector<std::string>& overlay = {},
              const std::string& caption = {});
    /// @brief The frame's pixels as RGBA, rows from the top.
    std::shared_ptr<Texture> capture() const;
    /// @brief Writes the frame as a PNG; returns an error text, empty on success.
    std::string savePng(const std::string& path) const;
    /// @brief Copies the frame into `out`, scaled to fit and centred, with black
    /// bars (a frame drawn in software).
    void presentTo(SDL_Surface* out) const;
    /// @brief Shows the frame in the window of an accelerated renderer, scaled to
    /// fit and centred, with black bars, as `presentTo` does.
    void show();
    /// The size in pixels of what `show` draws into (0, 0 in software).
    glm::ivec2 outputSize() const;
    /// @brief Width and height in pixels of `text` at `pixelSize` (0, 0 without a font).
    glm::ivec2 measure(const std::string& text, int pixelSize);

private:
    struct TextureEntry {
        std::weak_ptr<Texture> source;
        SDL_Texture* texture = nullptr;
        std::uint64_t version = 0;
        std::uint64_t lastUsed = 0;
        bool opaque = false;  ///< no pixel lets anything through
    };
    /// A texture as drawn: its SDL texture and whether all of it is opaque.
    struct Drawn {
        SDL_Texture* texture = nullptr;
        bool opaque = false;
    };
    struct LabelEntry {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::uint64_t lastUsed = 0;
    };

    void start();
    Drawn textureFor(const std::shared_ptr<Texture>& texture);
    Drawn scaledFor(const std::shared_ptr<Texture>& texture, int width, int height, bool linear);
    SDL_Texture* upload(const Texture& texture, SDL_Texture* reuse);
    /// Sets how `texture` is filtered; a change waits for the draws queued with the old one.
    void setScaleMode(SDL_Texture* texture, bool linear);
    FontSet* font(int pixelSize);
    LabelEntry* label(const std::string& text, int pixelSize, int wrapWidth, Text::Align align);
    void drawCommand(const DrawCommand& command, bool linear);
    void drawQuad(const DrawQuad& quad, bool linear);
    /// Quads that show part of their texture, or an ellipse, as triangles.
    void drawShape(const DrawQuad& quad, SDL_Texture* texture);
    /// An upright plain box with rounded corners or a shade, as filled rows and
    /// four corner pieces: SDL's software renderer blends rectangles and copies
    /// many times faster than it fills triangles.
    void drawRoundedBox(const DrawQuad& quad);
    /// A quarter of a disc of `radius` pixels, white, for corner `corner` (0 top
    /// left, 1 top right, 2 bottom right, 3 bottom left); made once a size.
    SDL_Texture* cornerFor(int radius, int corner);
    /// Back to the frame itself (from the low-resolution world, say).
    void targetFrame();
    void drawText(const DrawText& text);
    void drawEffects();
    /// Lines in a dark box whose top left (or, `centred`, top centre) is `at`.
    void drawBox(const std::vector<std::string>& lines, glm::ivec2 at, bool centred);
    void evict();

    int width_, height_;
    std::string error_;
    SDL_Surface* surface_ = nullptr;  ///< the frame, in software
    SDL_Renderer* renderer_ = nullptr;
    bool accelerated_ = false;
    SDL_Texture* frameTarget_ = nullptr;  ///< the frame, on the GPU
    SDL_Texture* white_ = nullptr;
    SDL_Texture* worldTarget_ = nullptr;
    int worldTargetW_ = 0, worldTargetH_ = 0;
    SDL_Texture* effects_ = nullptr;
    std::uint64_t frame_ = 0;
    std::unordered_map<const Texture*, TextureEntry> textures_;
    std::unordered_map<std::string, LabelEntry> labels_;
    /// Copies of textures already scaled to the size they are drawn at: SDL's
    /// unscaled blend is several times faster than its scaling one.
    struct ScaledEntry {
        std::weak_ptr<Texture> source;
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
        bool opaque = false;
    };
    std::unordered_map<std::string, ScaledEntry> scaled_;
    float scale_ = 1.0f;  ///< the renderer's current coordinate scale
    std::unordered_map<int, std::unique_ptr<FontSet>> fonts_;
    std::unordered_map<int, SDL_Texture*> corners_;  ///< by radius * 4 + corner
    bool fontMissing_ = false;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace engine::sdl
