#include "app/script.h"

#include <chrono>
#include <cmath>
#include <ostream>
#include <set>

#include "platform/http.h"
#include "platform/ui.h"
#include "platform/value.h"

namespace app {

namespace {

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
    if (pos >= line.size()) return false;
    if (line[pos] != '"') {
        while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') word += line[pos++];
        return true;
    }
    quoted = true;
    std::size_t start = pos;
    ++pos;
    bool escaped = false;
    while (pos < line.size()) {
        char c = line[pos++];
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
            return true;
        }
    }
    error = "text without its closing double quote";
    return false;
}

const std::set<std::string> kPathVerbs = {"click", "type", "select", "slide",
                                          "set",   "call", "expect", "print"};
const std::set<std::string> kKnownVerbs = {
    "frames", "seconds", "until",        "settle",     "scene", "click",      "type",
    "select", "slide",   "axis",         "button",     "key",   "touch",      "set",
    "call",   "expect",  "expect-scene", "expect-log", "print", "screenshot", "quit"};

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

bool parseNumber(const std::string& text, double& out) {
    auto v = engine::parseValue(text);
    if (!v || !v->number()) return false;
    out = *v->number();
    return std::isfinite(out);
}

}  // namespace

std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text,
                                                      const std::string& fileName,
                                                      std::string* error) {
    std::vector<ScriptCommand> commands;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view raw = std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() + 1 : end + 1;
        ++lineNumber;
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
            escaped = inQuotes && !escaped && c == '\\';
            line += c;
        }
        line = trim(line);
        if (line.empty()) continue;

        ScriptCommand c;
        c.line = lineNumber;
        std::size_t pos = 0;
        std::string word, why;
        bool quoted;
        readWord(line, pos, c.verb, quoted, why);
        if (!kKnownVerbs.contains(c.verb)) return bad("unknown command '" + c.verb + "'");
        if (kPathVerbs.contains(c.verb)) {
            if (!readWord(line, pos, word, quoted, why))
                return bad(why.empty() ? c.verb + " needs an object" : why);
            std::string suffix;
            if (quoted) {
                while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t')
                    suffix += line[pos++];
                c.object = word;
                if (!suffix.empty() && suffix[0] != '.')
                    return bad("expected '.' after the quoted object name");
                if (!suffix.empty()) suffix.erase(0, 1);
            } else {
                auto dot = word.find('.');
                c.object = word.substr(0, dot);
                if (dot != std::string::npos) suffix = word.substr(dot + 1);
            }
            if (!suffix.empty()) c.path = split(suffix, '.');
            for (auto& part : c.path)
                if (part.empty()) return bad("empty part in '" + suffix + "'");
            c.rest = trim(std::string_view(line).substr(pos));
            std::size_t want = (c.verb == "set" || c.verb == "expect") ? 2
                               : (c.verb == "call")                    ? 2
                                                                       : 0;
            if (want && c.path.size() != want)
                return bad(c.verb + " needs OBJECT.Behaviour." +
                           (c.verb == "call" ? "method" : "field"));
            if (c.verb == "print" && c.path.size() > 2)
                return bad("print takes OBJECT[.Behaviour[.field]]");
            if ((c.verb == "click" || c.verb == "call" || c.verb == "print") && !c.rest.empty())
                return bad("unexpected text after the object: " + c.rest);
            if ((c.verb == "set" || c.verb == "expect") && !engine::parseValue(c.rest, &why))
                return bad("bad value: " + why);
            if ((c.verb == "type" || c.verb == "select" || c.verb == "slide") && c.rest.empty())
                return bad(c.verb + " needs a value");
            double n;
            if ((c.verb == "select" || c.verb == "slide") && !parseNumber(c.rest, n))
                return bad("expected a number");
        } else {
            c.rest = trim(std::string_view(line).substr(pos));
            std::size_t wordsPos = pos;
            while (readWord(line, wordsPos, word, quoted, why)) c.args.push_back(word);
            if (!why.empty()) return bad(why);
            auto count = c.args.size();
            double n;
            if (c.verb == "frames") {
                if (count != 1 || !parseNumber(c.args[0], n) || n < 0 || n != std::floor(n))
                    return bad("frames needs a whole number");
            } else if (c.verb == "seconds") {
                if (count != 1 || !parseNumber(c.args[0], n) || n < 0)
                    return bad("seconds needs a number");
            } else if (c.verb == "until") {
                if (count < 1 || count > 2 ||
                    (count == 2 && (!parseNumber(c.args[1], n) || n <= 0)))
                    return bad("until needs a scene name and an optional timeout in seconds");
            } else if (c.verb == "settle") {
                if (count > 1 || (count == 1 && (!parseNumber(c.args[0], n) || n <= 0)))
                    return bad("settle takes an optional timeout in seconds");
            } else if (c.verb == "scene" || c.verb == "expect-scene" || c.verb == "screenshot") {
                if (count != 1) return bad(c.verb + " needs one name");
            } else if (c.verb == "expect-log") {
                if (c.rest.empty()) return bad("expect-log needs a text");
                if (c.rest[0] == '"') {
                    if (count != 1) return bad("expect-log takes one text");
                    c.rest = c.args[0];
                }
            } else if (c.verb == "axis") {
                if (count != 2 || !parseNumber(c.args[1], n))
                    return bad("axis needs a name and a value");
            } else if (c.verb == "button" || c.verb == "key") {
                if (count != 2 || (c.args[1] != "down" && c.args[1] != "up"))
                    return bad(c.verb + " needs a name and down or up");
            } else if (c.verb == "touch") {
                static const std::set<std::string> phases = {"began", "moved", "stationary",
                                                             "ended", "canceled"};
                if (count != 4 || !parseNumber(c.args[0], n) || !parseNumber(c.args[1], n) ||
                    !parseNumber(c.args[2], n) || !phases.contains(c.args[3]))
                    return bad(
                        "touch needs ID X Y and began, moved, stationary, ended or canceled");
            } else if (c.verb == "quit") {
                if (count != 0) return bad("quit takes nothing");
            }
        }
        commands.push_back(std::move(c));
    }
    return commands;
}

