/*
 * Turns the text of a script into checked commands and plays them against a World one frame at a
 * time. parseScript finds each line's verb in the table of verbs(), reads the words or the object
 * path after it and runs the verb's check, so the methods that carry commands out use args, path
 * and rest without testing them again. advance() runs commands until one leaves a wait in wait_,
 * then asks its caller for frames until that wait is over; run() is such a caller, with headless
 * frames. The first command that fails ends the run, with its file and line written to the error
 * stream.
 */
#include "app/script.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>

#include "platform/core/value.h"
#include "platform/net/http.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"

namespace app {

namespace {

// The carriage return is cut too, so a script with Windows line ends reads the same. A text of
// nothing but blanks comes back empty.
std::string trim(std::string_view s) {
    std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r");
    return std::string(s.substr(a, b - a + 1));
}

// Reads one word: bare up to a blank, or in double quotes with backslash escapes.
bool readWord(std::string_view line, std::size_t& pos, std::string& word, bool& quoted,
              std::string& error) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    word.clear();
    quoted = false;
    // The end of the line returns false with `error` untouched, while a malformed word is meant to
    // leave its reason there. Callers have to look at `error` to tell the two apart.
    if (pos >= line.size()) return false;
    // A quote counts only as the first character of a word; further on it is an ordinary
    // character, so ab"c is one bare word.
    if (line[pos] != '"') {
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') word += line[pos++];
        return true;
    }
    quoted = true;
    // The slice handed to parseValue must hold both quotes, so the start is kept before the
    // opening one is stepped over.
    std::size_t start = pos;
    ++pos;
    bool escaped = false;
    while (pos < line.size()) {
        char c = line[pos++];
        // The character after a backslash is skipped unread, so \" does not end the text. This
        // loop only looks for the closing quote; parseValue turns the escapes into characters.
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\')
            escaped = true;
        else if (c == '"') {
            auto v = engine::parseValue(line.substr(start, pos - start), &error);
            if (!v || !v->text()) return false;
            word = *v->text();
            // `pos` now stands just behind the closing quote, where readObjectPath goes on to read
            // a suffix such as .Button.label.
            return true;
        }
    }
    error = "text without its closing double quote";
    return false;
}

// Empty parts are kept: "a..b" gives "a", "" and "b", which lets readObjectPath refuse a doubled
// dot. An empty string gives one empty part, not none.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        // Without a further separator `at` is npos, and the huge length that results is cut by
        // substr to the end of the string, which yields the last part.
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// Numbers go through the same parser as field values. `out` stays as it was if the text is no
// number, but it is already overwritten when a number is refused for not being finite.
bool parseNumber(const std::string& text, double& out) {
    auto v = engine::parseValue(text);
    if (!v || !v->number()) return false;
    out = *v->number();
    return std::isfinite(out);
}

bool isNumber(const std::string& text) {
    double n;
    return parseNumber(text, n);
}

const std::pair<const char*, engine::TouchPhase> kTouchPhases[] = {
    {"began", engine::TouchPhase::Began},
    {"moved", engine::TouchPhase::Moved},
    {"stationary", engine::TouchPhase::Stationary},
    {"ended", engine::TouchPhase::Ended},
    {"canceled", engine::TouchPhase::Canceled}};

const engine::TouchPhase* touchPhase(const std::string& name) {
    // Bound by reference, so the address returned points into the static table and outlives the
    // loop; with a copy it would dangle.
    for (const auto& [phaseName, phase] : kTouchPhases)
        if (name == phaseName) return &phase;
    return nullptr;
}

// The keys and controller buttons that move through the screens' controls.
const std::pair<const char*, engine::EditKey> kScreenKeys[] = {
    {"Tab", engine::EditKey::Tab},
    {"Shift+Tab", engine::EditKey::BackTab},
    {"Enter", engine::EditKey::Enter},
    {"Escape", engine::EditKey::Escape}};
const std::pair<const char*, engine::NavKey> kPadButtons[] = {
    {"up", engine::NavKey::Up},     {"down", engine::NavKey::Down},
    {"left", engine::NavKey::Left}, {"right", engine::NavKey::Right},
    {"a", engine::NavKey::Press},   {"b", engine::NavKey::Back}};

// Null means the name is not in the table. press() and pad() dereference the result without a
// test, because checkScreenKey and checkPadButton made the same lookup when the script was read;
// each pair must keep using the same table.
template <class Key, std::size_t N>
const Key* named(const std::pair<const char*, Key> (&table)[N], const std::string& name) {
    for (const auto& [keyName, key] : table)
        if (name == keyName) return &key;
    return nullptr;
}

// ---- how each command's words are checked ---------------------------------------------
// Each returns why the command is malformed, or "".

std::string checkFrames(ScriptCommand& c) {
    // The number serves only for the test here; frames() parses the word again. 0 passes and runs
    // no frame, 2.5 is refused.
    double n;
    if (c.args.size() != 1 || !parseNumber(c.args[0], n) || n < 0 || n != std::floor(n))
        return "frames needs a whole number";
    return {};
}

std::string checkSeconds(ScriptCommand& c) {
    double n;
    if (c.args.size() != 1 || !parseNumber(c.args[0], n) || n < 0) return "seconds needs a number";
    return {};
}

// A timeout of 0 is refused. Whether the scene exists is not asked: an unknown name passes here
// and shows up as a timeout when the command runs.
std::string checkUntil(ScriptCommand& c) {
    double n;
    auto count = c.args.size();
    if (count < 1 || count > 2 || (count == 2 && (!parseNumber(c.args[1], n) || n <= 0)))
        return "until needs a scene name and an optional timeout in seconds";
    return {};
}

std::string checkSettle(ScriptCommand& c) {
    double n;
    auto count = c.args.size();
    if (count > 1 || (count == 1 && (!parseNumber(c.args[0], n) || n <= 0)))
        return "settle takes an optional timeout in seconds";
    return {};
}

// Shared by several verbs, hence the verb in the message. A name with blanks has to be quoted, or
// it counts as two words.
std::string checkOneName(ScriptCommand& c) {
    return c.args.size() == 1 ? std::string() : c.verb + " needs one name";
}

// Unlike the other checks, this one changes the command: expectLog searches for whatever is left
// in `rest`. A bare text is taken from `rest`, not from the words, so the blanks inside it are
// kept as written.
std::string checkLogText(ScriptCommand& c) {
    if (c.rest.empty()) return "expect-log needs a text";
    // A text in double quotes is taken unquoted; a bare one as it stands.
    if (c.rest[0] == '"') {
        if (c.args.size() != 1) return "expect-log takes one text";
        c.rest = c.args[0];
    }
    return {};
}

std::string checkAxis(ScriptCommand& c) {
    if (c.args.size() != 2 || !isNumber(c.args[1])) return "axis needs a name and a value";
    return {};
}

// button() and key() compare with "down" alone, so this check is what makes every other value mean
// "up".
std::string checkUpDown(ScriptCommand& c) {
    if (c.args.size() != 2 || (c.args[1] != "down" && c.args[1] != "up"))
        return c.verb + " needs a name and down or up";
    return {};
}

std::string checkTouch(ScriptCommand& c) {
    if (c.args.size() != 4 || !isNumber(c.args[0]) || !isNumber(c.args[1]) ||
        !isNumber(c.args[2]) || !touchPhase(c.args[3]))
        return "touch needs ID X Y and began, moved, stationary, ended or canceled";
    return {};
}

std::string checkScreenKey(ScriptCommand& c) {
    if (c.args.size() != 1 || !named(kScreenKeys, c.args[0]))
        return "press needs Tab, Shift+Tab, Enter or Escape";
    return {};
}

std::string checkPadButton(ScriptCommand& c) {
    if (c.args.size() != 1 || !named(kPadButtons, c.args[0]))
        return "pad needs up, down, left, right, a or b";
    return {};
}

std::string checkNothing(ScriptCommand& c) {
    return c.args.empty() ? std::string() : c.verb + " takes nothing";
}

std::string checkNothingAfterObject(ScriptCommand& c) {
    return c.rest.empty() ? std::string() : "unexpected text after the object: " + c.rest;
}

// An empty text can still be typed: written as two double quotes it leaves `rest` with two
// characters, and type() unquotes it.
std::string checkText(ScriptCommand& c) {
    return c.rest.empty() ? c.verb + " needs a value" : std::string();
}

// Verbs on an object get no args from the parser, so their value is read from `rest`.
std::string checkNumber(ScriptCommand& c) {
    if (c.rest.empty()) return c.verb + " needs a value";
    if (!isNumber(c.rest)) return "expected a number";
    return {};
}

// Two parts exactly, because behaviour() reads path[0] and field() reads path[1]. Parsing the
// value here reports a bad one before anything runs, and lets set, expect and waitFor dereference
// the result of the same parse.
std::string checkFieldValue(ScriptCommand& c) {
    if (c.path.size() != 2) return c.verb + " needs OBJECT.Behaviour.field";
    std::string why;
    if (!engine::parseValue(c.rest, &why)) return "bad value: " + why;
    return {};
}

std::string checkMethod(ScriptCommand& c) {
    if (c.path.size() != 2) return "call needs OBJECT.Behaviour.method";
    return checkNothingAfterObject(c);
}

// No part prints the object, one the behaviour, two the field. print() tells them apart by the
// size of `path`.
std::string checkPrint(ScriptCommand& c) {
    if (c.path.size() > 2) return "print takes OBJECT[.Behaviour[.field]]";
    return checkNothingAfterObject(c);
}

const ScriptVerb* findVerb(const std::string& name) {
    for (const ScriptVerb& verb : ScriptDriver::verbs())
        if (name == verb.name) return &verb;
    return nullptr;
}

// Reads OBJECT[.part...] into `c`; returns why it cannot, or "".
std::string readObjectPath(const std::string& line, std::size_t& pos, ScriptCommand& c) {
    std::string word, why;
    bool quoted;
    // No reason given means the line ended before an object; a badly quoted name brings its own
    // reason.
    if (!readWord(line, pos, word, quoted, why))
        return why.empty() ? c.verb + " needs an object" : why;
    std::string suffix;
    // Quotes let a name hold blanks and dots. "Door 1.2".Lock.open gives the object Door 1.2, the
    // suffix .Lock.open and, once the first dot is erased, the path Lock, open.
    if (quoted) {
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') suffix += line[pos++];
        c.object = word;
        if (!suffix.empty() && suffix[0] != '.') return "expected '.' after the quoted object name";
        if (!suffix.empty()) suffix.erase(0, 1);
    } else {
        // A bare name ends at its first dot: Player.Health.value gives the object Player and the
        // path Health, value. Without a dot, substr takes the whole word.
        auto dot = word.find('.');
        c.object = word.substr(0, dot);
        if (dot != std::string::npos) suffix = word.substr(dot + 1);
    }
    // The test matters: splitting an empty suffix would give one empty part, and a plain object
    // name would be refused below.
    if (!suffix.empty()) c.path = split(suffix, '.');
    for (auto& part : c.path)
        if (part.empty()) return "empty part in '" + suffix + "'";
    return {};
}

}  // namespace

