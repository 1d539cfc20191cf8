/*
 * Turns a recorded game into a compact, checksummed string of bytes and back, and supplies the
 * hash used for both the checksum and the state checkpoints. Each write function has a read
 * function that must take the same fields in the same order, since the bytes carry no field names.
 * Events are stored as changes against an EventContext that both directions update in step, so a
 * frame can only be decoded after those before it. Empty frames of equal length collapse into one
 * record with a count. Decoding checks the magic, size, checksum and version first, then parses
 * with a Reader that keeps its first failure, so the sections need no error handling between them.
 */
#include "platform/files/replay_format.h"

#include <fmt/format.h>

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/sys/bit_cast.h"

namespace engine {

// ---- the state hash ---------------------------------------------------------------------

StateHash& StateHash::add(std::string_view bytes) {
    // Xor, then multiply, byte by byte, as FNV-1a does. The state carries over from one add to the
    // next, so the order of add calls is part of the result.
    for (unsigned char c : bytes) {
        h_ ^= c;
        h_ *= 0x100000001b3ull;
    }
    // The length too, so that ("ab", "c") and ("a", "bc") differ.
    return add(std::uint64_t(bytes.size()));
}

StateHash& StateHash::add(std::uint64_t n) {
    // Takes the lowest byte first by shifting, so the result does not depend on the machine's byte
    // order.
    for (int i = 0; i < 8; ++i) {
        h_ ^= (n >> (8 * i)) & 0xffu;
        h_ *= 0x100000001b3ull;
    }
    return *this;
}

// Hashes the bits and not the value: 0.0f and -0.0f compare equal but hash differently.
StateHash& StateHash::add(float f) { return add(std::uint64_t(bitCast<std::uint32_t>(f))); }
StateHash& StateHash::add(double d) { return add(bitCast<std::uint64_t>(d)); }

namespace {

using Kind = InputEvent::Kind;

constexpr std::string_view kMagic = "VARNHOLT REPLAY\n";
// The width of the u64 that assembleReplay appends last.
constexpr std::size_t kChecksumBytes = 8;
constexpr std::size_t kMaxText = std::size_t(1) << 20;
// These counts hold only while the named enumerator is the last of its enum. Kinds, phases and
// keys are stored by their number in four bits of an event's tag, so none may pass 16 values, and
// reordering an enum changes what existing files mean.
constexpr int kTouchPhases = int(TouchPhase::Canceled) + 1;
constexpr int kEditKeys = int(EditKey::BackTab) + 1;
constexpr int kNavKeys = int(NavKey::Back) + 1;
constexpr int kKinds = int(Kind::Wheel) + 1;

// Frame record flags.
constexpr std::uint8_t kTimeSame = 0;    ///< the previous frame's time
constexpr std::uint8_t kTimeMicros = 1;  ///< whole microseconds, as a change from the last
constexpr std::uint8_t kTimeRaw = 2;     ///< the double's 8 bytes
constexpr std::uint8_t kTimeMask = 3;
constexpr std::uint8_t kHasEvents = 4;  ///< an event count and the events follow
constexpr std::uint8_t kRepeats = 8;    ///< a count of identical empty frames follows
// Bits outside this mask make readFrames refuse the record.
constexpr std::uint8_t kFlagMask = kTimeMask | kHasEvents | kRepeats;

std::uint64_t checksum(std::string_view bytes) { return StateHash().add(bytes).value(); }

/// Whole microseconds when `seconds` is exactly that many (the window's frame times).
std::optional<std::int64_t> wholeMicros(double seconds) {
    // The bound keeps llround in range: 1e12 seconds are 1e18 microseconds, and an int64 holds
    // about 9.2e18.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) return std::nullopt;
    auto n = std::int64_t(std::llround(seconds * 1e6));
    // Accepts the number only if the reader's division gives the same time back. 0.016 becomes
    // 16000 and passes; 1.0 / 60 rounds to 16667, which gives 0.016667, so that time is stored
    // raw.
    if (double(n) / 1e6 != seconds) return std::nullopt;
    return n;
}

class Writer {
public:
    std::string out;
    void byte(std::uint8_t b) { out.push_back(char(b)); }
    // Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
    // 0x02, and anything below 128 takes one byte.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(std::uint8_t(v | 0x80));
            v >>= 7;
        }
        byte(std::uint8_t(v));
    }
    // Folds the sign into the lowest bit so that small changes either way stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    void zigzag(std::int64_t v) { varint((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
    // Shifts fix the byte order at lowest first whatever the machine; Reader::u64 undoes it the
    // same way.
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(std::uint8_t(v >> (8 * i)));
    }
    void f32(float f) {
        std::uint32_t b = bitCast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) byte(std::uint8_t(b >> (8 * i)));
    }
    void f64(double d) { u64(bitCast<std::uint64_t>(d)); }
    void text(std::string_view s) {
        varint(s.size());
        out.append(s);
    }
    void entries(const std::map<std::string, std::string>& map) {
        varint(map.size());
        // The map iterates in key order, so equal maps give equal bytes.
        for (const auto& [key, value] : map) {
            text(key);
            text(value);
        }
    }
};

