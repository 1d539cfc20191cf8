// The game's browser build at /play/ on the HTTPS port, from a small fixture folder: types,
// precompressed siblings, caching, revalidation, isolation headers, and paths that try to
// leave the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "client.h"
#include "server/web_files.h"

namespace {

using servertest::RawConnection;
using testsupport::LiveServer;

/// The fixture copied to a folder of the test's own, with what cannot be committed beside it:
/// a link out of the folder, a precompressed sibling the client may refuse, and a file
/// outside that the link points at.
struct WebFolder {
    testsupport::TempDir dir;
    std::filesystem::path root = dir.path() / "web";
    WebFolder() {
        std::filesystem::copy(
            std::filesystem::path(VARNHOLT_SOURCE_DIR) / "tests/server/web_fixture", root,
            std::filesystem::copy_options::recursive);
        std::ofstream(dir.path() / "outside.txt") << "outside the folder\n";
        std::filesystem::create_directory_symlink(dir.path(), root / "up");
        std::filesystem::create_symlink(dir.path() / "outside.txt", root / "out.txt");
        std::ofstream(root / "sw.js.br") << "brotli bytes";
    }
};

/// One request over TLS with the given extra header lines; the whole raw answer.
std::string fetch(const LiveServer& server, const std::string& target,
                  const std::string& headers = "") {
    testsupport::TempDir dir;
    const auto out = dir.path() / "answer";
    const auto [status, said] = servertest::shell(
        "curl -sS -i --http1.1 --path-as-is --cacert '" + server.certificate().string() + "' " +
        headers + " -o '" + out.string() + "' '" + server.httpsUrl() + target + "'");
    return status == 0 ? testsupport::readFile(out) : "curl failed: " + said;
}

std::string header(const std::string& answer, const std::string& name) {
    const auto at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > answer.find("\r\n\r\n")) return "";
    const auto start = at + name.size() + 4;
    return answer.substr(start, answer.find("\r\n", start) - start);
}
std::string bodyOf(const std::string& answer) { return answer.substr(answer.find("\r\n\r\n") + 4); }

TEST(WebBuild, IsServedWithItsTypesCachingAndIsolation) {
    WebFolder web;
    LiveServer server(testsupport::withArgs({"--web-dir", web.root.string()}));
    struct Case {
        std::string target, type, cache;
    };
    const std::vector<Case> cases{
        {"/play/", "text/html; charset=utf-8", "no-cache"},
        {"/play/index.html", "text/html; charset=utf-8", "no-cache"},
        {"/play/app.3f2a9c1d.js", "text/javascript; charset=utf-8",
         "public, max-age=31536000, immutable"},
        {"/play/app.3f2a9c1d.wasm", "application/wasm", "public, max-age=31536000, immutable"},
        {"/play/manifest.webmanifest", "application/manifest+json", "no-cache"},
        {"/play/sw.js", "text/javascript; charset=utf-8", "no-cache"},
        {"/play/icon-192.png", "image/png", "no-cache"},
    };
    for (const auto& c : cases) {
        const auto answer = fetch(server, c.target);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << c.target << "\n" << answer;
        EXPECT_EQ(header(answer, "Content-Type"), c.type) << c.target;
        EXPECT_EQ(header(answer, "Cache-Control"), c.cache) << c.target;
        EXPECT_EQ(header(answer, "Cross-Origin-Opener-Policy"), "same-origin") << c.target;
        EXPECT_EQ(header(answer, "Cross-Origin-Embedder-Policy"), "require-corp") << c.target;
        EXPECT_EQ(header(answer, "Service-Worker-Allowed"), "") << "its scope is /play/ anyway";
    }
    EXPECT_EQ(bodyOf(fetch(server, "/play/")), testsupport::readFile(web.root / "index.html"));
    // /play goes to /play/, where the page's relative addresses belong.
    const auto bare = fetch(server, "/play");
    EXPECT_EQ(bare.substr(0, 12), "HTTP/1.1 308") << bare;
    EXPECT_EQ(header(bare, "Location"), "/play/");
}

