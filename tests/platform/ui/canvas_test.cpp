// Mouse and touch routing over the canvas, and the editing of input fields.
#include "platform/ui/canvas.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/core/world.h"
#include "platform/render/draw_list.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

// A component that counts the calls it gets. Describing "hit" under its name is what lets a button
// be bound to it with a string.
class Probe : public Behaviour {
    VARNHOLT_COMPONENT(Probe, Behaviour)
    int clicks = 0;
    void hit() { ++clicks; }
    static void describe(Describer<Probe>& d) { d.method("hit", &Probe::hit); }
};

class CanvasTest : public ::testing::Test {
protected:
    // Makes an object with one UI component whose centre lies at the given screen point. The tests
    // give children screen points too, not offsets from their parent. Elements made later lie on
    // top, so the order of calls in a test matters.
    template <class T>
    T& element(const std::string& name, glm::vec2 at, glm::vec2 size,
               GameObject* parent = nullptr) {
        GameObject& o = world.createObject(name, parent);
        o.transform().setPosition({at.x, at.y, 0});
        auto& e = o.addComponent<T>();
        e.size = size;
        return e;
    }
    // Every button made here calls the same probe, so its count is a total over them. A test that
    // must tell buttons apart binds one to a second Probe.
    Button& button(const std::string& name, glm::vec2 at) {
        auto& b = element<Button>(name, at, {160, 40});
        b.bind(probe, "hit");
        return b;
    }
    // The two pointer calls hand in events, and the frame then dispatches them. Without the frame
    // a test would look at the state before the click.
    void click(glm::vec2 at, int pointer = 0) {
        canvas.pointerDown(pointer, at);
        canvas.pointerUp(pointer, at);
        world.runFrame(1.0 / 30);
    }

    // The world must stay the first member: the two references below are initialised from it, in
    // the order of declaration.
    World world;
    Canvas& canvas = world.canvas();
    Probe& probe = world.createObject("Controller").addComponent<Probe>();
};

}  // namespace

TEST_F(CanvasTest, ClickRunsTheBoundMethodOnlyWhenNothingCoversTheButton) {
    Button& b = button("Play", {400, 240});
    click({400, 240});
    EXPECT_EQ(probe.clicks, 1);
    // The button is 160 wide and centred on x 400, so its right edge is at 480 and this point lies
    // one pixel past it.
    click({400 + 81, 240});
    EXPECT_EQ(probe.clicks, 1) << "outside the button";

    // A panel made later lies on top and takes the click.
    auto& panel = element<Image>("Panel", {400, 240}, {800, 480});
    click({400, 240});
    EXPECT_EQ(probe.clicks, 1);
    panel.raycastTarget = false;
    click({400, 240});
    EXPECT_EQ(probe.clicks, 2);
    // The panel takes presses again before it is switched off, so the next click shows that being
    // inactive is enough by itself.
    panel.raycastTarget = true;
    panel.gameObject().setActive(false);
    click({400, 240});
    EXPECT_EQ(probe.clicks, 3);

    // The button's own label passes the press to the button.
    auto& label = element<Text>("Label", {400, 240}, {100, 30}, &b.gameObject());
    label.text = "Play";
    click({400, 240});
    EXPECT_EQ(probe.clicks, 4);

    // Sliding off before lifting cancels; a button that takes no input does nothing.
    canvas.pointerDown(0, {400, 240});
    // The button spans x 320 to 480, so the finger is lifted well outside it.
    canvas.pointerUp(0, {700, 240});
    world.runFrame(1.0 / 30);
    EXPECT_EQ(probe.clicks, 4);
    b.interactable = false;
    click({400, 240});
    EXPECT_EQ(probe.clicks, 4);
}

TEST_F(CanvasTest, TwoFingersPressTwoButtonsAtOnce) {
    button("Jump", {100, 100});
    auto& fire = element<Button>("Fire", {700, 100}, {100, 100});
    Probe& other = world.createObject("Other").addComponent<Probe>();
    // A separate probe shows that each finger reached its own button and that neither was pressed
    // twice.
    fire.bind(other, "hit");
    canvas.pointerDown(1, {100, 100});
    canvas.pointerDown(2, {700, 100});
    world.runFrame(1.0 / 30);
    EXPECT_TRUE(canvas.pressed(fire));
    // The fingers lift in the opposite order to their pressing, so a release has to be matched by
    // pointer number, not by order.
    canvas.pointerUp(2, {700, 100});
    canvas.pointerUp(1, {100, 100});
    world.runFrame(1.0 / 30);
    EXPECT_EQ(probe.clicks, 1);
    EXPECT_EQ(other.clicks, 1);
    EXPECT_FALSE(canvas.pressed(fire));
}

