// The save file's binary layout, byte for byte, and the reader's defences.
#include "state/save_file.h"

#include <gtest/gtest.h>

using game::Data;

namespace {

// A stream assembled by hand, record by record.
struct Stream {
    std::string bytes;
    // Returns the stream itself, as the other appenders do, so a chain of calls reads in the order
    // of the bytes.
    Stream& u8(std::uint8_t b) {
        bytes.push_back(char(b));
        return *this;
    }
    // Lowest byte first: 1 becomes 01 00 00 00. The cast to unsigned makes the shifts of a
    // negative value plain, so -1 gives four bytes of ff.
    Stream& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) u8(std::uint8_t(std::uint32_t(v) >> (8 * i)));
        return *this;
    }
    // One length byte reaches up to 127, since the top bit announces another byte. Longer text
    // would need a longer prefix than this writes.
    Stream& str(std::string_view s) {
        u8(std::uint8_t(s.size()));  // short strings: one length byte
        bytes.append(s);
        return *this;
    }
    Stream& header() { return u8(0).i32(1).i32(-1).i32(1).i32(0); }
    Stream& library(std::string_view name) { return u8(12).i32(2).str(name); }
    // Object 1, the root the header names, with 5 members. After the names comes one type byte per
    // member, 0 for the two numbers and 1 for the three strings, then an 8 for each number giving
    // its integer type. The closing 2 must equal the id in library().
    Stream& classRecord() {
        u8(5).i32(1).str("Data").i32(5);
        for (auto n : {"highestScore", "quality", "accountID", "accountName", "accountMusic"})
            str(n);
        return u8(0).u8(0).u8(1).u8(1).u8(1).u8(8).u8(8).i32(2);
    }
    Stream& string(std::int32_t id, std::string_view s) { return u8(6).i32(id).str(s); }
    Stream& reference(std::int32_t id) { return u8(9).i32(id); }
    Stream& null() { return u8(10); }
    Stream& end() { return u8(11); }
};

// Stops right behind the two numbers, where the three string members begin. Tests append those
// themselves, and the length of the result is the offset of the first string record.
Stream prefix(std::int32_t score, std::int32_t quality,
              std::string_view library = game::kSaveLibraryName) {
    Stream s;
    s.header().library(library).classRecord().i32(score).i32(quality);
    return s;
}

TEST(SaveFile, WritesTheLayoutByteForByte) {
    Data d{1234, 3, "A1", "Ann", "2"};
    // The strings take ids from 3 on, because 1 is the class record and 2 the library.
    std::string expected =
        prefix(1234, 3).string(3, "A1").string(4, "Ann").string(5, "2").end().bytes;
    EXPECT_EQ(game::writeSaveStream(d), expected);
}

