// Feeds arbitrary bytes to the save-file reader. Whatever it accepts must write
// back to a stream that reads as the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "state/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto record = game::readSaveStream(bytes);
    if (record) {
        auto again = game::readSaveStream(game::writeSaveStream(*record));
        if (!again || !(*again == *record)) std::abort();
    }
    return 0;
}
