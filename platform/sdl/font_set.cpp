/*
 * Draws and measures text with a list of fonts, so that a string mixing scripts still shows a
 * glyph for each character some font has. The constructor opens the game's font first and then the
 * fallbacks; index 0 in the list therefore means the game's own font everywhere. Measuring,
 * wrapping and drawing all rest on cutting a string into runs of one font each. Rendering takes a
 * short path through SDL_ttf when the game's font covers the text, and otherwise wraps the runs
 * itself and blits them onto one surface. SDL_ttf must be started before a set is made.
 */
#include "platform/sdl/font_set.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>

namespace engine::sdl {

namespace {

/// One character of UTF-8 at `at`: its code point and its length in bytes. A
/// byte that starts no well-formed sequence stands for itself, as U+FFFD.
std::pair<std::uint32_t, std::size_t> decode(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    // The lead byte's top bits give the length. For "é" (C3 A9), C3 >> 5 is 6, so two bytes: 0x03
    // shifted up by six, with 0x29 added, gives U+00E9.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    // A stray continuation byte or an impossible lead counts as one byte long, so callers move on
    // by at least one byte and their loops end.
    if (lead >= 0x80 && ((lead & 0xC0) == 0x80 || lead >= 0xF8)) return {0xFFFD, 1};
    if (at + length > text.size()) return {0xFFFD, 1};
    std::uint32_t cp = length == 1   ? lead
                       : length == 2 ? lead & 0x1F
                       : length == 3 ? lead & 0x0F
                                     : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (next & 0x3F);
    }
    return {cp, length};
}

/// Characters that draw nothing of their own: the joiner and the variation
/// selectors of emoji sequences. They go with the character before them.
bool drawsNothing(std::uint32_t cp) {
    return cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

/// Where a line may break without a blank: between two characters of the scripts
/// written without them.
bool breaksAnywhere(std::uint32_t cp) { return cp >= 0x2E80; }

}  // namespace

// Splits the colon-separated list once, on the first call, and hands out the same vector
// afterwards. Empty entries are dropped: "a.ttf::b.ttf" gives two files.
const std::vector<std::string>& fallbackFontFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        std::string list = VARNHOLT_FALLBACK_FONTS;
        std::size_t start = 0;
        while (start <= list.size()) {
            // Without a further colon, find gives npos and min turns it into the list's end; start
            // then passes the size and the loop stops.
            std::size_t end = std::min(list.find(':', start), list.size());
            if (end > start) out.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }();
    return files;
}

// On failure of the game's font the list stays empty, which is what ok() tests, and no fallback is
// tried. A fallback that is absent or does not open is skipped without an error.
FontSet::FontSet(const std::string& primaryFile, const std::vector<std::string>& fallbackFiles,
                 int pixelSize) {
    TTF_Font* primary = TTF_OpenFont(primaryFile.c_str(), pixelSize);
    if (!primary) {
        error_ = "cannot open the font " + primaryFile + ": " + TTF_GetError();
        return;
    }
    fonts_.push_back(primary);
    for (const std::string& file : fallbackFiles) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        if (TTF_Font* f = TTF_OpenFont(file.c_str(), pixelSize)) fonts_.push_back(f);
    }
}

FontSet::~FontSet() {
    for (TTF_Font* f : fonts_) TTF_CloseFont(f);
}

int FontSet::height() const { return ok() ? TTF_FontHeight(fonts_.front()) : 0; }

// Needs at least one open font; measure and render check ok() before they come here. Empty text
// gives no runs and returns true.
bool FontSet::runs(std::string_view text, std::vector<Run>& out) const {
    out.clear();
    bool one = true;
    for (std::size_t at = 0; at < text.size();) {
        auto [cp, length] = decode(text, at);
        std::size_t font = 0;
        if (drawsNothing(cp)) {
            // Kept with the run before; dropped where no font of the run has it.
            font = out.empty() ? 0 : out.back().font;
            if (!TTF_GlyphIsProvided32(fonts_[font], cp)) {
                at += length;
                continue;
            }
        } else {
            while (font < fonts_.size() && !TTF_GlyphIsProvided32(fonts_[font], cp)) ++font;
            // No font has it: the game's own draws its box.
            if (font == fonts_.size()) font = 0;
        }
        one = one && font == 0;
        // A new run starts only where the font changes. With Latin in font 0 and Chinese first
        // found in font 1, "Li 李" becomes {0, "Li "} and {1, "李"}.
        if (out.empty() || out.back().font != font) out.push_back({font, {}});
        out.back().text.append(text.substr(at, length));
        at += length;
    }
    return one;
}

// Adds up the runs' widths as each font measures them; a run that cannot be measured adds nothing.
int FontSet::width(const std::vector<Run>& line) const {
    int total = 0;
    for (const Run& run : line) {
        int w = 0, h = 0;
        if (!run.text.empty() && TTF_SizeUTF8(fonts_[run.font], run.text.c_str(), &w, &h) == 0)
            total += w;
    }
    return total;
}

// The height is that of the game's font even where a fallback is taller, so lines keep one height.
// Empty text still has a line's height.
glm::ivec2 FontSet::measure(std::string_view text) const {
    if (!ok()) return {0, 0};
    if (text.empty()) return {0, height()};
    std::vector<Run> line;
    runs(text, line);
    return {width(line), height()};
}

