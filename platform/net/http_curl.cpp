// The HTTP client's transport on the desktop: libcurl's multi interface.
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "platform/net/http.h"

namespace engine {

namespace {

// Enough for the content hosts plus the leaderboard and account hosts at once;
// a bigger cache only keeps idle sockets.
constexpr long kMaxCachedConnections = 16;
constexpr long kMaxRedirects = 5;

CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }
CURL* easyOf(void* p) { return static_cast<CURL*>(p); }

// A body is reserved whole from its Content-Length, up to this much; a bigger
// one (or a length that lies) grows as it arrives.
constexpr curl_off_t kMaxBodyReserve = curl_off_t(64) << 20;

struct HeaderSink {
    std::string* statusLine;
    std::vector<std::pair<std::string, std::string>>* headers;
};

struct Transfer {
    HttpRequest* request;
    CURL* easy;
    std::string* body;
    HeaderSink headers;
    bool reserved;
    char errorBuffer[CURL_ERROR_SIZE];
};

Transfer* transferOf(CURL* easy) {
    void* p = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &p);
    return static_cast<Transfer*>(p);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' ||
                             text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<HeaderSink*>(user);
    std::string_view line(data, size * count);
    // Every answer on a redirect chain starts with a status line; keep the last
    // one's line and headers.
    if (line.starts_with("HTTP/")) {
        *sink->statusLine = std::string(trimmed(line));
        sink->headers->clear();
    } else if (std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        sink->headers->emplace_back(std::string(trimmed(line.substr(0, colon))),
                                    std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->reserved) {
        // The headers are in by the first piece of the body, and with them its length.
        transfer->reserved = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length > 0)
            transfer->body->reserve(std::size_t(std::min(length, kMaxBodyReserve)));
    }
    transfer->body->append(data, size * count);
    return size * count;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

/// Takes a transfer out of the multi handle and frees it.
void dropTransfer(void* multi, CURL* easy) {
    Transfer* transfer = transferOf(easy);
    curl_multi_remove_handle(multiOf(multi), easy);
    curl_easy_cleanup(easy);
    delete transfer;
}

}  // namespace

void Http::openTransport() {
    initCurlOnce();
    multi_ = curl_multi_init();
    curl_multi_setopt(multiOf(multi_), CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
    // TLS sessions are shared so that a second connection to a host resumes the
    // first one's session instead of a full handshake. One thread: no locks.
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    share_ = share;
}

void Http::closeTransport() {
    auto active = active_;
    for (auto& [easy, request] : active) {
        dropTransfer(multi_, easyOf(easy));
        settle(*request, 0, kShutDown);
    }
    curl_multi_cleanup(multiOf(multi_));
    curl_share_cleanup(static_cast<CURLSH*>(share_));
}

std::shared_ptr<HttpRequest> Http::get(const std::string& url) {
    std::shared_ptr<HttpRequest> request(new HttpRequest(url));
    if (url.empty()) {
        request->complete(0, "empty address: nothing was requested");
        return request;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        request->complete(0, "the HTTP client could not make a request");
        return request;
    }
    auto* transfer = new Transfer{
        request.get(), easy, &request->body_, HeaderSink{&request->statusLine_, &request->headers_},
        false,         {}};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer->headers);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options_.stallTimeoutSeconds);
    if (CURLMcode rc = curl_multi_add_handle(multiOf(multi_), easy); rc != CURLM_OK) {
        delete transfer;
        curl_easy_cleanup(easy);
        request->complete(0, std::string("the HTTP client could not start the request: ") +
                                 curl_multi_strerror(rc));
        return request;
    }
    request->easy_ = easy;
    request->client_ = this;
    active_[easy] = request.get();
    ++requestsMade_;
    // Start connecting now rather than at the next frame; completions are only
    // collected at the start of a frame.
    int running = 0;
    curl_multi_perform(multiOf(multi_), &running);
    return request;
}

void Http::pumpTransfers() {
    int running = 0;
    curl_multi_perform(multiOf(multi_), &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        CURLcode result = msg->data.result;
        Transfer* transfer = transferOf(easy);
        HttpRequest* request = transfer->request;

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        long connects = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
        if (connects > 0) {
            char* ip = nullptr;
            long port = 0;
            curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip);
            curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port);
            countConnections(fmt::format("{}:{}", ip ? ip : "?", port), connects);
        }

        std::string error;
        if (result != CURLE_OK) {
            error = curl_easy_strerror(result);
            if (transfer->errorBuffer[0] != '\0')
                error += std::string(": ") + transfer->errorBuffer;
        } else if (status >= 400) {
            error = request->statusLine_.empty() ? fmt::format("HTTP status {}", status)
                                                 : request->statusLine_;
        }
        dropTransfer(multi_, easy);
        settle(*request, status, std::move(error));
    }
}

void Http::release(HttpRequest& request) {
    request.client_ = nullptr;
    CURL* easy = easyOf(request.easy_);
    if (!easy) return;
    dropTransfer(multi_, easy);
    active_.erase(easy);
    request.easy_ = nullptr;
}

}  // namespace engine
