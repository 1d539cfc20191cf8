#pragma once
/// @file Files in the application's persistent data folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

/// @brief Holds a data folder for one running game: a second game on the same
/// folder would write over the first one's save. The operating system lets go
/// of it when the process ends, however it ends.
class FolderLock {
public:
    FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FolderLock& operator=(FolderLock&&) = delete;
    ~FolderLock();
    /// Takes `folder`'s lock file; nothing, with `error` saying who holds it,
    /// when another process does.
    static std::optional<FolderLock> take(const std::filesystem::path& folder, std::string* error);

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

/// The data folder when the settings name none: $XDG_DATA_HOME/varnholt, else
/// ~/.local/share/varnholt (where the system's own variables point).
std::filesystem::path defaultDataFolder();

class Files {
public:
    explicit Files(std::filesystem::path folder = {});
    const std::filesystem::path& folder() const { return folder_; }
    void setFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
    /// The folder's path followed by "/" and `name`.
    std::filesystem::path pathOf(std::string_view name) const;

    bool exists(std::string_view name) const;
    /// The whole file, or nothing (with `error` set) if it cannot be read.
    std::optional<std::string> read(std::string_view name, std::size_t maxBytes,
                                    std::string* error = nullptr) const;
    /// Replaces the file so that a crash at any moment leaves either the old or
    /// the new content: write a temporary file beside it, flush it to disk, then
    /// rename it over the old one. Returns what went wrong; empty on success.
    std::string writeAtomic(std::string_view name, std::string_view bytes);
    /// Makes the folder if need be and proves that a file can be written in it; a
    /// folder that cannot take the save would lose every score unnoticed. Returns
    /// what went wrong; empty on success.
    std::string checkWritable();
    bool remove(std::string_view name);
    /// Moves an unreadable file aside as `name` + `suffix`, where the newest of
    /// them is; the older ones move up to `.1`, `.2`..., and of all of them the
    /// `keep` newest stay. Returns the name it now has, or nothing when it could
    /// not be moved.
    std::optional<std::string> keepAside(std::string_view name, std::string_view suffix, int keep);
    /// The names of the regular files in the folder, in name order (none when
    /// there is no folder).
    std::vector<std::string> names() const;
    /// Keeps the folder and what is written in it for the owner alone (0700 and
    /// 0600, whatever the umask): for files that hold what one player did.
    void setOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }
    /// Told after each change that the calls above made (a file written,
    /// removed or moved aside): where files live in memory until persisted (the
    /// browser's IndexedDB), the back end persists them then.
    std::function<void()> onChanged;

private:
    /// What went wrong; empty on success.
    std::string ensureFolder();
    void changed();
    std::filesystem::path folder_;
    bool ownerOnly_ = false;
};

}  // namespace engine