std::vector<std::vector<FontSet::Run>> FontSet::wrap(std::string_view text, int wrapWidth) const {
    std::vector<std::vector<Run>> lines;
    std::vector<Run> pieces;
    // Ends a line: cuts it into runs, stores them and empties the string for the next one.
    auto flush = [&](std::string& line) {
        runs(line, pieces);
        lines.push_back(pieces);
        line.clear();
    };
    std::size_t start = 0;
    // The comparison is <= so that an empty paragraph still makes a line: "a\n" gives two lines,
    // and empty text gives one.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view paragraph = text.substr(start, end - start);
        // Words (with the blanks after them), or single characters of the
        // scripts without blanks, added while the line still fits.
        std::string line;
        for (std::size_t at = 0; at < paragraph.size();) {
            std::size_t next = at;
            auto [cp, length] = decode(paragraph, next);
            next += length;
            if (!breaksAnywhere(cp)) {
                while (next < paragraph.size()) {
                    auto [c, l] = decode(paragraph, next);
                    if (c == ' ' || breaksAnywhere(c)) break;
                    next += l;
                }
            }
            while (next < paragraph.size() && paragraph[next] == ' ') ++next;
            const std::string_view word = paragraph.substr(at, next - at);
            std::string tried = line + std::string(word);
            std::string_view visible = tried;
            while (!visible.empty() && visible.back() == ' ') visible.remove_suffix(1);
            // Blanks at the end do not count towards the width, so they cannot push a word down. A
            // word wider than the whole line is kept on a line of its own and sticks out, since an
            // empty line is not flushed.
            if (!line.empty() && measure(visible).x > wrapWidth) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
                flush(line);
                line = std::string(word);
            } else {
                line = std::move(tried);
            }
            at = next;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        flush(line);
        start = end + 1;
    }
    return lines;
}

// Places the runs of each line side by side on one surface, which the caller frees. A run that
// fails to render is left out and the rest close up.
SDL_Surface* FontSet::compose(const std::vector<std::vector<Run>>& lines, int blockWidth,
                              Text::Align align) const {
    // Every line as high as the game's own font, the fallbacks on its baseline.
    const int lineHeight = TTF_FontLineSkip(fonts_.front());
    const int ascent = TTF_FontAscent(fonts_.front());
    const int height = std::max(1, lineHeight * int(lines.size()));
    SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, blockWidth), height, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!block) return nullptr;
    // Transparent white, not black, so that linear scaling does not mix dark colour into the
    // glyphs' edges.
    SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
    const SDL_Color white{255, 255, 255, 255};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineWidth = width(lines[i]);
        // In a block 200 wide, a line of 120 starts at 80 when aligned right and at 40 when
        // centred.
        int x = align == Text::Align::Left    ? 0
                : align == Text::Align::Right ? blockWidth - lineWidth
                                              : (blockWidth - lineWidth) / 2;
        for (const Run& run : lines[i]) {
            if (run.text.empty()) continue;
            TTF_Font* f = fonts_[run.font];
            SDL_Surface* piece = TTF_RenderUTF8_Blended(f, run.text.c_str(), white);
            if (!piece) continue;
            // Copies the glyphs' alpha as it is instead of blending it with the empty block.
            SDL_SetSurfaceBlendMode(piece, SDL_BLENDMODE_NONE);
            // With an ascent of 20 for the game's font and 17 for a fallback, the fallback's piece
            // starts 3 pixels lower, and both share a baseline.
            SDL_Rect at{x, int(i) * lineHeight + ascent - TTF_FontAscent(f), piece->w, piece->h};
            SDL_BlitSurface(piece, nullptr, block, &at);
            x += piece->w;
            SDL_FreeSurface(piece);
        }
    }
    return block;
}

SDL_Surface* FontSet::render(const std::string& text, int wrapWidth, Text::Align align) const {
    if (!ok() || text.empty()) return nullptr;
    std::vector<Run> pieces;
    TTF_Font* own = fonts_.front();
    if (runs(text, pieces)) {
        // The game's own font has every glyph: its own drawing, as ever.
        const SDL_Color white{255, 255, 255, 255};
        // The alignment is state kept in the font, so it is set before each drawing.
        TTF_SetFontWrappedAlign(own, align == Text::Align::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                     : align == Text::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                   : TTF_WRAPPED_ALIGN_CENTER);
        return wrapWidth > 0
                   ? TTF_RenderUTF8_Blended_Wrapped(own, text.c_str(), white, Uint32(wrapWidth))
                   : TTF_RenderUTF8_Blended(own, text.c_str(), white);
    }
    if (wrapWidth <= 0 && text.find('\n') == std::string::npos)
        return compose({pieces}, width(pieces), align);
    // Without a wrap width, a limit of about a million pixels leaves the newlines as the only
    // practical breaks.
    auto lines = wrap(text, wrapWidth > 0 ? wrapWidth : 1 << 20);
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, width(line));
    // The block is as wide as its widest line, which may be less than wrapWidth, or more when a
    // single word does not fit.
    return compose(lines, wrapWidth > 0 ? std::max(widest, 1) : widest, align);
}

}  // namespace engine::sdl
