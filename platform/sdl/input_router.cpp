/*
 * Turns SDL's events into the game's input and the UI's. The handle function takes each event and
 * passes it to the keyboard, mouse, touch or controller code, which writes to the world's Input
 * and, where a canvas is given, to the canvas as well. Pointer positions are mapped from the
 * window to the game's frame, which relies on the size last given to setOutput. Controllers hold
 * one of two slots from connection to removal, and the slot picks both the input names and the
 * source ids under which their values are written.
 */
#include "platform/sdl/input_router.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace engine::sdl {

namespace {
// Input sources, so the keyboard, each stick and each pad combine instead of
// overwriting each other (an axis reads its strongest source).
constexpr int kKeyboard = 1;
// Four ids are set aside for each slot, so sources never collide: slot 0 uses 10, 11 and 12, slot
// 1 uses 14, 15 and 16, and the keyboard has 1.
int stickSource(int slot) { return 10 + slot * 4; }
int padSource(int slot) { return 11 + slot * 4; }
int triggerSource(int slot) { return 12 + slot * 4; }
}  // namespace

// Any slot but 0 yields the second set, even -1, so callers check for a missing slot first. The
// sets are static, so references to them stay valid after a controller is released. Both sets name
// the same "Jump", so there the two pads differ only by their source.
const ControllerNames& controllerNames(int slot) {
    static const ControllerNames one{"Horizontal", "HorizontalLook", "VerticalLook",
                                     "Fire1",      "Reload",         "Jump"};
    static const ControllerNames two{"Horizontal 2", "HorizontalLook 2", "VerticalLook 2",
                                     "FireP2",       "Reload3",          "Jump"};
    return slot == 0 ? one : two;
}

// The canvas may be null. Code that uses it tests for that, except navigate, which relies on its
// caller's test.
InputRouter::InputRouter(World& world, Canvas* canvas)
    : world_(world), canvas_(canvas), keyboard_(world.input(), kKeyboard) {}

InputRouter::~InputRouter() {
    for (auto& [id, c] : open_) SDL_GameControllerClose(c);
}

// The size must be in the units of SDL's mouse positions, since toScreen sets the two against each
// other. Both sides are kept at 1 or more, so a zero size never reaches letterbox.
void InputRouter::setOutput(int w, int h) {
    windowW_ = std::max(1, w);
    windowH_ = std::max(1, h);
}

// The graphics settings are read on every call, so a changed frame size counts from the next event
// on.
glm::vec2 InputRouter::toScreen(float x, float y) const {
    const GraphicsSettings& g = world_.graphics();
    Viewport v = letterbox(windowW_, windowH_, g.width, g.height);
    return outputToScreen(v, {x, y}, {float(g.width), float(g.height)});
}

// Gives a finger the id it already has or, if `create` is set, the lowest free one: with 1 and 3
// in use, a new finger gets 2. Without `create`, an unknown finger yields -1, which handle takes
// as a reason to ignore the event.
int InputRouter::fingerIndex(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // Touch ids start at 1: 0 is the mouse.
    int id = 1;
    // Tries 1, 2, 3 and so on, checking each against all held ids. It ends because only finitely
    // many fingers are held.
    for (bool taken = true; taken; ++id) {
        taken = false;
        for (auto& [f, i] : fingers_) taken = taken || i == id;
        if (!taken) break;
    }
    fingers_[finger] = id;
    return id;
}

// Asking again for a known controller returns its old slot. A new one takes the lowest free slot:
// if the pad in slot 0 is pulled, the next one gets 0 while the other keeps 1. With both taken the
// result is -1.
int InputRouter::assignController(SDL_JoystickID id) {
    if (auto it = slots_.find(id); it != slots_.end()) return it->second;
    for (int slot = 0; slot < 2; ++slot) {
        bool taken = false;
        for (auto& [other, s] : slots_) taken = taken || s == slot;
        if (!taken) {
            slots_[id] = slot;
            return slot;
        }
    }
    return -1;
}

int InputRouter::controllerSlot(SDL_JoystickID id) const {
    auto it = slots_.find(id);
    return it == slots_.end() ? -1 : it->second;
}

