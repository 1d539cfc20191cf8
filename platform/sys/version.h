#pragma once
/// @file Which version of the game is running.

#include <string>

namespace engine {

/// The release (the project's version) and the source it was built from
/// ("0.1.0 (a1b2c3d4e5f6)", with "-dirty" where files were changed since that
/// commit). Every program built from the same source says the same, so a
/// replay names the source that plays it back exactly.
const std::string& buildVersion();

}  // namespace engine
