// The preferences file: what it keeps, and what it does with lines it cannot use.
#include "state/preferences.h"

#include <gtest/gtest.h>

using game::Preferences;

namespace {

TEST(Preferences, ReadBackWhatWasWritten) {
    for (const Preferences& p :
         {Preferences{}, Preferences{9, 0, 0.0f, 1.0f}, Preferences{3, 7, 0.3f, 0.55f}}) {
        // The fallback differs from both spelled-out cases in each field, so a value the writer
        // left out or the reader skipped would come back as 5 or 0.5. The fractions must survive
        // the trip through text exactly.
        EXPECT_EQ(game::readPreferences(game::writePreferences(p), Preferences{5, 5, 0.5f, 0.5f}),
                  p)
            << game::writePreferences(p);
    }
}

TEST(Preferences, ALineTheGameCannotUseChangesNothingAndIsNamed) {
    const Preferences before{4, 2, 0.8f, 0.6f};
    struct Case {
        const char* text;
        Preferences expected;
        std::size_t problems;
    };
    // The limits differ by key: 0 is refused for character but accepted for character2. A bad line
    // costs only itself, so after the unknown volume the character on the next line is still set
    // to 2.
    const Case cases[] = {
        {"", before, 0},
        {"# only a comment\n\n   \n", before, 0},
        {"character = 7\r\nmusic=0.25", {7, 2, 0.8f, 0.25f}, 0},
        {"character = 10\n", before, 1},
        {"character = 0\n", before, 1},
        {"character2 = 0\n", {4, 0, 0.8f, 0.6f}, 0},
        {"character = 3.5\n", before, 1},
        {"music = 1.5\n", before, 1},
        {"music = -0.1\n", before, 1},
        {"music = nan\n", before, 1},
        {"music =\n", before, 1},
        {"sound-effects 0.5\n", before, 1},
        {"volume = 0.5\ncharacter = 2\n", {2, 2, 0.8f, 0.6f}, 1},
        {"\xff\xfe = 1\n", before, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> problems;
        EXPECT_EQ(game::readPreferences(c.text, before, &problems), c.expected);
        // Harmless lines such as blanks and comments must not be reported, hence the exact count.
        EXPECT_EQ(problems.size(), c.problems);
    }
}

}  // namespace