/// Reads with bounds checks; the first failure is kept and everything after
/// it reads as zero.
class Reader {
public:
    // Holds only a view, so the bytes must outlive the reader.
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool atEnd() const { return pos_ >= in_.size(); }
    // Later failures are mostly consequences of the first, so only that one is reported. Moving to
    // the end makes each later byte() return 0, which also ends a varint.
    void fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        pos_ = in_.size();
    }
    std::uint8_t byte() {
        if (pos_ >= in_.size()) {
            fail("it ends early");
            return 0;
        }
        return std::uint8_t(in_[pos_++]);
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Ten bytes at most, with shifts 0 to 63. A tenth byte that still has its high bit set
        // ends in the failure below.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = byte();
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number runs past 64 bits");
        return 0;
    }
    std::int64_t zigzag() {
        std::uint64_t v = varint();
        // Undoes the writer's folding: 3 gives 1 ^ -1, which is -2.
        return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(byte()) << (8 * i);
        return v;
    }
    float f32() {
        std::uint32_t b = 0;
        for (int i = 0; i < 4; ++i) b |= std::uint32_t(byte()) << (8 * i);
        return bitCast<float>(b);
    }
    double f64() { return bitCast<double>(u64()); }
    /// A count of things that each take at least one byte.
    std::size_t count(const char* what) {
        std::uint64_t n = varint();
        // A count larger than the bytes left cannot be true, so it is refused before anyone loops
        // over it or reserves memory for it. With 10 bytes left, 11 is too many.
        if (n > in_.size() - std::min(pos_, in_.size())) {
            fail(fmt::format("it claims more {} than it has bytes", what));
            return 0;
        }
        return std::size_t(n);
    }
    std::string text(std::size_t longest = kMaxText) {
        std::size_t n = count("text");
        if (n > longest) fail("a text is too long");
        // Covers both a bad count and a text over the limit; after either, pos_ stands at the end
        // and n must not be used.
        if (!ok()) return {};
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    std::map<std::string, std::string> entries() {
        std::map<std::string, std::string> map;
        std::size_t n = count("entries");
        for (std::size_t i = 0; i < n && ok(); ++i) {
            std::string key = text(kMaxEntryText);
            std::string value = text(kMaxEntryText);
            // A map written by entries() cannot hold a key twice, so a repeat means damage.
            if (!map.emplace(std::move(key), std::move(value)).second) fail("an entry is twice");
        }
        return map;
    }
    int id() {
        std::int64_t v = zigzag();
        // Ids travel as 64-bit zigzag numbers but are ints in the game, so the range is checked
        // before narrowing.
        if (v < INT32_MIN || v > INT32_MAX) fail("an id is out of range");
        return ok() ? int(v) : 0;
    }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
    std::string error_;
};

// ---- events -------------------------------------------------------------------------------

