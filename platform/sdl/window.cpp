#include "platform/sdl/window.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "platform/render/animation.h"
#include "platform/sdl/desktop.h"

namespace engine::sdl {

std::optional<Drawing> drawingNamed(std::string_view name) {
    if (name == "auto") return Drawing::Automatic;
    if (name == "gpu") return Drawing::Gpu;
    if (name == "software") return Drawing::Software;
    return std::nullopt;
}

namespace {
/// The name the current GL context's driver gives itself ("llvmpipe (LLVM 15...)"),
/// empty where it cannot be asked. SDL's renderer API has no such question.
std::string glRendererName() {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(kGlRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

bool drawsInSoftware(const std::string& glRenderer) {
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (glRenderer.find(software) != std::string::npos) return true;
    return false;
}
}  // namespace

Window::Window(World& world) : world_(world), router_(world, &world.canvas()) {
    router_.onToggleOverlay = [this] { overlay = !overlay; };
    router_.onToggleFullscreen = [this] { setFullscreen(!fullscreen()); };
}

Window::~Window() {
    if (window_) {
        world_.detachPresenter(this);
        world_.screenshot = nullptr;
        if (textInput_) SDL_StopTextInput();
        audio_.reset();
        frame_.reset();  // its renderer belongs to the window
        SDL_DestroyWindow(window_);
    }
}

std::string Window::open(const WindowSettings& settings) {
    if (std::string e = startSdl(0); !e.empty()) return e;
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    // Without a display SDL would quietly fall back to drawing into memory, which
    // looks like a window that nobody can see; only a driver asked for by name is taken.
    bool asked = set("SDL_VIDEODRIVER");
    if (!asked && !set("DISPLAY") && !set("WAYLAND_DISPLAY"))
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (std::string e = startSdl(SDL_INIT_VIDEO); !e.empty()) return "no display: " + e;
    if (const char* driver = SDL_GetCurrentVideoDriver();
        !asked && driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy"))
        return "no display: SDL found none to open a window on";
    const GraphicsSettings& g = world_.graphics();
    // A window a whole multiple of the screen that fits the desktop, so pixels stay square.
    int scale = 1;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        while ((scale + 1) * g.width <= desktop.w - 80 && (scale + 1) * g.height <= desktop.h - 120)
            ++scale;
    // No high-DPI surface: the window surface and the mouse then share one coordinate system.
    keepWindowed_ = !settings.fullscreen;
    askedFullscreen_ = g.fullscreen;
    windowedSize_ = {g.width * scale, g.height * scale};
    title_ = settings.title;
    if (std::string e = createWindow(); !e.empty()) return e;
    if (std::string e = startDrawing(settings.drawing); !e.empty()) {
        frame_.reset();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return e;
    }
    // Only now: the first surface may remake the window (for a faster way to
    // show it), which would undo a move made before.
    if (settings.fullscreen) setFullscreen(true);
    world_.attachPresenter(this);
    world_.screenshot = [this](const std::string& path) { return frame_->savePng(path); };
    audio_ = std::make_unique<AudioDevice>(world_);
    if (startSdl(SDL_INIT_GAMECONTROLLER).empty()) {
        if (!settings.controllerMappings.empty()) {
            std::string e = router_.loadMappings(settings.controllerMappings);
            if (!e.empty()) world_.log().error(e);
        }
        router_.openControllers();
    }
    followWindowSize();
    return {};
}

std::string Window::createWindow() {
    const GraphicsSettings& g = world_.graphics();
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               windowedSize_.x, windowedSize_.y, SDL_WINDOW_RESIZABLE);
    if (!window_) return std::string("cannot open a window: ") + SDL_GetError();
    SDL_SetWindowMinimumSize(window_, g.width / 2, g.height / 2);
    return {};
}

std::string Window::startDrawing(Drawing drawing) {
    const GraphicsSettings& g = world_.graphics();
    std::string why = "asked for by a setting";
    if (drawing == Drawing::Automatic && !mayHaveGpu()) {
        why = "no graphics card: GL would draw in software itself";
        drawing = Drawing::Software;
    }
    if (drawing != Drawing::Software) {
        // The first accelerated renderer SDL has: OpenGL on the desktop, WebGL in the browser.
        SDL_Renderer* gpu =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info{};
        const std::string gl = gpu ? glRendererName() : "";
        if (!gpu) {
            why = std::string("no accelerated renderer: ") + SDL_GetError();
        } else if (drawing == Drawing::Automatic && drawsInSoftware(gl)) {
            why = "the GL driver, " + gl + ", draws in software itself";
            // A window made for GL keeps the driver loaded: a plain one lets it go.
            SDL_DestroyRenderer(gpu);
            SDL_DestroyWindow(window_);
            if (std::string e = createWindow(); !e.empty()) return e;
        } else {
            SDL_GetRendererInfo(gpu, &info);
            frame_ = std::make_unique<FrameRenderer>(gpu, g.width, g.height);
            if (frame_->ready()) {
                world_.log().info(fmt::format("Drawing on the GPU through SDL's {} renderer ({})",
                                              info.name ? info.name : "accelerated",
                                              gl.empty() ? "an unnamed driver" : gl));
                return {};
            }
            why = frame_->error();
            frame_.reset();
        }
    }
    // SDL would show the window's surface through a GL texture of its own where it
    // can: a copy more, and the GL driver's memory.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    frame_ = std::make_unique<FrameRenderer>(g.width, g.height);
    if (!frame_->ready()) return frame_->error();
    if (!SDL_GetWindowSurface(window_))
        return std::string("the window has no surface to draw on: ") + SDL_GetError();
    world_.log().info("Drawing in software (" + why + ")");
    return {};
}

glm::ivec2 Window::outputSize() const {
    if (!window_ || !frame_) return {0, 0};
    if (frame_->accelerated()) return frame_->outputSize();
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    return out ? glm::ivec2(out->w, out->h) : glm::ivec2(0, 0);
}

void Window::followWindowSize() {
    // What the frame is shown in decides where pointer positions land.
    if (glm::ivec2 out = outputSize(); out.x > 0 && out.y > 0) router_.setOutput(out.x, out.y);
}

bool Window::pollEvents() {
    SDL_Event e;
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            world_.quit();
            open = false;
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            followWindowSize();
        if (takeEvent && takeEvent(e)) continue;
        router_.handle(e);
    }
    if (world_.canvas().wantsText() != textInput_) {
        textInput_ = world_.canvas().wantsText();
        textInput_ ? SDL_StartTextInput() : SDL_StopTextInput();
    }
    return open;
}

void Window::present() {
    advanceAnimators(world_);
    redraw();
}

void Window::redraw() {
    // The game may ask for full screen or a window at run time; only a change is
    // followed, so F11 is not undone by every scene that states its wish again.
    if (bool asked = world_.graphics().fullscreen; asked != askedFullscreen_) {
        askedFullscreen_ = asked;
        if (!keepWindowed_) setFullscreen(asked);
    }
    std::vector<std::string> lines;
    if (overlay) {
        const QualityPreset& q = world_.graphics().currentPreset();
        lines = {fmt::format("frame {:.1f} ms ({:.0f} fps), busy {:.1f} ms", frameTime_ * 1000.0,
                             frameTime_ > 0 ? 1.0 / frameTime_ : 0.0, workTime_ * 1000.0),
                 fmt::format("objects {}", world_.objectCount()),
                 fmt::format("scene {}", world_.activeSceneName()),
                 fmt::format("quality {} {}", world_.graphics().qualityLevel(), q.name)};
        if (audio_ && !audio_->open()) lines.push_back("no sound device");
    }
    if (!window_ || !frame_) return;
    frame_->draw(buildDrawList(world_, &world_.canvas()), lines, caption);
    followWindowSize();
    if (frame_->accelerated()) {
        frame_->show();
    } else if (SDL_Surface* out = SDL_GetWindowSurface(window_)) {
        frame_->presentTo(out);
        SDL_UpdateWindowSurface(window_);
    }
}

void Window::setFullscreen(bool full) {
    if (!window_ || full == fullscreen()) return;
    if (!full && coversDisplay_) {
        coversDisplay_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else if (!full) {
        SDL_SetWindowFullscreen(window_, 0);
    } else if (windowManagerTakesFullscreen(window_)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Nobody would follow the request: the window takes the whole display itself.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0)
            return;
        SDL_GetWindowSize(window_, &windowedSize_.x, &windowedSize_.y);
        coversDisplay_ = true;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    followWindowSize();
}

bool Window::fullscreen() const {
    return window_ &&
           (coversDisplay_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

}  // namespace engine::sdl
