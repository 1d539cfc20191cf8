// The pure parts of request handling: query decoding, field splitting, number parsing and the
// account rules, checked against the library directly.
#include "server/query.h"

#include <gtest/gtest.h>

#include "server/http_server.h"
#include "server/passwords.h"
#include "server/routes.h"

namespace {

using namespace server;

// Decoding runs before the split, so an escaped star separates fields just as a plain one does.
// The value becomes "Ann &**Kai Z*350", and the two adjacent stars leave an empty second field.
TEST(Query, DecodesBeforeSplittingOnStars) {
    const auto q = parseQuery("name=Ann%20%26%2A*Kai+Z*350&x=1");
    ASSERT_TRUE(q);
    EXPECT_EQ(splitFields(q->at("name")), (std::vector<std::string>{"Ann &", "", "Kai Z", "350"}));
    // There is one field more than there are stars, so empty text still gives one empty field and
    // a trailing star adds an empty last one.
    EXPECT_EQ(splitFields(""), (std::vector<std::string>{""}));
    EXPECT_EQ(splitFields("a*"), (std::vector<std::string>{"a", ""}));
}

TEST(Query, RefusesWhatIsNotCleanText) {
    // The cases are cut or non-hex escapes, control characters, and bytes that are not UTF-8: FF
    // never occurs in it, C0 AF is an overlong slash and ED A0 80 a lone surrogate. A repeated
    // parameter is refused too, rather than one of the two being picked.
    for (const char* query : {"name=%4", "name=%G1", "name=abc%", "name=%00", "name=a%0Ab",
                              "name=%FF", "name=%C0%AF", "name=%ED%A0%80", "name=a&name=b"}) {
        EXPECT_FALSE(parseQuery(query)) << query;
    }
    EXPECT_TRUE(parseQuery("name=%C3%A9%F0%9F%98%80"));
}

TEST(RequestTarget, TakesOriginAndAbsoluteFormsAndDropsTheFragment) {
    struct Case {
        std::string_view target, path, query, authority;
    };
    // The fragment is cut before the query is looked for, so in "/a#b?name=x" the question mark
    // belongs to the fragment and the query is empty. The scheme matches in either case, and an
    // absolute target without a path gets "/".
    for (const auto& c : std::vector<Case>{
             {"/a/b.php?name=x*y", "/a/b.php", "name=x*y", ""},
             {"/a#b?name=x", "/a", "", ""},
             {"/a?name=x#y", "/a", "name=x", ""},
             {"http://host:80/a?q", "/a", "q", "host:80"},
             {"HTTPS://[::1]/a", "/a", "", "[::1]"},
             {"http://host", "/", "", "host"},
             {"http://host?q=1", "/", "q=1", "host"},
         }) {
        const auto split = splitTarget(c.target);
        ASSERT_TRUE(split) << c.target;
        EXPECT_EQ(split->path, c.path) << c.target;
        EXPECT_EQ(split->query, c.query) << c.target;
        EXPECT_EQ(split->authority, c.authority) << c.target;
        // In this table the authority is filled exactly for the absolute forms, so it also gives
        // the expected flag.
        EXPECT_EQ(split->absolute, !c.authority.empty()) << c.target;
    }
    for (const char* bad : {"a/b", "*", "http:///a", "ftp://host/a", "http:/a", ""}) {
        EXPECT_FALSE(splitTarget(bad)) << bad;
    }
}

// The whole text must be one number: signs other than a leading minus, spaces, and anything after
// the digits make it fail, and a value one past either bound is refused, not wrapped.
TEST(Query, ParsesOnly32BitDecimals) {
    EXPECT_EQ(parseInt32("0"), 0);
    EXPECT_EQ(parseInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(parseInt32("2147483647"), INT32_MAX);
    for (const char* bad : {"", "-", "+5", " 5", "5 ", "12.5", "1e3", "0x10", "2147483648",
                            "-2147483649", "99999999999999999999", "1 OR 1=1"}) {
        EXPECT_FALSE(parseInt32(bad)) << bad;
    }
}

// Two bytes of UTF-8 make one unit here, while a character above U+FFFF takes four bytes and
// counts as two units.
TEST(Query, CountsLengthsInUtf16Units) {
    EXPECT_EQ(utf16Length("abcd"), 4u);
    EXPECT_EQ(utf16Length("\xC3\xA9t\xC3\xA9"), 3u);  // été
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);   // one emoji, a surrogate pair
}

TEST(AccountRules, FollowTheGamesForm) {
    struct Case {
        const char* email;
        const char* name;
        const char* password;
        const char* problem;
    };
    // The limits are tried from both sides: names of 4 and 10 characters pass and 3 and 11 fail,
    // passwords of 6 and 16 pass and 17 fails. Where a row breaks several rules, the expected text
    // fixes their order: "same.com" has no @ either, yet the match with the name is reported
    // first.
    const Case cases[] = {
        {"a@b.com", "Alice", "secret1", ""},
        {"a@b.com", "Abcd", "abcde6", ""},
        {"a@b.com", "Abcdefghij", "abcdefghijklmno6", ""},
        {"", "Alice", "secret1", "No fields can be left empty"},
        {"a@b.com", "Al(ce", "secret1", "Username must not contain @ ^ | ( )"},
        {"same.com", "same.com", "secret1", "Username must not be the same as email."},
        {"a@b.com", "Abc", "secret1", "Username must contain at least 4 characters"},
        {"a@b.com", "Abcdefghijk", "secret1", "Username must contain at most 10 characters"},
        {"a@b.com", "Alice", "abc1", "Password must contain at least 6 characters"},
        {"a@b.com", "Alice", "abcdefghijklmnop7", "Password must contain at most 16 characters"},
        {"a@b.COM", "Alice", "secret1", "Email must be in format"},
        {"a@b.com", "Alice", "secrets", "Password must contain at least 1 number"},
        // The missing digit is named only after the address is known to be fine.
        {"ab.net", "Alice", "secrets", "Email must be in format"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registrationProblem(c.email, c.name, c.password), c.problem)
            << c.email << " " << c.name << " " << c.password;
    }
}

TEST(ResetCodes, AreLongUnambiguousAndReadForgivingly) {
    const auto code = newResetCode();
    ASSERT_EQ(code.size(), 13u);  // 13 symbols of 32: 65 bits
    EXPECT_EQ(code.find_first_of("ILOU"), std::string::npos);
    // Two draws from 65 random bits practically never meet, so equal codes would mean a generator
    // that repeats itself.
    EXPECT_NE(newResetCode(), code);
    EXPECT_EQ(normaliseResetCode("abcd-efgh ijk0o"), "ABCDEFGH1JK00");
    EXPECT_FALSE(normaliseResetCode("ABCDEFGH1JK0"));   // one short
    EXPECT_FALSE(normaliseResetCode("ABCDEFGH1JK0U"));  // U is not in the alphabet
    EXPECT_NE(hashResetCode("ABCDEFGH1JK00"), "ABCDEFGH1JK00");
}

TEST(Md5, MatchesTheReferenceDigests) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
}

}  // namespace
