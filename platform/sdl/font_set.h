#pragma once
/// @file The game's font at one size with its fallbacks: a player's name may hold
/// Chinese, Japanese or Korean characters or emoji, which the game's own font
/// lacks. Each character is drawn with the first font that has its glyph.

#include <SDL2/SDL.h>

#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::sdl {

/// The fonts tried after the game's own, in order: files of Debian's packages
/// (fonts-droid-fallback for Chinese and Japanese, fonts-nanum for Korean,
/// fonts-symbola for emoji and symbols). One that is not installed is passed over.
const std::vector<std::string>& fallbackFontFiles();

class FontSet {
public:
    /// Opens the game's font and its fallbacks at `pixelSize`; `ok()` says
    /// whether the game's own opened (the fallbacks are optional).
    FontSet(const std::string& primaryFile, const std::vector<std::string>& fallbackFiles,
            int pixelSize);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    bool ok() const { return !fonts_.empty(); }
    const std::string& error() const { return error_; }
    /// The game's own font.
    TTF_Font* primary() const { return ok() ? fonts_.front() : nullptr; }
    /// The height of a line of the game's own font.
    int height() const;

    /// The size of `text` as one line.
    glm::ivec2 measure(std::string_view text) const;
    /// `text` in white on transparent: one line, or wrapped to `wrapWidth`
    /// pixels (0: not wrapped), each line placed in the block as `align` says.
    /// The caller frees the surface. Null for text that cannot be drawn.
    SDL_Surface* render(const std::string& text, int wrapWidth, Text::Align align) const;

private:
    /// A stretch of text that one font draws.
    struct Run {
        std::size_t font;
        std::string text;
    };
    /// The text cut into runs of one font each; true when one font draws it all.
    bool runs(std::string_view text, std::vector<Run>& out) const;
    int width(const std::vector<Run>& line) const;
    /// The lines of a paragraph-by-paragraph word wrap, each a list of runs.
    std::vector<std::vector<Run>> wrap(std::string_view text, int wrapWidth) const;
    SDL_Surface* compose(const std::vector<std::vector<Run>>& lines, int blockWidth,
                         Text::Align align) const;

    std::vector<TTF_Font*> fonts_;  ///< the game's own first
    std::string error_;
};

}  // namespace engine::sdl