/// What events are written against: the names met so far, and each axis
/// source's value and each finger's and pointer's position, so that an event
/// stores only what changed.
class EventContext {
public:
    // A source not met before starts at zero bits, in the writer and the reader alike, so its
    // first value is stored as a change from 0.
    std::uint32_t& axis(const std::string& name, int source) { return axes_[{name, source}]; }
    std::uint32_t& wheel() { return wheel_; }
    // Fingers and pointers are kept apart, so touch 0 and pointer 0 do not disturb each other's
    // deltas. The result points at two slots, x and then y.
    std::uint32_t* position(bool pointer, int id) { return positions_[{pointer, id}].data(); }
    /// The writer's name index, and whether the name is new.
    std::pair<std::size_t, bool> nameIndex(const std::string& name) {
        // The size is taken before the insertion, so new names get 0, 1, 2 and so on, while a
        // known name keeps its number.
        auto [it, fresh] = index_.emplace(name, index_.size());
        return {it->second, fresh};
    }
    std::vector<std::string> names;  ///< the reader's

private:
    std::map<std::pair<std::string, int>, std::uint32_t> axes_;
    std::map<std::pair<bool, int>, std::array<std::uint32_t, 2>> positions_;
    std::map<std::string, std::size_t> index_;
    std::uint32_t wheel_ = 0;
};

void writeFloat(Writer& w, std::uint32_t& last, float value) {
    std::uint32_t bits = bitCast<std::uint32_t>(value);
    // Subtracts the bit patterns as integers, which loses no precision. An unchanged value costs a
    // single 0 byte, and a change takes five bytes at most.
    w.zigzag(std::int64_t(bits) - std::int64_t(last));
    last = bits;
}

float readFloat(Reader& r, std::uint32_t& last) {
    std::int64_t bits = std::int64_t(last) + r.zigzag();
    // The sum must again be 32 bits of a float. On failure last keeps its old value.
    if (bits < 0 || bits > std::int64_t(UINT32_MAX)) {
        r.fail("a value is out of range");
        return 0.0f;
    }
    // Stored just as writeFloat does, so that the next change is applied to the bits it was taken
    // from.
    last = std::uint32_t(bits);
    return bitCast<float>(last);
}

void writeName(Writer& w, EventContext& c, const std::string& name) {
    auto [index, fresh] = c.nameIndex(name);
    w.varint(index);
    // The text follows only the first use. If "jump" is the first name it writes 0 and the text, a
    // new "fire" writes 1 and its text, and "jump" again writes just 0.
    if (fresh) w.text(name);
}

std::string readName(Reader& r, EventContext& c) {
    std::uint64_t index = r.varint();
    // An index below the list's size is a known name, one equal to it announces a new name whose
    // text follows, and anything higher skips a number the writer would have used.
    if (index < c.names.size()) return c.names[index];
    if (index > c.names.size()) {
        r.fail("an event names an unknown input");
        return {};
    }
    c.names.push_back(r.text());
    return c.names.back();
}

void writePosition(Writer& w, EventContext& c, bool pointer, const InputEvent& e) {
    std::uint32_t* last = c.position(pointer, e.id);
    writeFloat(w, last[0], e.position.x);
    writeFloat(w, last[1], e.position.y);
}

void readPosition(Reader& r, EventContext& c, bool pointer, InputEvent& e) {
    std::uint32_t* last = c.position(pointer, e.id);
    e.position.x = readFloat(r, last[0]);
    e.position.y = readFloat(r, last[1]);
}

