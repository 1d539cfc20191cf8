// SDL events through the input router into the game's named inputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/world.h"
#include "platform/sdl/frame_renderer.h"
#include "platform/sdl/input_router.h"
#include "platform/ui/canvas.h"

using namespace engine;
using engine::sdl::InputRouter;

namespace {

// Builds SDL events by hand, passes them to an InputRouter and checks what the game then sees:
// named axes and buttons, keys, touches, the selected button and the typed text. A test queues
// events with send(), runs frame(), then reads the world's Input, its Canvas or the click count in
// Probe. The order of sends and frames is part of each test: events sent before one frame() are
// seen together by that frame, while down and up edges last a single frame. Keys, sticks and
// touches hold their state from one step of a test to the next until something releases them.
class Probe : public Behaviour {
    VARNHOLT_COMPONENT(Probe, Behaviour)
    int clicks = 0;
    void hit() { ++clicks; }
    // Buttons find the method by this string, so it must match the "hit" that the tests pass to
    // bind().
    static void describe(Describer<Probe>& d) { d.method("hit", &Probe::hit); }
};

// Fills in both the scancode and the key symbol SDL derives from it, so the event is usable
// whichever of the two is read. A repeat is an ordinary key-down with the repeat flag set, as SDL
// sends it for a held key.
SDL_Event keyEvent(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    return e;
}

// Takes a stick position from -1 to 1 and stores it as SDL's 16-bit integer: 0.3 becomes 9830,
// which reads back as about 0.29999. Tests therefore compare with a tolerance. A value beyond that
// range would not fit Sint16.
SDL_Event axisEvent(SDL_JoystickID which, SDL_GameControllerAxis axis, float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = Uint8(axis);
    e.caxis.value = Sint16(value * 32767.0f);
    return e;
}

SDL_Event buttonEvent(SDL_JoystickID which, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = which;
    e.cbutton.button = Uint8(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// Motion and button events use different members of the SDL_Event union, so the position has to go
// into the one that matches the type. Coordinates are window pixels with y running down, whereas
// the canvas has y running up.
SDL_Event mouseEvent(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// The world is declared first because the canvas, the router and the input reference are all
// initialised from it. GoogleTest builds a new fixture for each test, so no held key or controller
// slot carries over.
class InputTest : public ::testing::Test {
protected:
    // An empty string means SDL started; a failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(sdl::startSdl(0), ""); }
    void frame() { world.runFrame(1.0 / 30); }
    void send(const SDL_Event& e) { router.handle(e); }
    World world;
    Canvas& canvas = world.canvas();
    InputRouter router{world, &canvas};
    Input& in = world.input();
};

}  // namespace

TEST_F(InputTest, KeyboardDrivesBothPlayersAxesAndButtons) {
    send(keyEvent(SDL_SCANCODE_D, true));
    frame();
    EXPECT_EQ(in.axis("Horizontal"), 1.0f);
    EXPECT_TRUE(in.key("D"));
    EXPECT_TRUE(in.keyDown("D"));
    // D is still held, so its +1 and A's -1 add up to 0. D went down in an earlier frame, which is
    // why keyDown no longer reports it.
    send(keyEvent(SDL_SCANCODE_A, true));
    frame();
    EXPECT_EQ(in.axis("Horizontal"), 0.0f) << "both directions cancel";
    EXPECT_FALSE(in.keyDown("D"));
    // A stays held from here to the end of the test; the axes read below are others, so it does
    // not disturb them.
    send(keyEvent(SDL_SCANCODE_D, false));
    frame();
    EXPECT_EQ(in.axis("Horizontal"), -1.0f);
    EXPECT_TRUE(in.keyUp("D"));

    struct Case {
        SDL_Scancode key;
        const char* axis;
        float value;
    } axes[] = {
        {SDL_SCANCODE_RIGHT, "Horizontal 2", 1.0f},
        {SDL_SCANCODE_LEFT, "Horizontal 2", -1.0f},
        {SDL_SCANCODE_L, "HorizontalLook", 1.0f},
        {SDL_SCANCODE_I, "VerticalLook", -1.0f},
        {SDL_SCANCODE_K, "VerticalLook", 1.0f},
        {SDL_SCANCODE_KP_4, "HorizontalLook 2", -1.0f},
        {SDL_SCANCODE_KP_8, "VerticalLook 2", -1.0f},
    };
    // Each key is let go before the next row, so rows sharing an axis start again from 0.
    for (const Case& c : axes) {
        send(keyEvent(c.key, true));
        frame();
        EXPECT_EQ(in.axis(c.axis), c.value) << c.axis;
        send(keyEvent(c.key, false));
        frame();
        EXPECT_EQ(in.axis(c.axis), 0.0f) << c.axis;
    }
    struct Press {
        SDL_Scancode key;
        const char* button;
    } buttons[] = {{SDL_SCANCODE_W, "Jump"},        {SDL_SCANCODE_SPACE, "Jump"},
                   {SDL_SCANCODE_UP, "Jump"},       {SDL_SCANCODE_LCTRL, "Fire1"},
                   {SDL_SCANCODE_RCTRL, "FireP2"},  {SDL_SCANCODE_R, "Reload"},
                   {SDL_SCANCODE_RSHIFT, "Reload3"}};
    // The release and its frame at the end of a row matter: W, SPACE and UP all drive Jump, and
    // each must begin with the button up for buttonDown to report a new press.
    for (const Press& p : buttons) {
        send(keyEvent(p.key, true));
        frame();
        EXPECT_TRUE(in.buttonDown(p.button)) << p.button;
        send(keyEvent(p.key, true, true));  // key repeat is not a new press
        frame();
        EXPECT_TRUE(in.button(p.button)) << p.button;
        EXPECT_FALSE(in.buttonDown(p.button)) << p.button;
        send(keyEvent(p.key, false));
        frame();
        EXPECT_TRUE(in.buttonUp(p.button)) << p.button;
        EXPECT_FALSE(in.button(p.button)) << p.button;
    }
}

TEST_F(InputTest, ButtonHeldByTwoKeysStaysHeldUntilBothAreUp) {
    send(keyEvent(SDL_SCANCODE_W, true));
    send(keyEvent(SDL_SCANCODE_SPACE, true));
    frame();
    // SPACE still holds Jump, so letting go of W must produce no up edge.
    send(keyEvent(SDL_SCANCODE_W, false));
    frame();
    EXPECT_TRUE(in.button("Jump"));
    EXPECT_FALSE(in.buttonUp("Jump"));
    // A tap between two frames still shows as went down and went up.
    send(keyEvent(SDL_SCANCODE_SPACE, false));
    send(keyEvent(SDL_SCANCODE_W, true));
    send(keyEvent(SDL_SCANCODE_W, false));
    frame();
    EXPECT_TRUE(in.buttonUp("Jump"));
    EXPECT_FALSE(in.button("Jump"));

    // Losing the window's focus lets go of every key.
    send(keyEvent(SDL_SCANCODE_D, true));
    // The frame runs first so that D really is held when the focus goes. No key-up follows, so the
    // axis can return to 0 only through the focus event.
    frame();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    send(focus);
    frame();
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
}

TEST_F(InputTest, TwoControllersPlayTheirOwnPlayers) {
    // Slots are handed out in order of arrival, 0 for player one and 1 for player two, and -1 is
    // returned when both are taken.
    EXPECT_EQ(router.assignController(100), 0);
    EXPECT_EQ(router.assignController(200), 1);
    EXPECT_EQ(router.assignController(300), -1) << "a third controller plays nobody";
    struct Case {
        SDL_JoystickID which;
        SDL_GameControllerAxis axis;
        float value;
        const char* name;
        float want;
    } cases[] = {
        {100, SDL_CONTROLLER_AXIS_LEFTX, 0.1f, "Horizontal", 0.0f},  // dead zone
        {100, SDL_CONTROLLER_AXIS_LEFTX, 0.3f, "Horizontal", 0.3f},  // passed on unscaled
        {100, SDL_CONTROLLER_AXIS_LEFTX, -1.0f, "Horizontal", -1.0f},
        {200, SDL_CONTROLLER_AXIS_LEFTX, -0.5f, "Horizontal 2", -0.5f},
        {100, SDL_CONTROLLER_AXIS_RIGHTX, 0.45f, "HorizontalLook", 0.45f},
        {100, SDL_CONTROLLER_AXIS_RIGHTY, -0.8f, "VerticalLook", -0.8f},
        {200, SDL_CONTROLLER_AXIS_RIGHTX, 0.9f, "HorizontalLook 2", 0.9f},
        {200, SDL_CONTROLLER_AXIS_RIGHTY, 0.4f, "VerticalLook 2", 0.4f},
        {300, SDL_CONTROLLER_AXIS_LEFTX, 1.0f, "Horizontal", -1.0f},  // ignored
    };
    // The rows depend on their order, because an axis keeps its last value. Player one's stick is
    // left at -1 by the third row, and the last row expects that same -1 after the unassigned
    // controller 300 has sent 1.0.
    for (const Case& c : cases) {
        send(axisEvent(c.which, c.axis, c.value));
        frame();
        // The tolerance covers the rounding to 16 bits, where one step is about 0.00003.
        EXPECT_NEAR(in.axis(c.name), c.want, 1e-4f) << c.name << " from " << c.value;
    }
    EXPECT_NEAR(in.axis("Horizontal"), -1.0f, 1e-4f)
        << "player two's stick leaves player one alone";

    // The trigger fires past half-way; the shoulder button fires as well.
    send(axisEvent(200, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.4f));
    // This frame settles the trigger at 0.4, below the threshold, so the move to 0.6 counts as a
    // fresh press.
    frame();
    EXPECT_FALSE(in.button("FireP2"));
    send(axisEvent(200, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.6f));
    frame();
    EXPECT_TRUE(in.buttonDown("FireP2"));
    EXPECT_FALSE(in.button("Fire1"));
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_A, true));
    // The same kind of pad reaches different names by its slot: X on player two's controller gives
    // Reload3 and must leave player one's Reload alone.
    send(buttonEvent(200, SDL_CONTROLLER_BUTTON_X, true));
    frame();
    EXPECT_TRUE(in.buttonDown("Fire1"));
    EXPECT_TRUE(in.buttonDown("Jump"));
    EXPECT_TRUE(in.buttonDown("Reload3"));
    EXPECT_FALSE(in.button("Reload"));

    // Keyboard and stick together: the stronger one counts.
    send(keyEvent(SDL_SCANCODE_RIGHT, true));
    send(axisEvent(200, SDL_CONTROLLER_AXIS_LEFTX, -0.3f));
    frame();
    // Adding the two would give 0.7; the full 1.0 shows that the larger magnitude wins outright.
    EXPECT_EQ(in.axis("Horizontal 2"), 1.0f);

    // Unplugged: everything it held is let go and its slot is free again.
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    // For a removal SDL puts the instance id in this field, the same id that the axis and button
    // events carry. Controller 100 still has its stick at -1 and its shoulder button down at this
    // point.
    removed.cdevice.which = 100;
    send(removed);
    frame();
    EXPECT_EQ(in.axis("Horizontal"), 0.0f);
    EXPECT_FALSE(in.button("Fire1"));
    EXPECT_TRUE(in.buttonUp("Fire1"));
    // Controller 300 was refused while both slots were taken and now gets the one that 100 left.
    EXPECT_EQ(router.assignController(300), 0);
}

TEST_F(InputTest, MouseIsTouchZeroAndClicksTheCanvasThroughTheLetterbox) {
    Probe& probe = world.createObject("Controller").addComponent<Probe>();
    GameObject& o = world.createObject("Play");
    // With the 100-pixel bar on the left, this canvas centre lies at window position (500, 240).
    o.transform().localPosition = {400, 240, 0};
    o.addComponent<Button>().bind(probe, "hit");
    router.setOutput(1000, 480);  // bars of 100 pixels left and right

    // The left bar is taken off x and y is flipped: 100 - 100 = 0 and 480 - 479 = 1, the canvas's
    // bottom left corner and well away from the button.
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, 100, 479));
    frame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].fingerId, 0);
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
    EXPECT_NEAR(in.touches()[0].position.x, 0.0f, 1.0f);
    EXPECT_NEAR(in.touches()[0].position.y, 1.0f, 1.0f);
    send(mouseEvent(SDL_MOUSEMOTION, 500, 240));
    frame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(in.touches()[0].position, glm::vec2(400, 240));
    // A frame without any event turns a held touch from Moved to Stationary.
    frame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Stationary);
    send(mouseEvent(SDL_MOUSEBUTTONUP, 500, 240));
    frame();
    EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
    // An ended touch is reported for one frame and is gone in the next.
    frame();
    EXPECT_TRUE(in.touches().empty());
    EXPECT_EQ(probe.clicks, 0) << "pressed outside the button, released on it";

    // Press and release arrive within one frame and must still count as one click.
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, 500, 240));
    send(mouseEvent(SDL_MOUSEBUTTONUP, 500, 240));
    frame();
    EXPECT_EQ(probe.clicks, 1);
    send(mouseEvent(SDL_MOUSEMOTION, 10, 10));  // moving with no button held is not a touch
    frame();
    frame();
    EXPECT_TRUE(in.touches().empty());
}