TEST(SaveFile, ReadsEveryStringFormAndAnyLibraryName) {
    struct Case {
        const char* what;
        std::string bytes;
        Data expected;
    };
    // An id may be used before its string appears: object 8 is stored after the last member, so
    // references can be resolved only once the later records are read. A null id or name becomes
    // empty text, while a null music preference stays distinct as nullopt.
    std::vector<Case> cases = {
        {"separate strings",
         prefix(7, 1).string(3, "id").string(4, "name").string(5, "1").end().bytes,
         {7, 1, "id", "name", "1"}},
        {"name refers to the empty id",
         prefix(90, 2).string(3, "").reference(3).string(5, "0").end().bytes,
         {90, 2, "", "", "0"}},
        {"null strings read as empty",
         prefix(-5, 0).null().null().string(3, "4").end().bytes,
         {-5, 0, "", "", "4"}},
        {"a null preference reads as none",
         prefix(6, 2).string(3, "id").string(4, "n").null().end().bytes,
         {6, 2, "id", "n", std::nullopt}},
        {"reference to a string stored after the members",
         prefix(1, 1).reference(8).string(4, "n").string(5, "m").string(8, "late").end().bytes,
         {1, 1, "late", "n", "m"}},
        {"another library name",
         prefix(3, 3, "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null")
             .string(3, "a")
             .string(4, "b")
             .string(5, "c")
             .end()
             .bytes,
         {3, 3, "a", "b", "c"}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto data = game::readSaveStream(c.bytes, &error);
        ASSERT_TRUE(data) << c.what << ": " << error;
        EXPECT_EQ(*data, c.expected) << c.what;
    }
}

TEST(SaveFile, RoundTripsAwkwardValues) {
    // The lengths cross the steps of the length prefix, which holds 7 bits a byte: 300 needs two
    // bytes and 20000 needs three. The smallest int is written as a subtraction because 2147483648
    // does not fit an int.
    for (const Data& d :
         {Data{}, Data{2147483647, -1, "Ω-42", "Zoë Ängström", "4"},
          Data{1, 2, "id", "", std::nullopt},
          Data{-2147483647 - 1, 7, std::string(300, 'x'), "", std::string(20000, 'y')}}) {
        std::string error;
        auto back = game::readSaveStream(game::writeSaveStream(d), &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, d);
    }
}

TEST(SaveFile, RejectsDamagedStreamsWithAReason) {
    std::string good = game::writeSaveStream(Data{10, 2, "id", "name", "1"});
    // Every truncation of a valid file is an error, never a crash or an overread.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::string error;
        EXPECT_FALSE(game::readSaveStream(good.substr(0, n), &error)) << "truncated to " << n;
        EXPECT_FALSE(error.empty());
    }
    // Works on a copy, so `good` stays valid for the cases that follow.
    auto withByte = [&](std::size_t at, char b) {
        std::string s = good;
        s[at] = b;
        return s;
    };
    // The class name is preceded by the type byte, a 4-byte id and one length byte, 1 + 4 + 1 = 6.
    std::size_t classAt = good.find("Data") - 6;  // record type of the class record
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The two length cases lie on either side of the integer limit. Four ff and 07 decode to
    // 2147483647, a legal int that runs past the data; a fifth ff no longer fits and must be
    // refused before any length is used.
    std::vector<Case> cases = {
        {"garbage", "this is not a save file at all", "not a serialization header"},
        {"wrong class",
         [&] {
             std::string s = good;
             s.replace(s.find("Data"), 4, "Date");
             return s;
         }(),
         "Date"},
        {"wrong member name",
         [&] {
             std::string s = good;
             s.replace(s.find("quality"), 7, "qualitx");
             return s;
         }(),
         "unexpected member"},
        {"not the class record", withByte(classAt, 4), "class record"},
        {"absurd string length",
         prefix(1, 1).u8(6).i32(3).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x07).bytes,
         "beyond the end"},
        {"overlong length prefix",
         prefix(1, 1).u8(6).i32(3).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0xff).bytes,
         "out of range"},
        {"dangling reference", prefix(1, 1).reference(42).string(4, "n").string(5, "m").end().bytes,
         "not there"},
        {"duplicate object id",
         prefix(1, 1).string(3, "a").string(3, "b").string(5, "m").end().bytes, "unique"},
        {"trailing bytes", good + "x", "after the end"},
        {"invalid UTF-8",
         prefix(1, 1).string(3, "\xff\xfe").string(4, "n").string(5, "m").end().bytes, "UTF-8"},
        {"an object where a string belongs", prefix(1, 1).u8(5).bytes, "unexpected record"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(game::readSaveStream(c.bytes, &error)) << c.what;
        // Checking the reason keeps a case from passing because the stream was refused for some
        // other fault.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SaveFile, RefusesMalformedTextAndNamesTheBadFieldsOffset) {
    const std::size_t members = prefix(1, 1).bytes.size();  // the first string record
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
        std::size_t at;
    };
    // Places the text in the first string record, so its offset is known: after the type byte and
    // the 4-byte id, the string starts with its length byte at members + 5.
    auto firstString = [](std::string_view text) {
        return prefix(1, 1).string(3, text).string(4, "n").string(5, "m").end().bytes;
    };
    // Each offset names the start of the bad field, not of its record. For the duplicate id the
    // first record takes 1 + 4 + 2 bytes, the 2 being the length byte and one letter, and the
    // second record's type byte adds 1, so the repeated id lies at members + 8.
    std::vector<Case> cases = {
        {"encoded surrogate", firstString("\xed\xa0\x80"), "not valid UTF-8", members + 5},
        {"overlong slash", firstString("\xc0\xaf"), "not valid UTF-8", members + 5},
        {"above U+10FFFF", firstString("\xf4\x90\x80\x80"), "not valid UTF-8", members + 5},
        {"cut-off sequence", firstString("ab\xe2\x82"), "not valid UTF-8", members + 5},
        {"negative id", prefix(1, 1).string(-3, "a").string(4, "n").string(5, "m").end().bytes,
         "id -3 is not positive", members + 1},
        {"duplicate id", prefix(1, 1).string(3, "a").string(3, "b").string(5, "m").end().bytes,
         "id 3 is not unique", members + 1 + 4 + 2 + 1},
        {"dangling reference", prefix(1, 1).reference(42).string(4, "n").string(5, "m").end().bytes,
         "string object 42", members + 1},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(game::readSaveStream(c.bytes, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("at byte " + std::to_string(c.at)), std::string::npos)
            << c.what << ": " << error;
    }
}

}  // namespace
