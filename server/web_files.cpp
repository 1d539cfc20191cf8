#include "server/web_files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "server/query.h"

#ifndef VARNHOLT_WEB_DIST
#define VARNHOLT_WEB_DIST "../../web/app/web-dist"
#endif

namespace server {

namespace {

Response plain(unsigned status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

/// The file's bytes, or nothing when it is not a regular file that can be read whole.
std::optional<std::string> readRegularFile(const std::filesystem::path& file) {
    // O_NOFOLLOW: the last step may not be a link; the folders on the way were checked.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> body;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done == bytes.size()) body = std::move(bytes);
    }
    ::close(fd);
    return body;
}

/// Whether the client takes `coding` ("br", "gzip"): named, or "*", without q=0.
bool accepts(std::string_view header, std::string_view coding) {
    bool star = false;
    while (!header.empty()) {
        const auto comma = header.find(',');
        auto item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        const auto semi = item.find(';');
        auto name = item.substr(0, semi);
        auto params = semi == std::string_view::npos ? std::string_view() : item.substr(semi + 1);
        const auto trim = [](std::string_view v) {
            while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
            return v;
        };
        name = trim(name);
        params = trim(params);
        // q=0, q=0.0, q=0.000: refused.
        bool refused = false;
        if (params.size() >= 3 && (params[0] == 'q' || params[0] == 'Q') && params[1] == '=') {
            const auto q = params.substr(2);
            refused = q.find_first_not_of("0.") == std::string_view::npos && q.starts_with('0');
        }
        std::string lower(name);
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == coding) return !refused;
        if (lower == "*") star = !refused;
    }
    return star;
}

/// A weak validator of the bytes served: their size and a hash.
std::string etagOf(std::string_view bytes, std::string_view coding) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return fmt::format("\"{:x}-{:016x}{}{}\"", bytes.size(), hash, coding.empty() ? "" : "-",
                       coding);
}

bool sameTag(std::string_view header, std::string_view tag) {
    // A list of tags, any of which may match; "W/" marks a weak one, compared the same.
    while (!header.empty()) {
        const auto comma = header.find(',');
        auto item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == tag || item == "*") return true;
    }
    return false;
}

}  // namespace

WebFiles::WebFiles(std::filesystem::path root, bool isolate)
    : root_(root.empty() ? root : std::filesystem::absolute(root).lexically_normal()),
      isolate_(isolate) {}

bool WebFiles::present() const {
    std::error_code ec;
    return !root_.empty() && std::filesystem::is_regular_file(root_ / "index.html", ec);
}

std::filesystem::path WebFiles::defaultRoot() {
    const std::filesystem::path dist = VARNHOLT_WEB_DIST;
    if (dist.is_absolute()) return dist;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (self.parent_path() / dist).lexically_normal();
}

std::string WebFiles::contentTypeOf(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> types{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".css", "text/css; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".mp3", "audio/mpeg"},
        {".ttf", "font/ttf"},
        {".data", "application/octet-stream"},
    }};
    for (const auto& [ext, type] : types) {
        if (name.ends_with(ext)) return std::string(type);
    }
    return "application/octet-stream";
}

bool WebFiles::contentHashed(std::string_view name) {
    // A part of the name between ".", "-" or "_", of 8 or more hexadecimal digits.
    for (std::string_view rest = name; !rest.empty();) {
        const auto end = rest.find_first_of(".-_");
        const auto part = rest.substr(0, end);
        if (part.size() >= 8 && std::all_of(part.begin(), part.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            })) {
            return true;
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return false;
}

Response WebFiles::serve(std::string_view path, std::string_view acceptEncoding,
                         std::string_view ifNoneMatch) const {
    if (path == urlPrefix) {
        // The page's own addresses are relative to /play/.
        auto r = plain(308, "");
        r.headers.emplace_back("Location", "/play/");
        return r;
    }
    if (!present()) {
        return plain(404,
                     "error: no browser build is installed on this server (build it with "
                     "the web preset, or start the server with --web-dir DIR)\n");
    }
    const auto decoded = percentDecode(path.substr(urlPrefix.size() + 1));
    const auto notFound = [] { return plain(404, "error: no such file\n"); };
    if (!decoded || decoded->find('\0') != std::string::npos ||
        decoded->find('\\') != std::string::npos) {
        return notFound();
    }
    // Each step a plain name: no "..", no dotfile or dot-folder, no empty step.
    std::string relative = *decoded;
    if (relative.empty() || relative.ends_with('/')) relative += "index.html";
    std::vector<std::string_view> steps;
    for (std::string_view rest = relative; !rest.empty();) {
        const auto slash = rest.find('/');
        const auto step = rest.substr(0, slash);
        if (step.empty() || step.starts_with('.')) return notFound();
        steps.push_back(step);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    const auto file = root_ / relative;
    // No link may lead out of the folder: the folder the file lies in, resolved, is inside.
    std::error_code ec;
    const auto root = std::filesystem::canonical(root_, ec);
    const auto folder = std::filesystem::canonical(file.parent_path(), ec);
    if (ec) return notFound();
    const auto inside = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    if (inside.first != root.end()) return notFound();

    const std::string name(steps.back());
    Response r;
    r.contentType = contentTypeOf(name);
    // A precompressed sibling when the client takes it, the best first.
    std::string coding;
    std::optional<std::string> body;
    bool siblings = false;
    for (const auto& [suffix, token] : {std::pair{".br", "br"}, {".gz", "gzip"}}) {
        const auto sibling = folder / (name + suffix);
        if (!std::filesystem::is_regular_file(sibling, ec)) continue;
        siblings = true;
        if (!body && accepts(acceptEncoding, token)) {
            body = readRegularFile(sibling);
            if (body) coding = token;
        }
    }
    if (!body) body = readRegularFile(folder / name);
    if (!body) return notFound();
    if (siblings) r.headers.emplace_back("Vary", "Accept-Encoding");
    if (!coding.empty()) r.headers.emplace_back("Content-Encoding", coding);
    // The page, the manifest and the service worker are looked at again on every visit, so
    // that a new build is taken at once; a content-hashed name never changes its content.
    const bool lasting = contentHashed(name) && name != "sw.js";
    r.headers.emplace_back("Cache-Control",
                           lasting ? "public, max-age=31536000, immutable" : "no-cache");
    const auto tag = etagOf(*body, coding);
    r.headers.emplace_back("ETag", tag);
    if (isolate_) {
        r.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
        r.headers.emplace_back("Cross-Origin-Embedder-Policy", "require-corp");
    }
    if (!ifNoneMatch.empty() && sameTag(ifNoneMatch, tag)) {
        r.status = 304;
        return r;
    }
    r.body = std::move(*body);
    return r;
}

}  // namespace server