void writeEvent(Writer& w, EventContext& c, const InputEvent& e) {
    // The low four bits say what it is; the high four carry a switch, a phase or a key.
    std::uint8_t tag = std::uint8_t(e.kind);
    switch (e.kind) {
        case Kind::Button:
        case Kind::Key:
            // A press sets bit 4, so the tag is the kind plus 16; a release leaves the kind alone.
            tag |= std::uint8_t(e.down) << 4;
            break;
        case Kind::Touch:
            tag |= std::uint8_t(e.phase) << 4;
            break;
        case Kind::EditKey:
            tag |= std::uint8_t(e.editKey) << 4;
            break;
        case Kind::Navigate:
            tag |= std::uint8_t(e.navKey) << 4;
            break;
        default:
            break;
    }
    w.byte(tag);
    switch (e.kind) {
        // Name and source go before the value because the reader needs both to find the slot the
        // change is measured from.
        case Kind::Axis:
            writeName(w, c, e.name);
            w.zigzag(e.id);
            writeFloat(w, c.axis(e.name, e.id), e.value);
            break;
        case Kind::Button:
            writeName(w, c, e.name);
            w.zigzag(e.id);
            break;
        case Kind::Key:
            writeName(w, c, e.name);
            break;
        case Kind::Touch:
            w.zigzag(e.id);
            writePosition(w, c, false, e);
            break;
        case Kind::PointerDown:
        case Kind::PointerMove:
        case Kind::PointerUp:
            w.zigzag(e.id);
            writePosition(w, c, true, e);
            break;
        case Kind::PointerHover:
            writePosition(w, c, true, e);
            break;
        case Kind::Text:
            w.text(e.name);
            break;
        case Kind::Wheel:
            writeFloat(w, c.wheel(), e.value);
            break;
        case Kind::EditKey:
        case Kind::Navigate:
            break;
    }
}

InputEvent readEvent(Reader& r, EventContext& c) {
    InputEvent e;
    std::uint8_t tag = r.byte();
    int kind = tag & 0x0f, extra = tag >> 4;
    if (kind >= kKinds) {
        r.fail("an event is of no known kind");
        return e;
    }
    e.kind = Kind(kind);
    // Kinds that put nothing in the high bits must have 0 there; the cases that do use them widen
    // the test.
    bool extraOk = extra == 0;
    switch (e.kind) {
        case Kind::Axis:
            e.name = readName(r, c);
            e.id = r.id();
            e.value = readFloat(r, c.axis(e.name, e.id));
            break;
        case Kind::Button:
        case Kind::Key:
            extraOk = extra <= 1;
            e.down = extra == 1;
            e.name = readName(r, c);
            if (e.kind == Kind::Button) e.id = r.id();
            break;
        case Kind::Touch:
            extraOk = extra < kTouchPhases;
            e.phase = TouchPhase(extra);
            e.id = r.id();
            readPosition(r, c, false, e);
            break;
        case Kind::PointerDown:
        case Kind::PointerMove:
        case Kind::PointerUp:
            e.id = r.id();
            readPosition(r, c, true, e);
            break;
        case Kind::PointerHover:
            readPosition(r, c, true, e);
            break;
        case Kind::Text:
            e.name = r.text();
            break;
        case Kind::EditKey:
            extraOk = extra < kEditKeys;
            e.editKey = EditKey(extra);
            break;
        case Kind::Navigate:
            extraOk = extra < kNavKeys;
            e.navKey = NavKey(extra);
            break;
        case Kind::Wheel:
            e.value = readFloat(r, c.wheel());
            break;
    }
    // Checked after the fields were read; the failure is kept in the reader, so the event returned
    // here does not end up in a decoded replay.
    if (!extraOk) r.fail("an event is of no known kind");
    return e;
}

// ---- the start ----------------------------------------------------------------------------

void writeSwitches(Writer& w, const std::map<std::string, Input::Raw::Switch, std::less<>>& map) {
    // Each switch is its name, its sources with a held byte apiece, then its counts of downs and
    // ups. readSwitches follows the same order.
    w.varint(map.size());
    for (const auto& [name, s] : map) {
        w.text(name);
        w.varint(s.sources.size());
        for (auto [source, held] : s.sources) {
            w.zigzag(source);
            w.byte(held);
        }
        w.varint(std::uint64_t(s.downs));
        w.varint(std::uint64_t(s.ups));
    }
}

std::map<std::string, Input::Raw::Switch, std::less<>> readSwitches(Reader& r) {
    std::map<std::string, Input::Raw::Switch, std::less<>> map;
    std::size_t n = r.count("inputs");
    for (std::size_t i = 0; i < n && r.ok(); ++i) {
        Input::Raw::Switch& s = map[r.text()];
        std::size_t sources = r.count("sources");
        for (std::size_t k = 0; k < sources && r.ok(); ++k) {
            int source = r.id();
            s.sources[source] = r.byte() != 0;
        }
        // Clamped while still unsigned, since a larger number would not fit the int.
        s.downs = int(std::min<std::uint64_t>(r.varint(), INT32_MAX));
        s.ups = int(std::min<std::uint64_t>(r.varint(), INT32_MAX));
    }
    return map;
}