TEST_F(CanvasTest, ElementsStackChildrenOverParentsAndLaterOverEarlier) {
    auto& back = element<Image>("Back", {400, 240}, {400, 400});
    auto& child = element<Image>("Child", {400, 240}, {100, 100}, &back.gameObject());
    auto& front = element<Image>("Front", {600, 240}, {100, 100});
    // Back covers x 200 to 600 and y 40 to 440, and Child only 350 to 450 across. Point (400, 400)
    // is therefore above Child but still in Back. At x 590 both Back and Front, which begins at
    // 550, lie under the point, and the later one wins.
    EXPECT_EQ(canvas.hitTest({400, 240}), &child);
    EXPECT_EQ(canvas.hitTest({400, 400}), &back);
    EXPECT_EQ(canvas.hitTest({590, 240}), &front);
    EXPECT_EQ(canvas.hitTest({50, 50}), nullptr);
    // The list runs from the bottom of the stack to the top: a parent, its children, then the next
    // element.
    std::vector<UiElement*> order = Canvas::elements(world);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &back);
    EXPECT_EQ(order[1], &child);
    EXPECT_EQ(order[2], &front);
}

TEST_F(CanvasTest, InputFieldTakesFocusAndTyping) {
    auto& name = element<InputField>("Name", {400, 300}, {200, 40});
    auto& pass = element<InputField>("Password", {400, 200}, {200, 40});
    pass.password = true;
    // No field has the focus yet, so this text is lost; the exact comparison with "Adam" below
    // would show it if it were kept.
    canvas.textInput("ignored");
    click({400, 300});
    EXPECT_TRUE(name.focused);
    EXPECT_TRUE(canvas.wantsText());
    // Typing and keys within one frame are applied in the order given: "Ada" loses its last letter
    // and "am" makes "Adam".
    canvas.textInput("Ada");
    canvas.editKey(EditKey::Backspace);
    canvas.textInput("am");
    world.runFrame(1.0 / 30);
    EXPECT_EQ(name.text, "Adam");

    click({400, 200});
    EXPECT_FALSE(name.focused);
    EXPECT_TRUE(pass.focused);
    canvas.textInput("s3cret");
    world.runFrame(1.0 / 30);
    EXPECT_EQ(pass.text, "s3cret");
    // Only the shown text is masked, one star for each of the six characters; the text itself
    // keeps what was typed.
    EXPECT_EQ(pass.displayText(), "******");

    // Enter (with no main button here) leaves the field as it was: the one with
    // the ring goes on taking the typing.
    canvas.editKey(EditKey::Enter);
    canvas.textInput("x");
    world.runFrame(1.0 / 30);
    EXPECT_TRUE(pass.focused);
    EXPECT_EQ(canvas.selected(), &pass);
    EXPECT_EQ(pass.text, "s3cretx");
    canvas.editKey(EditKey::Escape);
    // Arrives in the same frame as Escape but after it, so the field has already lost the focus
    // and the text stays as it was.
    canvas.textInput("y");
    world.runFrame(1.0 / 30);
    EXPECT_FALSE(pass.focused) << "Escape leaves the field";
    EXPECT_EQ(pass.text, "s3cretx");

    click({400, 300});
    click({50, 50});
    EXPECT_FALSE(name.focused) << "a press on nothing takes the focus away";
}

