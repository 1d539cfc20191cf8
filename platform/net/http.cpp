#include "platform/net/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

#include "platform/audio/audio.h"
#include "platform/render/render.h"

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

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// ---- decoding on the workers -------------------------------------------------------

/// One body being decoded. The worker reads `bytes` and writes the results; the
/// main thread reads them once `done` says so.
struct DecodeJob {
    std::string bytes;
    std::string name;
    std::shared_ptr<void> (*decode)(DecodeJob& job, std::string* error) = nullptr;
    std::atomic<bool> abandoned{false};  ///< nobody waits for it any more
    std::atomic<bool> done{false};
    std::shared_ptr<void> result;
    std::string error;

    void run() {
        if (!abandoned.load(std::memory_order_relaxed)) {
            try {
                result = decode(*this, &error);
            } catch (const std::exception& e) {
                result.reset();
                error = std::string("the download could not be decoded: ") + e.what();
            }
        }
        std::string().swap(bytes);  // the compressed bytes go as soon as they are used
        done.store(true, std::memory_order_release);
    }
};

// ---- the request ----------------------------------------------------------------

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

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}

std::string HttpRequest::header(std::string_view name) const {
    auto sameName = [&](const std::string& other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const auto& [key, value] : headers_)
        if (sameName(key)) return value;
    return {};
}

HttpRequest::~HttpRequest() {
    if (client_) client_->release(*this);
}

void HttpRequest::complete(long status, std::string error) {
    status_ = status;
    error_ = std::move(error);
    finish();
}

std::shared_ptr<Texture> HttpRequest::texture(std::string* error) const {
    if (failed()) {
        if (error) *error = error_;
        return nullptr;
    }
    if (!done()) {
        if (error) *error = "the request has not finished";
        return nullptr;
    }
    return Texture::decode(body_, error, withoutQuery(url_));
}

std::shared_ptr<AudioClip> HttpRequest::audioClip(std::string* error) const {
    if (failed()) {
        if (error) *error = error_;
        return nullptr;
    }
    if (!done()) {
        if (error) *error = "the request has not finished";
        return nullptr;
    }
    return AudioClip::decodeMp3(body_, error, withoutQuery(url_));
}

void HttpRequest::startDecoding(Decoding& decoding,
                                std::shared_ptr<void> (*decode)(DecodeJob& job,
                                                                std::string* error)) {
    if (!done()) {
        decoding.settle(nullptr, "the request has not finished");
        return;
    }
    if (failed()) {
        decoding.settle(nullptr, error_);
        return;
    }
    auto job = std::make_shared<DecodeJob>();
    job->bytes = std::move(body_);
    body_.clear();
    job->name = withoutQuery(url_);
    job->decode = decode;
    Http* http = Http::instance();
    if (!http) {
        job->run();
        decoding.settle(std::move(job->result), std::move(job->error));
        return;
    }
    decoding.job_ = job;
    decoding.client_ = http;
    http->decodings_.push_back(&decoding);
    http->workers_.submit([job] { job->run(); });
}

std::shared_ptr<AudioDecoding> HttpRequest::decodeAudio() {
    std::shared_ptr<AudioDecoding> decoding(new AudioDecoding());
    startDecoding(*decoding, [](DecodeJob& job, std::string* error) -> std::shared_ptr<void> {
        return AudioClip::decodeMp3(job.bytes, error, std::move(job.name), &job.abandoned);
    });
    return decoding;
}

std::shared_ptr<ImageDecoding> HttpRequest::decodeImage() {
    std::shared_ptr<ImageDecoding> decoding(new ImageDecoding());
    std::string error;
    if (done() && !failed() && !Texture::looksDecodable(body_, &error)) {
        decoding->settle(nullptr, std::move(error));
        return decoding;
    }
    startDecoding(*decoding, [](DecodeJob& job, std::string* error) -> std::shared_ptr<void> {
        return Texture::decode(job.bytes, error, std::move(job.name));
    });
    return decoding;
}

// ---- decodings ------------------------------------------------------------------------

Decoding::~Decoding() {
    if (job_) job_->abandoned.store(true, std::memory_order_relaxed);
    if (client_) std::erase(client_->decodings_, this);
}

void Decoding::settle(std::shared_ptr<void> result, std::string error) {
    result_ = std::move(result);
    error_ = result_ ? std::string() : std::move(error);
    job_.reset();
    client_ = nullptr;
    finish();
}