TEST_F(InputTest, AControllerAndTheKeyboardFindTheirWayThroughAScreen) {
    Probe& probe = world.createObject("Controller").addComponent<Probe>();
    // All three buttons are bound to the same probe, so the click totals below run on from 1 to 4
    // across them.
    auto button = [&](const char* name, glm::vec2 at) -> Button& {
        GameObject& o = world.createObject(name);
        o.transform().localPosition = {at.x, at.y, 0};
        auto& b = o.addComponent<Button>();
        b.bind(probe, "hit");
        return b;
    };
    // Canvas y runs up, so Play at 300 is above Quit at 200 and moving down goes from Play to
    // Quit.
    Button& play = button("Play", {400, 300});
    Button& quit = button("Quit", {400, 200});
    Button& back = button("Back", {80, 40});
    // Marks the button that B and Escape press, whichever one is selected.
    back.isCancel = true;
    // The output matches the canvas size, so there are no bars and only y needs flipping.
    router.setOutput(800, 480);
    ASSERT_EQ(router.assignController(100), 0);

    // Nothing is selected yet, so the first direction press picks Play instead of stepping past
    // it.
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true));
    frame();
    EXPECT_EQ(canvas.selected(), &play);
    // The pad button has to come up before it can be pressed again; both events fit in one frame
    // and move the selection by one.
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_DPAD_DOWN, false));
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true));
    frame();
    EXPECT_EQ(canvas.selected(), &quit);
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_A, true));
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_A, false));
    frame();
    EXPECT_EQ(probe.clicks, 1);
    EXPECT_FALSE(in.button("Jump")) << "A still jumps, and lets go";
    send(buttonEvent(100, SDL_CONTROLLER_BUTTON_B, true));
    frame();
    EXPECT_EQ(probe.clicks, 2) << "B presses the screen's way back";

    // Tab moves the selection from Quit to Back, and Escape in the same frame presses Back as the
    // cancel button.
    send(keyEvent(SDL_SCANCODE_TAB, true));
    send(keyEvent(SDL_SCANCODE_TAB, false));
    send(keyEvent(SDL_SCANCODE_ESCAPE, true));
    frame();
    EXPECT_EQ(canvas.selected(), &back);
    EXPECT_EQ(probe.clicks, 3) << "Escape goes back";
    // Back is selected after the Tab, so Enter presses it as the focused button.
    send(keyEvent(SDL_SCANCODE_RETURN, true));
    frame();
    EXPECT_EQ(probe.clicks, 4) << "Enter presses the focused button";

    // Converts Play's canvas height to window pixels: 480 - 300 = 180 from the top.
    send(mouseEvent(SDL_MOUSEMOTION, 400, 480 - 300));
    frame();
    EXPECT_TRUE(canvas.hovered(play)) << "the mouse without a button held hovers";
    EXPECT_TRUE(in.touches().empty());
}

