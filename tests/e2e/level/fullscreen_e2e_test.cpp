// The game full screen on an X server without a window manager: the window
// covers the display, the picture is drawn for the window's real size, and a
// click lands on the button drawn under the pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/render/render.h"
#include "support/run_game.h"
#include "support/x_display.h"

using namespace testing_support;

namespace {

/// Waits until `ready` holds, for at most `seconds`.
template <class F>
bool waitFor(F ready, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return ready();
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

bool installed(const char* program) {
    return !run(std::string("command -v ") + program + " 2>/dev/null").empty();
}

/// A game screen point (origin bottom left) on a 1280 x 800 display: 800 x 480
/// scaled by 1.6 to 1280 x 768, with bars of 16 pixels above and below.
std::string onDisplay(float x, float y) {
    return std::to_string(int(x * 1.6f)) + " " + std::to_string(int(16 + (480 - y) * 1.6f));
}

/// Each way the window can draw: in software (as on this machine, which has no
/// graphics card) and through GL (Mesa's llvmpipe here).
class FullScreen : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Drawing, FullScreen, testing::Values("software", "gpu"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

TEST_P(FullScreen, WithoutAWindowManagerTheWindowCoversTheDisplayAndClicksLandWhereDrawn) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!installed(tool))
            GTEST_SKIP() << tool << " is not installed; scripts/setup installs it";
    TempDir dir;
    Display display(dir.path());
    if (!display.ready()) GTEST_SKIP() << "Xvfb could not start: " << display.error();
    const std::string x = "DISPLAY=" + display.name() + " ";

    Child game({VARNHOLT_BIN, "--scene", "City", "--seed", "1", "--drawing", GetParam(),
                "--data-dir", (dir.path() / "data").string()},
               {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy"}, dir.path() / "game.out");
    ASSERT_TRUE(game.started());
    std::string window;
    ASSERT_TRUE(waitFor(
        [&] {
            window = run(x + "xdotool search --name '^Varnholt$' 2>/dev/null");
            return !window.empty();
        },
        60))
        << slurp(dir.path() / "game.out");
    window = window.substr(0, window.find('\n'));
    // The log file names the way the window draws; only a machine without any GL
    // driver has no GPU way to test.
    const auto log = dir.path() / "data" / "varnholt.log";
    const std::string drew =
        GetParam() == std::string("gpu") ? "Drawing on the GPU" : "Drawing in software";
    ASSERT_TRUE(waitFor([&] { return slurp(log).find("Drawing ") != std::string::npos; }, 5))
        << slurp(log);
    if (slurp(log).find("no accelerated renderer") != std::string::npos)
        GTEST_SKIP() << "no GL driver: " << slurp(log);
    EXPECT_NE(slurp(log).find(drew), std::string::npos) << slurp(log);

    // The window takes the whole display, though nobody is there to make it so.
    std::string geometry;
    EXPECT_TRUE(waitFor(
        [&] {
            geometry = run(x + "xdotool getwindowgeometry --shell " + window);
            return geometry.find("WIDTH=1280\nHEIGHT=800\n") != std::string::npos;
        },
        20))
        << geometry;
    EXPECT_NE(geometry.find("X=0\nY=0\n"), std::string::npos) << geometry;

    // The picture fills it: bars above and below, the level between them, from
    // the left edge to the right.
    const auto shot = dir.path() / "shot.png";
    const glm::vec4 black(0, 0, 0, 1);
    std::shared_ptr<engine::Texture> picture;
    EXPECT_TRUE(waitFor(
        [&] {
            run(x + "import -window root " + shot.string() + " 2>/dev/null");
            picture = engine::Texture::decode(slurp(shot));
            return picture && picture->width() == 1280 && picture->height() == 800 &&
                   picture->pixel(640, 4) == black && picture->pixel(640, 795) == black &&
                   picture->pixel(4, 400) != black && picture->pixel(1275, 400) != black;
        },
        20))
        << "the picture does not fill the display (" << shot << ")";

    // The pause button, then the pause panel's way to the menu, where they are drawn.
    run(x + "xdotool mousemove " + onDisplay(775, 458) + " click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    run(x + "xdotool mousemove " + onDisplay(400, 148) + " click 1");
    EXPECT_TRUE(waitFor(
        [&] { return slurp(dir.path() / "game.out").find("scene: Menu") != std::string::npos; },
        30))
        << slurp(dir.path() / "game.out");
}

}  // namespace