// The one list of commands, used by the parser, the driver and the help. Each row holds the name,
// usage, help, whether an object path follows, the check and the method. With true the parser
// fills `object` and `path` and leaves `args` empty; with false it fills `args`. expect-shown and
// expect-hidden take false, so a dot in their object's name does not split it.
const std::vector<ScriptVerb>& ScriptDriver::verbs() {
    using D = ScriptDriver;
    // Built on the first call and kept until the program ends, so the pointers findVerb returns
    // stay valid.
    static const std::vector<ScriptVerb> table = {
        {"frames", "frames N", "run N frames", false, checkFrames, &D::frames},
        {"seconds", "seconds S", "run frames for S seconds of unscaled time", false, checkSeconds,
         &D::seconds},
        {"until", "until SCENE [TIMEOUT_S]",
         "run frames until SCENE is active; gives up after TIMEOUT_S (default 30) seconds of "
         "game time and of real time, so requests to a server have time to finish",
         false, checkUntil, &D::until},
        {"wait-for", "wait-for OBJECT.Behaviour.field VALUE",
         "run frames until the field holds VALUE; gives up after 30 s of game time and of real "
         "time",
         true, checkFieldValue, &D::waitFor},
        {"settle", "settle [TIMEOUT_S]",
         "run frames until no request to a server is in flight, then three more (default "
         "timeout 30 s of real time)",
         false, checkSettle, &D::settle},
        {"scene", "scene NAME", "load a scene at once", false, checkOneName, &D::scene},
        {"click", "click OBJECT", "press the button on OBJECT: its bound method runs", true,
         checkNothingAfterObject, &D::click},
        {"type", "type OBJECT TEXT", "set the text of the input field on OBJECT", true, checkText,
         &D::type},
        {"select", "select OBJECT INDEX", "choose an entry of the choice list on OBJECT", true,
         checkNumber, &D::select},
        {"slide", "slide OBJECT VALUE", "move the slider on OBJECT", true, checkNumber, &D::slide},
        {"axis", "axis NAME VALUE", "hold an input axis at VALUE", false, checkAxis, &D::axis},
        {"button", "button NAME down|up", "press or release an input button", false, checkUpDown,
         &D::button},
        {"key", "key NAME down|up",
         "press or release a key by its place (A, Space, Left, Keypad 4), as at the window", false,
         checkUpDown, &D::key},
        {"touch", "touch ID X Y PHASE",
         "a touch at screen pixel X, Y (PHASE: began, moved, stationary, ended or canceled)", false,
         checkTouch, &D::touch},
        {"press", "press Tab|Shift+Tab|Enter|Escape",
         "a key that moves the focus through a screen's controls, presses or goes back", false,
         checkScreenKey, &D::press},
        {"pad", "pad up|down|left|right|a|b",
         "a controller button on a screen: the d-pad moves the focus, A presses, B goes back",
         false, checkPadButton, &D::pad},
        {"set", "set OBJECT.Behaviour.field VALUE", "write a public field", true, checkFieldValue,
         &D::set},
        {"call", "call OBJECT.Behaviour.method", "call a public method", true, checkMethod,
         &D::call},
        {"expect", "expect OBJECT.Behaviour.field VALUE", "fail unless the field holds VALUE", true,
         checkFieldValue, &D::expect},
        {"expect-scene", "expect-scene NAME", "fail unless NAME is the active scene", false,
         checkOneName, &D::expectScene},
        {"expect-shown", "expect-shown OBJECT", "fail unless an object of that name is shown",
         false, checkOneName, &D::expectShown},
        {"expect-hidden", "expect-hidden OBJECT", "fail while an object of that name is shown",
         false, checkOneName, &D::expectHidden},
        {"expect-log", "expect-log TEXT", "fail unless a log line so far contains TEXT", false,
         checkLogText, &D::expectLog},
        {"print", "print OBJECT[.Behaviour[.field]]", "print an object, a behaviour or a field",
         true, checkPrint, &D::print},
        {"screenshot", "screenshot FILE", "write a PNG of the current frame", false, checkOneName,
         &D::screenshot},
        {"quit", "quit", "end the run", false, checkNothing, &D::quit},
    };
    return table;
}

