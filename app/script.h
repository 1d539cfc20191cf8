#pragma once
/// The script driver: drives a headless game one command a line. It is how the
/// end-to-end tests reach the game, and how a developer pokes at a running one.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/keyboard.h"

namespace app {

struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;  ///< unquoted words; a path keeps its object part in `object`
    std::string object;             ///< for commands that name an object or a path
    std::vector<std::string> path;  ///< Behaviour and field after the object
    std::string rest;               ///< the raw text after the path or first word (values, texts)
};

/// Parses a whole script. Returns nothing and sets `error` ("FILE:LINE: why") for a
/// malformed line.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text,
                                                      const std::string& fileName,
                                                      std::string* error);

class ScriptDriver;

/// Where a script stands after `ScriptDriver::advance`.
enum class ScriptStep {
    Frame,   ///< it waits for a frame: run one, then advance again
    Done,    ///< every command held, or the script quit
    Failed,  ///< an expectation failed or a command could not be carried out
};

/// A command of the script language, declared once: the parser checks a line
/// with `check` and the driver carries it out with `run`, so the two cannot
/// disagree on which commands there are or how they are written.
struct ScriptVerb {
    const char* name;
    const char* usage;  ///< how it is written, e.g. "touch ID X Y PHASE"
    const char* help;   ///< what it does
    /// Names an object (OBJECT[.Behaviour[.field]]) after its name; else plain words.
    bool onObject;
    /// Why the parsed command is malformed, or "" when it is well formed; may
    /// settle what `rest` means.
    std::string (*check)(ScriptCommand& c);
    bool (ScriptDriver::*run)(const ScriptCommand& c);
};

/// The commands with how they are written and what they do, a line each.
std::string scriptHelp();

class ScriptDriver {
public:
    ScriptDriver(engine::World& world, std::vector<ScriptCommand> commands, std::string fileName,
                 std::ostream& out, std::ostream& err);
    /// Runs every command, and the headless frames they wait for. Returns the
    /// exit status: 0 when all held, 1 when an expectation failed or a command
    /// could not be carried out.
    int run();
    /// Carries out commands until one waits for a frame or the script ends. Where
    /// someone else runs the frames (the browser's animation frames), it is
    /// called after each of them.
    ScriptStep advance();
    void frame();

    /// Every command, in the order the help lists them.
    static const std::vector<ScriptVerb>& verbs();

private:
    bool fail(const ScriptCommand& c, const std::string& message);
    engine::GameObject* object(const ScriptCommand& c);
    /// The control (`T`: a button, an input field...) on the command's object;
    /// `what` names it in the message when there is none.
    template <class T>
    T* control(const ScriptCommand& c, const char* what);
    /// The behaviour that `c.path[0]` names on the command's object.
    engine::Component* behaviour(const ScriptCommand& c);
    /// The public field that `c.path[1]` names on that behaviour.
    const engine::FieldInfo* field(const ScriptCommand& c, engine::Component& b);
    bool runFrames(const ScriptCommand& c, long frames);
    /// Runs frames until `done` holds, for `timeout` seconds of game time and of
    /// real time; then fails with the text `failure` makes.
    bool runUntil(const ScriptCommand& c, double timeout, std::function<bool()> done,
                  std::function<std::string()> failure);

    bool frames(const ScriptCommand& c);
    bool seconds(const ScriptCommand& c);
    bool until(const ScriptCommand& c);
    bool waitFor(const ScriptCommand& c);
    bool settle(const ScriptCommand& c);
    bool scene(const ScriptCommand& c);
    bool click(const ScriptCommand& c);
    bool type(const ScriptCommand& c);
    bool select(const ScriptCommand& c);
    bool slide(const ScriptCommand& c);
    bool axis(const ScriptCommand& c);
    bool button(const ScriptCommand& c);
    bool key(const ScriptCommand& c);
    bool touch(const ScriptCommand& c);
    bool press(const ScriptCommand& c);
    bool pad(const ScriptCommand& c);
    bool set(const ScriptCommand& c);
    bool call(const ScriptCommand& c);
    bool expect(const ScriptCommand& c);
    bool expectScene(const ScriptCommand& c);
    bool expectShown(const ScriptCommand& c);
    bool expectHidden(const ScriptCommand& c);
    bool expectLog(const ScriptCommand& c);
    bool print(const ScriptCommand& c);
    bool screenshot(const ScriptCommand& c);
    bool quit(const ScriptCommand& c);

    engine::World& world_;
    /// Keys pressed by `key` do what the same keys do at the window.
    engine::Keyboard keyboard_;
    std::vector<ScriptCommand> commands_;
    std::string fileName_;
    std::ostream& out_;
    std::ostream& err_;
    bool quit_ = false;
    std::size_t next_ = 0;  ///< the next command to carry out
    /// What a command that runs frames waits for, asked before each frame.
    enum class Wait { Frame, Over, Failed };
    std::function<Wait()> wait_;
};

/// Frame time of the headless run.
inline constexpr double kHeadlessFrameTime = 1.0 / 30.0;
/// Input source id of the script driver (devices use their own ids).
inline constexpr int kScriptSource = 100;

}  // namespace app