std::shared_ptr<void> Decoding::resultOf(std::string* error) const {
    if (!done()) {
        if (error) *error = "the download is still being decoded";
        return nullptr;
    }
    if (!result_ && error) *error = error_;
    return result_;
}

std::shared_ptr<void> Decoding::takeResult(std::string* error) {
    std::shared_ptr<void> result = resultOf(error);
    if (result) {
        result_.reset();
        error_ = "the result was handed over";
    }
    return result;
}

// ---- the client -------------------------------------------------------------------

Http::Http(World& world, HttpOptions options) : world_(world), options_(std::move(options)) {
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

Http::~Http() {
    // Requests still held by routines outlive the client; they end as failures.
    auto active = std::move(active_);
    active_.clear();
    for (auto& [easy, request] : active) {
        curl_multi_remove_handle(multiOf(multi_), easyOf(easy));
        delete static_cast<Transfer*>([&] {
            void* p = nullptr;
            curl_easy_getinfo(easyOf(easy), CURLINFO_PRIVATE, &p);
            return p;
        }());
        curl_easy_cleanup(easyOf(easy));
        request->easy_ = nullptr;
        request->client_ = nullptr;
        request->complete(0, "the HTTP client was shut down");
    }
    // The workers stop with the client: decodings still running end as failures.
    auto decodings = std::move(decodings_);
    decodings_.clear();
    for (Decoding* decoding : decodings) {
        decoding->job_->abandoned.store(true, std::memory_order_relaxed);
        decoding->settle(nullptr, "the HTTP client was shut down");
    }
    curl_multi_cleanup(multiOf(multi_));
    curl_share_cleanup(static_cast<CURLSH*>(share_));
}

Http* World::http() { return static_cast<Http*>(http_.get()); }

Http& World::installHttp() { return installHttp(HttpOptions{}); }

Http& World::installHttp(const HttpOptions& options) {
    if (!http_) http_ = std::unique_ptr<Http>(new Http(*this, options));
    return *http();
}

Http* Http::instance() { return World::exists() ? World::current().http() : nullptr; }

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

void Http::poll() {
    if (!active_.empty()) {
        int running = 0;
        curl_multi_perform(multiOf(multi_), &running);
        collectFinished();
    }
    if (!decodings_.empty()) finishDecodings();
}

void Http::finishDecodings() {
    auto still = std::move(decodings_);
    decodings_.clear();
    for (Decoding* decoding : still) {
        DecodeJob& job = *decoding->job_;
        if (!job.done.load(std::memory_order_acquire)) {
            decodings_.push_back(decoding);
            continue;
        }
        decoding->settle(std::move(job.result), std::move(job.error));
    }
}

void Http::collectFinished() {
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        CURLcode result = msg->data.result;
        void* p = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &p);
        auto* transfer = static_cast<Transfer*>(p);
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
            connectionsOpened_ += connects;
            connectionsByHost_[fmt::format("{}:{}", ip ? ip : "?", port)] += connects;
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

        curl_multi_remove_handle(multiOf(multi_), easy);
        curl_easy_cleanup(easy);
        delete transfer;
        active_.erase(easy);
        request->easy_ = nullptr;
        request->client_ = nullptr;
        if (!error.empty())
            world_.log().info("HTTP GET " + withoutQuery(request->url_) + " failed: " + error);
        request->complete(status, std::move(error));
    }
}

void Http::release(HttpRequest& request) {
    // The last holder let go of a request in flight: abandon the transfer.
    request.client_ = nullptr;
    CURL* easy = easyOf(request.easy_);
    if (!easy) return;
    void* p = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &p);
    curl_multi_remove_handle(multiOf(multi_), easy);
    curl_easy_cleanup(easy);
    delete static_cast<Transfer*>(p);
    active_.erase(easy);
    request.easy_ = nullptr;
    request.client_ = nullptr;
}

// ---- helpers --------------------------------------------------------------------------

std::shared_ptr<HttpRequest> httpGet(const std::string& url) {
    if (Http* http = Http::instance()) return http->get(url);
    std::shared_ptr<HttpRequest> request(new HttpRequest(url));
    request->complete(0, "no HTTP client is running");
    return request;
}

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string withoutQuery(std::string_view url) {
    std::size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

}  // namespace engine
