#pragma once
/// @file HTTP(S) GET requests on libcurl's multi interface, pumped by the frame
/// loop: nothing blocks the main thread, and one connection pool serves the whole
/// game, so requests that follow each other to one host share a connection (and
/// pay for the TLS handshake once).
///
///     auto request = engine::httpGet(url);
///     co_await request;                  // resumes on the first frame after it finished
///     if (request->failed()) log(request->error());
///     else use(request->text());
///     request.reset();                   // done with it
///
/// Bodies that take long to decode (tracks, images) go to a few worker threads
/// of the client (`decodeOnWorkers`): the request can be released and the next
/// one started while they decode. The client knows no formats: each type a body
/// can become says how it is read (`Texture::decode`, `AudioClip::decode`), so
/// that the network needs neither the drawing nor the sound.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/sys/workers.h"

namespace engine {

class Http;
struct DecodeJob;

/// The address without its query and fragment: what may be written to a log,
/// since queries carry names, passwords and account identifiers.
std::string withoutQuery(std::string_view url);

/// @brief The decoding of a downloaded body on the client's workers, apart from
/// the request it came with, so that the request can be released (and the next
/// one started) while the result is being made. It finishes on the main thread
/// once the result is ready or has failed. `DecodingOf` says what it makes.
class Decoding : public Operation {
public:
    ~Decoding() override;
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;

protected:
    Decoding() = default;
    std::shared_ptr<void> resultOf(std::string* error) const;
    std::shared_ptr<void> takeResult(std::string* error);

private:
    friend class Http;
    friend class HttpRequest;
    void settle(std::shared_ptr<void> result, std::string error);

    std::shared_ptr<DecodeJob> job_;
    std::shared_ptr<void> result_;
    std::string error_;
    Http* client_ = nullptr;  ///< set while decoding
};

template <class T>
class DecodingOf final : public Decoding {
public:
    /// The result once finished; null with `error` set when the request failed or
    /// the body could not be decoded.
    std::shared_ptr<T> result(std::string* error = nullptr) const {
        return std::static_pointer_cast<T>(resultOf(error));
    }
    /// As `result`, but hands it over: the decoding keeps nothing, so what it made
    /// can move on (`AudioClip::deliver`) without a copy.
    std::shared_ptr<T> take(std::string* error = nullptr) {
        return std::static_pointer_cast<T>(takeResult(error));
    }

private:
    friend class HttpRequest;
    DecodingOf() = default;
};

/// @brief How the client reaches servers.
struct HttpOptions {
    /// PEM file of extra certificates to trust (a local server's own); empty: the
    /// system's store only. Certificates are always verified.
    std::string caFile;
    /// A server that does not accept within this time fails the request.
    long connectTimeoutMs = 10000;
    /// A transfer that moves no byte for this long fails, so a server that stops
    /// answering ends the request with an error instead of leaving it open forever.
    long stallTimeoutSeconds = 30;
};

/// @brief One GET. Finishes on the main thread with a body (success) or an error
/// text (failure: a transport error, or an HTTP status of 400 or above).
class HttpRequest : public Operation {
public:
    ~HttpRequest() override;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& url() const { return url_; }
    /// True once finished with an error.
    bool failed() const { return done() && !error_.empty(); }
    /// What went wrong, naming the cause; empty on success and while in flight.
    const std::string& error() const { return error_; }
    /// The HTTP status of the answer; 0 when none came.
    long status() const { return status_; }
    /// A header of the answer (the last one, after redirects), by its name in
    /// any case; "" when it has none.
    std::string header(std::string_view name) const;