void writeStart(Writer& w, const ReplayStart& s) {
    // For both generators the seed is stored with the count of numbers drawn, in an order
    // readStart repeats.
    for (const Random::State* state : {&s.random, &s.looksRandom}) {
        w.u64(state->seed);
        w.varint(state->drawn);
    }
    const Time& t = s.clock.time;
    w.f64(t.unscaledDeltaTime);
    w.f64(t.deltaTime);
    w.f64(t.time);
    w.f64(t.unscaledTime);
    // A float in the game, so it is stored in 4 bytes, while the times around it are doubles of 8.
    w.f32(t.timeScale);
    w.varint(t.frameCount);
    w.f64(s.clock.fixedAccumulator);
    w.varint(s.input.axes.size());
    for (const auto& [name, sources] : s.input.axes) {
        w.text(name);
        w.varint(sources.size());
        for (auto [source, value] : sources) {
            w.zigzag(source);
            w.f32(value);
        }
    }
    writeSwitches(w, s.input.buttons);
    writeSwitches(w, s.input.keys);
    w.varint(s.input.touches.size());
    for (const auto& [finger, t] : s.input.touches) {
        w.zigzag(finger);
        w.f32(t.position.x);
        w.f32(t.position.y);
        w.byte(std::uint8_t(t.phase));
        // 1 changed since the last latch; 2 besides begun since it (a tap whose
        // end waits for the latch after the next).
        w.byte(t.tapped ? 2 : t.fresh ? 1 : 0);
    }
    w.varint(s.followedTouches.size());
    for (const auto& [finger, at] : s.followedTouches) {
        w.zigzag(finger);
        w.f32(at.x);
        w.f32(at.y);
    }
    w.byte(s.touchesPress);
}

ReplayStart readStart(Reader& r) {
    ReplayStart s;
    for (Random::State* state : {&s.random, &s.looksRandom}) {
        state->seed = r.u64();
        state->drawn = r.varint();
        // Catching up costs a few nanoseconds a number.
        if (state->drawn > kMaxDrawnBefore)
            r.fail("it claims more random numbers than a game draws");
    }
    Time& t = s.clock.time;
    t.unscaledDeltaTime = r.f64();
    t.deltaTime = r.f64();
    t.time = r.f64();
    t.unscaledTime = r.f64();
    t.timeScale = r.f32();
    t.frameCount = r.varint();
    s.clock.fixedAccumulator = r.f64();
    // The clock as the game keeps it: times that are times, frames no longer
    // than the longest, and the game's time scales, stopped (0) to running (1).
    const auto time = [](double seconds, double longest, double least = 0.0) {
        return std::isfinite(seconds) && seconds >= least && seconds <= longest;
    };
    // The total times have no real ceiling, so for them only being finite and not negative counts.
    const double forever = std::numeric_limits<double>::max();
    // The time not yet stepped may stand a rounding below 0 after a step.
    if (!time(t.unscaledDeltaTime, Time::kLongestFrame) ||
        !time(t.deltaTime, Time::kLongestFrame) || !time(t.time, forever) ||
        !time(t.unscaledTime, forever) ||
        !time(s.clock.fixedAccumulator, Time::kLongestFrame, -Time::kFixedDeltaTime) ||
        !(t.timeScale >= 0.0f && t.timeScale <= 1.0f))
        r.fail("its clock is no game's");
    std::size_t axes = r.count("axes");
    // Stops at the first failure, so a damaged entry does not run out the rest of the claimed
    // count.
    for (std::size_t i = 0; i < axes && r.ok(); ++i) {
        auto& sources = s.input.axes[r.text()];
        std::size_t n = r.count("sources");
        for (std::size_t k = 0; k < n && r.ok(); ++k) {
            int source = r.id();
            sources[source] = r.f32();
        }
    }
    s.input.buttons = readSwitches(r);
    s.input.keys = readSwitches(r);
    std::size_t touches = r.count("touches");
    for (std::size_t i = 0; i < touches && r.ok(); ++i) {
        Input::Raw::Finger& f = s.input.touches[r.id()];
        f.position.x = r.f32();
        f.position.y = r.f32();
        std::uint8_t phase = r.byte();
        if (phase >= kTouchPhases) r.fail("a touch is in no known phase");
        f.phase = TouchPhase(phase);
        const std::uint8_t fresh = r.byte();
        if (fresh > 2) r.fail("a touch is neither fresh nor not");
        // 0 sets neither flag, 1 sets fresh alone, and 2 sets both, since a tap has also begun
        // since the last latch.
        f.fresh = fresh != 0;
        f.tapped = fresh == 2;
    }
    std::size_t followed = r.count("touches");
    for (std::size_t i = 0; i < followed && r.ok(); ++i) {
        glm::vec2& at = s.followedTouches[r.id()];
        at.x = r.f32();
        at.y = r.f32();
    }
    s.touchesPress = r.byte() != 0;
    return s;
}

