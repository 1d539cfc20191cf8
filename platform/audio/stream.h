#pragma once
/// @file MP3 decoding from bytes in memory: whole, or a little ahead of the
/// mixer. A streamed clip keeps only its compressed bytes; each voice that plays
/// it decodes them into a ring of about a second, which some thread other than
/// the sound card's tops up (`ClipStream::fill`): the card's thread only reads.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct mpg123_handle_struct mpg123_handle;

namespace engine {

class AudioClip;

/// Where the decoder's reading has got to in its bytes.
struct MemoryReader {
    std::string_view bytes;
    std::size_t pos = 0;
};

/// @brief libmpg123 reading MP3 bytes in memory, as 16-bit samples of one fixed format.
class Mp3Decoder {
public:
    /// Opens `bytes`, which must outlive the decoder, and reads the first frame
    /// for the format. Check `error()`: empty when the bytes are MPEG audio.
    explicit Mp3Decoder(std::string_view bytes);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    const std::string& error() const { return error_; }
    int sampleRate() const { return rate_; }
    int channels() const { return channels_; }
    /// Walks every frame header (no decoding) and returns how many sample frames
    /// decoding yields, encoder delay and padding taken off; nothing when the
    /// stream does not say. Decoding goes on from the start afterwards.
    std::optional<std::size_t> scanLength();
    /// Goes to sample frame `frame` (past the end: to the end). False on failure.
    bool seek(std::size_t frame);
    /// Decodes up to `frames` sample frames into `out` (interleaved). Returns the
    /// number decoded: 0 at the end, -1 for damaged data (with `error` set).
    long read(std::int16_t* out, std::size_t frames);

private:
    MemoryReader reader_;
    mpg123_handle* handle_ = nullptr;
    std::string error_;
    int rate_ = 0;
    int channels_ = 0;
};

/// @brief One voice's decoding of a streamed clip, ahead of the mixer, into a
/// bounded ring. One thread at a time fills, the sound card's thread reads; the
/// reading side never decodes, allocates or waits.
class ClipStream {
public:
    /// Plays `clip` (streamed) from sample frame `startFrame`, round again at
    /// its end when `loop`. Nothing is decoded before the first `fill`.
    ClipStream(std::shared_ptr<const AudioClip> clip, std::size_t startFrame, bool loop);
    ~ClipStream();
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    /// Any thread but the reader's: decodes until the ring is full or the clip
    /// has ended. A call while another one runs returns at once.
    void fill();

    int channels() const { return channels_; }
    /// The most sample frames the ring holds.
    std::size_t capacity() const { return capacity_; }
    /// Reader: sample frames decoded and not yet read.
    std::size_t available() const {
        return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_relaxed);
    }
    /// Reader: the samples of the `i`th of the available frames.
    const std::int16_t* frame(std::size_t i) const {
        std::size_t at = (read_.load(std::memory_order_relaxed) + i) % capacity_;
        return ring_.data() + at * std::size_t(channels_);
    }
    /// Reader: the first `frames` available frames are played; their room is free again.
    void consume(std::size_t frames) {
        read_.store(read_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }
    /// Reader: no frames come after those available. Read it before `available`.
    bool ended() const { return ended_.load(std::memory_order_acquire); }

private:
    std::shared_ptr<const AudioClip> clip_;
    std::unique_ptr<Mp3Decoder> decoder_;  ///< made by the first fill
    int channels_;
    std::size_t capacity_;
    std::vector<std::int16_t> ring_;
    std::atomic<std::size_t> written_{0};  ///< frames ever written (the filler's)
    std::atomic<std::size_t> read_{0};     ///< frames ever read (the reader's)
    std::atomic<bool> ended_{false};
    std::mutex filling_;
    std::size_t startFrame_;
    bool loop_;
};

}  // namespace engine