// Finger positions come as fractions of the output with y running down, so (0.25, 1.0) lands at
// canvas (200, 0). SDL's finger ids are replaced by small numbers from 1 up, since 0 belongs to
// the mouse.
TEST_F(InputTest, FingersBecomeTouchesOfTheirOwn) {
    auto finger = [](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    send(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f));
    send(finger(SDL_FINGERDOWN, 78, 0.25f, 1.0f));
    frame();
    ASSERT_EQ(in.touches().size(), 2u);
    EXPECT_EQ(in.touches()[0].fingerId, 1);
    EXPECT_EQ(in.touches()[0].position, glm::vec2(400, 240));
    EXPECT_EQ(in.touches()[1].fingerId, 2);
    EXPECT_EQ(in.touches()[1].position, glm::vec2(200, 0));
    send(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    // The first frame reports the lifted finger as ended and the second drops it from the list.
    frame();
    frame();
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches()[0].fingerId, 2);
    send(finger(SDL_FINGERDOWN, 79, 0.1f, 0.1f));
    frame();
    // Finger 78 is still down as number 2, so the new touch takes the freed 1 and comes ahead of
    // it.
    EXPECT_EQ(in.touches()[0].fingerId, 1) << "a free number is used again";
}

TEST_F(InputTest, TypingGoesToTheFocusedFieldNotToThePlayers) {
    GameObject& o = world.createObject("Name");
    o.transform().localPosition = {400, 240, 0};
    auto& field = o.addComponent<InputField>();
    field.size = {200, 40};
    // The click gives the field its focus. The point is the centre of the canvas, so flipping y
    // leaves it unchanged.
    send(mouseEvent(SDL_MOUSEBUTTONDOWN, 400, 240));
    send(mouseEvent(SDL_MOUSEBUTTONUP, 400, 240));
    frame();
    ASSERT_TRUE(field.focused);
    send(keyEvent(SDL_SCANCODE_W, true));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The accented letter takes two bytes in UTF-8, so the text is three bytes long; this shows
    // whether Backspace removes characters or bytes.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "wé");
    send(text);
    // Traced through: "wé" loses é, then w through the repeat, which does count while typing. The
    // text is entered again, Left puts the caret between the letters, and the last Backspace
    // removes w, leaving "é". The result depends on the events being handled in the order sent.
    send(keyEvent(SDL_SCANCODE_BACKSPACE, true));
    send(keyEvent(SDL_SCANCODE_BACKSPACE, true, true));
    send(text);
    send(keyEvent(SDL_SCANCODE_LEFT, true));
    send(keyEvent(SDL_SCANCODE_BACKSPACE, true));
    frame();
    EXPECT_EQ(field.text, "é");
    EXPECT_FALSE(in.button("Jump"));
    // Left is also player two's movement key, so a 0 here shows that the field kept it.
    EXPECT_EQ(in.axis("Horizontal 2"), 0.0f);
    send(keyEvent(SDL_SCANCODE_RETURN, true));
    frame();
    EXPECT_TRUE(field.focused) << "Enter sends the screen's main button; the field keeps typing";
    send(keyEvent(SDL_SCANCODE_ESCAPE, true));
    frame();
    EXPECT_FALSE(field.focused);
    // W has been down since the typing began, so it is released first to make the next press a new
    // one.
    send(keyEvent(SDL_SCANCODE_W, false));
    send(keyEvent(SDL_SCANCODE_W, true));
    frame();
    EXPECT_TRUE(in.buttonDown("Jump"));
}

