// The one UTF-8 check that the save reader, the command line and the server share.
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, AcceptsWellFormedTextUpToItsEdges) {
    for (std::string_view text : {
             "", "plain", "Zo\xc3\xab",       // U+00EB
             "\xc2\x80",                      // U+0080, the smallest two-byte form
             "\xdf\xbf", "\xe0\xa0\x80",      // U+07FF, U+0800
             "\xed\x9f\xbf", "\xee\x80\x80",  // U+D7FF and U+E000, either side of the surrogates
             "\xef\xbf\xbf", "\xf0\x90\x80\x80",  // U+FFFF, U+10000
             "\xf4\x8f\xbf\xbf",                  // U+10FFFF, the last code point
         })
        EXPECT_TRUE(engine::isValidUtf8(text)) << testing::PrintToString(text);
}

TEST(Utf8, RefusesEveryMalformedClass) {
    struct Case {
        const char* what;
        std::string_view bytes;
    };
    for (const Case& c : {
             Case{"stray continuation byte", "a\x80"},
             Case{"lead byte without its continuation", "\xc3"},
             Case{"three-byte form cut short", "\xe2\x82"},
             Case{"continuation replaced by ASCII", "\xe2\x82z"},
             Case{"overlong two-byte slash", "\xc0\xaf"},
             Case{"overlong three-byte form", "\xe0\x80\xaf"},
             Case{"overlong four-byte form", "\xf0\x80\x80\xaf"},
             Case{"encoded high surrogate", "\xed\xa0\x80"},
             Case{"encoded low surrogate", "\xed\xbf\xbf"},
             Case{"above U+10FFFF", "\xf4\x90\x80\x80"},
             Case{"five-byte lead", "\xf8\x88\x80\x80\x80"},
             Case{"byte FF", "\xff"},
         })
        EXPECT_FALSE(engine::isValidUtf8(c.bytes)) << c.what;
}

}  // namespace
