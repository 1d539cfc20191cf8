/*
 * Turns a `Data` record into the save file's bytes and back. `writeSaveStream` emits one fixed
 * sequence of records, and `readSaveStream` walks the same sequence but takes more: several
 * libraries, string references, and string objects after the members. Both rely on the same tag
 * values and member table, so a change of layout has to be made on both sides. The `Reader` keeps
 * its position and its first error, and parsing stops at the first failed step.
 * `writeReadableSaveStream` joins the two by reading back what was just written.
 */
#include "state/save_file.h"

#include <array>
#include <map>
#include <vector>

#include "platform/render/text.h"

namespace game {

namespace {

// The byte that opens each record. These values are stored in the file, so they cannot be
// renumbered.
enum Record : std::uint8_t {
    kSerializedStreamHeader = 0,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
};
enum BinaryType : std::uint8_t { kPrimitive = 0, kString = 1 };
// Follows the five member type bytes, once for each primitive member; string members add nothing
// there.
constexpr std::uint8_t kInt32 = 8;
// The order is part of the format: names, types and values are all written and checked by
// position.
constexpr std::array<std::string_view, 5> kMemberNames = {"highestScore", "quality", "accountID",
                                                          "accountName", "accountMusic"};

class Writer {
public:
    void byte(std::uint8_t b) { out_.push_back(char(b)); }
    // Low byte first, whatever the machine's own order: 300 becomes 2C 01 00 00 and -1 becomes FF
    // FF FF FF. The bits are taken through an unsigned value, so a negative number shifts like any
    // other.
    void int32(std::int32_t v) {
        auto u = std::uint32_t(v);
        for (int i = 0; i < 4; ++i) byte(std::uint8_t(u >> (8 * i)));
    }
    void string(std::string_view s) {
        // 7-bit variable-length count of UTF-8 bytes.
        auto n = std::uint32_t(s.size());
        // Seven bits a round, lowest first, the high bit meaning that more follow: length 200
        // gives C8 01. The test comes last so that an empty string still writes its single 0 byte.
        do {
            std::uint8_t b = n & 0x7f;
            n >>= 7;
            if (n) b |= 0x80;
            byte(b);
        } while (n);
        out_.append(s);
    }
    // Moves the buffer out, so it is the last call on a writer.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// A cursor over the stream. Reads return false on failure and leave the reason in `error_`, so
// callers can chain them with `||`. It holds a view, not a copy: the bytes must outlive it.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t offset() const { return pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }

    /// Fails at the start of the field read last, so that the offset names the
    /// field that is wrong rather than the byte after it.
    bool fail(std::string why) { return failAt(fieldStart_, std::move(why)); }
    // The first error wins, since later ones would only follow from it. The constant false lets a
    // caller fail and return in one statement.
    bool failAt(std::size_t at, std::string why) {
        if (error_.empty()) error_ = std::move(why) + " at byte " + std::to_string(at);
        return false;
    }
    bool byte(std::uint8_t& b) {
        fieldStart_ = pos_;
        if (pos_ >= bytes_.size()) return fail("unexpected end of file");
        b = std::uint8_t(bytes_[pos_++]);
        return true;
    }
    bool int32(std::int32_t& v) {
        fieldStart_ = pos_;
        // `pos_` never passes the size, so the subtraction cannot wrap.
        if (bytes_.size() - pos_ < 4) return fail("unexpected end of file");
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= std::uint32_t(std::uint8_t(bytes_[pos_ + std::size_t(i)])) << (8 * i);
        pos_ += 4;
        v = std::int32_t(u);
        return true;
    }
    bool string(std::string& s) {
        const std::size_t start = pos_;
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            // The fifth length byte supplies bits 28 to 30 only, which caps a length at 2^31 - 1.
            // The mask also covers the continuation bit, so a sixth byte is never read and the
            // loop must end.
            if (shift == 28 && (b & 0xf8)) return failAt(start, "string length out of range");
            length |= std::uint32_t(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        // `byte` moved the field start to the last length byte; putting it back makes the errors
        // below name where the string begins.
        fieldStart_ = start;
        if (length > bytes_.size() - pos_) return fail("string length beyond the end of the file");
        s.assign(bytes_.substr(pos_, length));
        pos_ += length;
        if (!engine::isValidUtf8(s)) return fail("string is not valid UTF-8");
        return true;
    }
    bool expectInt32(std::int32_t want, const char* what) {
        std::int32_t v = 0;
        if (!int32(v)) return false;
        if (v != want) return fail(std::string("unexpected ") + what + " " + std::to_string(v));
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::size_t fieldStart_ = 0;
    std::string error_;
};

}  // namespace

std::string writeSaveStream(const Data& data) {
    Writer w;
    w.byte(kSerializedStreamHeader);
    w.int32(1);   // root object id
    w.int32(-1);  // header id
    w.int32(1);   // major version
    w.int32(0);   // minor version
    w.byte(kBinaryLibrary);
    w.int32(2);
    w.string(kSaveLibraryName);
    w.byte(kClassWithMembersAndTypes);
    w.int32(1);
    w.string("Data");
    w.int32(std::int32_t(kMemberNames.size()));
    for (auto name : kMemberNames) w.string(name);
    for (std::uint8_t t : {kPrimitive, kPrimitive, kString, kString, kString}) w.byte(t);
    w.byte(kInt32);
    w.byte(kInt32);
    w.int32(2);  // library id
    w.int32(data.highestScore);
    w.int32(data.quality);
    // Ids 1 and 2 already belong to the `Data` object and the library, and the reader refuses an
    // id used twice.
    std::int32_t id = 3;
    // A null pointer stands for no music preference; it writes the null record and uses up no id.
    for (const std::string* s :
         {&data.accountID, &data.accountName, data.accountMusic ? &*data.accountMusic : nullptr}) {
        if (!s) {
            w.byte(kObjectNull);
            continue;
        }
        w.byte(kBinaryObjectString);
        w.int32(id++);
        w.string(*s);
    }
    w.byte(kMessageEnd);
    return w.take();
}

// `error` is written only on failure. Checks run in stream order, except that references wait
// until every string object has been read.
std::optional<Data> readSaveStream(std::string_view bytes, std::string* error) {
    Reader r(bytes);
    auto failed = [&]() -> std::optional<Data> {
        if (error) *error = r.error();
        return std::nullopt;
    };
    if (bytes.size() > kMaxSaveFileBytes) {
        r.fail("file too large for a save");
        return failed();
    }
    std::uint8_t type = 0;
    std::int32_t rootId = 0, headerId = 0, value = 0;
    if (!r.byte(type)) return failed();
    if (type != kSerializedStreamHeader) {
        r.fail("not a serialization header");
        return failed();
    }
    if (!r.int32(rootId) || !r.int32(headerId) || !r.expectInt32(1, "major version") ||
        !r.expectInt32(0, "minor version"))
        return failed();

    // One or more library records may come before the class (any names).
    std::map<std::int32_t, std::string> libraries;
    // Leaves with the first byte that is not a library tag still in `type`, which the class check
    // below then uses. Of each library only the id matters later.
    for (;;) {
        if (!r.byte(type)) return failed();
        if (type != kBinaryLibrary) break;
        std::int32_t libraryId = 0;
        std::string name;
        if (!r.int32(libraryId) || !r.string(name)) return failed();
        libraries[libraryId] = std::move(name);
    }
    if (type != kClassWithMembersAndTypes) {
        r.fail("expected the class record of Data");
        return failed();
    }
    std::int32_t objectId = 0, memberCount = 0;
    std::string className;
    // Remembered because reading the class name moves the field start past the id, which is judged
    // only after the name.
    const std::size_t objectIdAt = r.offset();
    if (!r.int32(objectId) || !r.string(className)) return failed();
    if (className != "Data") {
        r.fail("the stored class is \"" + className + "\", not Data");
        return failed();
    }
    if (objectId != rootId) {
        r.failAt(objectIdAt, "the root object is not the Data object");
        return failed();
    }
    if (!r.int32(memberCount)) return failed();
    if (memberCount != std::int32_t(kMemberNames.size())) {
        r.fail("Data has " + std::to_string(memberCount) + " members, not 5");
        return failed();
    }
    for (auto expected : kMemberNames) {
        std::string name;
        if (!r.string(name)) return failed();
        if (name != expected) {
            r.fail("unexpected member \"" + name + "\"");
            return failed();
        }
    }
    for (std::uint8_t expected : {kPrimitive, kPrimitive, kString, kString, kString}) {
        if (!r.byte(type)) return failed();
        if (type != expected) {
            r.fail("unexpected member type");
            return failed();
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!r.byte(type)) return failed();
        if (type != kInt32) {
            r.fail("a number member is not a 32-bit integer");
            return failed();
        }
    }
    // Must match one of the ids gathered above; the writer uses 2 in both places.
    std::int32_t libraryId = 0;
    if (!r.int32(libraryId)) return failed();
    if (!libraries.contains(libraryId)) {
        r.fail("the class names a library the stream does not declare");
        return failed();
    }

    Data data;
    if (!r.int32(data.highestScore) || !r.int32(data.quality)) return failed();

    // Each string member: a string object, a reference to one (earlier or later in
    // the stream), or null.
    std::map<std::int32_t, std::string> strings;
    // A reference may point to a string that comes later, so its id and position are parked here
    // until the end record.
    std::array<std::optional<std::int32_t>, 3> references;
    std::array<std::size_t, 3> referenceAt{};
    std::array<bool, 3> nulls{};
    // `emplace` gives the music preference an empty string, so all three members can be filled
    // through the same kind of pointer. A null is turned back into no value at the end.
    std::array<std::string*, 3> targets = {&data.accountID, &data.accountName,
                                           &data.accountMusic.emplace()};
    auto readStringObject = [&](std::int32_t& id) -> bool {
        std::string text;
        const std::size_t idAt = r.offset();
        if (!r.int32(id) || !r.string(text)) return false;
        if (id <= 0)
            return r.failAt(idAt, "string object id " + std::to_string(id) + " is not positive");
        // Objects, libraries and strings share one range of ids. With root 1 and library 2, a
        // string may take 3, but a second string with 3 is refused, so a reference can mean only
        // one text.
        if (id == objectId || libraries.contains(id) || strings.contains(id))
            return r.failAt(idAt, "string object id " + std::to_string(id) + " is not unique");
        strings[id] = std::move(text);
        return true;
    };
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!r.byte(type)) return failed();
        if (type == kBinaryObjectString) {
            std::int32_t id = 0;
            if (!readStringObject(id)) return failed();
            *targets[i] = strings[id];
        } else if (type == kMemberReference) {
            if (!r.int32(value)) return failed();
            references[i] = value;
            // The id just read took four bytes, so this is where it starts, for the error message
            // if nothing matches it.
            referenceAt[i] = r.offset() - 4;
        } else if (type == kObjectNull) {
            targets[i]->clear();
            nulls[i] = true;
        } else {
            r.fail("unexpected record in the members of Data");
            return failed();
        }
    }
    // String objects referred to from the members may follow them.
    for (;;) {
        if (!r.byte(type)) return failed();
        if (type == kMessageEnd) break;
        if (type != kBinaryObjectString) {
            r.fail("unexpected record after the members of Data");
            return failed();
        }
        std::int32_t id = 0;
        if (!readStringObject(id)) return failed();
    }
    // The end record must be the last byte; anything appended makes the whole save invalid.
    if (!r.atEnd()) {
        r.failAt(r.offset(), "bytes after the end of the stream");
        return failed();
    }
    // Each referring member gets its own copy: if `accountName` is string 4 and the music member
    // refers to 4, both end with the same text. An id that no string object carries fails the
    // read.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (!references[i]) continue;
        auto it = strings.find(*references[i]);
        if (it == strings.end()) {
            r.failAt(referenceAt[i], "a member refers to string object " +
                                         std::to_string(*references[i]) + ", which is not there");
            return failed();
        }
        *targets[i] = it->second;
    }
    // Comes after the last use of `targets`, because this destroys the string that the third
    // pointer aims at.
    if (nulls[2]) data.accountMusic.reset();
    return data;
}

// The record read back is dropped; only its acceptance counts. Besides bad UTF-8, this catches
// texts so long that the stream passes `kMaxSaveFileBytes`.
std::optional<std::string> writeReadableSaveStream(const Data& data, std::string* error) {
    std::string bytes = writeSaveStream(data);
    if (!readSaveStream(bytes, error)) return std::nullopt;
    return bytes;
}

}  // namespace game
