#pragma once
/// The script driver: drives a headless game one command a line. It is how the
/// end-to-end tests reach the game, and how a developer pokes at a running one.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/world.h"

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

class ScriptDriver {
public:
    ScriptDriver(engine::World& world, std::vector<ScriptCommand> commands, std::string fileName,
                 std::ostream& out, std::ostream& err);
    /// Runs every command. Returns the exit status: 0 when all held, 1 when an
    /// expectation failed or a command could not be carried out.
    int run();
    void frame();

private:
    bool execute(const ScriptCommand& c);
    bool fail(const ScriptCommand& c, const std::string& message);
    engine::GameObject* object(const ScriptCommand& c);
    engine::Component* behaviour(const ScriptCommand& c, engine::GameObject& o,
                                 const std::string& typeName);

    engine::World& world_;
    std::vector<ScriptCommand> commands_;
    std::string fileName_;
    std::ostream& out_;
    std::ostream& err_;
    bool quit_ = false;
};

/// Frame time of the headless run.
inline constexpr double kHeadlessFrameTime = 1.0 / 30.0;
/// Input source id of the script driver (devices use their own ids).
inline constexpr int kScriptSource = 100;

}  // namespace app
