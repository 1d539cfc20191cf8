/*
 * Cuts an answer into pieces and turns their leading run into integers, so serverNumbers works on
 * what splitServerText returns.
 */
#include "state/server_text.h"

#include <charconv>
#include <cstdint>

namespace game {

std::vector<std::string> splitServerText(const std::string& body) {
    std::vector<std::string> entries;
    std::size_t begin = 0;
    for (;;) {
        std::size_t star = body.find('*', begin);
        // The rest behind the last star is an entry too: "" gives one empty entry, "a*" gives "a"
        // and "".
        if (star == std::string::npos) {
            entries.push_back(body.substr(begin));
            return entries;
        }
        entries.push_back(body.substr(begin, star - begin));
        begin = star + 1;
    }
}

std::vector<int> serverNumbers(const std::vector<std::string>& pieces) {
    std::vector<int> numbers;
    for (const std::string& piece : pieces) {
        std::int32_t value = 0;
        const char* end = piece.data() + piece.size();
        auto [stop, error] = std::from_chars(piece.data(), end, value);
        // A number past 32 bits ends the list like any other misfit; "4", "x", "5" gives just 4.
        if (piece.empty() || error != std::errc() || stop != end) break;
        numbers.push_back(value);
    }
    return numbers;
}

}  // namespace game
