#pragma once

#include <filesystem>
#include <string_view>

namespace server {

// The data folder holds e-mail addresses, password hashes, live reset codes and the TLS key,
// so what the server makes there is for its own user only, whatever the umask says. Files
// and folders that an older server left readable to others are narrowed as well.

/// Creates the folder (and missing parents) if needed and gives it mode 0700.
void makePrivateDirectory(const std::filesystem::path& dir);
/// Creates the file empty if it does not exist and gives it mode 0600.
void makePrivateFile(const std::filesystem::path& file);
/// Gives the file mode 0600 if it exists.
void narrowToOwner(const std::filesystem::path& file);

// The content pack holds nothing secret, but several server processes may share one folder
// of it, run as different users of one group: it is for the owner and the group, never for
// everyone, whatever the umask.

/// Creates the folder (and missing parents, with the same mode) if needed; a new one gets
/// mode 0750, an existing one loses any bits beyond 0750 and gains none. Folders above it
/// that exist are left as they are.
void makeGroupDirectory(const std::filesystem::path& dir);
/// Writes `body` to `file` whole: under a temporary name, then renamed, with mode 0640.
void writeGroupFile(const std::filesystem::path& file, std::string_view body);

}  // namespace server