TEST(InputFieldEditing, EditingKeysWorkOnWholeCharacters) {
    World world;
    auto& f = world.createObject("Field").addComponent<InputField>();
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string text;
        // The caret is counted in characters, not bytes: "é" takes two bytes in UTF-8 but counts
        // as one.
        std::size_t caretChars;
    };
    // All steps act on the same field, and each starts from the text and caret the one before left
    // behind. A step moved or added changes what the later ones must expect. For example,
    // "backspace" gives "hélo" only because the caret was first moved to 3.
    std::vector<Step> steps = {
        {"type", [&] { f.insert("héllo"); }, "héllo", 5},
        {"left twice",
         [&] {
             f.moveLeft();
             f.moveLeft();
         },
         "héllo", 3},
        {"backspace", [&] { f.backspace(); }, "hélo", 2},
        {"home", [&] { f.home(); }, "hélo", 0},
        {"backspace at start", [&] { f.backspace(); }, "hélo", 0},
        {"right", [&] { f.moveRight(); }, "hélo", 1},
        {"delete over é", [&] { f.deleteForward(); }, "hlo", 1},
        {"insert in the middle", [&] { f.insert("ë"); }, "hëlo", 2},
        {"end", [&] { f.end(); }, "hëlo", 4},
        {"delete at end", [&] { f.deleteForward(); }, "hëlo", 4},
        {"control characters dropped", [&] { f.insert("a\tb\n\x7f"); }, "hëloab", 6},
        {"refused characters dropped",
         [&] {
             // The refusal stays set for the steps and checks that follow, none of which types a
             // star.
             f.refused = "*";
             f.insert("*");
         },
         "hëloab", 6},
        {"right at end", [&] { f.moveRight(); }, "hëloab", 6},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(f.text, s.text) << s.what;
        EXPECT_EQ(f.caretCharacters(), s.caretChars) << s.what;
    }

    // The field holds six characters with the caret at the end, so of the six typed only "12" fits
    // under the limit of 8.
    f.characterLimit = 8;
    f.insert("123456");
    EXPECT_EQ(f.text, "hëloab12");
    // Ten letters of two bytes each are cut to eight letters, which is 16 bytes. A limit counted
    // in bytes would have kept only four.
    f.setText("äöüäöüäöüä");
    EXPECT_EQ(f.text, "äöüäöüäö") << "cut at a character, not inside one";
    f.password = true;
    EXPECT_EQ(f.displayText(), "********");
}

TEST_F(CanvasTest, SliderFollowsThePointerWithinZeroToOne) {
    // The slider spans x 300 to 500, so a pointer at x gives (x - 300) / 200: 350 gives 0.25,
    // while 1000 and 0 fall outside and are held at 1 and 0.
    auto& s = element<Slider>("Music", {400, 100}, {200, 20});
    canvas.pointerDown(0, {350, 100});
    world.runFrame(1.0 / 30);
    EXPECT_FLOAT_EQ(s.value, 0.25f);
    canvas.pointerMove(0, {1000, 300});  // dragging keeps hold outside the slider
    world.runFrame(1.0 / 30);
    EXPECT_FLOAT_EQ(s.value, 1.0f);
    canvas.pointerMove(0, {0, 100});
    canvas.pointerUp(0, {0, 100});
    world.runFrame(1.0 / 30);
    EXPECT_FLOAT_EQ(s.value, 0.0f);
    // This point would give 1.0 if the slider still followed the pointer.
    canvas.pointerMove(0, {500, 100});
    world.runFrame(1.0 / 30);
    EXPECT_FLOAT_EQ(s.value, 0.0f) << "moving after release changes nothing";
}

TEST_F(CanvasTest, DropdownOpensSelectsAndClosesOverWhatLiesBelow) {
    // The closed box ends at y 385 and the entries hang below it, 30 pixels each: entry 0 from 385
    // to 355, entry 1 from 355 to 325. The button centred on 340 therefore lies behind entry 1.
    auto& list = element<Dropdown>("Music Type", {400, 400}, {200, 30});
    list.options = {"Rock", "Pop", "Electronic", "Hip-hop", "Classical"};
    button("Below", {400, 340});  // under entry 1 of the opened list
    click({400, 400});
    EXPECT_TRUE(list.expanded);
    click({400, 340});  // entry 1 spans 355 down to 325
    EXPECT_EQ(list.value, 1);
    EXPECT_FALSE(list.expanded);
    EXPECT_EQ(probe.clicks, 0) << "the list took the press, not the button";
    EXPECT_EQ(list.choices, 1u);

    click({400, 400});
    click({700, 100});  // outside: closes, keeps the value
    EXPECT_FALSE(list.expanded);
    EXPECT_EQ(list.value, 1);
    EXPECT_EQ(probe.clicks, 0);
    EXPECT_EQ(list.choices, 1u) << "closing is no choice";

    click({400, 400});
    click({400, 340});  // the entry shown already: a choice all the same
    EXPECT_EQ(list.value, 1);
    EXPECT_EQ(list.choices, 2u);

    click({400, 400});
    // Entry 4 starts at 400 - 15 - 120 = 265 and ends at 235, so y 260 is inside it.
    click({400, 400 - 15 - 30 * 4 - 5});  // the last entry
    EXPECT_EQ(list.value, 4);
    // Five options have the indexes 0 to 4. An index past the end is refused and changes neither
    // the value nor the count of choices.
    EXPECT_FALSE(list.select(5));
    EXPECT_FALSE(list.choose(5));
    EXPECT_EQ(list.value, 4);
    EXPECT_EQ(list.choices, 3u);
}

