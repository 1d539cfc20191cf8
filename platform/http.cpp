/*
 * Runs GET requests on curl's multi interface and turns the bodies into textures or audio clips. A
 * request is registered with the client while its transfer runs; poll() moves the transfers on,
 * collects the finished ones and completes their requests, after which the results can be read.
 * MP3 data can be decoded on a worker thread as it arrives, and such a decoder can be handed over
 * from the request to a separate decoding that poll() settles. The client keeps plain pointers to
 * both kinds of object, so each takes itself off its list when destroyed early.
 */
#include "platform/http.h"

#include <curl/curl.h>
#include <fmt/format.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio.h"
#include "platform/render.h"

namespace engine {

namespace {

// Enough for the content hosts plus the leaderboard and account hosts at once;
// a bigger cache only keeps idle sockets.
constexpr long kMaxCachedConnections = 16;
// Five redirects are followed; a sixth ends the request with curl's error.
constexpr long kMaxRedirects = 5;

CURLM* multiOf(void* p) { return static_cast<CURLM*>(p); }
CURL* easyOf(void* p) { return static_cast<CURL*>(p); }

// What curl's callbacks need for one transfer. It is allocated in Http::get, travels as the
// handle's private pointer and points into the request without owning it, so it must not be used
// once the request is gone.
struct Transfer {
    HttpRequest* request;
    std::string* body;
    std::string* statusLine;
    // Null unless the caller expected audio.
    AudioStreamDecoder* decoder;
    char errorBuffer[CURL_ERROR_SIZE];
};

// Curl calls this once per header line. "HTTP/1.1 404 Not Found" is kept without its line end, to
// serve later as the error text.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    std::string_view line(data, size * count);
    // Every answer on a redirect chain starts with a status line; keep the last.
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        *static_cast<std::string*>(user) = std::string(line);
    }
    // Any other number would make curl abort the transfer.
    return size * count;
}

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// ---- decoding audio while it arrives ---------------------------------------------

/// Decodes MP3 on a thread of its own from chunks the main thread hands over as
/// they arrive. The thread touches nothing but its chunks and its own results;
/// the main thread reads those once `finished()` is true.
class AudioStreamDecoder {
public:
    AudioStreamDecoder() : worker_([this] { run(); }) {}
    // Stopping drops the chunks not yet decoded, but the join still waits for the chunk in hand.
    ~AudioStreamDecoder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    AudioStreamDecoder(const AudioStreamDecoder&) = delete;
    AudioStreamDecoder& operator=(const AudioStreamDecoder&) = delete;

    void feed(const char* data, std::size_t size) {
        {
            std::lock_guard lock(mutex_);
            // The bytes are copied, because curl's buffer is only valid during its callback.
            chunks_.emplace_back(data, size);
        }
        wake_.notify_one();
    }
    /// No more data comes; the decoder finishes what it holds.
    void end() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        wake_.notify_one();
    }
    // The acquire pairs with the release store at the end of run(): whoever reads true here also
    // sees the worker's samples, format and error without taking the lock.
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // Blocks until the worker is through. Call end() first, or the worker keeps waiting for more
    // chunks and this does not return.
    void wait() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return finished(); });
    }

    /// The clip, or null with `error` set. Only once finished.
    std::shared_ptr<AudioClip> take(std::string name, std::string* error) {
        // An error part of the way through discards the whole clip, including samples decoded
        // before it.
        if (!error_.empty() || !sawFrames_ || rate_ <= 0 || channels_ <= 0) {
            *error = error_.empty() ? "not MPEG audio: no frames could be decoded" : error_;
            return nullptr;
        }
        // The samples are moved out, so this can succeed only once per decoder.
        return std::make_shared<AudioClip>(std::move(name), int(rate_), channels_,
                                           std::move(samples_));
    }