// Lists the commands in the order of the table. Usages are padded to the longest one plus two
// blanks: if that has 10 characters, a usage of 4 gets 8 blanks, and both help texts start in the
// same column.
std::string scriptHelp() {
    std::size_t width = 0;
    for (const ScriptVerb& verb : ScriptDriver::verbs())
        width = std::max(width, std::string_view(verb.usage).size());
    std::string text;
    for (const ScriptVerb& verb : ScriptDriver::verbs()) {
        std::string usage = verb.usage;
        text += "  " + usage + std::string(width + 2 - usage.size(), ' ') + verb.help + "\n";
    }
    return text;
}

// Stops at the first malformed line and returns nothing, so a script is taken whole or not at all.
// A text without commands gives an empty list, which is no error.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text,
                                                      const std::string& fileName,
                                                      std::string* error) {
    std::vector<ScriptCommand> commands;
    int lineNumber = 0;
    std::size_t start = 0;
    // `start` may equal the size, for the empty line after a final newline. Past the last line it
    // is set to size + 1, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view raw = std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
        // Captures by reference, so it names the line being read. `error` may be null.
        auto bad = [&](const std::string& why) -> std::optional<std::vector<ScriptCommand>> {
            if (error) *error = fileName + ":" + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        // Comments start with # outside quotes.
        std::string line;
        bool inQuotes = false, escaped = false;
        for (char c : raw) {
            if (!inQuotes && c == '#') break;
            if (inQuotes && !escaped && c == '"')
                inQuotes = false;
            else if (!inQuotes && c == '"')
                inQuotes = true;
            // A backslash that is itself escaped does not escape what follows: in "a\\" the second
            // backslash clears the flag, and the last quote closes the text.
            escaped = inQuotes && !escaped && c == '\\';
            line += c;
        }
        line = trim(line);
        // Blank lines and lines of comment alone are dropped, but were counted above, so the
        // numbers in messages match the file.
        if (line.empty()) continue;

        ScriptCommand c;
        c.line = lineNumber;
        std::size_t pos = 0;
        std::string word, why;
        bool quoted;
        // The result can be ignored: the line is not empty, and a verb with broken quotes leaves
        // c.verb empty, which findVerb does not find.
        readWord(line, pos, c.verb, quoted, why);
        const ScriptVerb* verb = findVerb(c.verb);
        if (!verb) return bad("unknown command '" + c.verb + "'");
        if (verb->onObject) {
            if (std::string wrong = readObjectPath(line, pos, c); !wrong.empty()) return bad(wrong);
            c.rest = trim(std::string_view(line).substr(pos));
        } else {
            // `rest` keeps the text as written for expect-log, next to the separate words. The
            // words are read with a position of their own.
            c.rest = trim(std::string_view(line).substr(pos));
            std::size_t wordsPos = pos;
            while (readWord(line, wordsPos, word, quoted, why)) c.args.push_back(word);
            // The loop above ends both at the end of the line and at a malformed word; only the
            // reason tells which.
            if (!why.empty()) return bad(why);
        }
        // Last, because checks read args, path and rest. From here on, a command in the list is
        // one that passed its check.
        if (std::string wrong = verb->check(c); !wrong.empty()) return bad(wrong);
        commands.push_back(std::move(c));
    }
    return commands;
}

