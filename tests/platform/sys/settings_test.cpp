// Settings come from the flag, else the variable, else the default; bad values
// are refused whole with a message that says what they must be.
#include "platform/sys/settings.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A check returns an empty string for a value it accepts, else the end of the sentence shown to
// the user after the source and the value.
std::string noSpaces(std::string_view v) {
    return v.find(' ') == std::string_view::npos ? "" : "it may not hold a space";
}

// No kind is given, and the tests read this one as text. It is the only setting here with a
// default and a check of its own.
constexpr Setting kName{.name = "name",
                        .variable = "VARNHOLT_NAME",
                        .fallback = "Ann",
                        .description = "A name",
                        .check = noSpaces};
constexpr Setting kTwo{.name = "two",
                       .kind = SettingKind::Switch,
                       .variable = "VARNHOLT_TWO",
                       .description = "Two of them"};
// Both bounds are part of the range: "0" is refused with a message naming 1 to 65535.
constexpr Setting kPort{.name = "port",
                        .kind = SettingKind::Count,
                        .variable = "VARNHOLT_PORT",
                        .description = "A port",
                        .min = 1,
                        .max = 65535};
// Has no variable, default or bounds, so it can come only from a flag, and its error message asks
// for 0 or more.
constexpr Setting kFrames{.name = "frames", .kind = SettingKind::Count, .description = "Frames"};
const Setting* const kTable[] = {&kName, &kTwo, &kPort, &kFrames};

struct SettingsTest : ::testing::Test {
    Settings settings;
    std::map<std::string, std::string> variables;
    // Resolves against the variables map instead of the real environment, so the tests neither
    // depend on the process nor change it. A name missing from the map gives nullopt, while one
    // mapped to "" gives an empty string; both cases are tested. The result is "" on success, else
    // the error message.
    std::string resolve(const std::map<std::string, std::string>& flags) {
        return settings.resolve(kTable, flags, [this](std::string_view name) {
            auto it = variables.find(std::string(name));
            return it == variables.end() ? std::nullopt : std::optional(it->second);
        });
    }
};

TEST_F(SettingsTest, TheFlagBeatsTheVariableWhichBeatsTheDefault) {
    struct Case {
        const char* flag;      // null: not given
        const char* variable;  // null: not set
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "Ann"}, {nullptr, "Bob", "Bob"},
        {"Cy", "Bob", "Cy"},       {"", "Bob", "Bob"},  // empty counts as not given
        {nullptr, "", "Ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag ? c.flag : "-") + " / " + (c.variable ? c.variable : "-"));
        // Each case starts from fresh settings and an empty map, so a value from the case before
        // cannot pass for the expected one.
        settings = {};
        variables.clear();
        std::map<std::string, std::string> flags;
        // A null leaves the key out of the map altogether, which differs from the case that passes
        // an empty flag.
        if (c.flag) flags["name"] = c.flag;
        if (c.variable) variables["VARNHOLT_NAME"] = c.variable;
        ASSERT_EQ(resolve(flags), "");
        EXPECT_EQ(settings.text(kName), c.expected);
    }
    // One call takes values from both sources: two settings from variables and one from a flag.
    variables = {{"VARNHOLT_TWO", "1"}, {"VARNHOLT_PORT", "8443"}};
    ASSERT_EQ(resolve({{"frames", "120"}}), "");
    EXPECT_TRUE(settings.on(kTwo));
    EXPECT_EQ(settings.count(kPort), 8443u);
    EXPECT_EQ(settings.count(kFrames), 120u);
    EXPECT_EQ(Settings{}.count(kFrames), std::nullopt) << "no default, nothing given";
    EXPECT_FALSE(Settings{}.on(kTwo));
}

TEST_F(SettingsTest, ABadValueNamesWhereItCameFromAndWhatItMustBe) {
    // This value marks the state before the refusals. Every case below must leave it in place,
    // including the one that offers another name.
    ASSERT_EQ(settings.set(kName, "Dee"), "");
    // A message begins with the source, either the flag with its dashes or the variable's name,
    // then the value in quotes, then the rule. The twenty-digit number is larger than 64 bits can
    // hold (the limit is 18446744073709551615) and must be refused like any bad number, not
    // wrapped round.
    struct Case {
        std::map<std::string, std::string> flags, variables;
        const char* message;
    } cases[] = {
        {{{"frames", "-3"}}, {}, "--frames \"-3\": it must be a whole number, 0 or more"},
        {{{"frames", "ten"}}, {}, "--frames \"ten\": it must be a whole number, 0 or more"},
        {{{"port", "0"}}, {}, "--port \"0\": it must be a whole number from 1 to 65535"},
        {{},
         {{"VARNHOLT_PORT", "99999"}},
         "VARNHOLT_PORT \"99999\": it must be a whole number "
         "from 1 to 65535"},
        {{}, {{"VARNHOLT_TWO", "yes"}}, "VARNHOLT_TWO \"yes\": it must be 1 (on) or 0 (off)"},
        {{{"name", "D e"}}, {}, "--name \"D e\": it may not hold a space"},
        {{{"frames", "99999999999999999999"}},
         {},
         "--frames \"99999999999999999999\": it must "
         "be a whole number, 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        variables = c.variables;
        EXPECT_EQ(resolve(c.flags), c.message);
        EXPECT_EQ(settings.text(kName), "Dee") << "nothing changed";
    }
    // A value given to set has no flag or variable behind it, so the message is the rule alone.
    EXPECT_EQ(settings.set(kTwo, "2"), "it must be 1 (on) or 0 (off)");
    EXPECT_FALSE(settings.on(kTwo));
}

TEST(SettingHelp, NamesTheVariableAndTheDefault) {
    // The brackets hold only what the setting has: variable and default for the first, the
    // variable with the value that turns it on for the switch, and no brackets when there is
    // neither.
    EXPECT_EQ(Settings::help(kName), "A name (also VARNHOLT_NAME; default Ann)");
    EXPECT_EQ(Settings::help(kTwo), "Two of them (also VARNHOLT_TWO=1)");
    EXPECT_EQ(Settings::help(kFrames), "Frames");
}

}  // namespace
