// The text helpers: the one UTF-8 check that the save reader, the command line and
// the server share, UTF-16 length as our servers count it, and the MD5 digest
// against the test suite of RFC 1321.
#include "platform/render/text.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(Text, AcceptsWellFormedTextUpToItsEdges) {
    for (std::string_view text : {
             "", "plain", "Zo\xc3\xab",       // U+00EB
             "\xc2\x80",                      // U+0080, the smallest two-byte form
             "\xdf\xbf", "\xe0\xa0\x80",      // U+07FF, U+0800
             "\xed\x9f\xbf", "\xee\x80\x80",  // U+D7FF and U+E000, either side of the surrogates
             "\xef\xbf\xbf", "\xf0\x90\x80\x80",  // U+FFFF, U+10000
             "\xf4\x8f\xbf\xbf",                  // U+10FFFF, the last code point
         }) {
        EXPECT_TRUE(isValidUtf8(text)) << testing::PrintToString(text);
        EXPECT_EQ(repairUtf8(text), text) << testing::PrintToString(text);
    }
}

TEST(Text, RefusesEveryMalformedClass) {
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
         }) {
        EXPECT_FALSE(isValidUtf8(c.bytes)) << c.what;
        EXPECT_TRUE(isValidUtf8(repairUtf8(c.bytes))) << c.what;
    }
}

TEST(Text, RepairReplacesEachBadByteAndKeepsTheRest) {
    const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
    EXPECT_EQ(repairUtf8("Ann\xff"), "Ann" + bad);
    EXPECT_EQ(repairUtf8("Zo\xc3\xab\xe2\x82z"), "Zo\xc3\xab" + bad + bad + "z");
    EXPECT_EQ(repairUtf8("\xc0\xaf/"), bad + bad + "/");
}

TEST(Text, Utf16LengthCountsCodeUnits) {
    const std::string fiveFaces =
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abcd"), 4u);
    EXPECT_EQ(utf16Length("\xC3\xA9t\xC3\xA9"), 3u);  // two-byte characters count one
    EXPECT_EQ(utf16Length("\xE2\x82\xAC"), 1u);       // three bytes, one unit
    EXPECT_EQ(utf16Length(fiveFaces), 10u);           // four bytes, two units
    EXPECT_EQ(utf16Length("a\xFF\xC3"), 3u);          // stray and cut-off bytes count one each
}

TEST(Text, Md5MatchesTheRfc1321TestSuite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},  // a first byte below 16 keeps its 0
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
    };
    for (const auto& [input, digest] : suite) EXPECT_EQ(md5Hex(input), digest) << input;
    std::string eightyDigits;
    for (int i = 0; i < 8; ++i) eightyDigits += "1234567890";
    EXPECT_EQ(md5Hex(eightyDigits), "57edf4a22be3c955ac49da2e2107b67a");
}

TEST(Text, Md5PadsAtEveryBlockEdge) {
    // The length field fits after 55 bytes of a block, not after 56; whole blocks
    // take a padding block of their own; bytes above 127 stay unsigned.
    const std::pair<std::size_t, std::string> lengths[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
        {65, "c743a45e0d2e6a95cb859adae0248435"},  {119, "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
    };
    for (const auto& [n, digest] : lengths) EXPECT_EQ(md5Hex(std::string(n, 'a')), digest) << n;
    std::string everyByte;
    for (int round = 0; round < 5; ++round)
        for (int b = 0; b < 256; ++b) everyByte.push_back(char(b));
    EXPECT_EQ(md5Hex(everyByte), "82829f1f3f2bb0f18b25f278e5bba8bd");
}

}  // namespace
