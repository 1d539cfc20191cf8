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

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/routine.h"
#include "platform/world.h"

namespace engine {

class Texture;
class AudioClip;
class Http;
class AudioStreamDecoder;

/// What the caller will read from a request's body. An audio request decodes
/// its MP3 on a worker thread while the body arrives.
enum class HttpExpect { anything, audio };

/// MP3 audio decoding apart from the request it came with, so the request can be
/// released (and the next one started) while the clip is still being made. It
/// finishes on the main thread once the clip is ready or has failed.
class AudioDecoding : public Operation {
public:
    ~AudioDecoding() override;
    AudioDecoding(const AudioDecoding&) = delete;
    AudioDecoding& operator=(const AudioDecoding&) = delete;
    /// The clip once finished; null with `error` set when the request failed or
    /// the body was not MPEG audio.
    std::shared_ptr<AudioClip> clip(std::string* error = nullptr) const;

private:
    friend class Http;
    friend class HttpRequest;
    AudioDecoding() = default;
    void settle(std::shared_ptr<AudioClip> clip, std::string error);

    std::unique_ptr<AudioStreamDecoder> decoder_;
    std::string name_;
    std::shared_ptr<AudioClip> clip_;
    std::string error_;
    Http* client_ = nullptr;  ///< set while decoding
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

    /// The body as text. A failed request keeps whatever body arrived (the
    /// server's error page, or nothing).
    const std::string& text() const { return body_; }
    /// The raw bytes of the body.
    const std::string& bytes() const { return body_; }
    /// The body decoded as an image; null with `error` set when the request failed
    /// or the body is not a decodable image.
    std::shared_ptr<Texture> texture(std::string* error = nullptr) const;
    /// The body decoded as MP3 audio; null with `error` set when the request failed
    /// or the body is not MPEG audio. Waits for the decoding if it still runs.
    std::shared_ptr<AudioClip> audioClip(std::string* error = nullptr) const;
    /// Hands the decoding of the body (already running for an audio request) to
    /// an operation of its own. Once finished.
    std::shared_ptr<AudioDecoding> decodeAudio();

private:
    friend class Http;
    friend std::shared_ptr<HttpRequest> httpGet(const std::string& url, HttpExpect expect);
    explicit HttpRequest(std::string url);
    void complete(long status, std::string error);

    std::string url_;
    std::string body_;
    std::string statusLine_;
    std::string error_;
    long status_ = 0;
    Http* client_ = nullptr;  ///< set while in flight
    void* easy_ = nullptr;
    std::unique_ptr<AudioStreamDecoder> decoder_;
    mutable std::shared_ptr<AudioClip> clip_;
    mutable std::string clipError_;
    mutable bool clipTaken_ = false;
};

/// @brief The game's HTTP client. The world owns it (`World::installHttp`) and
/// polls it in frame phase 1; `Http::instance()` finds the current world's.
class Http {
public:
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    /// The client of the running game, or null when none was made.
    static Http* instance();

    /// Starts a GET of `url`. An empty or unusable address fails at once, without
    /// a network call.
    std::shared_ptr<HttpRequest> get(const std::string& url,
                                     HttpExpect expect = HttpExpect::anything);

    /// Frame phase 1: moves transfers on and finishes the requests that are complete.
    void poll();

    const HttpOptions& options() const { return options_; }
    /// Options for the requests started from now on.
    void setOptions(HttpOptions options) { options_ = std::move(options); }
    std::size_t inFlight() const { return active_.size(); }
    /// Audio handed to AudioDecoding operations and still being decoded.
    std::size_t decodingAudio() const { return decodings_.size(); }
    /// Requests that went out to the network since the client was made.
    long requestsMade() const { return requestsMade_; }
    /// Connections opened since the client was made, in all and per "ip:port";
    /// a reused connection does not count again.
    long connectionsOpened() const { return connectionsOpened_; }
    const std::map<std::string, long>& connectionsByHost() const { return connectionsByHost_; }

private:
    friend class World;
    friend class HttpRequest;
    friend class AudioDecoding;
    Http(World& world, HttpOptions options);
    void collectFinished();
    void finishDecodings();
    void release(HttpRequest& request);

    World& world_;
    HttpOptions options_;
    void* multi_ = nullptr;
    void* share_ = nullptr;
    std::unordered_map<void*, HttpRequest*> active_;
    std::vector<AudioDecoding*> decodings_;
    long requestsMade_ = 0;
    long connectionsOpened_ = 0;
    std::map<std::string, long> connectionsByHost_;
};

/// GET through the game's client; with no client, a request that has failed.
std::shared_ptr<HttpRequest> httpGet(const std::string& url,
                                     HttpExpect expect = HttpExpect::anything);

/// Percent-encodes a URL query component: everything but A-Z a-z 0-9 - . _ ~.
std::string percentEncode(std::string_view text);
/// The address without its query and fragment: what may be written to a log,
/// since queries carry names, passwords and account identifiers.
std::string withoutQuery(std::string_view url);

}  // namespace engine