TEST_F(CanvasTest, ThumbPadFollowsTheFingerWithinItsRangeAndSpringsBack) {
    auto& thumb = element<Image>("CirclePad", {100, 80}, {60, 60});
    auto& drag = thumb.gameObject().addComponent<Draggable>();
    // The range is the farthest the thumb may move from its start on each axis; 0 keeps it from
    // moving up or down.
    drag.range = {50, 0};
    // The finger lands 10 pixels right of the centre. The thumb moves by as much as the finger
    // does, not to the finger's place: from 110 to 140 is 30, so it goes to 130.
    canvas.pointerDown(3, {110, 80});
    canvas.pointerMove(3, {140, 120});
    world.runFrame(1.0 / 30);
    EXPECT_EQ(thumb.screenPosition(), glm::vec2(130, 80));
    EXPECT_TRUE(drag.dragging);
    // The finger has moved 290 pixels, but the range allows 50, so the thumb stops at 150; to the
    // left it stops at 50.
    canvas.pointerMove(3, {400, 80});
    world.runFrame(1.0 / 30);
    EXPECT_EQ(thumb.screenPosition(), glm::vec2(150, 80));
    canvas.pointerMove(3, {-300, 80});
    world.runFrame(1.0 / 30);
    EXPECT_EQ(thumb.screenPosition(), glm::vec2(50, 80));
    canvas.pointerUp(3, {-300, 80});
    world.runFrame(1.0 / 30);
    EXPECT_EQ(thumb.screenPosition(), glm::vec2(100, 80));
    EXPECT_FALSE(drag.dragging);
}

TEST_F(CanvasTest, FollowedTouchesPressLikeFingers) {
    button("Play", {400, 240});
    auto& s = element<Slider>("Music", {400, 100}, {200, 20});
    Input& in = world.input();
    // From here the canvas takes its presses from the touches in the world's input, and the test
    // no longer calls the pointer methods.
    canvas.setTouchesPress(true);
    auto frame = [&] { world.runFrame(1.0 / 30); };
    // A tap that began and ended between two frames: pressed in one frame,
    // released in the next.
    in.touch(0, {400, 240}, TouchPhase::Began);
    in.touch(0, {400, 240}, TouchPhase::Ended);
    frame();
    EXPECT_EQ(probe.clicks, 0);
    frame();
    EXPECT_EQ(probe.clicks, 1);
    // A press held over a few frames, then lifted.
    in.touch(1, {400, 240}, TouchPhase::Began);
    frame();
    frame();
    EXPECT_EQ(probe.clicks, 1);
    // The press was already seen in an earlier frame, so one frame is enough to release it, unlike
    // the quick tap above.
    in.touch(1, {400, 240}, TouchPhase::Ended);
    frame();
    EXPECT_EQ(probe.clicks, 2);
    // Slid off the button before lifting: no click; dragging moves the slider.
    in.touch(2, {400, 240}, TouchPhase::Began);
    frame();
    in.touch(2, {700, 240}, TouchPhase::Moved);
    frame();
    in.touch(2, {700, 240}, TouchPhase::Ended);
    frame();
    EXPECT_EQ(probe.clicks, 2);
    // Pressing at the slider's left end gives 0; moving to 450 gives (450 - 300) / 200 = 0.75.
    in.touch(3, {300, 100}, TouchPhase::Began);
    frame();
    in.touch(3, {450, 100}, TouchPhase::Moved);
    frame();
    EXPECT_FLOAT_EQ(s.value, 0.75f);
    // No Ended event is sent here, so the canvas has to notice that the touch is missing.
    in.clear();  // a touch that vanishes lets go
    frame();
    EXPECT_FALSE(canvas.pressed(s));
}

