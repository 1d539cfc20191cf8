// Input is latched once per frame: went-down and went-up hold for one frame, a
// tap between two frames still counts, devices combine, touches move through phases.
#include "platform/input/input.h"

#include <gtest/gtest.h>

using engine::Input;
using engine::TouchPhase;

// Works through one press and release. The write order matters, because each beginFrame() compares
// what was written since the last latch with what was held before it.
TEST(Input, ButtonsLatchOncePerFrame) {
    Input in;
    in.setButton("Jump", true);
    in.beginFrame();
    EXPECT_TRUE(in.buttonDown("Jump"));
    EXPECT_TRUE(in.button("Jump"));
    // Nothing is written between these two latches, so the hold carries over while the down edge
    // is dropped.
    in.beginFrame();
    EXPECT_FALSE(in.buttonDown("Jump"));
    EXPECT_TRUE(in.button("Jump"));
    in.setButton("Jump", false);
    in.beginFrame();
    EXPECT_TRUE(in.buttonUp("Jump"));
    EXPECT_FALSE(in.button("Jump"));

    // Pressed and released between two frames: both edges are seen in one frame.
    in.setButton("Fire1", true);
    // The button ends as it started, so comparing held states at the latch would miss the tap.
    // Each edge has to be remembered as its write arrives.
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
    // The third argument tells the devices apart. This release comes last, so a single flag shared
    // by both devices would read as released.
    in.setButton("Fire1", false, 1);
    in.beginFrame();
    EXPECT_TRUE(in.button("Fire1")) << "still held by the second device";
    in.setAxis("Horizontal", 0.3f, 1);
    in.setAxis("Horizontal", -0.9f, 2);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0f) << "read from the next frame on";
    in.beginFrame();
    // One device's value wins whole: 0.3 and -0.9 give -0.9, not their sum of -0.6.
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), -0.9f);
    EXPECT_FLOAT_EQ(in.axis("Unknown"), 0.0f);
}

TEST(Input, TouchesMoveThroughTheirPhases) {
    Input in;
    in.touch(0, {100, 200}, TouchPhase::Began);
    in.beginFrame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    // With no new touch() before the latch, the finger stays listed and Began turns into
    // Stationary.
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    in.touch(0, {120, 200}, TouchPhase::Moved);
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(in.touches()[0].position.x, 120.0f);
    in.touch(0, {120, 200}, TouchPhase::Ended);
    in.beginFrame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    // An ended touch is listed for one frame, and the next latch removes it.
    in.beginFrame();
    EXPECT_TRUE(in.touches().empty());
}

TEST(Input, ATouchShorterThanAFrameBeginsInOneFrameAndEndsInTheNext) {
    using Phases = std::vector<TouchPhase>;
    struct Case {
        const char* what;
        std::vector<std::pair<glm::vec2, TouchPhase>> between;  // written before the latch
        // The list is flat and a frame without touches adds nothing, so two entries mean the third
        // frame was empty.
        Phases latched;  // finger 0 in three frames, frame by frame
        // Compared with the position in the first frame, which is the last one written before the
        // latch: 130 for the tap that slid, although its Began was at 100.
        float x;         // where it begins
    };
    const Case cases[] = {
        {"a tap",
         {{{100, 200}, TouchPhase::Began}, {{100, 200}, TouchPhase::Ended}},
         {TouchPhase::Began, TouchPhase::Ended},
         100},
        {"a tap that slid",
         {{{100, 200}, TouchPhase::Began},
          {{110, 200}, TouchPhase::Moved},
          {{130, 200}, TouchPhase::Ended}},
         {TouchPhase::Began, TouchPhase::Ended},
         130},
        {"a tap the system took back",
         {{{100, 200}, TouchPhase::Began}, {{100, 200}, TouchPhase::Canceled}},
         {TouchPhase::Began, TouchPhase::Canceled},
         100},
        {"a second tap before the frame: it begins all the same",
         {{{100, 200}, TouchPhase::Began},
          {{100, 200}, TouchPhase::Ended},
          {{300, 200}, TouchPhase::Began}},
         {TouchPhase::Began, TouchPhase::Stationary, TouchPhase::Stationary},
         300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input in;
        for (const auto& [at, phase] : c.between) in.touch(0, at, phase);
        Phases seen;
        for (int frame = 0; frame < 3; ++frame) {
            in.beginFrame();
            // The guard avoids indexing an empty list. A touch that never shows up then fails in
            // the comparison of phases below.
            if (frame == 0 && !in.touches().empty()) {
                EXPECT_EQ(in.touches()[0].position.x, c.x);
            }
            for (const auto& t : in.touches()) seen.push_back(t.phase);
        }
        EXPECT_EQ(seen, c.latched);
    }
}
