#pragma once
/// @file The browser around the game: frames on the page's animation frames, and
/// the data folder kept in the browser's IndexedDB.

#include <functional>

namespace engine::web {

/// The data folder: the page (pre.js) mounts it on IndexedDB and brings back
/// what it held before main() runs.
inline constexpr const char* kDataFolder = "/data";

/// @brief Keeps the data folder's files in IndexedDB: what changed since the
/// last time goes in one transaction, so a tab closed meanwhile keeps the last
/// state that was whole. A call while one runs is carried out after it.
void persistDataFolder();

/// @brief Calls `frame` on each of the browser's animation frames, from now on
/// and for as long as the page lives. It never returns: main() ends here, and
/// what its frame holds stays in place for the frames to use.
[[noreturn]] void runOnAnimationFrames(std::function<void()> frame);

}  // namespace engine::web