TEST_F(CanvasTest, TabMovesBetweenControlsAndEnterPressesTheMainButton) {
    auto& name = element<InputField>("Name", {400, 300}, {200, 30});
    auto& password = element<InputField>("Password", {400, 250}, {200, 30});
    auto& hidden = element<Image>("Hidden", {400, 40}, {100, 20});
    Button& other = button("Other", {400, 200});
    Button& main = button("Main", {400, 150});
    main.isDefault = true;
    // This button is a main button too but is hidden through its parent. It shares the probe, so
    // pressing it by mistake would show as an extra click.
    auto& hiddenMain = element<Button>("HiddenMain", {400, 100}, {160, 40}, &hidden.gameObject());
    hiddenMain.isDefault = true;
    hiddenMain.bind(probe, "hit");
    hidden.gameObject().setActive(false);

    auto key = [&](EditKey k) {
        canvas.editKey(k);
        world.runFrame(1.0 / 30);
    };
    key(EditKey::Tab);
    EXPECT_EQ(canvas.focused(), &name);
    key(EditKey::Tab);
    EXPECT_EQ(canvas.focused(), &password);
    key(EditKey::Tab);
    EXPECT_EQ(canvas.selected(), &other) << "buttons take the focus too";
    EXPECT_EQ(canvas.focused(), nullptr) << "and typing goes nowhere";
    key(EditKey::Tab);
    EXPECT_EQ(canvas.selected(), &main);
    key(EditKey::Tab);
    EXPECT_EQ(canvas.focused(), &name) << "wraps around, past the hidden button";
    // Three steps back from Name wrap round to Main, then Other, then Password.
    key(EditKey::BackTab);
    key(EditKey::BackTab);
    key(EditKey::BackTab);
    EXPECT_EQ(canvas.focused(), &password);
    canvas.textInput("pw");
    // The frame inside the helper dispatches the typed text along with the key, so "pw" is in the
    // field before Enter presses the main button.
    key(EditKey::Enter);
    EXPECT_EQ(password.text, "pw");
    EXPECT_EQ(probe.clicks, 1) << "only the live main button, once";
    EXPECT_EQ(canvas.focused(), &password) << "the field keeps the typing";
    canvas.textInput("2");
    key(EditKey::Enter);
    EXPECT_EQ(password.text, "pw2");
    EXPECT_EQ(probe.clicks, 2);

    key(EditKey::Tab);
    EXPECT_EQ(canvas.selected(), &other);
    key(EditKey::Enter);
    EXPECT_EQ(probe.clicks, 3) << "Enter presses the focused button";
    click({10, 10});
    EXPECT_EQ(canvas.selected(), nullptr) << "a press elsewhere takes the focus away";
}

TEST_F(CanvasTest, TheDPadMovesToTheNearestControlThatWayAndAPressesIt) {
    // Two columns of buttons and a slider below them.
    Button& a = button("A", {300, 300});
    Button& b = button("B", {500, 300});
    Button& c = button("C", {300, 200});
    // Placed 10 pixels lower than C on purpose: moving right from C must still find it although
    // the two are not on one line.
    Button& d = button("D", {500, 190});
    auto& slider = element<Slider>("Volume", {400, 100}, {200, 20});
    slider.value = 0.5f;
    auto nav = [&](NavKey k) {
        canvas.navigate(k);
        world.runFrame(1.0 / 30);
    };
    nav(NavKey::Right);
    // Nothing was selected before, so the key has no starting point and only puts the focus on the
    // first control.
    EXPECT_EQ(canvas.selected(), &a) << "the first press only shows the focus";
    nav(NavKey::Down);
    EXPECT_EQ(canvas.selected(), &c) << "straight below beats the nearer one to the side";
    nav(NavKey::Right);
    EXPECT_EQ(canvas.selected(), &d);
    nav(NavKey::Right);
    EXPECT_EQ(canvas.selected(), &d) << "nothing further that way";
    nav(NavKey::Press);
    EXPECT_EQ(probe.clicks, 1);
    nav(NavKey::Down);
    ASSERT_EQ(canvas.selected(), &slider);
    nav(NavKey::Right);
    // A slider uses left and right for its value, so here only up and down move the focus away
    // from it.
    EXPECT_FLOAT_EQ(slider.value, 0.5f + Canvas::kSliderStep) << "left and right move a slider";
    nav(NavKey::Up);
    // Seen from the slider, C and D are both 100 pixels to the side, but D is 90 above and C 100,
    // so D is nearer.
    EXPECT_EQ(canvas.selected(), &d);
    b.navigable = false;
    nav(NavKey::Up);
    // B stands straight above D but is skipped. The choice falls on A rather than C, whose centre
    // is only 10 pixels higher than D's.
    EXPECT_EQ(canvas.selected(), &a) << "a control kept out of the way is passed over";
}