ScriptDriver::ScriptDriver(engine::World& world, std::vector<ScriptCommand> commands,
                           std::string fileName, std::ostream& out, std::ostream& err)
    : world_(world),
      keyboard_(world.input(), kScriptSource),
      commands_(std::move(commands)),
      fileName_(std::move(fileName)),
      out_(out),
      err_(err) {}

void ScriptDriver::frame() { world_.runFrame(kHeadlessFrameTime); }

// Returns false in every case, so a command can report and fail in one return statement.
bool ScriptDriver::fail(const ScriptCommand& c, const std::string& message) {
    err_ << fileName_ << ":" << c.line << ": " << message << std::endl;
    return false;
}

engine::GameObject* ScriptDriver::object(const ScriptCommand& c) {
    engine::GameObject* o = world_.find(c.object);
    if (!o)
        fail(c, "no active object named " + engine::quote(c.object) + " in scene " +
                    engine::quote(world_.activeSceneName()));
    return o;
}

// Null means the failure has already been reported, either here or by object(), so callers just
// return false.
template <class T>
T* ScriptDriver::control(const ScriptCommand& c, const char* what) {
    engine::GameObject* o = object(c);
    if (!o) return nullptr;
    T* found = o->getComponent<T>();
    if (!found) fail(c, engine::quote(o->name()) + " has no " + what);
    return found;
}

