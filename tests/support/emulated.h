#pragma once
// The programs a test starts run where the test itself runs: a cross-compiled build's
// tests run under its emulator (qemu-aarch64 for arm64), and so must the game and the
// server they start, since the machine cannot run those directly. The machine's own
// programs (curl, sh) run as they are. VARNHOLT_EMULATOR is the emulator's command
// line, its words split by blanks; VARNHOLT_BUILD_DIR the build tree, which holds the
// cross-compiled programs.
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

/// The command line that runs `binary` here: the binary, after the emulator if it is
/// one of the build's.
inline std::vector<std::string> emulated(const std::string& binary) {
    std::vector<std::string> argv;
#if defined(VARNHOLT_EMULATOR) && defined(VARNHOLT_BUILD_DIR)
    if (binary.starts_with(VARNHOLT_BUILD_DIR "/")) {
        std::istringstream words(VARNHOLT_EMULATOR);
        for (std::string word; words >> word;) argv.push_back(word);
    }
#endif
    argv.push_back(binary);
    return argv;
}

}  // namespace testing_support