TEST_F(CanvasTest, AFocusedListOpensMovesItsChoiceAndClosesAndBackPressesTheCancelButton) {
    auto& list = element<Dropdown>("Music", {400, 300}, {200, 30});
    list.options = {"All", "1-5", "6-10"};
    Button& back = button("Back", {100, 40});
    back.isCancel = true;
    auto nav = [&](NavKey k) {
        canvas.navigate(k);
        world.runFrame(1.0 / 30);
    };
    // As no control has the focus yet, this only selects the list; the direction does not matter.
    nav(NavKey::Up);
    ASSERT_EQ(canvas.selected(), &list);
    nav(NavKey::Press);
    EXPECT_TRUE(list.expanded);
    nav(NavKey::Down);
    nav(NavKey::Down);
    nav(NavKey::Down);
    // Three steps down from entry 0 stop at the last of three. The value follows the keys while
    // the list is open, but choices goes up only when an entry is taken, so closing with Back
    // leaves it at 0.
    EXPECT_EQ(list.value, 2) << "the choice stays inside the list";
    nav(NavKey::Back);
    EXPECT_FALSE(list.expanded) << "back closes the open list first";
    EXPECT_EQ(probe.clicks, 0);
    EXPECT_EQ(list.choices, 0u);
    // The first press opens the list again and the second takes entry 2, which closes it and
    // counts as one choice.
    nav(NavKey::Press);
    nav(NavKey::Press);  // takes the entry shown
    EXPECT_FALSE(list.expanded);
    EXPECT_EQ(list.value, 2);
    EXPECT_EQ(list.choices, 1u);
    // With the list closed, the same key now reaches the cancel button.
    nav(NavKey::Back);
    EXPECT_EQ(probe.clicks, 1);
    canvas.editKey(EditKey::Escape);
    world.runFrame(1.0 / 30);
    EXPECT_EQ(probe.clicks, 2) << "Escape goes back where no field takes it";
}

TEST_F(CanvasTest, AnOpenPanelKeepsTheFocusAndTheWayBackToItself) {
    Button& play = button("Play", {400, 300});
    Button& back = button("Back", {100, 40});
    back.isCancel = true;
    auto& panel = element<Image>("Panel", {400, 240}, {800, 480});
    Button& okButton = element<Button>("Ok", {400, 200}, {160, 40}, &panel.gameObject());
    okButton.bind(probe, "hit");
    // The panel's way back has its own probe, since Back under the panel and the panel's Ok button
    // both count on the shared one.
    Probe& closer = world.createObject("Closer").addComponent<Probe>();
    Button& close = element<Button>("Close", {600, 100}, {120, 40}, &panel.gameObject());
    close.bind(closer, "hit");
    close.isCancel = true;
    auto key = [&](EditKey k) {
        canvas.editKey(k);
        world.runFrame(1.0 / 30);
    };
    key(EditKey::Tab);
    EXPECT_EQ(canvas.selected(), &okButton) << "the buttons under the panel are out of reach";
    key(EditKey::Tab);
    EXPECT_EQ(canvas.selected(), &close);
    // The focus goes round within the panel: after Close comes Ok again, not the buttons below.
    key(EditKey::Tab);
    EXPECT_EQ(canvas.selected(), &okButton);
    key(EditKey::Escape);
    EXPECT_EQ(closer.clicks, 1) << "the panel's own way back";
    EXPECT_EQ(probe.clicks, 0);

    // Enter in a field of the panel presses none of the screen's buttons under it.
    play.isDefault = true;
    Probe& player = world.createObject("Player").addComponent<Probe>();
    // Play now counts on its own probe, so pressing it cannot be mistaken for pressing Ok.
    play.bind(player, "hit");
    auto& name = element<InputField>("Name", {400, 260}, {200, 30}, &panel.gameObject());
    click({400, 260});
    ASSERT_EQ(canvas.focused(), &name);
    key(EditKey::Enter);
    EXPECT_EQ(player.clicks, 0) << "the main button under the panel is out of reach";
    canvas.textInput("Ann");
    world.runFrame(1.0 / 30);
    EXPECT_EQ(name.text, "Ann");
    okButton.isDefault = true;
    key(EditKey::Enter);
    EXPECT_EQ(probe.clicks, 1) << "the panel's own main button";
    EXPECT_EQ(player.clicks, 0);
    // Once the panel is gone, the controls under it can be reached again, and the focus does not
    // stay on the hidden field.
    panel.gameObject().setActive(false);
    key(EditKey::Tab);
    EXPECT_EQ(canvas.selected(), &play);
}

