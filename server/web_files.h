#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "server/routes.h"

namespace server {

/// The game's browser build, served at /play/ on the HTTPS port, the origin of the game's
/// server roles: the files of one folder, read from disk for each request (a new build is
/// served as soon as it is there), with their types, precompressed siblings (.br, .gz) for
/// the clients that take them, long caching for content-hashed names and revalidation for
/// the rest. Nothing outside the folder, no dotfile and no folder listing is ever served.
class WebFiles {
public:
    /// `root` empty: no browser build, and /play/ says so. `isolate`: send the two headers
    /// that make the page cross-origin isolated (needed for threads in the browser).
    WebFiles(std::filesystem::path root, bool isolate);

    /// Where the server looks by default: beside its own build, as the compile definition
    /// VARNHOLT_WEB_DIST says (relative to the folder of the server's binary).
    static std::filesystem::path defaultRoot();

    /// Whether a build is there now: a build made while the server runs is served at once.
    bool present() const;
    const std::filesystem::path& root() const { return root_; }

    /// The answer to `path`, which starts with "/play".
    Response serve(std::string_view path, std::string_view acceptEncoding,
                   std::string_view ifNoneMatch) const;

    static constexpr std::string_view urlPrefix = "/play";

    /// The type of a file by its name; for tests.
    static std::string contentTypeOf(std::string_view name);
    /// Whether a file name carries a hash of its content ("app.3f2a9c1d.js"), so that its
    /// content never changes under that name.
    static bool contentHashed(std::string_view name);

private:
    std::filesystem::path root_;
    bool isolate_;
};

}  // namespace server
