#include "platform/sdl/offscreen.h"

#include <algorithm>

#include "platform/render/animation.h"
#include "platform/sdl/frame_renderer.h"
#include "platform/ui/canvas.h"

namespace engine::sdl {

namespace {

class Offscreen : public Presenter {
public:
    explicit Offscreen(World& world) : world_(world) {
        world_.attachPresenter(this);
        // The UI answers the script's touches as it answers fingers in the window.
        world_.canvas().setTouchesPress(true);
        world_.screenshot = [this](const std::string& path) { return shoot(path); };
    }
    ~Offscreen() override {
        world_.detachPresenter(this);
        world_.canvas().setTouchesPress(false);
        world_.screenshot = nullptr;
    }

    void present() override {
        // Only the pose clocks advance every frame; the picture itself is drawn
        // when someone asks for it, so headless runs stay fast.
        advanceAnimators(world_);
    }
    int textHeight(const std::string& text, int pixelSize, int wrapWidth) override {
        return textMeasure_.height(text, pixelSize, wrapWidth);
    }

private:
    std::string shoot(const std::string& path) {
        const GraphicsSettings& g = world_.graphics();
        if (!renderer_ || renderer_->width() != g.width || renderer_->height() != g.height)
            renderer_ = std::make_unique<FrameRenderer>(std::clamp(g.width, 16, 4096),
                                                        std::clamp(g.height, 16, 4096));
        if (!renderer_->ready()) return renderer_->error();
        renderer_->draw(buildDrawList(world_, &world_.canvas()));
        return renderer_->savePng(path);
    }

    World& world_;
    std::unique_ptr<FrameRenderer> renderer_;
    TextMeasure textMeasure_;
};

}  // namespace

std::unique_ptr<Presenter> installOffscreen(World& world) {
    return std::make_unique<Offscreen>(world);
}

}  // namespace engine::sdl