// ---- frames -------------------------------------------------------------------------------

}  // namespace

// Holds the frames section already encoded, plus one open run of empty frames that grows in run_
// until something different arrives. count_ includes the open run, but out_ does not until
// flushRun.
struct ReplayFrameWriter::Records {
    void add(double deltaTime, const std::vector<InputEvent>& events) {
        ++count_;
        // Compared as bits, so that only a truly identical time joins the run.
        const bool same = bitCast<std::uint64_t>(deltaTime) == bitCast<std::uint64_t>(runTime_);
        if (events.empty() && run_ && same) {
            ++run_;  // frames just like the last, with no input, follow as a count
            return;
        }
        // The open run came before this frame, so it must be written before anything about the new
        // one.
        flushRun();
        if (events.empty()) {
            run_ = 1;
            runTime_ = deltaTime;
            return;
        }
        record(deltaTime, 0, &events);
    }
    /// The frames section: their count, then the records.
    void writeTo(Writer& w) {
        // The last run is still open here. Flushing sets run_ to 0, so a second call writes no
        // frame twice.
        flushRun();
        w.varint(count_);
        w.out.append(out_.out);
    }

    void flushRun() {
        // The record itself stands for one frame, so only the others count as repeats. Five empty
        // first frames of 0.016 give run_ 5 and repeats 4: a flag byte, three bytes for 16000 and
        // one for the count.
        if (run_) record(runTime_, run_ - 1, nullptr);
        run_ = 0;
    }
    void record(double deltaTime, std::size_t repeats, const std::vector<InputEvent>* events) {
        std::uint8_t flags = kTimeSame;
        std::optional<std::int64_t> micros;
        // Measured against the last record written, not the last frame added. The time is left out
        // when both have the same bits.
        if (bitCast<std::uint64_t>(deltaTime) != bitCast<std::uint64_t>(lastTime_)) {
            micros = wholeMicros(deltaTime);
            flags = micros ? kTimeMicros : kTimeRaw;
        }
        // add passes no repeats along with events and flushRun passes no events, so the two flags
        // do not meet in one record; readFrames refuses one that has both.
        if (events) flags |= kHasEvents;
        if (repeats) flags |= kRepeats;
        out_.byte(flags);
        if ((flags & kTimeMask) == kTimeMicros) {
            // lastMicros_ skips over raw records: after 16000, a raw time and 17000, the third
            // record stores 1000. readFrames keeps its own copy by the same rule.
            out_.zigzag(*micros - lastMicros_);
            lastMicros_ = *micros;
        } else if ((flags & kTimeMask) == kTimeRaw) {
            out_.f64(deltaTime);
        }
        lastTime_ = deltaTime;
        if (repeats) out_.varint(repeats);
        if (events) {
            out_.varint(events->size());
            // context_ lives as long as the writer, so names and positions from earlier frames
            // shorten later ones.
            for (const InputEvent& e : *events) writeEvent(out_, context_, e);
        }
    }