private:
    // Same formats and limits as AudioClip::decodeMp3, fed piece by piece.
    void run() {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int err = MPG123_OK;
        mpg123_handle* mh = mpg123_new(nullptr, &err);
        if (!mh) {
            error_ = std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err);
        } else {
            mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
            // Clears the accepted formats so that only those listed next remain. The output is
            // therefore always signed 16-bit, which the sample copy below relies on.
            mpg123_format_none(mh);
            for (long rate :
                 {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
                mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
            if (mpg123_open_feed(mh) != MPG123_OK) error_ = "cannot open the MP3 decoder";
        }
        std::vector<unsigned char> out(1 << 16);
        for (;;) {
            std::string chunk;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || ended_ || !chunks_.empty(); });
                // Stop is tested before the chunks, so destruction does not wait for the backlog;
                // an ended stream, by contrast, is left only when the queue is empty.
                if (stop_) break;
                if (chunks_.empty()) {
                    if (fed_ == 0 && error_.empty()) error_ = "empty audio data";
                    break;  // ended, and everything decoded
                }
                // Taken out under the lock but decoded outside it, so that feed() on the main
                // thread never waits for decoding.
                chunk = std::move(chunks_.front());
                chunks_.pop_front();
            }
            // This also covers a decoder that could not be created: error_ is set then, so the
            // null handle never reaches the calls below.
            if (!error_.empty()) continue;  // a damaged stream: drain what still comes
            fed_ += chunk.size();
            if (mpg123_feed(mh, reinterpret_cast<const unsigned char*>(chunk.data()),
                            chunk.size()) != MPG123_OK) {
                error_ = "the MP3 decoder refused the data";
                continue;
            }
            // One chunk can yield many buffers of samples or none, so read until the decoder asks
            // for more input.
            for (;;) {
                std::size_t done = 0;
                int result = mpg123_read(mh, out.data(), out.size(), &done);
                // Reported before the first samples and carries none itself; the rate and channel
                // count come from here.
                if (result == MPG123_NEW_FORMAT) {
                    int encoding = 0;
                    mpg123_getformat(mh, &rate_, &channels_, &encoding);
                    continue;
                }
                if (done > 0) {
                    sawFrames_ = true;
                    auto* s = reinterpret_cast<const std::int16_t*>(out.data());
                    // Two bytes make a sample: a full buffer of 65536 bytes adds 32768 samples,
                    // counted over all channels.
                    samples_.insert(samples_.end(), s, s + done / 2);
                }
                if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;
                if (result != MPG123_OK) {
                    error_ = std::string("damaged MP3 data: ") + mpg123_strerror(mh);
                    break;
                }
                // The limit is 268435456 samples, half a gigabyte of memory. It is checked after
                // the append, so it can be passed by one buffer at most.
                if (samples_.size() > (std::size_t(1) << 28)) {
                    error_ = "MP3 too long";
                    break;
                }
            }
        }
        if (mh) {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
        {
            // Set under the lock so that a wait() which has just found it false is already asleep
            // when the notification comes, and cannot miss it.
            std::lock_guard lock(mutex_);
            finished_.store(true, std::memory_order_release);
        }
        wake_.notify_all();
    }

    // Guards chunks_, ended_ and stop_.
    std::mutex mutex_;
    // Serves both directions: the worker sleeps on it for input, wait() for the result.
    std::condition_variable wake_;
    std::deque<std::string> chunks_;
    bool ended_ = false;
    bool stop_ = false;
    std::atomic<bool> finished_{false};
    // The worker's own until finished_.
    std::size_t fed_ = 0;
    std::vector<std::int16_t> samples_;
    long rate_ = 0;
    int channels_ = 0;
    bool sawFrames_ = false;
    std::string error_;
    std::thread worker_;  // last: starts once everything above exists
};

// ---- the request ----------------------------------------------------------------

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    transfer->body->append(data, size * count);
    // The body is kept in full even while the decoder is fed, so it can still be decoded afresh
    // after the decoder has been handed away.
    if (transfer->decoder) transfer->decoder->feed(data, size * count);
    return size * count;
}

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}

HttpRequest::~HttpRequest() {
    // client_ is set only while the transfer is registered, so a finished request has nothing to
    // release.
    if (client_) client_->release(*this);
}

// Status and error are stored before finish(), so they are in place for whatever it sets off.
void HttpRequest::complete(long status, std::string error) {
    status_ = status;
    error_ = std::move(error);
    finish();
}

std::shared_ptr<Texture> HttpRequest::texture(std::string* error) const {
    // Failure is asked first, so that the request's own error is reported.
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
    // Without a streaming decoder, each call decodes the whole body again, on the calling thread.
    if (!decoder_ && !clipTaken_) return AudioClip::decodeMp3(body_, error, withoutQuery(url_));
    // Decoded while it arrived: made into a clip once, on first read.
    if (!clipTaken_) {
        clipTaken_ = true;
        // Can block for the rest of the decoding. It does return, because the client calls end()
        // before it completes a successful request.
        decoder_->wait();
        clip_ = decoder_->take(withoutQuery(url_), &clipError_);
    }
    if (!clip_ && error) *error = clipError_;
    return clip_;
}