TEST(WebBuild, SendsAPrecompressedSiblingOnlyToAClientThatTakesIt) {
    WebFolder web;
    LiveServer server(testsupport::withArgs({"--web-dir", web.root.string()}));
    const auto script = testsupport::readFile(web.root / "app.3f2a9c1d.js");
    const auto gzipped = testsupport::readFile(web.root / "app.3f2a9c1d.js.gz");
    struct Case {
        std::string accept, coding, body;
    };
    const std::vector<Case> cases{
        {"gzip, deflate", "gzip", gzipped},
        {"br;q=1.0, gzip;q=0.5", "gzip", gzipped},  // no .br sibling of this one
        {"gzip;q=0", "", script},
        {"identity", "", script},
        {"*", "gzip", gzipped},
        {"", "", script},
    };
    for (const auto& c : cases) {
        const auto answer = fetch(server, "/play/app.3f2a9c1d.js",
                                  c.accept.empty() ? "" : "-H 'Accept-Encoding: " + c.accept + "'");
        EXPECT_EQ(header(answer, "Content-Encoding"), c.coding) << c.accept;
        EXPECT_EQ(header(answer, "Vary"), "Accept-Encoding") << c.accept;
        EXPECT_EQ(header(answer, "Content-Type"), "text/javascript; charset=utf-8");
        EXPECT_EQ(bodyOf(answer), c.body) << c.accept;
    }
    // With both siblings, the smaller coding a client takes comes first.
    EXPECT_EQ(
        header(fetch(server, "/play/sw.js", "-H 'Accept-Encoding: gzip, br'"), "Content-Encoding"),
        "br");
    // A page with no sibling varies by nothing.
    EXPECT_EQ(header(fetch(server, "/play/", "-H 'Accept-Encoding: gzip'"), "Vary"), "");
    // Curl's own decoding gets the script back whole.
    EXPECT_EQ(servertest::shell("curl -sS --compressed --cacert '" + server.certificate().string() +
                                "' '" + server.httpsUrl() + "/play/app.3f2a9c1d.js'")
                  .second,
              script);
}

TEST(WebBuild, AnswersAnUnchangedFileWith304) {
    WebFolder web;
    LiveServer server(testsupport::withArgs({"--web-dir", web.root.string()}));
    const auto tag = header(fetch(server, "/play/"), "ETag");
    ASSERT_FALSE(tag.empty());
    const auto again = fetch(server, "/play/", "-H 'If-None-Match: " + tag + "'");
    EXPECT_EQ(again.substr(0, 12), "HTTP/1.1 304") << again;
    EXPECT_EQ(bodyOf(again), "");
    EXPECT_EQ(header(again, "Content-Length"), "");
    // A new build is served as soon as it is there.
    std::ofstream(web.root / "index.html") << "<!doctype html>\n<title>New</title>\n";
    const auto rebuilt = fetch(server, "/play/", "-H 'If-None-Match: " + tag + "'");
    EXPECT_EQ(rebuilt.substr(0, 12), "HTTP/1.1 200") << rebuilt;
    EXPECT_NE(bodyOf(rebuilt).find("New"), std::string::npos);
}

TEST(WebBuild, NothingOutsideTheFolderNorHiddenIsServed) {
    WebFolder web;
    LiveServer server(testsupport::withArgs({"--web-dir", web.root.string()}));
    for (const std::string target :
         {"/play/../outside.txt", "/play/%2e%2e/outside.txt", "/play/sub/..%2f..%2foutside.txt",
          "/play/up/outside.txt", "/play/out.txt", "/play/.secret", "/play/sub/", "/play/sub",
          "/play//index.html", "/play/%00", "/play/sub%5c..%5c..%5coutside.txt",
          "/play/nothing.js"}) {
        const auto answer = fetch(server, target);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 404") << target << "\n" << answer;
        EXPECT_EQ(answer.find("outside the folder"), std::string::npos) << target;
        EXPECT_EQ(answer.find("not for anyone"), std::string::npos) << target;
        EXPECT_EQ(answer.find("a folder without a page"), std::string::npos) << target;
    }
    EXPECT_EQ(bodyOf(fetch(server, "/play/sub/notes.txt")), "a folder without a page\n");
    // The game's other paths are where they were; /play/ is on the HTTPS port alone.
    EXPECT_EQ(servertest::Client(server).http("/play/").status, 404);
}

TEST(WebBuild, WithoutABuildThePageSaysSoAndTheServerServes) {
    testsupport::TempDir empty;
    LiveServer server(testsupport::withArgs(
        {"--web-dir", (empty.path() / "none").string(), "--cross-origin-isolation", "no"}));
    EXPECT_NE(
        server.standardOutput().find("no browser build in " + (empty.path() / "none").string()),
        std::string::npos)
        << server.standardOutput();
    const auto answer = fetch(server, "/play/");
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 404") << answer;
    EXPECT_EQ(header(answer, "Content-Type"), "text/plain; charset=utf-8");
    const auto body = bodyOf(answer);
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 1) << body;
    EXPECT_NE(body.find("--web-dir"), std::string::npos);
    EXPECT_EQ(servertest::Client(server).https("/games/Varnholt/shootout_plexa_newbox.php").body,
              "yes");
}

TEST(WebBuild, ContentHashedNamesAreTold) {
    for (const auto& [name, hashed] : std::vector<std::pair<std::string, bool>>{
             {"app.3f2a9c1d.js", true},
             {"index-3F2A9C1D8E.wasm", true},
             {"chunk_0123abcd.js", true},
             {"app.js", false},
             {"index.html", false},
             {"deadbee.js", false},  // seven digits are no hash
             {"background.png", false},
         }) {
        EXPECT_EQ(server::WebFiles::contentHashed(name), hashed) << name;
    }
}

}  // namespace