// Needs at least one part in `path`; the checks, and print() by handling an empty path first, see
// to that. The message lists the components the object does have, to help with a misspelt name.
engine::Component* ScriptDriver::behaviour(const ScriptCommand& c) {
    engine::GameObject* o = object(c);
    if (!o) return nullptr;
    engine::Component* b = o->componentNamed(c.path[0]);
    if (!b) {
        std::string have;
        for (auto& comp : o->components()) have += (have.empty() ? "" : ", ") + comp->type().name;
        fail(c, engine::quote(o->name()) + " has no " + c.path[0] + " (it has: " + have + ")");
    }
    return b;
}

const engine::FieldInfo* ScriptDriver::field(const ScriptCommand& c, engine::Component& b) {
    const engine::FieldInfo* f = b.type().field(c.path[1]);
    if (!f) fail(c, b.type().name + " has no public field " + c.path[1]);
    return f;
}

// The result is the exit status of a scripted run. `break` leaves only the switch, so the loop
// goes on until the script is done or has failed.
int ScriptDriver::run() {
    for (;;) switch (advance()) {
            case ScriptStep::Frame:
                frame();
                break;
            case ScriptStep::Done:
                return 0;
            case ScriptStep::Failed:
                return 1;
        }
}

// Runs as many commands as it can without a frame. After Frame the caller must run one frame and
// call again. For "axis", "button", "frames 2" the first call carries out all three and returns
// Frame, the second returns Frame again, and the third ends the wait and goes on to the next
// command.
ScriptStep ScriptDriver::advance() {
    for (;;) {
        if (wait_) {
            const Wait state = wait_();
            if (state == Wait::Frame) return ScriptStep::Frame;
            // Cleared before going on, or the finished wait would be asked again and no further
            // command would start.
            wait_ = nullptr;
            if (state == Wait::Failed) return ScriptStep::Failed;
            if (quit_ || world_.quitRequested()) return ScriptStep::Done;
            continue;
        }
        if (next_ >= commands_.size()) return ScriptStep::Done;
        // A reference into commands_, which waits go on holding after this call; the list must not
        // change while the script runs.
        const ScriptCommand& c = commands_[next_++];
        // The parser let only commands of the table through.
        const ScriptVerb* verb = findVerb(c.verb);
        if (!verb || !(this->*verb->run)(c)) return ScriptStep::Failed;
        // With a wait pending, a quit is left for the wait to judge first: an until whose scene
        // has not come then fails, where returning here would count as success.
        if (!wait_ && (quit_ || world_.quitRequested())) return ScriptStep::Done;
    }
}