// Gives the decoding to an object that finishes on its own, so the caller need not block. The
// result may already be settled on return: for an unfinished or failed request, or when
// audioClip() has already made the clip.
std::shared_ptr<AudioDecoding> HttpRequest::decodeAudio() {
    std::shared_ptr<AudioDecoding> decoding(new AudioDecoding());
    decoding->name_ = withoutQuery(url_);
    if (!done()) {
        decoding->settle(nullptr, "the request has not finished");
    } else if (failed()) {
        decoding->settle(nullptr, error_);
    } else if (clipTaken_) {
        decoding->settle(clip_, clipError_);
    } else {
        // The body was not decoded on arrival, or an earlier call took the decoder: start one now
        // with the whole body as a single chunk.
        if (!decoder_) {
            decoder_ = std::make_unique<AudioStreamDecoder>();
            decoder_->feed(body_.data(), body_.size());
            decoder_->end();
        }
        // Moved, not shared: the worker now lives as long as the decoding, even if the request
        // goes first.
        decoding->decoder_ = std::move(decoder_);
        if (Http* http = Http::instance()) {
            decoding->client_ = http;
            http->decodings_.push_back(decoding.get());
        } else {
            decoding->decoder_->wait();
            decoding->settle(decoding->decoder_->take(decoding->name_, &decoding->error_),
                             decoding->error_);
        }
    }
    return decoding;
}

// ---- audio decoding on its own -----------------------------------------------------

AudioDecoding::~AudioDecoding() {
    // client_ is set only while the client lists this decoding, so a settled one leaves the list
    // alone.
    if (client_) std::erase(client_->decodings_, this);
}

// Callers have already taken the decoding off the client's list. Resetting the decoder joins its
// thread, which is immediate when it has finished and otherwise cuts the decoding short.
void AudioDecoding::settle(std::shared_ptr<AudioClip> clip, std::string error) {
    clip_ = std::move(clip);
    error_ = clip_ ? std::string() : std::move(error);
    decoder_.reset();
    client_ = nullptr;
    finish();
}

std::shared_ptr<AudioClip> AudioDecoding::clip(std::string* error) const {
    if (!done()) {
        if (error) *error = "the audio is still being decoded";
        return nullptr;
    }
    if (!clip_ && error) *error = error_;
    return clip_;
}

// ---- the client -------------------------------------------------------------------

Http::Http(World& world, HttpOptions options) : world_(world), options_(std::move(options)) {
    // Curl's global setup must come before its other calls, and happens once however many clients
    // are made.
    initCurlOnce();
    multi_ = curl_multi_init();
    curl_multi_setopt(multiOf(multi_), CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
    // TLS sessions are shared so that a second connection to a host resumes the
    // first one's session instead of a full handshake. One thread: no locks.
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Looked-up host addresses are shared too.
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
        // Detached before complete(), so that a request destroyed as a result does not call
        // release() on this client.
        request->easy_ = nullptr;
        request->client_ = nullptr;
        request->decoder_.reset();
        request->complete(0, "the HTTP client was shut down");
    }
    auto decodings = std::move(decodings_);
    decodings_.clear();
    for (AudioDecoding* decoding : decodings)
        decoding->settle(nullptr, "the HTTP client was shut down");
    // Last, since the handles removed above belonged to the multi handle and used the share.
    curl_multi_cleanup(multiOf(multi_));
    curl_share_cleanup(static_cast<CURLSH*>(share_));
}

Http* Http::instance() { return World::exists() ? World::current().http() : nullptr; }

// Never returns null: when nothing can be started, the request comes back already completed with
// an error.
std::shared_ptr<HttpRequest> Http::get(const std::string& url, HttpExpect expect) {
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
    // Made before the transfer, which takes a plain pointer to it.
    if (expect == HttpExpect::audio) request->decoder_ = std::make_unique<AudioStreamDecoder>();
    auto* transfer = new Transfer{
        request.get(), &request->body_, &request->statusLine_, request->decoder_.get(), {}};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
    curl_easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer->statusLine);
    // Keeps curl from using signals for timeouts, which does not go together with the decoder
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so an answer cannot lead to a file: address.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host asked for.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    // Less than one byte a second for the stall time ends the transfer. There is no limit on the
    // total time, so a slow but steady download may finish.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options_.stallTimeoutSeconds);
    if (CURLMcode rc = curl_multi_add_handle(multiOf(multi_), easy); rc != CURLM_OK) {
        delete transfer;
        curl_easy_cleanup(easy);
        request->complete(0, std::string("the HTTP client could not start the request: ") +
                                 curl_multi_strerror(rc));
        return request;
    }
    // From here on, destroying the request goes through release().
    request->easy_ = easy;
    request->client_ = this;
    // A plain pointer: the client does not keep the request alive, so dropping the last holder
    // cancels the download.
    active_[easy] = request.get();
    ++requestsMade_;
    // Start connecting now rather than at the next frame; completions are only
    // collected at the start of a frame.
    int running = 0;
    curl_multi_perform(multiOf(multi_), &running);
    return request;
}

