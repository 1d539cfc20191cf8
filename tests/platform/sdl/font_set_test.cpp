// The game's font with its fallbacks: characters the game's own font lacks are
// drawn by a font that has them, not as boxes.
#include "platform/sdl/font_set.h"

#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/sdl/frame_renderer.h"

using engine::Text;
using engine::sdl::FontSet;

namespace {

constexpr int kSize = 24;

using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;
Surface hold(SDL_Surface* s) { return Surface(s, SDL_FreeSurface); }

/// The coverage of a white-on-transparent surface, pixel by pixel.
std::vector<std::uint8_t> alphas(SDL_Surface* s) {
    std::vector<std::uint8_t> out;
    if (!s) return out;
    Surface argb = hold(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) out.push_back(std::uint8_t(row[x] >> 24));
    }
    return out;
}

/// SDL_ttf starts before any font opens.
std::string started = engine::sdl::startSdl(0);

struct FontSetTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(started, ""); }
    FontSet fonts{VARNHOLT_FONT, engine::sdl::fallbackFontFiles(), kSize};
    FontSet alone{VARNHOLT_FONT, {}, kSize};
};

TEST_F(FontSetTest, WhatTheGamesOwnFontLacksComesFromAFallbackNotABox) {
    ASSERT_TRUE(fonts.ok()) << fonts.error();
    ASSERT_EQ(engine::sdl::fallbackFontFiles().size(), 3u);
    // Chinese, Japanese, Korean, an emoji: the game's own font draws each as its box.
    struct Case {
        const char* character;
        std::uint32_t codePoint;
    };
    for (Case c : {Case{"\u674e", 0x674e}, Case{"\u3042", 0x3042}, Case{"\uae40", 0xae40},
                   Case{"\U0001F355", 0x1F355}, Case{"\U0001F3AE", 0x1F3AE}}) {
        const char* character = c.character;
        SCOPED_TRACE(character);
        ASSERT_FALSE(TTF_GlyphIsProvided32(alone.primary(), c.codePoint)) << "the fault to show";
        auto mixed = hold(fonts.render(character, 0, Text::Align::Center));
        auto box = hold(alone.render(character, 0, Text::Align::Center));
        ASSERT_TRUE(mixed && box);
        EXPECT_NE(alphas(mixed.get()), alphas(box.get())) << "not the box";
        EXPECT_GT(mixed->w, 0);
        EXPECT_EQ(fonts.measure(character).x, mixed->w) << "measured as drawn";
    }
    // A name the game's own font draws whole is drawn by it alone, as ever.
    auto plain = hold(fonts.render("Annie 42", 0, Text::Align::Center));
    auto own = hold(TTF_RenderUTF8_Blended(fonts.primary(), "Annie 42", {255, 255, 255, 255}));
    EXPECT_EQ(alphas(plain.get()), alphas(own.get()));
}

TEST_F(FontSetTest, AMixedNameKeepsOneLineAndWrapsWhereItMust) {
    const std::string name = "Ann \u674e\u5c0f\u9f99 \U0001F3AE \uae40";
    auto line = hold(fonts.render(name, 0, Text::Align::Left));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->h, TTF_FontLineSkip(fonts.primary())) << "one line";
    EXPECT_EQ(fonts.measure(name).x, line->w);
    // The emoji's joiners and variation selectors draw nothing of their own.
    EXPECT_EQ(fonts.measure("\u2764\uFE0F").x, fonts.measure("\u2764").x);

    const std::string long_ = "\u674e\u5c0f\u9f99\u674e\u5c0f\u9f99\u674e\u5c0f\u9f99 Ann";
    const int wrap = fonts.measure("\u674e\u5c0f\u9f99").x + 2;
    auto block = hold(fonts.render(long_, wrap, Text::Align::Center));
    ASSERT_TRUE(block);
    EXPECT_LE(block->w, wrap);
    EXPECT_GE(block->h, 3 * TTF_FontLineSkip(fonts.primary())) << "broken between characters";
}

}  // namespace