void InputRouter::releaseController(SDL_JoystickID id) {
    int slot = controllerSlot(id);
    if (slot < 0) return;
    // Let go of everything it held, so a pulled plug does not leave a player running.
    const ControllerNames& n = controllerNames(slot);
    Input& in = world_.input();
    // Values are stored per source, so each of the slot's three sources is cleared for every name.
    // The other slot's sources are left alone, so a "Jump" held on the other pad is not released
    // here.
    for (int source : {stickSource(slot), padSource(slot), triggerSource(slot)}) {
        for (const std::string* axis : {&n.move, &n.lookX, &n.lookY})
            in.setAxis(*axis, 0.0f, source);
        for (const std::string* button : {&n.fire, &n.reload, &n.jump})
            in.setButton(*button, false, source);
    }
    // The slot is given up only after the inputs are cleared, as the names and source ids above
    // are worked out from it.
    slots_.erase(id);
    if (auto it = open_.find(id); it != open_.end()) {
        SDL_GameControllerClose(it->second);
        open_.erase(it);
    }
}

// Goes through all connected devices, not just a newly added one, so it also finds pads that were
// plugged in earlier. A pad that gets no slot is closed again at once, so open_ holds only pads
// that have one.
void InputRouter::openControllers() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (!c) continue;
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (open_.count(id) || assignController(id) < 0) {
            if (!open_.count(id)) SDL_GameControllerClose(c);
            continue;
        }
        open_[id] = c;
        world_.log().notice(std::string("Controller ") + std::to_string(controllerSlot(id) + 1) +
                            ": " +
                            (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed"));
    }
}

// A refused line does not stop the loading: the rest are still added, and the returned text sums
// up the failures. It is empty when nothing was refused.
std::string InputRouter::loadMappings(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "cannot read the controller mappings file " + path;
    std::string line, errors;
    int number = 0, refused = 0;
    while (std::getline(in, line)) {
        // Blank lines and remarks count too, so the number reported matches the one an editor
        // shows.
        ++number;
        // Files with Windows line ends leave a carriage return, which would otherwise become part
        // of the mapping.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        // SDL returns 0 when it updates a mapping it already had, so only a negative result is a
        // refusal.
        if (SDL_GameControllerAddMapping(line.c_str() + first) < 0) {
            // Only the first five refusals are spelled out, but all are counted: with seven, five
            // lines of detail follow "7 line(s) refused".
            if (refused++ < 5)
                errors += "\n  line " + std::to_string(number) + ": " + SDL_GetError();
        }
    }
    if (refused == 0) return {};
    return "controller mappings file " + path + ": " + std::to_string(refused) +
           " line(s) refused" + errors;
}