    /// The body as text. A failed request keeps whatever body arrived (the
    /// server's error page, or nothing).
    const std::string& text() const { return body_; }
    /// The raw bytes of the body.
    const std::string& bytes() const { return body_; }
    /// Hands the body over (a track's bytes, which its clip keeps); empty after.
    std::string takeBytes() { return std::exchange(body_, {}); }
    /// The body decoded as a `T` here and now, by `T::decode(bytes, error, name)`;
    /// null with `error` set when the request failed or the body is no `T`.
    template <class T>
    std::shared_ptr<T> decoded(std::string* error = nullptr) const {
        if (!decodable(error)) return nullptr;
        return T::decode(body_, error, withoutQuery(url_));
    }
    /// Decodes the body as a `T` on the client's workers, in an operation of its
    /// own. The body moves there: the request is left without one. A `T::decode`
    /// that takes a fourth argument hears through it that nobody waits any more.
    /// A `T` with a `looksDecodable(bytes, error)` check has it run first: a body
    /// whose header already shows that it is no `T` (and a failed request) ends
    /// the decoding at once, before any worker sees it, with the error `decoded`
    /// would give.
    template <class T>
    std::shared_ptr<DecodingOf<T>> decodeOnWorkers() {
        std::shared_ptr<DecodingOf<T>> decoding(new DecodingOf<T>());
        if constexpr (requires(std::string * e) { T::looksDecodable(body_, e); }) {
            std::string error;
            if (done() && !failed() && !T::looksDecodable(body_, &error)) {
                decoding->settle(nullptr, std::move(error));
                return decoding;
            }
        }
        startDecoding(
            *decoding,
            [](const std::string& bytes, std::string* error, std::string name,
               const std::atomic<bool>* stop) -> std::shared_ptr<void> {
                if constexpr (requires { T::decode(bytes, error, std::move(name), stop); })
                    return T::decode(bytes, error, std::move(name), stop);
                else
                    return T::decode(bytes, error, std::move(name));
            });
        return decoding;
    }

private:
    friend class Http;
    friend std::shared_ptr<HttpRequest> httpGet(const std::string& url);
    explicit HttpRequest(std::string url);
    void complete(long status, std::string error);
    /// False, with `error` set, while there is no body to decode: the request
    /// failed or has not finished.
    bool decodable(std::string* error) const;
    using Decode = std::shared_ptr<void> (*)(const std::string& bytes, std::string* error,
                                             std::string name, const std::atomic<bool>* stop);
    /// Hands the body to `decoding` and the client's workers, which run `decode`
    /// on it; settles `decoding` at once when there is nothing to decode.
    void startDecoding(Decoding& decoding, Decode decode);

    std::string url_;
    std::string body_;
    std::string statusLine_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string error_;
    long status_ = 0;
    Http* client_ = nullptr;  ///< set while in flight
    void* easy_ = nullptr;
};

/// @brief The game's HTTP client. The world owns it (`World::installHttp`) and
/// polls it in frame phase 1; `Http::instance()` finds the current world's.
class Http : public HttpPoll {
public:
    ~Http() override;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    /// The client of the running game, or null when none was made.
    static Http* instance();

    /// Starts a GET of `url`. An empty or unusable address fails at once, without
    /// a network call.
    std::shared_ptr<HttpRequest> get(const std::string& url);

    /// Frame phase 1: moves transfers on and finishes the requests that are complete.
    void poll() override;

    const HttpOptions& options() const { return options_; }
    std::size_t inFlight() const { return active_.size(); }
    /// Bodies handed to decodings and still being decoded.
    std::size_t decodings() const { return decodings_.size(); }
    /// Requests that went out to the network since the client was made.
    long requestsMade() const { return requestsMade_; }
    /// Connections opened since the client was made, in all and per "ip:port";
    /// a reused connection does not count again.
    long connectionsOpened() const { return connectionsOpened_; }
    const std::map<std::string, long>& connectionsByHost() const { return connectionsByHost_; }

private:
    friend class World;
    friend class HttpRequest;
    friend class Decoding;
    /// How requests end when the client goes first.
    static const char* const kShutDown;
    Http(World& world, HttpOptions options);
    void finishDecodings();
    /// Ends a request that left the transport: logs a failure, then finishes it.
    void settle(HttpRequest& request, long status, std::string error);
    void countConnections(const std::string& host, long connects);

    // The transport, one for each target (libcurl on the desktop, the browser's
    // fetch there): each keeps its transfers in `active_`, keyed by `easy_`.
    void openTransport();
    /// Ends every request in flight with `kShutDown` and frees the transport.
    void closeTransport();
    /// Moves transfers on and settles the requests that are complete.
    void pumpTransfers();
    /// The last holder let go of a request in flight: abandon its transfer.
    void release(HttpRequest& request);

    World& world_;
    HttpOptions options_;
    void* multi_ = nullptr;
    void* share_ = nullptr;
    std::unordered_map<void*, HttpRequest*> active_;
    std::vector<Decoding*> decodings_;
    Workers workers_;  ///< decode the bodies handed to decodings
    long requestsMade_ = 0;
    long connectionsOpened_ = 0;
    std::map<std::string, long> connectionsByHost_;
};

/// GET through the game's client; with no client, a request that has failed.
std::shared_ptr<HttpRequest> httpGet(const std::string& url);

/// Percent-encodes a URL query component: everything but A-Z a-z 0-9 - . _ ~.
std::string percentEncode(std::string_view text);

}  // namespace engine