// ---- what each command does -----------------------------------------------------------

bool ScriptDriver::runFrames(const ScriptCommand&, long frames) {
    // The count lives in the lambda and drops before each frame: 2 gives Frame, Frame, Over, and 0
    // gives Over at once. A quit cuts the wait short without failing it.
    wait_ = [this, left = frames]() mutable {
        if (left <= 0 || world_.quitRequested()) return Wait::Over;
        --left;
        return Wait::Frame;
    };
    return true;
}

bool ScriptDriver::frames(const ScriptCommand& c) {
    double n = 0;
    parseNumber(c.args[0], n);
    return runFrames(c, long(n));
}

// Rounds up to whole frames. The small amount taken off absorbs rounding in the division: a
// quotient of 30.0000001 gives 30 frames, not 31, while 30.5 still gives 31.
bool ScriptDriver::seconds(const ScriptCommand& c) {
    double n = 0;
    parseNumber(c.args[0], n);
    return runFrames(c, long(std::ceil(n / kHeadlessFrameTime - 1e-6)));
}

// Waits for done() to hold, and calls failure() only on giving up, so its message shows the state
// at that moment. The condition is tested before the first frame, so one that holds already costs
// none.
bool ScriptDriver::runUntil(const ScriptCommand& c, double timeout, std::function<bool()> done,
                            std::function<std::string()> failure) {
    // The timeout holds in game time and in real time: headless frames run faster
    // than the clock, while a server answers in real time.
    const long limit = long(std::ceil(timeout / kHeadlessFrameTime));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    wait_ = [this, &c, limit, deadline, done = std::move(done), failure = std::move(failure),
             ran = 0L]() mutable {
        // Joined by "or", so the wait gives up only when both limits are used up: if 60 frames
        // take 0.1 s against a timeout of 2 s, frames run on until the 2 s have passed.
        if ((ran < limit || std::chrono::steady_clock::now() < deadline) && !done() &&
            !world_.quitRequested()) {
            ++ran;
            return Wait::Frame;
        }
        // Asked again, because the test above skips done() once both limits have passed; a
        // condition met by the last frame still counts.
        if (done()) return Wait::Over;
        fail(c, failure());
        return Wait::Failed;
    };
    return true;
}

bool ScriptDriver::until(const ScriptCommand& c) {
    double timeout = 30.0;
    if (c.args.size() == 2) parseNumber(c.args[1], timeout);
    return runUntil(
        c, timeout, [this, &c] { return world_.activeSceneName() == c.args[0]; },
        [this, &c] {
            return "until: expected scene " + engine::quote(c.args[0]) + " within " +
                   c.args.back() + " s, found " + engine::quote(world_.activeSceneName());
        });
}

bool ScriptDriver::waitFor(const ScriptCommand& c) {
    // The object, its behaviour and the field must be there now; only the value
    // may take its time.
    engine::Component* b = behaviour(c);
    const engine::FieldInfo* f = b ? field(c, *b) : nullptr;
    // behaviour() or field() has already reported what is missing.
    if (!f) return false;
    // Looked up afresh on every frame: a scene load may replace the object.
    auto current = [this, &c]() -> std::optional<engine::Value> {
        // Uses find, not object(), which would print an error on each frame the object is away. An
        // object missing for a while just does not match yet.
        engine::GameObject* o = world_.find(c.object);
        engine::Component* now = o ? o->componentNamed(c.path[0]) : nullptr;
        const engine::FieldInfo* info = now ? now->type().field(c.path[1]) : nullptr;
        if (!info) return std::nullopt;
        return info->get(*now);
    };
    const engine::Value wanted = *engine::parseValue(c.rest);
    return runUntil(
        c, 30.0,
        [current, wanted] {
            auto value = current();
            return value && engine::valuesMatch(*value, wanted);
        },
        [&c, current, wanted] {
            auto value = current();
            return "wait-for: expected " + c.object + "." + c.path[0] + "." + c.path[1] +
                   " to be " + engine::formatValue(wanted) + " within 30 s, found " +
                   (value ? engine::formatValue(*value) : std::string("no such object"));
        });
}