// Window shortcuts come first, then the canvas, and what is left goes to the game's keyboard.
// Presses the canvas takes return early; releases match none of those branches and always reach
// keyboard_.
void InputRouter::key(const SDL_KeyboardEvent& e) {
    bool down = e.state == SDL_PRESSED;
    SDL_Keymod mod = SDL_Keymod(e.keysym.mod);
    // Editing and window keys go by their place on the keyboard, the same on every layout.
    SDL_Scancode code = e.keysym.scancode;
    // Repeats are left out, or holding the key would switch back and forth. There is no return
    // here, so the same press also goes through the steps below.
    if (down && !e.repeat) {
        if (code == SDL_SCANCODE_F3 && onToggleOverlay) onToggleOverlay();
        if ((code == SDL_SCANCODE_F11 || (code == SDL_SCANCODE_RETURN && (mod & KMOD_ALT))) &&
            onToggleFullscreen)
            onToggleFullscreen();
    }
    bool typing = canvas_ && canvas_->wantsText();
    // Tab moves between a screen's fields and Enter presses its main button,
    // whether or not a field has the focus.
    if (canvas_ && down && code == SDL_SCANCODE_TAB) {
        canvas_->editKey((mod & KMOD_SHIFT) ? EditKey::BackTab : EditKey::Tab);
        return;
    }
    // Alt is ruled out so that Alt+Enter, which toggles fullscreen above, does not press the
    // screen's main button too.
    if (canvas_ && down && !typing && !(mod & KMOD_ALT) &&
        (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
        canvas_->editKey(EditKey::Enter);
        return;
    }
    // Escape leaves a field while typing, and otherwise goes back.
    if (canvas_ && down && !typing && code == SDL_SCANCODE_ESCAPE) {
        canvas_->editKey(EditKey::Escape);
        return;
    }
    if (canvas_ && down && typing) {
        switch (code) {
            case SDL_SCANCODE_BACKSPACE:
                canvas_->editKey(EditKey::Backspace);
                break;
            case SDL_SCANCODE_DELETE:
                canvas_->editKey(EditKey::Delete);
                break;
            case SDL_SCANCODE_LEFT:
                canvas_->editKey(EditKey::Left);
                break;
            case SDL_SCANCODE_RIGHT:
                canvas_->editKey(EditKey::Right);
                break;
            case SDL_SCANCODE_HOME:
                canvas_->editKey(EditKey::Home);
                break;
            case SDL_SCANCODE_END:
                canvas_->editKey(EditKey::End);
                break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
                canvas_->editKey(EditKey::Enter);
                break;
            case SDL_SCANCODE_ESCAPE:
                canvas_->editKey(EditKey::Escape);
                break;
            case SDL_SCANCODE_V:
                if (mod & KMOD_CTRL) {
                    // SDL hands over a copy of the clipboard text that the caller must free with
                    // SDL_free.
                    if (char* clip = SDL_GetClipboardText()) {
                        canvas_->textInput(clip);
                        SDL_free(clip);
                    }
                }
                break;
            // Ordinary characters need no case: they arrive as SDL_TEXTINPUT events, already
            // shaped by the layout.
            default:
                break;
        }
    }
    // This stands after the editing keys on purpose: a held Backspace or arrow goes on acting in a
    // field, while the game sees a single press.
    if (e.repeat) return;
    // Keys pressed while a field takes text are the field's; releases always
    // count, so nothing stays held when the focus moves mid-press.
    if (down && typing) return;
    // The game reads its own keys as the layout labels them ("D"); the bindings
    // go by the key's place, the same on every layout.
    const char* label = e.keysym.sym != SDLK_UNKNOWN ? SDL_GetKeyName(e.keysym.sym) : "";
    keyboard_.press(SDL_GetScancodeName(code), down, label);
}

void InputRouter::controllerAxis(const SDL_ControllerAxisEvent& e) {
    int slot = controllerSlot(e.which);
    if (slot < 0) return;
    const ControllerNames& n = controllerNames(slot);
    // SDL's axis values run from -32768 to 32767, so full left would give slightly less than -1
    // without the clamp.
    float v = std::clamp(float(e.value) / 32767.0f, -1.0f, 1.0f);
    // The dead zone only silences a resting stick; values past it are passed on
    // unscaled, so the game's own thresholds keep their meaning.
    if (std::fabs(v) < kDeadZone) v = 0.0f;
    Input& in = world_.input();
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            in.setAxis(n.move, v, stickSource(slot));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            in.setAxis(n.lookX, v, stickSource(slot));
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            in.setAxis(n.lookY, v, stickSource(slot));
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            // The trigger has a source of its own, apart from the right shoulder button, which
            // sets the same fire name under padSource.
            in.setButton(n.fire, v > kTriggerPressed, triggerSource(slot));
            break;
        default:
            break;
    }
}

