/*
 * Decodes MP3 bytes held in memory through libmpg123, and runs that decoding ahead of playback
 * into a ring of 16-bit samples. The library pulls its input through two callbacks over a position
 * in the bytes. A stream makes its decoder in the first fill, then appends decoded frames and
 * publishes a running count of them; the reader's own count shows how much room is free again. A
 * count taken modulo the capacity gives the place in the ring. Decoder failures stay in its error
 * text, while a stream that fails simply ends.
 */
#include "platform/audio/stream.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio.h"

namespace engine {

namespace {

/// A little over a second at the usual rates: a fill once a frame keeps it
/// topped up with most of a second to spare for a late one.
constexpr std::size_t kRingFrames = 1u << 16;

mpg123_ssize_t readMemory(void* handle, void* out, std::size_t bytes) {
    auto& r = *static_cast<MemoryReader*>(handle);
    // The inner min keeps the subtraction from going below zero. With 100 bytes and `pos` at 90, a
    // request for 64 gets 10 and the next gets 0, which mpg123 takes as the end of the input.
    std::size_t n = std::min(bytes, r.bytes.size() - std::min(r.pos, r.bytes.size()));
    std::memcpy(out, r.bytes.data() + r.pos, n);
    r.pos += n;
    return mpg123_ssize_t(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto& r = *static_cast<MemoryReader*>(handle);
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(r.pos) : off_t(r.bytes.size());
    off_t to = base + offset;
    // The end itself is a valid target; a refused seek leaves the position as it was.
    if (to < 0 || to > off_t(r.bytes.size())) return -1;
    r.pos = std::size_t(to);
    return to;
}

}  // namespace

Mp3Decoder::Mp3Decoder(std::string_view bytes) : reader_{bytes, 0} {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    if (bytes.empty()) {
        error_ = "empty audio data";
        return;
    }
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) {
        error_ = std::string("cannot start the MP3 decoder: ") + mpg123_plain_strerror(err);
        return;
    }
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the library's default formats first, or it could deliver encodings other than the
    // 16-bit samples that `read` counts in.
    mpg123_format_none(handle_);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(handle_, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The library keeps the address of `reader_`, so the decoder must stay where it was built.
    if (mpg123_replace_reader_handle(handle_, readMemory, seekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle_, &reader_) != MPG123_OK) {
        error_ = "cannot open the MP3 decoder";
        return;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0) {
        error_ = "not MPEG audio: no frames could be found";
        return;
    }
    rate_ = int(rate);
    channels_ = channels;
    // One format from here on: a frame of another would otherwise change it mid-stream.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

// A constructor that failed after `mpg123_new` still leaves a handle to free here.
Mp3Decoder::~Mp3Decoder() {
    if (!handle_) return;
    mpg123_close(handle_);
    mpg123_delete(handle_);
}

std::optional<std::size_t> Mp3Decoder::scanLength() {
    if (!error_.empty() || mpg123_scan(handle_) != MPG123_OK) return std::nullopt;
    off_t length = mpg123_length(handle_);
    if (length < 0) return std::nullopt;
    return std::size_t(length);
}

bool Mp3Decoder::seek(std::size_t frame) {
    return error_.empty() && mpg123_seek(handle_, off_t(frame), SEEK_SET) >= 0;
}

long Mp3Decoder::read(std::int16_t* out, std::size_t frames) {
    if (!error_.empty()) return -1;
    const std::size_t frameBytes = std::size_t(channels_) * sizeof(std::int16_t);
    for (;;) {
        std::size_t done = 0;
        int result = mpg123_read(handle_, out, frames * frameBytes, &done);
        // Samples count before the status does: the last ones may arrive together with
        // MPG123_DONE. In stereo a frame is 4 bytes, so 4608 bytes make 1152 frames.
        if (done > 0) return long(done / frameBytes);
        if (result == MPG123_NEW_FORMAT) continue;
        if (result == MPG123_DONE) return 0;
        if (result == MPG123_OK) continue;
        error_ = std::string("damaged MP3 data: ") + mpg123_strerror(handle_);
        return -1;
    }
}

// ---- streams --------------------------------------------------------------------------

ClipStream::ClipStream(std::shared_ptr<const AudioClip> clip, std::size_t startFrame, bool loop)
    : clip_(std::move(clip)),
      channels_(clip_->channels()),
      capacity_(kRingFrames),
      ring_(capacity_ * std::size_t(channels_)),
      startFrame_(startFrame),
      loop_(loop) {}

ClipStream::~ClipStream() = default;

void ClipStream::fill() {
    // Only the holder of the lock touches the decoder or advances `written_`; a second caller
    // leaves instead of waiting.
    std::unique_lock lock(filling_, std::try_to_lock);
    if (!lock || ended()) return;
    auto end = [&] { ended_.store(true, std::memory_order_release); };
    if (!decoder_) {
        const std::string* bytes = clip_->compressed().get();
        if (!bytes) return end();
        decoder_ = std::make_unique<Mp3Decoder>(*bytes);
        std::size_t length = clip_->frames();
        // A looping start wraps: 2500 in a clip of 1000 frames becomes 500. An unknown length of 0
        // must not reach the modulo.
        std::size_t start = loop_ && length > 0 ? startFrame_ % length : startFrame_;
        // The ring was sized for the clip's channel count, so a decoder with another count would
        // write past its room.
        if (!decoder_->error().empty() || decoder_->channels() != channels_ ||
            (start > 0 && !decoder_->seek(start)))
            return end();
    }
    bool wrapped = false;  // gone round once without a frame: an empty loop
    for (;;) {
        std::size_t written = written_.load(std::memory_order_relaxed);
        std::size_t room = capacity_ - (written - read_.load(std::memory_order_acquire));
        if (room == 0) return;
        std::size_t at = written % capacity_;
        // One read stops at the ring's physical end. With 65000 written and 20000 read, 20536
        // frames are free but only 536 lie before the end; the next turn goes on from index 0.
        long n = decoder_->read(ring_.data() + at * std::size_t(channels_),
                                std::min(room, capacity_ - at));
        if (n > 0) {
            // The samples are in place before the reader may look at them.
            written_.store(written + std::size_t(n), std::memory_order_release);
            wrapped = false;
        } else if (n == 0 && loop_ && !wrapped && decoder_->seek(0)) {
            wrapped = true;
        } else {
            // Damaged data ends even a looping stream, as does a second empty read straight after
            // going back to the start.
            return end();
        }
    }
}

}  // namespace engine
