#pragma once
// What the server tests use to talk to a live server: libcurl for ordinary requests (with
// certificate checks on), a raw socket for requests no well-behaved client would send, and
// (backend.h) a direct look into the database.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "support/live_server.h"

namespace servertest {

struct Reply {
    long status = 0;
    std::string body;
    std::string contentType;
    double contentLength = -1;
    std::string headers;
    std::string error;  ///< curl's message when the request failed
};

struct GetOptions {
    /// Local address to send from: any of 127.0.0.0/8 stands for another client.
    std::string from;
    /// OpenSSL names of the TLS 1.2 ciphers to offer, with TLS 1.2 as the only version.
    std::string tls12Ciphers;
};
inline GetOptions sentFrom(std::string address) {
    GetOptions o;
    o.from = std::move(address);
    return o;
}
inline GetOptions offering(std::string tls12Ciphers) {
    GetOptions o;
    o.tls12Ciphers = std::move(tls12Ciphers);
    return o;
}

inline Reply get(const std::string& url, const std::filesystem::path& caFile = {},
                 bool verify = true, const GetOptions& options = {}) {
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Only a safety net: on a loaded machine an answer behind a few costly hashes takes long.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
            static_cast<std::string*>(out)->append(data, size * n);
            return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t n, void* out) {
            static_cast<std::string*>(out)->append(data, size * n);
            return size * n;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    if (!options.from.empty()) curl_easy_setopt(curl, CURLOPT_INTERFACE, options.from.c_str());
    if (!options.tls12Ciphers.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_2) | CURL_SSLVERSION_MAX_TLSv1_2);
        curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, options.tls12Ciphers.c_str());
    }
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    if (!verify) curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    if (curl_easy_perform(curl) != CURLE_OK) {
        reply.error = error[0] ? error : "request failed";
    } else {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        char* type = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
        if (type) reply.contentType = type;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        reply.contentLength = static_cast<double>(length);
    }
    curl_easy_cleanup(curl);
    return reply;
}

inline std::string encode(const std::string& text) {
    std::string out;
    // Unsigned, because bytes above 127 could otherwise be negative and break both isalnum and the
    // table index. "&" is 0x26: 0x26 >> 4 is 2 and 0x26 & 15 is 6, giving "%26".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

/// A client of a live server with its certificate trusted.
class Client {
public:
    explicit Client(const testsupport::LiveServer& server) : server_(server) {}
    Reply https(const std::string& pathAndQuery, const GetOptions& options = {}) const {
        return get(server_.httpsUrl() + pathAndQuery, server_.certificate(), true, options);
    }
    Reply http(const std::string& pathAndQuery) const {
        return get(server_.httpUrl() + pathAndQuery);
    }

private:
    const testsupport::LiveServer& server_;
};

/// A plain TCP connection to 127.0.0.1, from `from` (another loopback address stands for
/// another client).
class RawConnection {
public:
    explicit RawConnection(int port, const char* from = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd_);
            throw std::runtime_error(std::string("cannot bind to ") + from);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd_);
            throw std::runtime_error("connect failed");
        }
    }
    ~RawConnection() { ::close(fd_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void send(const std::string& bytes) {
        (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    /// Reads until the peer closes or `timeoutMs` passes without data.
    std::string receive(int timeoutMs = 5000) {
        std::string out;
        char buf[4096];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            const auto n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closedByPeer_ = true;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    /// Waits up to `timeoutMs` for data and returns the first that comes ("" on a close).
    std::string receiveSome(int timeoutMs = 5000) {
        char buf[4096];
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return "";
        const auto n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            closedByPeer_ = true;
            return "";
        }
        return std::string(buf, static_cast<std::size_t>(n));
    }
    bool closedByPeer() const { return closedByPeer_; }

private:
    int fd_ = -1;
    bool closedByPeer_ = false;
};

/// Status code of a raw HTTP answer, 0 when there is none.
inline int statusOf(const std::string& response) {
    // In "HTTP/1.1 404 Not Found" the prefix takes 9 characters and the code positions 9 to 11,
    // hence at least 12.
    if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
    return std::stoi(response.substr(9, 3));
}

/// The value of one sample line ("name{labels} value") on a metrics page, or -1.
inline double sample(const std::string& page, const std::string& series) {
    const auto at = page.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stod(page.substr(at + series.size() + 2));
}

/// Waits until the server's metrics page shows `series` at `value`: a test that needs the
/// server in some state (a request hashing, a connection taken in) waits for the server to
/// say so, never for a time that happens to suffice. `limit` only ends a wait that would
/// otherwise never end.
inline testing::AssertionResult reaches(const testsupport::LiveServer& server,
                                        const std::string& series, double value,
                                        std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string page;
    for (;;) {
        page = get(server.metricsUrl() + "/metrics").body;
        if (sample(page, series) == value) return testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return testing::AssertionFailure() << series << " never reached " << value << ":\n" << page;
}

/// The newest mail in an outbox, and the reset code in it.
inline std::pair<std::string, std::string> lastMail(const std::filesystem::path& outbox) {
    std::filesystem::path newest;
    for (const auto& e : std::filesystem::directory_iterator(outbox)) {
        if (e.path().extension() == ".eml" &&
            (newest.empty() || e.last_write_time() >= std::filesystem::last_write_time(newest))) {
            newest = e.path();
        }
    }
    const auto mail = testsupport::readFile(newest);
    // The code stands alone on an indented line.
    const auto at = mail.find("\n    ");
    if (at == std::string::npos) return {mail, ""};
    return {mail, mail.substr(at + 5, mail.find('\n', at + 5) - at - 5)};
}

}  // namespace servertest