void InputRouter::controllerButton(const SDL_ControllerButtonEvent& e) {
    int slot = controllerSlot(e.which);
    if (slot < 0) return;
    const ControllerNames& n = controllerNames(slot);
    bool down = e.state == SDL_PRESSED;
    Input& in = world_.input();
    if (canvas_ && down) navigate(e.button);
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_A:
            in.setButton(n.jump, down, padSource(slot));
            break;
        case SDL_CONTROLLER_BUTTON_X:
            in.setButton(n.reload, down, padSource(slot));
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            in.setButton(n.fire, down, padSource(slot));
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: {
            // Both d-pad sides feed one axis, so the side that did not change is asked from the
            // controller. Pressing left while right is held gives 1 - 1 = 0; letting go of left
            // then gives 1 - 0 = 1, and the player runs right again.
            SDL_GameController* c = open_.count(e.which) ? open_.at(e.which) : nullptr;
            bool left = e.button == SDL_CONTROLLER_BUTTON_DPAD_LEFT
                            ? down
                            : c && SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            bool right =
                e.button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT
                    ? down
                    : c && SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            in.setAxis(n.move, float(right) - float(left), padSource(slot));
            break;
        }
        default:
            break;
    }
}

// Called for presses only, and only with a canvas set, as it uses canvas_ without a test.
void InputRouter::navigate(std::uint8_t button) {
    // Either controller finds its way through the screens; in play the d-pad and
    // A go on running and jumping as well.
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            canvas_->navigate(NavKey::Up);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            canvas_->navigate(NavKey::Down);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            canvas_->navigate(NavKey::Left);
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            canvas_->navigate(NavKey::Right);
            break;
        case SDL_CONTROLLER_BUTTON_A:
            canvas_->navigate(NavKey::Press);
            break;
        case SDL_CONTROLLER_BUTTON_B:
            canvas_->navigate(NavKey::Back);
            break;
        default:
            break;
    }
}

// Returns true when the event was used here, and false when it was ignored or may still concern
// the caller.
bool InputRouter::handle(const SDL_Event& e) {
    Input& in = world_.input();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(e.key);
            return true;
        case SDL_TEXTINPUT:
            if (canvas_) canvas_->textInput(e.text.text);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can also report touches as mouse events. Those are dropped here, since the
            // finger events below already cover them and each touch would count twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            glm::vec2 p = toScreen(float(e.button.x), float(e.button.y));
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            mouseDown_ = down;
            in.touch(0, p, down ? TouchPhase::Began : TouchPhase::Ended);
            if (canvas_) down ? canvas_->pointerDown(0, p) : canvas_->pointerUp(0, p);
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            glm::vec2 p = toScreen(float(e.motion.x), float(e.motion.y));
            // With no button held the move is only a hover for the canvas; the game's input sees
            // the mouse as touch 0 just between press and release.
            if (!mouseDown_) {
                if (canvas_) canvas_->pointerHover(p);
                return true;
            }
            in.touch(0, p, TouchPhase::Moved);
            if (canvas_) canvas_->pointerMove(0, p);
            return true;
        }
        case SDL_MOUSEWHEEL:
            if (!canvas_ || e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            // A flipped wheel reports the opposite sign, so it is turned back: -1 becomes 1.
            canvas_->wheel(e.wheel.preciseY *
                           (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int id = fingerIndex(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) return false;
            // SDL gives finger positions as fractions of the window, so 0.5 in a window 1600 wide
            // becomes 800 before it is mapped like a mouse position.
            glm::vec2 p = toScreen(e.tfinger.x * float(windowW_), e.tfinger.y * float(windowH_));
            if (e.type == SDL_FINGERDOWN) {
                in.touch(id, p, TouchPhase::Began);
                if (canvas_) canvas_->pointerDown(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                in.touch(id, p, TouchPhase::Moved);
                if (canvas_) canvas_->pointerMove(id, p);
            } else {
                in.touch(id, p, TouchPhase::Ended);
                if (canvas_) canvas_->pointerUp(id, p);
                // Frees the id for the next finger. It comes last because the release above still
                // has to be reported under that id.
                fingers_.erase(e.tfinger.fingerId);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            openControllers();
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // For a removal `which` is the instance id, the key used in slots_ and open_; for an
            // added device it would be a device index.
            releaseController(e.cdevice.which);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            controllerAxis(e.caxis);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            controllerButton(e.cbutton);
            return true;
        case SDL_WINDOWEVENT:
            // Keys held while the window loses the focus never send their release.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keyboard_.releaseAll();
            return false;
        default:
            return false;
    }
}

}  // namespace engine::sdl
