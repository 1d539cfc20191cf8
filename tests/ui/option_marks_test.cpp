// The options panel shows the current quality choice and controller mode.
#include "ui/option_marks.h"

#include <fmt/format.h>

#include "menu_fixture.h"

namespace ui_test {
namespace {

// The marks read the controller every frame, so nothing here tells them about a change: the test
// changes the controller and runs a frame.
TEST_F(Menu, TheOptionsMarkTheChosenQualityAndTheControllerMode) {
    start({0, 1, "ID7", "Ann", "0"});
    auto& marks = world.createObject("Marks").addComponent<game::OptionMarks>();
    marks.controller = controller;
    for (int k = 0; k < 4; ++k)
        marks.quality[std::size_t(k)] =
            &world.createObject(fmt::format("Q{}", k + 1)).addComponent<engine::Button>();
    marks.controllerSwitch = &world.createObject("Switch").addComponent<engine::Button>();
    // Collects the zero-based indices of the buttons that wear the chosen colour. Comparing the
    // whole vector also proves that no second button is marked.
    auto chosen = [&] {
        std::vector<int> marked;
        for (int k = 0; k < 4; ++k)
            if (marks.quality[std::size_t(k)]->color == marks.chosenColor) marked.push_back(k);
        return marked;
    };
    frames(2);
    EXPECT_EQ(chosen(), std::vector<int>{1}) << "the saved choice";
    EXPECT_EQ(marks.controllerSwitch->label, "Game controller: off");
    // Q3 is choice 2. Both calls come before a single frame, so that one frame must move the mark
    // and change the label.
    call("Q3");
    call("Controller");
    frames(1);
    EXPECT_EQ(chosen(), std::vector<int>{2});
    EXPECT_EQ(marks.controllerSwitch->label, "Game controller: on");
}

}  // namespace
}  // namespace ui_test