TEST_F(InputTest, MappingsFileKeepsGoodLinesAndNamesTheBadOnes) {
    // The controller subsystem has to be running for the mapping lookup below; the fixture starts
    // SDL without it.
    ASSERT_EQ(sdl::startSdl(SDL_INIT_GAMECONTROLLER), "");
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    auto path = std::filesystem::temp_directory_path() /
                ("varnholt-mappings-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(path);
        out << "# a comment\n"
               "\n"
               "03000000aaaa0000bbbb000000000000,Test "
               "Pad,a:b0,b:b1,x:b2,leftx:a0,lefty:a1,platform:Linux,\n"
               "this is not a mapping\n";
    }
    // The returned text reports the refused lines even though the good one was loaded, so a
    // non-empty result does not mean that nothing was kept.
    std::string error = router.loadMappings(path.string());
    EXPECT_NE(error.find("1 line(s) refused"), std::string::npos) << error;
    EXPECT_NE(error.find("line 4"), std::string::npos) << error;
    SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString("03000000aaaa0000bbbb000000000000");
    // SDL allocates this string and the caller owns it, hence the SDL_free below.
    char* mapping = SDL_GameControllerMappingForGUID(guid);
    ASSERT_NE(mapping, nullptr) << "the good line was kept";
    EXPECT_NE(std::string(mapping).find("Test Pad"), std::string::npos);
    SDL_free(mapping);
    std::filesystem::remove(path);

    EXPECT_NE(router.loadMappings("/nonexistent/mappings.txt").find("cannot read"),
              std::string::npos);
}
