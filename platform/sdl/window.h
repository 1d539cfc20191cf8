#pragma once
/// @file The desktop window: drawing, sound, keyboard, mouse, touch and
/// controllers for one world, and the debug overlay.

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/world.h"
#include "platform/sdl/audio_device.h"
#include "platform/sdl/frame_renderer.h"
#include "platform/sdl/input_router.h"
#include "platform/ui/canvas.h"

namespace engine::sdl {

/// How the window draws its frames.
enum class Drawing {
    /// On the GPU where there is one; in software where the only GL driver is one
    /// that itself draws in software (Mesa's llvmpipe): that costs more processor
    /// time than our own software path, and its memory besides.
    Automatic,
    Gpu,       ///< through any accelerated renderer SDL can make, a software GL driver's too
    Software,  ///< SDL's software renderer, as the headless screenshots draw
};
/// "auto", "gpu" or "software"; nothing for any other text.
std::optional<Drawing> drawingNamed(std::string_view name);

struct WindowSettings {
    bool fullscreen = true;
    std::string title = "Varnholt";
    std::string controllerMappings;  ///< an SDL game controller mappings file, optional
    Drawing drawing = Drawing::Automatic;
};

/// @brief The window front end of a world. Once open, it is the world's
/// presenter (frame phase 8: draws and shows the frame letterboxed in the
/// window), its sound card is the world's audio mix, and its device events go
/// to the world's input and UI dispatch.
class Window : public Presenter {
public:
    explicit Window(World& world);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// @brief Opens the window, the sound device and the controllers. Returns an
    /// error text (no display, no window) and leaves the world untouched then.
    std::string open(const WindowSettings& settings);
    /// @brief Takes the events that arrived since the last call. Returns false
    /// once the player closed the window (the world is told to quit).
    bool pollEvents();
    void present() override;
    int textHeight(const std::string& text, int pixelSize, int wrapWidth) override {
        return textMeasure_.height(text, pixelSize, wrapWidth);
    }
    /// Draws and shows the frame again, the animators' poses as they are.
    void redraw();
    /// Sees each event before the game does; the events it returns true for do
    /// not reach the game's input (a replay plays in the window).
    std::function<bool(const SDL_Event&)> takeEvent;
    /// A line shown at the bottom centre (a replay's state); empty for none.
    std::string caption;
    /// Full screen as the desktop's window manager makes it, or, where none
    /// runs, a borderless window over the whole display.
    void setFullscreen(bool fullscreen);
    bool fullscreen() const;
    bool overlay = false;  ///< the F3 debug overlay
    /// For the overlay: the time from one frame to the next, and the part of it
    /// spent working rather than waiting for the next frame's turn.
    void setFrameTime(double seconds, double working) {
        frameTime_ = seconds;
        workTime_ = working;
    }
    InputRouter& input() { return router_; }
    AudioDevice* audio() { return audio_.get(); }
    /// The frame as the window draws it; null until the window is open.
    const FrameRenderer* frame() const { return frame_.get(); }

private:
    /// Pointer positions follow the size of what the frame is drawn into.
    void followWindowSize();
    /// The size in pixels of what the frame is shown in; 0, 0 when there is nothing.
    glm::ivec2 outputSize() const;
    /// Makes the window (again), with the title and size kept from `open`.
    std::string createWindow();
    /// Draws on the GPU through an accelerated renderer of the window where one
    /// can be made (and `drawing` takes it), else in software into the window's
    /// surface. Returns an error text when neither can draw.
    std::string startDrawing(Drawing drawing);

    World& world_;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<FrameRenderer> frame_;
    TextMeasure textMeasure_;
    InputRouter router_;
    std::unique_ptr<AudioDevice> audio_;
    bool textInput_ = false;
    bool keepWindowed_ = false;    ///< --windowed: the game's full-screen wish is not followed
    bool askedFullscreen_ = true;  ///< the settings' full-screen switch as last seen
    bool coversDisplay_ = false;   ///< full screen without a window manager
    glm::ivec2 windowedSize_{0, 0};
    std::string title_;
    double frameTime_ = 0.0;
    double workTime_ = 0.0;
};

}  // namespace engine::sdl
