#pragma once
/// @file Settings: each one declared once with its name, its variable, its
/// default and its help, resolved once at start-up, and read from the world.
///
/// A setting comes from its command-line flag `--name`, else its `VARNHOLT_*`
/// variable, else its compiled-in default; an empty value at any step counts as
/// not given. Only `Settings::resolve` reads the process environment, and
/// nothing writes it: tests set values on the object instead.
///
///     inline constexpr engine::Setting kTwoPlayers{.name = "two-players",
///         .kind = engine::SettingKind::Switch, .variable = "VARNHOLT_TWO_PLAYERS",
///         .description = "Two players share the device"};
///     bool two = world.settings().on(kTwoPlayers);

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

enum class SettingKind {
    Switch,  ///< on or off: a flag without a value, or 1 or 0
    Text,
    Count,  ///< a whole number from `min` to `max`
};

/// @brief The declaration of one setting.
struct Setting {
    std::string_view name{};  ///< its flag is --name
    SettingKind kind = SettingKind::Text;
    std::string_view variable{};     ///< its environment variable; empty: the command line only
    std::string_view fallback{};     ///< the compiled-in default; empty: none
    std::string_view description{};  ///< what it does, for --help
    /// Text: why a value cannot be used, empty when it can; null takes any text.
    std::string (*check)(std::string_view value) = nullptr;
    std::uint64_t min = 0;
    std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
};

using SettingTable = std::span<const Setting* const>;
/// A variable of the environment by its name; nothing when it is not set.
using VariableReader = std::function<std::optional<std::string>(std::string_view name)>;
/// The process environment.
std::optional<std::string> processVariable(std::string_view name);

/// @brief The values of the settings in force. A setting never set reads as its
/// default, so an object made empty (in a test, say) holds the compiled-in game.
class Settings {
public:
    /// Sets each setting of `table` from its flag in `flags` (values by setting
    /// name; a switch given is "1"), else from its variable, and leaves the rest
    /// at their defaults. Returns an error naming the flag or variable, the value
    /// and what it must be, and changes nothing then; "" on success.
    std::string resolve(SettingTable table, const std::map<std::string, std::string>& flags,
                        const VariableReader& environment = processVariable);
    /// Sets one value (empty: back to the default). Returns why the value cannot
    /// be used, and keeps the old one then; "" on success.
    std::string set(const Setting& setting, std::string_view value);

    std::string text(const Setting& setting) const;
    bool on(const Setting& setting) const;
    /// Nothing when the setting is not given and has no default.
    std::optional<std::uint64_t> count(const Setting& setting) const;

    /// The description for --help, with the variable and the default.
    static std::string help(const Setting& setting);

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace engine
