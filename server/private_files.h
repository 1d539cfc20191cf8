#pragma once

#include <filesystem>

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

}  // namespace server