TEST_F(CanvasTest, HoverPressAndFocusEachHaveTheirLook) {
    Button& b = button("Play", {400, 240});
    b.color = {0.5f, 0.5f, 0.5f, 1.0f};
    // Finds the button's background in the draw list by its size and returns its red part, which
    // is enough because the button is grey. If nothing matches, the result is -1, below every real
    // colour.
    auto fill = [&] {
        for (const DrawCommand& cmd : buildDrawList(world, &canvas).ui)
            if (auto* q = std::get_if<DrawQuad>(&cmd); q && q->size == b.size) return q->color.x;
        return -1.0f;
    };
    // Counts the quads in the focus colour, told by much green and little blue. The grey button
    // itself does not match.
    auto rings = [&] {
        int n = 0;
        for (const DrawCommand& cmd : buildDrawList(world, &canvas).ui)
            if (auto* q = std::get_if<DrawQuad>(&cmd); q && q->color.y > 0.7f && q->color.z < 0.3f)
                ++n;
        return n;
    };
    world.runFrame(1.0 / 30);
    float plain = fill();
    canvas.pointerHover({400, 240});
    world.runFrame(1.0 / 30);
    EXPECT_GT(fill(), plain);
    EXPECT_TRUE(canvas.hovered(b));
    canvas.pointerDown(0, {400, 240});
    world.runFrame(1.0 / 30);
    EXPECT_LT(fill(), plain);
    // The release and the move away come in one frame, after which the button must look exactly as
    // it did at the start.
    canvas.pointerUp(0, {400, 240});
    canvas.pointerHover({50, 50});
    world.runFrame(1.0 / 30);
    EXPECT_FLOAT_EQ(fill(), plain);
    EXPECT_EQ(rings(), 0);
    canvas.editKey(EditKey::Tab);
    world.runFrame(1.0 / 30);
    EXPECT_EQ(rings(), 4) << "the focused button has a ring of four edges";
}

TEST_F(CanvasTest, AScrolledTextFollowsTheFingerTheWheelAndTheDPadWithinItsBounds) {
    auto& text = element<Text>("Info", {400, 240}, {300, 100});
    for (int i = 0; i < 30; ++i) text.text += fmt::format("line {}", i) + "\n";
    auto& view = text.gameObject().addComponent<ScrollView>();
    // The view must have the size of the text's box, since the most it can scroll is the text's
    // height less that of the box.
    view.size = text.size;
    const float max = view.maxScroll();
    ASSERT_GT(max, 300.0f) << "thirty lines stand taller than the box";
    auto frame = [&] { world.runFrame(1.0 / 30); };

    canvas.pointerDown(0, {400, 240});
    // y grows upwards, so going from 240 to 290 pushes the text up and shows later lines, which
    // makes scroll larger.
    canvas.pointerMove(0, {400, 290});
    canvas.pointerUp(0, {400, 290});
    frame();
    EXPECT_FLOAT_EQ(view.scroll, 50.0f) << "dragged up by 50 pixels";
    canvas.pointerHover({400, 240});
    canvas.wheel(1.0f);
    frame();
    EXPECT_FLOAT_EQ(view.scroll, 50.0f - view.step) << "the wheel turned away goes back up";
    // Far more than the text has left, so the position stops at the end instead of running past
    // it.
    canvas.wheel(-100.0f);
    frame();
    EXPECT_FLOAT_EQ(view.scroll, max) << "never past the last line";

    Button& back = button("Back", {400, 100});
    canvas.navigate(NavKey::Up);  // the first press only shows the focus
    frame();
    ASSERT_EQ(canvas.selected(), &view);
    canvas.navigate(NavKey::Up);
    frame();
    EXPECT_FLOAT_EQ(view.scroll, max - view.step);
    // Both keys fall in one frame. The first scrolls the last step back to the end; the second
    // finds no more text that way and moves the focus to the button below.
    canvas.navigate(NavKey::Down);
    canvas.navigate(NavKey::Down);
    frame();
    EXPECT_EQ(canvas.selected(), &back) << "at the end of the text the focus moves on";
}

