// Input is latched once per frame: went-down and went-up hold for one frame, a
// tap between two frames still counts, devices combine, touches move through phases.
#include "platform/input/input.h"

#include <gtest/gtest.h>

using engine::Input;
using engine::TouchPhase;

TEST(Input, ButtonsLatchOncePerFrame) {
    Input in;
    in.setButton("Jump", true);
    in.beginFrame();
    EXPECT_TRUE(in.buttonDown("Jump"));
    EXPECT_TRUE(in.button("Jump"));
    in.beginFrame();
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_TRUE(in.button("Jump"));
    in.setButton("Jump", false);
    in.beginFrame();
    EXPECT_TRUE(in.buttonUp("Jump"));
    EXPECT_FALSE(in.button("Jump"));

    // Pressed and released between two frames: both edges are seen in one frame.
    in.setButton("Fire1", true);
    in.setButton("Fire1", false);
    in.beginFrame();
    EXPECT_TRUE(in.buttonDown("Fire1"));
    EXPECT_TRUE(in.buttonUp("Fire1"));
    EXPECT_FALSE(in.button("Fire1"));
}

TEST(Input, DevicesCombine) {
    Input in;
    in.setButton("Fire1", true, 1);
    in.setButton("Fire1", true, 2);
    in.setButton("Fire1", false, 1);
    in.beginFrame();
    EXPECT_TRUE(in.button("Fire1")) << "still held by the second device";
    in.setAxis("Horizontal", 0.3f, 1);
    in.setAxis("Horizontal", -0.9f, 2);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0f) << "read from the next frame on";
    in.beginFrame();
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), -0.9f);
    EXPECT_FLOAT_EQ(in.axis("Unknown"), 0.0f);
}

TEST(Input, TouchesMoveThroughTheirPhases) {
    Input in;
    in.touch(0, {100, 200}, TouchPhase::Began);
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.touch(0, {120, 200}, TouchPhase::Moved);
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(in.touches()[0].position.x, 120.0f);
    in.touch(0, {120, 200}, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_TRUE(in.touches().empty());
}
