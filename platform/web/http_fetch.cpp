// The HTTP client's transport in the browser: fetch, through a bridge of ours
// (fetch.js) whose transfers the client polls at the start of each frame.
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/net/http.h"

extern "C" {
int varnholt_fetch_start(const char* url, long connectMs, long stallMs);
int varnholt_fetch_state(int id);
int varnholt_fetch_status(int id);
char* varnholt_fetch_text(int id, int which);
std::uint32_t varnholt_fetch_body_size(int id);
void varnholt_fetch_body_copy(int id, void* to);
void varnholt_fetch_close(int id);
}

namespace engine {

namespace {

// pumpTransfers treats a state other than the first two as a failure.
enum FetchState { kInFlight = 0, kAnswered = 1, kFailed = 2 };

// The transfer's id stands where libcurl's handle does on the desktop.
void* keyOf(int id) { return reinterpret_cast<void*>(std::intptr_t(id)); }
int idOf(void* key) { return int(reinterpret_cast<std::intptr_t>(key)); }

std::string textOf(int id, int which) {
    // The bridge hands over a malloc'd string that is ours to free; null becomes an empty string.
    std::unique_ptr<char, decltype(&std::free)> text(varnholt_fetch_text(id, which), &std::free);
    return text ? std::string(text.get()) : std::string();
}

}  // namespace

void Http::openTransport() {}

void Http::closeTransport() {
    // Loops over a copy, so that settling a request may change active_ without upsetting the
    // iteration.
    auto active = active_;
    for (auto& [key, request] : active) {
        varnholt_fetch_close(idOf(key));
        settle(*request, 0, kShutDown);
    }
}

std::shared_ptr<HttpRequest> Http::get(const std::string& url) {
    std::shared_ptr<HttpRequest> request(new HttpRequest(url));
    if (url.empty()) {
        // A refused address completes at once, with no transfer, no entry in active_ and no count
        // in requestsMade_.
        request->complete(0, "empty address: nothing was requested");
        return request;
    }
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        request->complete(0, "Unsupported protocol: only http and https are fetched");
        return request;
    }
    // The bridge takes both limits in milliseconds, so a stall timeout of 30 seconds goes in as
    // 30000.
    const int id = varnholt_fetch_start(url.c_str(), options_.connectTimeoutMs,
                                        options_.stallTimeoutSeconds * 1000);
    request->easy_ = keyOf(id);
    request->client_ = this;
    // The map gets a plain pointer and no share in ownership, so a request has to leave it before
    // it is destroyed; release takes it out.
    active_[request->easy_] = request.get();
    ++requestsMade_;
    return request;
}

void Http::pumpTransfers() {
    auto active = active_;
    for (auto& [key, request] : active) {
        const int id = idOf(key);
        const int state = varnholt_fetch_state(id);
        // Left in active_ to be asked about again at the next pump.
        if (state == kInFlight) continue;
        long status = 0;
        std::string error;
        if (state == kAnswered) {
            status = varnholt_fetch_status(id);
            // The buffer must have its full size before the bridge writes into it.
            request->body_.resize(varnholt_fetch_body_size(id));
            if (!request->body_.empty()) varnholt_fetch_body_copy(id, request->body_.data());
            // The body is kept even then, so the caller gets it along with the status and an error
            // such as "HTTP/1.1 404 Not Found".
            if (status >= 400) {
                const std::string reason = textOf(id, 1);
                // The status line as the server sent it, as on the desktop (the
                // browser keeps the protocol version to itself).
                error = reason.empty() ? fmt::format("HTTP status {}", status)
                                       : fmt::format("HTTP/1.1 {} {}", status, reason);
            }
        } else {
            // No answer came, so the status stays 0 and only the text tells why.
            error = textOf(id, 2);
        }
        // Closed only after status, body and texts have been read through the id.
        varnholt_fetch_close(id);
        settle(*request, status, std::move(error));
    }
}

void Http::release(HttpRequest& request) {
    request.client_ = nullptr;
    // Without a key there is no transfer to end, which covers refused requests and a second
    // release.
    if (!request.easy_) return;
    varnholt_fetch_close(idOf(request.easy_));
    // The key is needed for both the close and the erase, so it is cleared last.
    active_.erase(request.easy_);
    request.easy_ = nullptr;
}

}  // namespace engine