    Writer out_;
    EventContext context_;
    double lastTime_ = 0.0;
    std::int64_t lastMicros_ = 0;
    std::size_t run_ = 0;  ///< empty frames of `runTime_` not yet written
    double runTime_ = 0.0;
    std::size_t count_ = 0;
};

ReplayFrameWriter::ReplayFrameWriter() : records_(std::make_unique<Records>()) {}
// Defaulted here, where Records is a complete type, as unique_ptr needs in order to delete it.
ReplayFrameWriter::~ReplayFrameWriter() = default;
void ReplayFrameWriter::add(double deltaTime, const std::vector<InputEvent>& events) {
    records_->add(deltaTime, events);
}
std::size_t ReplayFrameWriter::count() const { return records_->count_; }

namespace {

std::vector<ReplayFrame> readFrames(Reader& r) {
    std::vector<ReplayFrame> frames;
    std::uint64_t total = r.varint();
    if (total > kMaxReplayFrames) {
        r.fail(fmt::format("it claims {} frames, more than any game", total));
        return frames;
    }
    // The total is only a claim so far, so the first reservation stops at 65536 frames and the
    // vector grows from there if they really come.
    frames.reserve(std::min<std::size_t>(std::size_t(total), 1 << 16));
    EventContext context;
    std::size_t events = 0, focusMoves = 0;
    double lastTime = 0.0;
    std::int64_t lastMicros = 0;
    while (frames.size() < total && r.ok()) {
        std::uint8_t flags = r.byte();
        if ((flags & ~kFlagMask) || (flags & kTimeMask) > kTimeRaw ||
            ((flags & kHasEvents) && (flags & kRepeats))) {
            r.fail("a frame is of no known kind");
            break;
        }
        ReplayFrame f;
        // Stands when the flags say kTimeSame; before the first record it is 0, like the writer's
        // lastTime_.
        f.deltaTime = lastTime;
        if ((flags & kTimeMask) == kTimeMicros) {
            lastMicros += r.zigzag();
            f.deltaTime = double(lastMicros) / 1e6;
        } else if ((flags & kTimeMask) == kTimeRaw) {
            f.deltaTime = r.f64();
        }
        if (!std::isfinite(f.deltaTime) || f.deltaTime < 0.0) r.fail("a frame time is not a time");
        if (f.deltaTime > Time::kLongestFrame) r.fail("a frame lasts longer than any");
        lastTime = f.deltaTime;
        std::uint64_t repeats = (flags & kRepeats) ? r.varint() : 0;
        // The loop condition keeps frames.size() below total, so the subtraction cannot wrap. With
        // 10 claimed and 6 read, this record is the seventh and may repeat 3 times. Without this
        // test a few bytes could ask for any number of frames.
        if (repeats > total - frames.size() - 1) {
            r.fail("it has more frames than it claims");
            break;
        }
        if (flags & kHasEvents) {
            std::size_t n = r.count("events");
            if (n > kMaxFrameEvents) r.fail("a frame holds more input than devices write in one");
            events += n;
            if (events > kMaxReplayEvents) r.fail("it holds more input than any game");
            // Reserved only once n has passed the limits above.
            if (r.ok()) f.events.reserve(n);
            for (std::size_t i = 0; i < n && r.ok(); ++i) {
                f.events.push_back(readEvent(r, context));
                // Counted with the same movesFocus the recorder uses, so both sides reach the
                // limit at the same event.
                if (movesFocus(f.events.back()) && ++focusMoves > kMaxReplayFocusMoves)
                    r.fail("it moves the controls' focus more often than any game");
            }
        }
        frames.push_back(f);
        for (std::uint64_t k = 0; k < repeats; ++k) frames.push_back(f);
    }
    return frames;
}

// One hash per full interval plus one for the end, so a replay without frames has 1, and one of
// exactly two intervals has 3.
std::size_t checkpointCount(std::size_t frames) { return frames / kReplayCheckpointFrames + 1; }

}  // namespace