bool ScriptDriver::settle(const ScriptCommand& c) {
    // Requests finish in real time; run frames until none is in flight, then a
    // few more, so the routines that waited for them have gone on.
    double timeout = 30.0;
    if (!c.args.empty()) parseNumber(c.args[0], timeout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    // Null is treated as having no request in flight.
    engine::Http* http = engine::Http::instance();
    enum class Phase { First, InFlight, After };
    wait_ = [this, &c, timeout, deadline, http, phase = Phase::First, after = 0]() mutable {
        // A quit ends this wait without failure, unlike the waits made by runUntil.
        if (world_.quitRequested()) return Wait::Over;
        switch (phase) {
            case Phase::First:
                // One frame runs before the count is first looked at, so a request that starts in
                // the frame after the previous command is waited for.
                phase = Phase::InFlight;
                return Wait::Frame;
            case Phase::InFlight:
                if (http && http->inFlight() > 0) {
                    if (std::chrono::steady_clock::now() < deadline) return Wait::Frame;
                    fail(c, "settle: requests still in flight after " +
                                std::to_string(int(timeout)) + " s");
                    return Wait::Failed;
                }
                phase = Phase::After;
                [[fallthrough]];
            case Phase::After:
                // With nothing in flight, settle takes four frames: the first one and these three.
                // Requests that start during the three are not waited for.
                if (after == 3) return Wait::Over;
                ++after;
                return Wait::Frame;
        }
        return Wait::Over;
    };
    return true;
}

bool ScriptDriver::scene(const ScriptCommand& c) {
    if (!world_.hasScene(c.args[0])) return fail(c, "no scene named " + engine::quote(c.args[0]));
    world_.switchSceneNow(c.args[0]);
    return true;
}

bool ScriptDriver::expectScene(const ScriptCommand& c) {
    if (world_.activeSceneName() == c.args[0]) return true;
    return fail(c, "expected scene " + engine::quote(c.args[0]) + ", found " +
                       engine::quote(world_.activeSceneName()));
}

// Looks at the log once and does not wait. The last line is shown as a hint; an empty log has
// none, so that case is handled apart.
bool ScriptDriver::expectLog(const ScriptCommand& c) {
    if (world_.log().contains(c.rest)) return true;
    return fail(
        c, "expected a log line containing " + engine::quote(c.rest) + ", found none (last line: " +
               engine::quote(world_.log().lines().empty() ? "" : world_.log().lines().back()) +
               ")");
}

// Sets the input and runs no frame; the game gets its next frame from a later command. The same
// holds for button, key and touch, so a down followed directly by an up has no frame in between.
bool ScriptDriver::axis(const ScriptCommand& c) {
    double n = 0;
    parseNumber(c.args[1], n);
    world_.input().setAxis(c.args[0], float(n), kScriptSource);
    return true;
}

bool ScriptDriver::button(const ScriptCommand& c) {
    world_.input().setButton(c.args[0], c.args[1] == "down", kScriptSource);
    return true;
}

bool ScriptDriver::key(const ScriptCommand& c) {
    keyboard_.press(c.args[0], c.args[1] == "down");
    return true;
}

bool ScriptDriver::touch(const ScriptCommand& c) {
    double id, x, y;
    parseNumber(c.args[0], id);
    parseNumber(c.args[1], x);
    parseNumber(c.args[2], y);
    if (const engine::TouchPhase* phase = touchPhase(c.args[3]))
        world_.input().touch(int(id), {float(x), float(y)}, *phase);
    return true;
}

bool ScriptDriver::press(const ScriptCommand& c) {
    world_.canvas().editKey(*named(kScreenKeys, c.args[0]));
    return true;
}

bool ScriptDriver::pad(const ScriptCommand& c) {
    world_.canvas().navigate(*named(kPadButtons, c.args[0]));
    return true;
}

bool ScriptDriver::expectShown(const ScriptCommand& c) {
    if (world_.find(c.args[0])) return true;
    return fail(c, "expected " + engine::quote(c.args[0]) + " to be shown in scene " +
                       engine::quote(world_.activeSceneName()) + ", found none");
}

bool ScriptDriver::expectHidden(const ScriptCommand& c) {
    if (!world_.find(c.args[0])) return true;
    return fail(c, "expected " + engine::quote(c.args[0]) + " to be hidden, found it shown");
}

bool ScriptDriver::screenshot(const ScriptCommand& c) {
    // The drawing side sets this callback, so a run without one fails the command here. The
    // callback returns its reason as a text, empty on success.
    if (!world_.screenshot)
        return fail(c, "screenshot: this run has no drawing to take a picture of");
    std::string error = world_.screenshot(c.args[0]);
    return error.empty() ? true : fail(c, "screenshot: " + error);
}

// Leaves no wait, so advance() returns Done right after it: later commands are not run, and the
// script counts as passed.
bool ScriptDriver::quit(const ScriptCommand&) {
    quit_ = true;
    return true;
}

bool ScriptDriver::click(const ScriptCommand& c) {
    auto* button = control<engine::Button>(c, "button");
    if (!button) return false;
    std::string error = button->press();
    return error.empty() ? true : fail(c, error);
}

bool ScriptDriver::type(const ScriptCommand& c) {
    auto* field = control<engine::InputField>(c, "input field");
    if (!field) return false;
    // A bare text is used as it stands, blanks inside included: "type Name Ann Lee" sets Ann Lee.
    // Quotes are needed for blanks at either end, which the parser trims, and for a #, which would
    // start a comment.
    std::string text = c.rest;
    if (!text.empty() && text[0] == '"') {
        auto parsed = engine::parseValue(text);
        if (!parsed || !parsed->text()) return fail(c, "type needs a text");
        text = *parsed->text();
    }
    field->setText(text);
    return true;
}

bool ScriptDriver::select(const ScriptCommand& c) {
    auto* list = control<engine::Dropdown>(c, "choice list");
    if (!list) return false;
    double n = 0;
    parseNumber(c.rest, n);
    // A fraction is cut off before the choice is made: 1.7 chooses entry 1.
    if (!list->choose(int(n))) return fail(c, "choice " + c.rest + " is not in the list");
    return true;
}

bool ScriptDriver::slide(const ScriptCommand& c) {
    auto* slider = control<engine::Slider>(c, "slider");
    if (!slider) return false;
    double n = 0;
    parseNumber(c.rest, n);
    slider->setValue(float(n));
    return true;
}

bool ScriptDriver::print(const ScriptCommand& c) {
    // The object's own state, then its components and direct children; grandchildren are not
    // listed.
    if (c.path.empty()) {
        engine::GameObject* o = object(c);
        if (!o) return false;
        glm::vec3 p = o->transform().position();
        out_ << o->name() << " (tag " << engine::quote(o->tag) << ", "
             << (o->activeInHierarchy() ? "active" : "inactive") << ", at "
             << engine::formatValue(engine::Value(p)) << ")\n";
        for (auto& comp : o->components()) out_ << "  " << comp->type().name << "\n";
        for (auto* child : o->children())
            out_ << "  child " << engine::quote(child->name()) << "\n";
        return true;
    }
    engine::Component* b = behaviour(c);
    if (!b) return false;
    if (c.path.size() == 1) {
        for (const engine::FieldInfo* f : b->type().allFields())
            out_ << f->name << ": " << engine::formatValue(f->get(*b)) << "\n";
        return true;
    }
    const engine::FieldInfo* f = field(c, *b);
    if (!f) return false;
    // At once, for whoever watches the run from outside as it goes on.
    out_ << engine::formatValue(f->get(*b)) << std::endl;
    return true;
}

bool ScriptDriver::call(const ScriptCommand& c) {
    engine::Component* b = behaviour(c);
    if (!b) return false;
    const engine::MethodInfo* m = b->type().method(c.path[1]);
    if (!m) return fail(c, b->type().name + " has no public method " + c.path[1]);
    // The command succeeds once the method has been called; nothing here looks at how the call
    // went.
    world_.guarded(*b, c.path[1].c_str(), [&] { m->call(*b); });
    return true;
}

bool ScriptDriver::set(const ScriptCommand& c) {
    engine::Component* b = behaviour(c);
    const engine::FieldInfo* f = b ? field(c, *b) : nullptr;
    // One test covers both lookups, since `f` stays null without a behaviour, and whichever failed
    // has reported it.
    if (!f) return false;
    std::string error = f->set(*b, *engine::parseValue(c.rest));
    return error.empty() ? true : fail(c, "set " + c.path[1] + ": " + error);
}

// Compares once, at this moment, with the same valuesMatch that wait-for uses. A value that needs
// frames to arrive calls for wait-for instead.
bool ScriptDriver::expect(const ScriptCommand& c) {
    engine::Component* b = behaviour(c);
    const engine::FieldInfo* f = b ? field(c, *b) : nullptr;
    if (!f) return false;
    // Used below without a test, because checkFieldValue has parsed the same text.
    auto value = engine::parseValue(c.rest);
    engine::Value actual = f->get(*b);
    if (engine::valuesMatch(actual, *value)) return true;
    return fail(c, "expected " + c.object + "." + c.path[0] + "." + c.path[1] + " to be " +
                       engine::formatValue(*value) + ", found " + engine::formatValue(actual));
}

}  // namespace app