TEST_F(CanvasTest, AButtonRunsItsFurtherMethodsInOrder) {
    Button& b = button("Play", {400, 240});
    Probe& second = world.createObject("Second").addComponent<Probe>();
    b.bindThen(second, "hit");
    b.bindThen(probe, "hit");
    // press runs the methods at once, without a frame. The probe is bound first by the helper and
    // again by bindThen, so it counts 2 and the other 1.
    ASSERT_EQ(b.press(), "");
    EXPECT_EQ(probe.clicks, 2);
    EXPECT_EQ(second.clicks, 1);
    // A name the component does not describe shows up as a message from press.
    b.bindThen(probe, "missing");
    EXPECT_NE(b.press(), "");
}

TEST_F(CanvasTest, EachDispatchSaysWhatThePlayerDidForTheSoundsToAnswer) {
    button("Play", {400, 300});
    Button& back = button("Back", {400, 100});
    back.isCancel = true;
    auto& list = element<Dropdown>("List", {400, 200}, {160, 40});
    list.options = {"One", "Two"};
    using Cues = std::vector<UiCue>;
    // The events of one frame, dispatched together by the frame below.
    auto tap = [&](glm::vec2 at) {
        canvas.pointerDown(0, at);
        canvas.pointerUp(0, at);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        Cues cues;
    };
    // The steps share one canvas, so the focus and the list's state carry over from each to the
    // next, while the cues are those of the latest frame only.
    const Step steps[] = {
        {"nothing", [] {}, {}},
        {"Tab twice",
         [&] {
             canvas.editKey(EditKey::Tab);
             canvas.editKey(EditKey::Tab);
         },
         {UiCue::Focus, UiCue::Focus}},
        {"a click on a button",
         [&] {
             tap({400, 300});
         },
         {UiCue::Press}},
        {"a click on the way back",
         [&] {
             // A button marked as the way back gives its own cue instead of the ordinary one for a
             // press.
             tap({400, 100});
         },
         {UiCue::Back}},
        {"a list opened and an entry chosen",
         [&] {
             canvas.pointerDown(0, {400, 200});
             // The list answers when the pointer goes down, so no release is needed between
             // opening and choosing. The point is worked out before the frame runs, while the list
             // is still closed.
             canvas.pointerDown(0, list.optionCentre(1));
         },
         {UiCue::Press, UiCue::Press}},
        {"Escape", [&] { canvas.editKey(EditKey::Escape); }, {UiCue::Back}},
        {"the d-pad and A",
         [&] {
             canvas.navigate(NavKey::Up);
             canvas.navigate(NavKey::Press);
         },
         {UiCue::Focus, UiCue::Press}},
        {"a press outside every control",
         [&] {
             tap({50, 450});
         },
         {}},
    };
    for (const Step& s : steps) {
        s.act();
        world.runFrame(1.0 / 30);
        EXPECT_EQ(canvas.cues(), s.cues) << s.what;
    }
    EXPECT_EQ(list.value, 1);
    // Four presses count: the click on Play, the click on Back, Escape pressing Back, and the
    // d-pad pressing Play. Opening the list and choosing from it reach no button.
    EXPECT_EQ(probe.clicks, 4) << "the presses reached their buttons";
}

TEST_F(CanvasTest, TextIsMeasuredAsItsOwnWorldsPresenterDrawsIt) {
    // A presenter whose text stands 40 pixels a line, whatever the font says.
    struct TallText : Presenter {
        void present() override {}
        int textHeight(const std::string& text, int, int) override {
            // The number of lines is the number of line breaks plus one, so the five words below
            // stand 5 * 40 = 200 pixels tall.
            return 40 * int(std::count(text.begin(), text.end(), '\n') + 1);
        }
    } tall;
    auto scrolled = [](World& w) -> ScrollView& {
        GameObject& o = w.createObject("Info");
        auto& text = o.addComponent<Text>();
        text.size = {300, 100};
        text.text = "one\ntwo\nthree\nfour\nfive";
        auto& view = o.addComponent<ScrollView>();
        view.size = text.size;
        return view;
    };
    ScrollView& here = scrolled(world);
    // Taken before any presenter is attached, so it can be compared with both worlds later.
    const float estimated = here.maxScroll();
    World other;
    ScrollView& there = scrolled(other);
    other.attachPresenter(&tall);
    // The text's 200 pixels less the box's 100 leave 100 to scroll.
    EXPECT_FLOAT_EQ(there.maxScroll(), 5 * 40 - 100.0f);
    EXPECT_FLOAT_EQ(here.maxScroll(), estimated)
        << "the other world's presenter measures only there";
    other.detachPresenter(&tall);
    EXPECT_FLOAT_EQ(there.maxScroll(), estimated) << "without a presenter, the estimate";
}