ScriptDriver::ScriptDriver(engine::World& world, std::vector<ScriptCommand> commands,
                           std::string fileName, std::ostream& out, std::ostream& err)
    : world_(world),
      commands_(std::move(commands)),
      fileName_(std::move(fileName)),
      out_(out),
      err_(err) {}

void ScriptDriver::frame() { world_.runFrame(kHeadlessFrameTime); }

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

engine::Component* ScriptDriver::behaviour(const ScriptCommand& c, engine::GameObject& o,
                                           const std::string& typeName) {
    engine::Component* b = o.componentNamed(typeName);
    if (!b) {
        std::string have;
        for (auto& comp : o.components()) have += (have.empty() ? "" : ", ") + comp->type().name;
        fail(c, engine::quote(o.name()) + " has no " + typeName + " (it has: " + have + ")");
    }
    return b;
}

int ScriptDriver::run() {
    for (const ScriptCommand& c : commands_) {
        if (!execute(c)) return 1;
        if (quit_ || world_.quitRequested()) break;
    }
    return 0;
}

bool ScriptDriver::execute(const ScriptCommand& c) {
    const std::string& v = c.verb;
    double n = 0;
    if (v == "frames" || v == "seconds") {
        parseNumber(c.args[0], n);
        long frames = v == "frames" ? long(n) : long(std::ceil(n / kHeadlessFrameTime - 1e-6));
        for (long i = 0; i < frames && !world_.quitRequested(); ++i) frame();
        return true;
    }
    if (v == "until") {
        double timeout = 30.0;
        if (c.args.size() == 2) parseNumber(c.args[1], timeout);
        // The timeout holds in game time and in real time: headless frames run faster
        // than the clock, while a server answers in real time.
        long limit = long(std::ceil(timeout / kHeadlessFrameTime));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        for (long i = 0; (i < limit || std::chrono::steady_clock::now() < deadline) &&
                         world_.activeSceneName() != c.args[0] && !world_.quitRequested();
             ++i)
            frame();
        if (world_.activeSceneName() == c.args[0]) return true;
        return fail(c, "until: expected scene " + engine::quote(c.args[0]) + " within " +
                           c.args.back() + " s, found " + engine::quote(world_.activeSceneName()));
    }
    if (v == "settle") {
        // Requests finish in real time; run frames until none is in flight, then a
        // few more, so the routines that waited for them have gone on.
        double timeout = 30.0;
        if (!c.args.empty()) parseNumber(c.args[0], timeout);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        engine::Http* http = engine::Http::instance();
        frame();
        while (http && http->inFlight() > 0 && !world_.quitRequested()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return fail(c, "settle: requests still in flight after " +
                                   std::to_string(int(timeout)) + " s");
            frame();
        }
        for (int i = 0; i < 3 && !world_.quitRequested(); ++i) frame();
        return true;
    }
    if (v == "scene") {
        if (!world_.hasScene(c.args[0]))
            return fail(c, "no scene named " + engine::quote(c.args[0]));
        world_.switchSceneNow(c.args[0]);
        return true;
    }
    if (v == "expect-scene") {
        if (world_.activeSceneName() == c.args[0]) return true;
        return fail(c, "expected scene " + engine::quote(c.args[0]) + ", found " +
                           engine::quote(world_.activeSceneName()));
    }
    if (v == "expect-log") {
        if (world_.log().contains(c.rest)) return true;
        return fail(
            c, "expected a log line containing " + engine::quote(c.rest) +
                   ", found none (last line: " +
                   engine::quote(world_.log().lines().empty() ? "" : world_.log().lines().back()) +
                   ")");
    }
    if (v == "axis") {
        parseNumber(c.args[1], n);
        world_.input().setAxis(c.args[0], float(n), kScriptSource);
        return true;
    }
    if (v == "button") {
        world_.input().setButton(c.args[0], c.args[1] == "down", kScriptSource);
        return true;
    }
    if (v == "key") {
        world_.input().setKey(c.args[0], c.args[1] == "down");
        return true;
    }
    if (v == "touch") {
        double id, x, y;
        parseNumber(c.args[0], id);
        parseNumber(c.args[1], x);
        parseNumber(c.args[2], y);
        static const std::pair<const char*, engine::TouchPhase> phases[] = {
            {"began", engine::TouchPhase::Began},
            {"moved", engine::TouchPhase::Moved},
            {"stationary", engine::TouchPhase::Stationary},
            {"ended", engine::TouchPhase::Ended},
            {"canceled", engine::TouchPhase::Canceled}};
        for (auto [name, phase] : phases)
            if (c.args[3] == name) world_.input().touch(int(id), {float(x), float(y)}, phase);
        return true;
    }
    if (v == "screenshot") {
        if (!world_.screenshot)
            return fail(c, "screenshot: this run has no drawing to take a picture of");
        std::string error = world_.screenshot(c.args[0]);
        return error.empty() ? true : fail(c, "screenshot: " + error);
    }
    if (v == "quit") {
        quit_ = true;
        return true;
    }

    // Commands on an object.
    engine::GameObject* o = object(c);
    if (!o) return false;
    if (v == "click") {
        auto* button = o->getComponent<engine::Button>();
        if (!button) return fail(c, engine::quote(o->name()) + " has no button");
        std::string error = button->press();
        return error.empty() ? true : fail(c, error);
    }
    if (v == "type") {
        auto* field = o->getComponent<engine::InputField>();
        if (!field) return fail(c, engine::quote(o->name()) + " has no input field");
        std::string text = c.rest;
        if (!text.empty() && text[0] == '"') {
            auto parsed = engine::parseValue(text);
            if (!parsed || !parsed->text()) return fail(c, "type needs a text");
            text = *parsed->text();
        }
        field->setText(text);
        return true;
    }
    if (v == "select") {
        auto* list = o->getComponent<engine::Dropdown>();
        if (!list) return fail(c, engine::quote(o->name()) + " has no choice list");
        parseNumber(c.rest, n);
        if (!list->select(int(n))) return fail(c, "choice " + c.rest + " is not in the list");
        return true;
    }
    if (v == "slide") {
        auto* slider = o->getComponent<engine::Slider>();
        if (!slider) return fail(c, engine::quote(o->name()) + " has no slider");
        parseNumber(c.rest, n);
        slider->setValue(float(n));
        return true;
    }
    if (v == "print" && c.path.empty()) {
        glm::vec3 p = o->transform().position();
        out_ << o->name() << " (tag " << engine::quote(o->tag) << ", "
             << (o->activeInHierarchy() ? "active" : "inactive") << ", at "
             << engine::formatValue(engine::Value(p)) << ")\n";
        for (auto& comp : o->components()) out_ << "  " << comp->type().name << "\n";
        for (auto* child : o->children())
            out_ << "  child " << engine::quote(child->name()) << "\n";
        return true;
    }
    engine::Component* b = behaviour(c, *o, c.path[0]);
    if (!b) return false;
    if (v == "print" && c.path.size() == 1) {
        for (const engine::FieldInfo* f : b->type().allFields())
            out_ << f->name << ": " << engine::formatValue(f->get(*b)) << "\n";
        return true;
    }
    if (v == "call") {
        const engine::MethodInfo* m = b->type().method(c.path[1]);
        if (!m) return fail(c, b->type().name + " has no public method " + c.path[1]);
        world_.guarded(*b, c.path[1].c_str(), [&] { m->call(*b); });
        return true;
    }
    const engine::FieldInfo* f = b->type().field(c.path[1]);
    if (!f) return fail(c, b->type().name + " has no public field " + c.path[1]);
    if (v == "print") {
        out_ << engine::formatValue(f->get(*b)) << "\n";
        return true;
    }
    auto value = engine::parseValue(c.rest);
    if (v == "set") {
        std::string error = f->set(*b, *value);
        return error.empty() ? true : fail(c, "set " + c.path[1] + ": " + error);
    }
    // expect
    engine::Value actual = f->get(*b);
    if (engine::valuesMatch(actual, *value)) return true;
    return fail(c, "expected " + c.object + "." + c.path[0] + "." + c.path[1] + " to be " +
                       engine::formatValue(*value) + ", found " + engine::formatValue(actual));
}

}  // namespace app
