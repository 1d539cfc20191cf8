#pragma once
/// The save record and its file: one MS-NRBF binary stream holding one `Data`
/// object with five members, the published layout that the save file has always had.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

/// The save record: a plain class with a default constructor and five fields.
struct Data {
    std::int32_t highestScore = 0;
    std::int32_t quality = 0;
    std::string accountID;
    std::string accountName;
    /// None where the stream holds a null: no preference was stored.
    std::optional<std::string> accountMusic = std::string();
    bool operator==(const Data&) const = default;
};

/// The library name written into the binary library record.
inline constexpr std::string_view kSaveLibraryName =
    "Varnholt, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

/// The stream for `data`: header, library, class with members and types, the two
/// integers, the three strings as separate string objects (ids 3, 4, 5; a music
/// preference of none as null), end.
std::string writeSaveStream(const Data& data);

/// The stream for `data` if the reader takes it back, else nothing and `error`
/// says why (a text that is not UTF-8, such as a name a server sent): a save is
/// written only in this form, so that no save the game wrote is refused later.
std::optional<std::string> writeReadableSaveStream(const Data& data, std::string* error);

/// Reads a stream. Accepts the three string forms (string object, reference to an
/// earlier or later string object, null, which reads as empty text, or as no
/// music preference at all) and any library
/// name, and nothing but the `Data` layout. Never reads out of bounds and never
/// allocates from a length it has not checked against the bytes that remain.
/// Returns nothing and sets `error` for a stream that is not a valid save.
std::optional<Data> readSaveStream(std::string_view bytes, std::string* error = nullptr);

/// Largest file the reader looks at; a real save is under 300 bytes.
inline constexpr std::size_t kMaxSaveFileBytes = 64 * 1024;

}  // namespace game