// Shared by the recorder's limit and the decoder's, so a change here also changes which existing
// files are accepted.
bool movesFocus(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::Navigate) return true;
    if (event.kind != InputEvent::Kind::EditKey) return false;
    switch (event.editKey) {
        case EditKey::Tab:
        case EditKey::BackTab:
        case EditKey::Enter:
        case EditKey::Escape:
            return true;
        default:
            return false;
    }
}

// ---- the file -----------------------------------------------------------------------------

std::string assembleReplay(const std::map<std::string, std::string>& header,
                           const ReplayStart& start, ReplayFrameWriter& frames,
                           const std::vector<std::uint64_t>& checkpoints,
                           const std::map<std::string, std::string>& outcome) {
    Writer w;
    // The order of these sections is the file layout; decodeReplay reads them in the same
    // sequence.
    w.out.append(kMagic);
    w.varint(kReplayFormatVersion);
    w.entries(header);
    writeStart(w, start);
    frames.records_->writeTo(w);
    w.varint(checkpoints.size());
    for (std::uint64_t h : checkpoints) w.u64(h);
    w.entries(outcome);
    // Computed before its own bytes are appended, so it covers everything from the magic to the
    // outcome.
    w.u64(checksum(w.out));
    // A member is not moved implicitly on return, so without std::move the whole file would be
    // copied.
    return std::move(w.out);
}

std::string encodeReplay(const Replay& replay) {
    ReplayFrameWriter frames;
    // Goes through the recorder's frame writer, so there is just one encoding of frames to keep in
    // step with the reader.
    for (const ReplayFrame& f : replay.frames) frames.add(f.deltaTime, f.events);
    return assembleReplay(replay.header, replay.start, frames, replay.checkpoints, replay.outcome);
}

std::optional<Replay> decodeReplay(std::string_view bytes, std::string* error) {
    auto refuse = [&](const std::string& why) -> std::optional<Replay> {
        // The caller may pass no error string and learn only that decoding failed.
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic)
        return refuse("it is not a replay file");
    if (bytes.size() > kMaxReplayBytes)
        return refuse(fmt::format("it is larger than any replay ({} bytes)", bytes.size()));
    // The least a file can hold is the magic, a one-byte version and the checksum. The substr
    // calls below depend on this, as a shorter size would wrap in the subtraction.
    if (bytes.size() < kMagic.size() + 1 + kChecksumBytes)
        return refuse("it is damaged: it ends early");
    // The checksum closes every layout version, so damage is told from a version
    // this game does not know.
    std::string_view body = bytes.substr(0, bytes.size() - kChecksumBytes);
    // A reader of its own for the last 8 bytes, so the main one ends where the body does.
    Reader tail(bytes.substr(body.size()));
    if (tail.u64() != checksum(body))
        return refuse("it is damaged: its checksum does not match (cut short or changed)");
    Reader r(body.substr(kMagic.size()));
    std::uint64_t version = r.varint();
    if (r.ok() && version != kReplayFormatVersion)
        return refuse(fmt::format("it has layout version {}; this game reads version {}", version,
                                  kReplayFormatVersion));
    Replay replay;
    replay.header = r.entries();
    replay.start = readStart(r);
    replay.frames = readFrames(r);
    std::size_t checkpoints = r.count("checkpoints");
    // Ties the hashes to the frames just read, because playback finds a checkpoint by its frame
    // number.
    if (r.ok() && checkpoints != checkpointCount(replay.frames.size()))
        r.fail(
            fmt::format("it has {} state hashes for {} frames", checkpoints, replay.frames.size()));
    for (std::size_t i = 0; i < checkpoints && r.ok(); ++i) replay.checkpoints.push_back(r.u64());
    replay.outcome = r.entries();
    // Every section has been read, so leftover bytes mean the content does not fit this layout.
    if (r.ok() && !r.atEnd()) r.fail("it has bytes past its end");
    // The one place where parsing errors are looked at: the reader kept the first of them, and the
    // partly filled replay is dropped.
    if (!r.ok()) return refuse("it is damaged: " + r.error());
    return replay;
}

}  // namespace engine
