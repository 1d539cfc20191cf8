#pragma once
/// @file SDL events to the game's named inputs: keyboard for both players (the
/// bindings are the engine's, platform/input/keyboard.h), the
/// first two game controllers, the mouse as touch 0, touch screens as touches,
/// and everything that points or types to the canvas.

#include <SDL2/SDL.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/keyboard.h"
#include "platform/render/draw_list.h"
#include "platform/ui/canvas.h"

namespace engine::sdl {

/// @brief The names one controller drives; controller 1 plays player one, 2 player two.
struct ControllerNames {
    std::string move, lookX, lookY, fire, reload, jump;
};
const ControllerNames& controllerNames(int slot);

class InputRouter {
public:
    static constexpr float kDeadZone = 0.15f;       ///< stick values nearer 0 read as 0
    static constexpr float kTriggerPressed = 0.5f;  ///< a trigger past this holds the fire button

    /// `canvas` may be null (no UI routing).
    InputRouter(World& world, Canvas* canvas);
    ~InputRouter();
    InputRouter(const InputRouter&) = delete;
    InputRouter& operator=(const InputRouter&) = delete;

    /// @brief Where the screen lies in the window (for mouse and touch positions).
    void setOutput(int windowWidth, int windowHeight);
    /// @brief Feeds one event. Returns false for events it does not use.
    bool handle(const SDL_Event& event);
    /// @brief Opens the controllers already plugged in (needs SDL's game controller part).
    void openControllers();
    /// @brief Reads SDL game controller mappings, one a line, `#` comments.
    /// Good lines are kept even when others are refused; returns an error text
    /// naming the file and each refused line, empty when all were read.
    std::string loadMappings(const std::string& path);
    /// @brief Gives a controller the first free player slot (0, 1) or -1 when
    /// two play already. Opening a device calls it; tests call it directly.
    int assignController(SDL_JoystickID id);
    int controllerSlot(SDL_JoystickID id) const;

    std::function<void()> onToggleOverlay;     ///< F3
    std::function<void()> onToggleFullscreen;  ///< F11, Alt+Enter

private:
    void key(const SDL_KeyboardEvent& e);
    void controllerAxis(const SDL_ControllerAxisEvent& e);
    void controllerButton(const SDL_ControllerButtonEvent& e);
    /// A controller button's part in moving through a screen's controls.
    void navigate(std::uint8_t button);
    void releaseController(SDL_JoystickID id);
    glm::vec2 toScreen(float windowX, float windowY) const;
    int fingerIndex(SDL_FingerID finger, bool create);

    World& world_;
    Canvas* canvas_;
    int windowW_ = kScreenWidth, windowH_ = kScreenHeight;
    Keyboard keyboard_;
    std::map<SDL_JoystickID, int> slots_;
    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::map<SDL_FingerID, int> fingers_;
    bool mouseDown_ = false;
};

}  // namespace engine::sdl
