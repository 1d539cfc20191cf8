#pragma once
/// @file Which build of the program is running.

#include <string>

namespace engine {

/// The release (the project's version) and, where the linker wrote one, the
/// build id of the running program: "0.1.0 build 9f2c…". Builds of different
/// code, or by another compiler, never share it, so a replay names the one
/// build that plays it exactly.
const std::string& buildVersion();

}  // namespace engine