// Requests in flight complete only here, apart from shutdown. Decodings come second, so one begun
// while a request completes is already looked at in the same call.
void Http::poll() {
    if (!active_.empty()) {
        int running = 0;
        curl_multi_perform(multiOf(multi_), &running);
        collectFinished();
    }
    if (!decodings_.empty()) finishDecodings();
}

void Http::finishDecodings() {
    // The list is rebuilt: unfinished decodings go back on it, and one added while another settles
    // waits for the next poll.
    auto still = std::move(decodings_);
    decodings_.clear();
    for (AudioDecoding* decoding : still) {
        if (!decoding->decoder_->finished()) {
            decodings_.push_back(decoding);
            continue;
        }
        std::string error;
        auto clip = decoding->decoder_->take(decoding->name_, &error);
        decoding->settle(std::move(clip), std::move(error));
    }
}

void Http::collectFinished() {
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Copied out now, because removing the handle further down invalidates the message.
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
        // Zero means that an open connection was reused; only new ones are counted.
        if (connects > 0) {
            char* ip = nullptr;
            long port = 0;
            curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip);
            curl_easy_getinfo(easy, CURLINFO_PRIMARY_PORT, &port);
            connectionsOpened_ += connects;
            connectionsByHost_[fmt::format("{}:{}", ip ? ip : "?", port)] += connects;
        }

        std::string error;
        // A transport failure takes precedence over the status. Otherwise 400 and above fails,
        // with text such as "HTTP/1.1 404 Not Found", or "HTTP status 404" if no status line was
        // kept.
        if (result != CURLE_OK) {
            error = curl_easy_strerror(result);
            if (transfer->errorBuffer[0] != '\0')
                error += std::string(": ") + transfer->errorBuffer;
        } else if (status >= 400) {
            error = request->statusLine_.empty() ? fmt::format("HTTP status {}", status)
                                                 : request->statusLine_;
        }

        // Everything needed from the handle and the transfer has been read by now; both are gone
        // after these lines.
        curl_multi_remove_handle(multiOf(multi_), easy);
        curl_easy_cleanup(easy);
        delete transfer;
        active_.erase(easy);
        request->easy_ = nullptr;
        request->client_ = nullptr;
        if (!error.empty())
            world_.log().info("HTTP GET " + withoutQuery(request->url_) + " failed: " + error);
        // Settled before complete(), since audioClip() may then wait for the decoder, which must
        // know that no more data comes.
        if (request->decoder_) {
            if (error.empty())
                request->decoder_->end();  // it finishes what it holds, apart from the request
            else
                request->decoder_.reset();
        }
        // Comes last, because it may lead to the request's destruction; nothing touches the
        // request afterwards.
        request->complete(status, std::move(error));
    }
}

// Called from the request's destructor. The handle leaves the multi handle before the request's
// memory goes, so no callback writes into it later.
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

std::shared_ptr<HttpRequest> httpGet(const std::string& url, HttpExpect expect) {
    // Without a world or its client, the caller still gets a request, already failed.
    if (Http* http = Http::instance()) return http->get(url, expect);
    std::shared_ptr<HttpRequest> request(new HttpRequest(url));
    request->complete(0, "no HTTP client is running");
    return request;
}

// For a single part of an address, not a whole one: "/" becomes "%2F" and a space "%20". It works
// byte by byte, so a UTF-8 "é" becomes "%C3%A9".
std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes from 0x80 up give a table index of 0 to 15: 0xC3 gives 12 and 3,
    // hence "C3".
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

// Cuts at the first "?" or "#": "a.png?v=2" gives "a.png". With neither, the position found is
// npos and the whole text is kept.
std::string withoutQuery(std::string_view url) {
    std::size_t cut = url.find_first_of("?#");
    return std::string(url.substr(0, cut));
}

}  // namespace engine
