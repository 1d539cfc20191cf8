/*
 * Carries finished downloads to whoever waits for them and turns their bodies into objects on
 * worker threads. From poll() on the main thread, ended transfers go through Http::settle to
 * HttpRequest::complete, and ended decode jobs through finishDecodings to Decoding::settle. A
 * DecodeJob is shared between a worker and the main thread, with two atomic flags to coordinate
 * them. The client lists requests and decodings by plain pointer, so their destructors must take
 * them off those lists.
 */
#include "platform/net/http.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

namespace engine {

const char* const Http::kShutDown = "the HTTP client was shut down";

// ---- decoding on the workers -------------------------------------------------------

/// One body being decoded. The worker reads `bytes` and writes the results; the
/// main thread reads them once `done` says so.
struct DecodeJob {
    std::string bytes;
    std::string name;
    std::shared_ptr<void> (*decode)(const std::string& bytes, std::string* error, std::string name,
                                    const std::atomic<bool>* stop) = nullptr;
    std::atomic<bool> abandoned{false};  ///< nobody waits for it any more
    std::atomic<bool> done{false};
    std::shared_ptr<void> result;
    std::string error;

    void run() {
        if (!abandoned.load(std::memory_order_relaxed)) {
            try {
                // `decode` gets the job's own flag as `stop`, so a long decode can notice midway
                // that its result is no longer wanted.
                result = decode(bytes, &error, std::move(name), &abandoned);
            } catch (const std::exception& e) {
                result.reset();
                error = std::string("the download could not be decoded: ") + e.what();
            }
        }
        std::string().swap(bytes);  // the compressed bytes go as soon as they are used
        // Pairs with the acquire load in finishDecodings: once that sees true, the writes to
        // `result` and `error` are visible too.
        done.store(true, std::memory_order_release);
    }
};

// ---- the request ----------------------------------------------------------------

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}

// The sizes are compared first, so std::equal cannot read past `name`. If a header came twice, the
// first one is returned.
std::string HttpRequest::header(std::string_view name) const {
    auto sameName = [&](const std::string& other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   // std::tolower is undefined for negative values, which a plain char above 0x7F
                   // can be.
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (const auto& [key, value] : headers_)
        if (sameName(key)) return value;
    return {};
}

// `client_` is set only in flight, so a finished request has no transfer to abandon.
HttpRequest::~HttpRequest() {
    if (client_) client_->release(*this);
}

void HttpRequest::complete(long status, std::string error) {
    status_ = status;
    error_ = std::move(error);
    finish();
}

bool HttpRequest::decodable(std::string* error) const {
    if (failed()) {
        if (error) *error = error_;
        return false;
    }
    if (!done()) {
        if (error) *error = "the request has not finished";
        return false;
    }
    return true;
}

void HttpRequest::startDecoding(Decoding& decoding, Decode decode) {
    if (std::string error; !decodable(&error)) {
        decoding.settle(nullptr, std::move(error));
        return;
    }
    auto job = std::make_shared<DecodeJob>();
    job->bytes = std::move(body_);
    // A moved-from string has no specified content; clearing it makes the body reliably empty.
    body_.clear();
    job->name = withoutQuery(url_);
    job->decode = decode;
    Http* http = Http::instance();
    // With no client there are no workers: the body is decoded on the calling thread and the
    // decoding is settled before this returns.
    if (!http) {
        job->run();
        decoding.settle(std::move(job->result), std::move(job->error));
        return;
    }
    decoding.job_ = job;
    decoding.client_ = http;
    http->decodings_.push_back(&decoding);
    // The lambda holds its own reference to the job, which therefore survives if the decoding is
    // destroyed first.
    http->workers_.submit([job] { job->run(); });
}

// ---- decodings ------------------------------------------------------------------------

Decoding::~Decoding() {
    if (job_) job_->abandoned.store(true, std::memory_order_relaxed);
    // Leaves no dangling pointer for finishDecodings to follow. After settle `client_` is null and
    // there is nothing to erase.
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
    // `error` is written only when there is no result; on success the caller's string stays as it
    // was.
    if (!result_ && error) *error = error_;
    return result_;
}

// Works once: a second call returns null with the text set here, while a failed decoding keeps its
// own error.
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
    openTransport();
}

Http::~Http() {
    // Requests still held by routines outlive the client; they end as failures.
    closeTransport();
    // The workers stop with the client: decodings still running end as failures.
    auto decodings = std::move(decodings_);
    decodings_.clear();
    for (Decoding* decoding : decodings) {
        decoding->job_->abandoned.store(true, std::memory_order_relaxed);
        decoding->settle(nullptr, kShutDown);
    }
}

Http* World::http() { return static_cast<Http*>(http_.get()); }

Http& World::installHttp() { return installHttp(HttpOptions{}); }

// A later call returns the existing client and ignores its `options`.
Http& World::installHttp(const HttpOptions& options) {
    if (!http_) http_ = std::unique_ptr<Http>(new Http(*this, options));
    return *http();
}

Http* Http::instance() { return World::exists() ? World::current().http() : nullptr; }

void Http::poll() {
    if (!active_.empty()) pumpTransfers();
    if (!decodings_.empty()) finishDecodings();
}

void Http::countConnections(const std::string& host, long connects) {
    // A reused connection reports 0 and must not create an empty entry in the map.
    if (connects <= 0) return;
    connectionsOpened_ += connects;
    connectionsByHost_[host] += connects;
}

void Http::settle(HttpRequest& request, long status, std::string error) {
    active_.erase(request.easy_);
    request.easy_ = nullptr;
    // Cleared before the request completes, so its destructor will not release a transfer that has
    // already left the transport.
    request.client_ = nullptr;
    // A client shutting down ends what is left without a line for each.
    if (!error.empty() && error != kShutDown)
        world_.log().info("HTTP GET " + withoutQuery(request.url_) + " failed: " + error);
    request.complete(status, std::move(error));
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
        // Both values are moved into settle's parameters before it resets `job_`, which may free
        // `job`.
        decoding->settle(std::move(job.result), std::move(job.error));
    }
}

// ---- helpers --------------------------------------------------------------------------

std::shared_ptr<HttpRequest> httpGet(const std::string& url) {
    if (Http* http = Http::instance()) return http->get(url);
    // The caller gets a finished, failed request rather than null, so its usual failure check
    // covers this case.
    std::shared_ptr<HttpRequest> request(new HttpRequest(url));
    request->complete(0, "no HTTP client is running");
    return request;
}

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that the shift below yields an index of 0 to 15. Byte 0xC3 gives 12 and 3,
    // written "%C3"; a space (0x20) becomes "%20".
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
    // For "/a?b=1#c" the cut is 2, leaving "/a". With neither mark it is npos, and substr keeps
    // the whole address.
    std::size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

}  // namespace engine
