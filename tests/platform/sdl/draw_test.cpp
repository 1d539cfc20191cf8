// Pictures of small scenes drawn offscreen, checked pixel by pixel.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/animation.h"
#include "platform/render/draw_list.h"
#include "platform/render/effects.h"
#include "platform/render/render.h"
#include "platform/sdl/frame_renderer.h"
#include "platform/sdl/offscreen.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

// Scene colours are floats from 0 to 1, while the pixel checks use whole numbers from 0 to 255, so
// `kRed` is expected back as 255, 0, 0.
const glm::vec4 kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// One pixel of the captured frame without its alpha. The channels are signed ints, so `is` can
// subtract them in either order before taking the absolute value.
struct Rgb {
    int r, g, b;
};

// Fixture for scenes on an 800 x 480 frame. A test changes `world`, calls `draw`, and then reads
// `shot` through `at`, `is` and `countWhere`. Those readers never render, so a change to the scene
// stays invisible to them until `draw` runs again.
class DrawTest : public ::testing::Test {
protected:
    // Builds the scene all tests start from: a camera at the origin looking from z -10 over black.
    // The fatal assertion keeps a test from running when the renderer could not start, and
    // `frame.error()` tells why.
    void SetUp() override {
        ASSERT_TRUE(frame.ready()) << frame.error();
        GameObject& cam = world.createObject("Main Camera");
        cam.transform().localPosition = {0, 0, -10};
        camera = &cam.addComponent<Camera>();
        camera->orthographicSize = 5.0f;  // 48 pixels a unit on a 480-pixel screen
        camera->background = {0, 0, 0, 1};
        // Level 2 is the level at which the exact colour checks hold: textures are drawn
        // unfiltered and lights are shown. Level 0 drops lights and halves the render scale, 3
        // filters textures and 4 darkens the corners, as the quality test below checks.
        world.graphics().setQualityLevel(2);
    }

    // Adds a visible rectangle with a material of its own, so recolouring one box leaves the
    // others alone. `size` is in world units: the default 1 x 1 covers 48 x 48 pixels under the
    // fixture's camera. The returned renderer lets a test swap the material or reach the object.
    Renderer& box(const std::string& name, glm::vec3 at, glm::vec4 color, glm::vec2 size = {1, 1}) {
        GameObject& o = world.createObject(name);
        o.transform().localPosition = at;
        auto& r = o.addComponent<Renderer>();
        r.size = size;
        r.sharedMaterial = std::make_shared<Material>(name, color);
        return r;
    }

    // Takes the world as it stands now, without running a frame, so clocks and physics do not
    // move. `shot` is pointed at the new capture; a test that wants to compare two pictures copies
    // the pointer before drawing again.
    void draw() {
        frame.draw(buildDrawList(world));
        shot = frame.capture();
    }
    // Pixels counted from the top left of the frame.
    Rgb at(int x, int y) const {
        // Adding a half before the cut to int rounds to the nearest level: a channel of 0.5
        // becomes 127.5 + 0.5 = 128.
        glm::vec4 p = shot->pixel(x, y);
        return {int(p.x * 255 + 0.5f), int(p.y * 255 + 0.5f), int(p.z * 255 + 0.5f)};
    }
    // Each channel must be within `tolerance` by itself. With the default of 8, a wanted 255
    // accepts 247 and up, and a wanted 0 accepts up to 8.
    bool is(int x, int y, Rgb want, int tolerance = 8) const {
        Rgb got = at(x, y);
        return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
               std::abs(got.b - want.b) <= tolerance;
    }
    // Counts the pixels that satisfy `pred`. The right and bottom bounds are exclusive, so (320,
    // 160) to (480, 320) looks at 160 x 160 pixels.
    int countWhere(int x0, int y0, int x1, int y1, auto pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }

    World world;
    // Points at a component that `world` owns, so it must not be used after the camera object is
    // gone.
    Camera* camera = nullptr;
    sdl::FrameRenderer frame;
    std::shared_ptr<Texture> shot;
};

}  // namespace

// Wraps `is` so that a failure prints the position and the colour found there. It calls the
// fixture's `at` and `is`, so it works only inside `DrawTest` tests. `x` and `y` are evaluated
// several times and must have no side effects. The `do`/`while (0)` makes it one statement, usable
// in an unbraced `if`.
#define EXPECT_PIXEL(x, y, R, G, B)                                                       \
    do {                                                                                  \
        Rgb got_ = at(x, y);                                                              \
        EXPECT_TRUE(is(x, y, Rgb{R, G, B})) << "pixel (" << (x) << ", " << (y) << ") is " \
                                            << got_.r << "," << got_.g << "," << got_.b;  \
    } while (0)

TEST_F(DrawTest, TexturedBoxLandsWhereTheCameraPutsIt) {
    // Left half red, right half blue, so a mirrored or misplaced box shows.
    auto texture = std::make_shared<Texture>(2, 1);
    texture->setPixel(0, 0, kRed);
    texture->setPixel(1, 0, kBlue);
    // The white material leaves the texture's colours as they are. One unit is 48 pixels, so each
    // texel becomes a strip 24 pixels wide: 12 pixels either side of the centre is the middle of a
    // strip, and 30 is outside the box.
    Renderer& r = box("Crate", {2, 1, 0}, {1, 1, 1, 1});
    r.sharedMaterial->mainTexture = texture;
    draw();
    // World (2, 1) is 96 pixels right of and 48 above the centre (400, 240).
    EXPECT_PIXEL(496 - 12, 192, 255, 0, 0);
    EXPECT_PIXEL(496 + 12, 192, 0, 0, 255);
    EXPECT_PIXEL(496 + 30, 192, 0, 0, 0);
    EXPECT_PIXEL(496, 192 + 30, 0, 0, 0);

    // Following the box with the camera brings it to the middle of the screen.
    camera->transform().localPosition = {2, 1, -10};
    draw();
    EXPECT_PIXEL(400 - 12, 240, 255, 0, 0);
    EXPECT_PIXEL(400 + 12, 240, 0, 0, 255);

    // Zooming out halves it.
    camera->orthographicSize = 10.0f;
    // Ten units above and below the centre give 480 / 20 = 24 pixels a unit. The box now reaches
    // only 12 pixels from the centre, so 6 is still inside and 16 is outside.
    draw();
    EXPECT_PIXEL(400 - 6, 240, 255, 0, 0);
    EXPECT_PIXEL(400 + 16, 240, 0, 0, 0);

    // A replaced image is uploaded again.
    texture->setPixel(0, 0, kGreen);
    draw();
    EXPECT_PIXEL(400 - 6, 240, 0, 255, 0);
}

TEST_F(DrawTest, CameraConversionsAgreeWithThePicture) {
    box("Target", {-3, -2, 0}, kRed, {0.2f, 0.2f});
    camera->transform().localPosition = {1, 0.5f, -10};
    draw();
    glm::vec3 screen = camera->worldToScreenPoint({-3, -2, 0});  // origin bottom left
    // The target is (-4, -2.5) units from the camera, which is 192 pixels left and 120 down:
    // screen point (208, 120) from the bottom left. Captured pixels count from the top, hence 480
    // - 120 = 360. The box is under 10 pixels wide, so an error of more than 5 pixels misses it.
    EXPECT_PIXEL(int(screen.x), 480 - int(screen.y), 255, 0, 0);
    // Goes back by way of the viewport, so both conversions have to undo `worldToScreenPoint`
    // together.
    glm::vec3 back = camera->viewportToWorldPoint(camera->screenToViewportPoint(screen));
    EXPECT_NEAR(back.x, -3.0f, 1e-4f);
    EXPECT_NEAR(back.y, -2.0f, 1e-4f);
}

TEST_F(DrawTest, HiddenAndSwitchedOffObjectsAreNotDrawn) {
    Renderer& a = box("A", {-2, 0, 0}, kRed);
    Renderer& b = box("B", {2, 0, 0}, kGreen);
    GameObject& parent = world.createObject("Parent");
    Renderer& c = box("C", {0, 2, 0}, kBlue);
    c.gameObject().setParent(&parent);
    draw();
    EXPECT_PIXEL(304, 240, 255, 0, 0);
    EXPECT_PIXEL(496, 240, 0, 255, 0);
    EXPECT_PIXEL(400, 144, 0, 0, 255);

    // Three separate ways to hide something: the object itself inactive, only its renderer
    // disabled, and an inactive parent above an object that is itself still active.
    a.gameObject().setActive(false);
    b.setEnabled(false);
    parent.setActive(false);
    draw();
    EXPECT_PIXEL(304, 240, 0, 0, 0);
    EXPECT_PIXEL(496, 240, 0, 0, 0);
    EXPECT_PIXEL(400, 144, 0, 0, 0);

    // Templates are never drawn.
    GameObject& t = world.createTemplate("Template");
    t.addComponent<Renderer>().sharedMaterial = std::make_shared<Material>("t", kRed);
    draw();
    EXPECT_PIXEL(400, 240, 0, 0, 0);
}

TEST_F(DrawTest, PrivateMaterialLeavesItsNeighboursAlone) {
    auto shared = std::make_shared<Material>("Skin", kGreen);
    Renderer& a = box("A", {-2, 0, 0}, kGreen);
    Renderer& b = box("B", {2, 0, 0}, kGreen);
    a.sharedMaterial = b.sharedMaterial = shared;
    // `material()` gives A a copy of its own and returns that, so the red stays off B. From here
    // on A also no longer follows `shared`, which the blue below shows.
    a.material().color = kRed;
    draw();
    EXPECT_PIXEL(304, 240, 255, 0, 0);
    EXPECT_PIXEL(496, 240, 0, 255, 0);

    // The shared material still reaches everyone who has not made a copy.
    shared->color = kBlue;
    draw();
    EXPECT_PIXEL(304, 240, 255, 0, 0);
    EXPECT_PIXEL(496, 240, 0, 0, 255);
}

TEST_F(DrawTest, NearerZIsDrawnOverFarther) {
    // The camera is at z -10, so this box is 9 units away and the other 11. The nearer one is
    // created first: drawing in order of creation would put the blue box on top and fail the check
    // at the centre.
    box("Near", {0, 0, -1}, kRed);
    box("Far", {0.5f, 0, 1}, kBlue, {2, 2});
    draw();
    EXPECT_PIXEL(400, 240, 255, 0, 0);
    // The far box spans x 376 to 472 and the near one 376 to 424, so pixel 440 shows the far box
    // alone.
    EXPECT_PIXEL(400 + 40, 240, 0, 0, 255);
}

TEST_F(DrawTest, SwappedMeshTakesTheSourcesShapeAndLook) {
    GameObject& source = world.createObject("Slim");
    auto& sourceSkin = source.addComponent<SkinnedMeshRenderer>();
    sourceSkin.sharedMesh = std::make_shared<Mesh>(Mesh{"Slim", {0.5f, 2.0f}, {0, 0, 1, 1}});
    sourceSkin.setEnabled(false);  // a mesh source that is not itself shown

    GameObject& model = world.createObject("Model");
    auto& skin = model.addComponent<SkinnedMeshRenderer>();
    // A white material leaves the mesh's own colour unchanged, so the picture tells which mesh is
    // in use.
    skin.sharedMaterial = std::make_shared<Material>("skin", glm::vec4(1));
    skin.sharedMesh = std::make_shared<Mesh>(Mesh{"Fat", {2.0f, 1.0f}, {1, 0, 0, 1}});
    draw();
    // The 2 x 1 mesh reaches 48 pixels sideways but only 24 up, and the 0.5 x 2 one 12 sideways
    // and 48 up. A point 40 pixels to the side and one 40 pixels up therefore each belong to just
    // one of the two shapes.
    EXPECT_PIXEL(400 + 40, 240, 255, 0, 0);
    EXPECT_PIXEL(400, 240 - 40, 0, 0, 0);

    // Assigning the mesh pointer is all the swap takes. The source's renderer is disabled, which
    // must not matter to the renderer that borrows its mesh.
    skin.sharedMesh = sourceSkin.sharedMesh;
    draw();
    EXPECT_PIXEL(400 + 40, 240, 0, 0, 0);
    EXPECT_PIXEL(400, 240 - 40, 0, 0, 255);
}

TEST_F(DrawTest, MeshPartsShowTheirRegionShapeAndSideAndSwingWithThePose) {
    // Left half red, right half blue.
    auto halves = std::make_shared<Texture>(2, 1);
    halves->setPixel(0, 0, kRed);
    halves->setPixel(1, 0, kBlue);
    GameObject& model = world.createObject("Model");
    auto& skin = model.addComponent<SkinnedMeshRenderer>();
    skin.sharedMaterial = std::make_shared<Material>("skin", glm::vec4(1));
    skin.sharedMaterial->mainTexture = halves;
    auto mesh = std::make_shared<Mesh>();
    mesh->size = {3, 3};
    MeshPart front;  // the texture's right half, on the facing side
    front.centre = {1, 0};
    front.uv = {0.5f, 0, 1, 1};
    MeshPart back;  // a plain green ellipse behind
    back.centre = {-1, 0};
    back.shape = MeshPart::Shape::Ellipse;
    back.textured = false;
    back.tint = kGreen;
    MeshPart leg;
    leg.centre = {0, -1};
    leg.size = {0.2f, 1};
    // The joint is the point a limb turns about, here the leg's top end: the leg is 1 unit long
    // around y -1, so it runs from -0.5 down to -1.5, or screen rows 264 to 312.
    leg.joint = {0, -0.5f};
    leg.limb = MeshPart::Limb::FrontLeg;
    leg.textured = false;
    leg.tint = {1, 1, 0, 1};
    // Copies the leg's size and flat fill. The arm hangs from its joint at y 1.5 down to 0.5,
    // screen rows 168 to 216, and its own magenta keeps it apart from the yellow leg when pixels
    // are counted.
    MeshPart arm = leg;
    arm.limb = MeshPart::Limb::FrontArm;
    arm.tint = {1, 0, 1, 1};
    arm.centre = {0, 1};
    arm.joint = {0, 1.5f};
    mesh->parts = {front, back, leg, arm};
    skin.sharedMesh = mesh;
    draw();
    EXPECT_PIXEL(400 + 48, 240, 0, 0, 255);
    EXPECT_PIXEL(400 - 48, 240, 0, 255, 0);
    // This point is 21 pixels off both ways, nearly 30 from the ellipse's centre, while the next
    // one is 22 pixels straight to the side and still inside.
    EXPECT_PIXEL(400 - 48 - 21, 240 - 21, 0, 0, 0);  // the ellipse leaves its corners
    EXPECT_PIXEL(400 - 48 - 22, 240, 0, 255, 0);

    model.transform().setLocalEulerAngles({0, 180, 0});  // facing the other way
    draw();
    EXPECT_PIXEL(400 - 48, 240, 0, 0, 255);
    EXPECT_PIXEL(400 + 48, 240, 0, 255, 0);

    // Mean x of the leg's pixels just above its foot.
    auto foot = [&] {
        // Row 308 lies 4 pixels above the end of the hanging leg. The result is -1 when the row
        // holds no yellow at all, which the jump check below relies on.
        double sum = 0;
        int n = 0;
        for (int x = 340; x < 460; ++x)
            if (is(x, 308, {255, 255, 0})) sum += x, ++n;
        return n ? sum / n : -1.0;
    };
    model.transform().setLocalEulerAngles({0, 0, 0});
    draw();
    EXPECT_NEAR(foot(), 400.0, 1.0);
    auto& anim = model.addComponent<Animator>();
    anim.setBool("Running Forward", true);
    // Setting the clock by hand fixes the phase of the stride, so the pose does not depend on how
    // much time has run.
    anim.clock = 0.15f;  // mid-stride
    draw();
    // The row is 44 pixels below the hip, so a shift of 4 pixels means a swing of roughly 5
    // degrees.
    EXPECT_GT(std::abs(foot() - 400.0), 4.0) << "the leg swings about its hip";
    EXPECT_PIXEL(400 + 48, 240 - 4, 0, 0, 255);

    // Reloading raises the near arm: its hand goes toward the facing side.
    auto hand = [&] {
        // Averages over the lower half of the arm, rows 190 to 214, because a raised arm crosses
        // these rows at a slant and no single row would follow the hand.
        double sum = 0;
        int n = 0;
        for (int y = 190; y < 215; ++y)
            for (int x = 340; x < 480; ++x)
                if (is(x, y, {255, 0, 255})) sum += x, ++n;
        return n ? sum / n : -1.0;
    };
    // Running is switched off first so that the arm hangs straight at 400 again; the shift
    // measured next then comes from reloading alone.
    anim.setBool("Running Forward", false);
    draw();
    EXPECT_NEAR(hand(), 400.0, 1.0);
    anim.setBool("Reloading", true);
    draw();
    EXPECT_GT(hand(), 406.0);
    anim.setBool("Reloading", false);

    // In the air the leg tucks; a flash on the model (or an object above it)
    // tints every part.
    auto& rising = model.addComponent<RigidBody>();
    rising.useGravity = false;
    // No frame is run after this, so the airborne pose has to come from the body's velocity as the
    // draw list is built.
    rising.velocity = {0, 8, 0};
    draw();
    EXPECT_EQ(foot(), -1.0) << "the foot left its place under the hip";
    world.effects().flash(model, {1, 1, 1, 1}, 10.0f);
    draw();
    // The ellipse is pure green with no red of its own, so red here can only come from the flash.
    EXPECT_GT(at(400 - 48, 240).r, 150) << "the green part lit white";
}

TEST_F(DrawTest, LightsGlowAdditivelyAndSwitchOff) {
    box("Wall", {0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, {10, 10});
    GameObject& flash = world.createObject("Fire");
    auto& sprite = flash.addComponent<SpriteRenderer>();
    sprite.size = {0.2f, 0.2f};
    sprite.sharedMaterial = std::make_shared<Material>("flash", glm::vec4(1, 1, 0, 1));
    flash.transform().localPosition = {3, 0, 0};
    Light& light = flash.addComponent<Light>();
    light.color = {1, 0.5f, 0, 1};
    light.range = 1.5f;
    draw();
    // The light is at x 544 and its range of 1.5 units is 72 pixels: 20 pixels away is inside the
    // glow but off the small sprite, and 80 is beyond it. The wall's 0.2 grey reads as 51, the
    // value expected where no light falls.
    Rgb near = at(544 + 20, 240), far = at(544 + 80, 240);
    EXPECT_GT(near.r, 51 + 60) << "the glow adds to the wall behind it";
    EXPECT_EQ(far.r, 51);
    // The glow has no blue and the sprite is already full in red and green, so adding light cannot
    // change the sprite's yellow.
    EXPECT_PIXEL(544, 240, 255, 255, 0);

    sprite.setEnabled(false);
    light.setEnabled(false);
    draw();
    EXPECT_PIXEL(544, 240, 51, 51, 51);
    EXPECT_PIXEL(544 + 20, 240, 51, 51, 51);

    // The cheapest presets leave lights out.
    light.setEnabled(true);
    world.graphics().setQualityLevel(0);
    draw();
    EXPECT_PIXEL(544 + 20, 240, 51, 51, 51);
}

// Quads that hide what they cover are copied rather than blended; everything a
// copy would get wrong must still blend: see-through colours, textures with
// holes (also holes painted in after the texture was first drawn), and the
// corners around a turned quad.
TEST_F(DrawTest, OnlyQuadsThatHideWhatTheyCoverSkipBlending) {
    // Both texels start opaque in spite of the name; the hole is only painted in after the first
    // drawing.
    auto holed = std::make_shared<Texture>(2, 1);
    holed->setPixel(0, 0, kGreen);
    holed->setPixel(1, 0, kGreen);
    // The list is filled by hand instead of from the world, so quads are given directly in frame
    // pixels counted from the top left, and each case controls its own colour, texture and angle.
    DrawList list;
    list.background = kRed;
    // Makes a 100 x 50 quad around `at`. A null texture gives a plain fill in `colour`.
    auto quad = [](glm::vec2 at, std::shared_ptr<Texture> t, glm::vec4 colour, float angle = 0) {
        DrawQuad q;
        q.centre = at;
        q.size = {100, 50};
        q.texture = std::move(t);
        q.color = colour;
        q.angle = angle;
        return q;
    };
    list.world = {quad({100, 100}, nullptr, kBlue),
                  quad({300, 100}, nullptr, {0, 0, 1, 0.5f}),
                  quad({500, 100}, holed, {1, 1, 1, 0.5f}),
                  quad({100, 300}, holed, glm::vec4(1)),
                  quad({400, 300}, holed, glm::vec4(1), 45.0f),
                  quad({650, 300}, nullptr, kBlue)};
    // Opaque at the top, fading out to the bottom.
    std::get<DrawQuad>(list.world.back()).bottomColor = {0, 0, 1, 0};
    // The wanted colours are the quad mixed with the red background by its alpha. Half-transparent
    // blue gives 128, 0, 127. The shaded quad runs from y 275 to 325, so at y 276 it is 3% of the
    // way down: alpha 0.97, blue 247, red 8. The corner point is (48, -23) from the turned quad's
    // centre, inside the unturned box but 50 pixels across the turned one, whose half height is
    // 25.
    struct Case {
        const char* what;
        int x, y;
        Rgb want;
    } opaque[] = {{"an opaque fill", 100, 100, {0, 0, 255}},
                  {"a see-through fill", 300, 100, {128, 0, 127}},
                  {"an opaque texture, see-through colour", 500, 100, {128, 127, 0}},
                  {"an opaque texture", 75, 300, {0, 255, 0}},
                  {"the left of a turned quad", 380, 280, {0, 255, 0}},
                  {"the right of a turned quad", 420, 320, {0, 255, 0}},
                  {"a corner around a turned quad", 448, 277, {255, 0, 0}},
                  {"the top of a shaded quad", 650, 276, {8, 0, 247}},
                  {"the bottom of a shaded quad", 650, 323, {247, 0, 8}}};
    frame.draw(list);
    shot = frame.capture();
    for (const Case& c : opaque) {
        Rgb got = at(c.x, c.y);
        EXPECT_TRUE(is(c.x, c.y, c.want, 12))
            << c.what << ": " << got.r << "," << got.g << "," << got.b;
    }
    // A hole painted into the right half of the texture lets the background through.
    holed->setPixel(1, 0, glm::vec4(0));
    // The same list is drawn again: its quads share the texture, so they see the new pixel without
    // being rebuilt. If the renderer kept treating the texture as opaque from the first drawing,
    // the hole would be copied over the red background.
    frame.draw(list);
    shot = frame.capture();
    EXPECT_PIXEL(75, 300, 0, 255, 0);
    EXPECT_PIXEL(125, 300, 255, 0, 0);
    EXPECT_PIXEL(380, 280, 0, 255, 0);
    // This point was green in the first picture. It lies toward the right end of the turned quad,
    // which shows the texel that now has the hole.
    EXPECT_PIXEL(420, 320, 255, 0, 0);
}

TEST_F(DrawTest, QualityPresetsChangeThePicture) {
    // A checker stretched large: nearest pixel keeps the colours pure, filtering blends them.
    auto checker = std::make_shared<Texture>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) checker->setPixel(x, y, (x + y) % 2 ? kRed : kBlue);
    Renderer& r = box("Checker", {0, 0, 0}, glm::vec4(1), {4, 4});
    r.sharedMaterial->mainTexture = checker;
    // The checker holds only pure red and pure blue, so a pixel with a fair amount of both must
    // come from filtering across an edge.
    auto blended = [](Rgb p) { return p.r > 40 && p.b > 40; };

    world.graphics().setQualityLevel(2);
    draw();
    // Four texels over 4 units make squares of 48 pixels. The checker spans 304 to 496 by 144 to
    // 336, so the region counted lies wholly inside it and its outer edge plays no part.
    EXPECT_EQ(countWhere(320, 160, 480, 320, blended), 0);
    std::shared_ptr<Texture> plain = shot;

    world.graphics().setQualityLevel(3);
    draw();
    EXPECT_GT(countWhere(320, 160, 480, 320, blended), 200);

    // Without expensive changes the filtering stays as it was.
    world.graphics().setQualityLevel(2, false);
    draw();
    EXPECT_GT(countWhere(320, 160, 480, 320, blended), 200);

    // The effects layer darkens the corners.
    box("Backdrop", {0, 0, 5}, glm::vec4(1), {40, 20});
    // The corner is measured at level 3 first, with the white backdrop already in place, so the
    // drop at level 4 is due to the preset and not to the scene.
    world.graphics().setQualityLevel(3);
    draw();
    Rgb cornerPlain = at(2, 2);
    world.graphics().setQualityLevel(4);
    draw();
    EXPECT_LT(at(2, 2).r, cornerPlain.r - 40);
    // A point on the backdrop near the middle of the frame has to stay bright: only the corners
    // may darken this much.
    EXPECT_GT(at(550, 241).r, 200);

    // Half render scale draws the world in 2 x 2 blocks.
    world.graphics().setQualityLevel(0);
    // Moves the picture by about 0.6 pixels across and 0.5 down. At full resolution the squares'
    // edges would then fall on odd pixels, such as 351 instead of 352, and split the pairs
    // compared below. Without the shift the edges sit on even pixels and the check would pass even
    // at full scale.
    camera->transform().localPosition = {0.013f, 0.011f, -10};
    draw();
    int mismatched = 0;
    // Starts on even pixels and steps by two, so each turn looks at one block and compares its top
    // left pixel with the neighbours to the right and below.
    for (int y = 150; y < 330; y += 2)
        for (int x = 300; x < 500; x += 2)
            mismatched += at(x, y).r != at(x + 1, y).r || at(x, y).r != at(x, y + 1).r;
    EXPECT_EQ(mismatched, 0);
}

TEST_F(DrawTest, TextIsDrawnInTheWorldAndOnTheCanvas) {
    GameObject& enemy = world.createObject("Enemy");
    enemy.transform().localPosition = {-4, 2, 0};
    auto& label = enemy.addComponent<TextMesh>();
    label.text = "HP: 3";
    label.characterSize = 0.5f;  // 24 pixels
    GameObject& hud = world.createObject("Score");
    hud.transform().localPosition = {600, 60, 0};
    auto& text = hud.addComponent<Text>();
    text.text = "Score 1200";
    text.size = {200, 40};
    text.color = kGreen;
    draw();
    // Needs both red and green, so the label counts and the pure green score does not; `green` is
    // the reverse and leaves the label out.
    auto lit = [](Rgb p) { return p.r > 128 && p.g > 128; };
    auto green = [](Rgb p) { return p.g > 128 && p.r < 60; };
    // World (-4, 2) is at (208, 144).
    int inLabel = countWhere(208 - 40, 144 - 14, 208 + 40, 144 + 14, lit);
    EXPECT_GT(inLabel, 40);
    EXPECT_LT(inLabel, 80 * 28 / 2) << "letters, not a filled box";
    EXPECT_EQ(countWhere(0, 0, 150, 480, lit), 0);
    // The score's place is counted from the bottom left: y 60 is row 420, and its 200 x 40 box
    // covers columns 500 to 700 and rows 400 to 440.
    EXPECT_GT(countWhere(500, 480 - 80, 700, 480 - 40, green), 40);

    label.text.clear();
    draw();
    EXPECT_EQ(countWhere(208 - 40, 144 - 14, 208 + 40, 144 + 14, lit), 0);
}

TEST_F(DrawTest, RunningAndReloadingPosesShow) {
    GameObject& player = world.createObject("Player");
    player.transform().setLocalEulerAngles({0, 90, 0});  // facing right
    auto& anim = player.addComponent<Animator>();
    auto& body = player.addComponent<SkinnedMeshRenderer>();
    body.size = {1, 2};
    body.sharedMaterial = std::make_shared<Material>("body", glm::vec4(1));
    auto yellow = [](Rgb p) { return p.r > 200 && p.g > 150 && p.b < 100; };
    // The legs are a middle grey, which these bounds separate from the white body and the black
    // background.
    auto legs = [](Rgb p) { return p.r > 100 && p.r < 180 && p.g > 100 && p.g < 180; };
    // Mean x of the body's top rows against its middle: a lean toward +x is positive.
    auto lean = [&] {
        // The body is 2 units tall, rows 192 to 288, so row 200 is near its top and row 240 its
        // middle. Comparing the two means measures the slant alone: moving the whole body sideways
        // would leave the result unchanged.
        double top = 0, mid = 0;
        int nt = 0, nm = 0;
        for (int x = 300; x < 500; ++x) {
            if (at(x, 240 - 40).r > 240) top += x, ++nt;
            if (at(x, 240).r > 240) mid += x, ++nm;
        }
        return (nt ? top / nt : 0) - (nm ? mid / nm : 0);
    };
    draw();
    EXPECT_EQ(countWhere(300, 150, 500, 330, yellow), 0);
    EXPECT_NEAR(lean(), 0.0, 0.5);

    anim.setBool("Running Forward", true);
    anim.clock = 0.15f;  // mid-stride
    draw();
    EXPECT_GT(lean(), 2.0);
    EXPECT_GT(countWhere(300, 280, 500, 330, legs), 50) << "legs below the body";

    anim.setBool("Running Forward", false);
    anim.setBool("Running Backward", true);
    draw();
    EXPECT_LT(lean(), -2.0);

    anim.setBool("Running Backward", false);
    anim.setBool("Reloading", true);
    draw();
    EXPECT_GT(countWhere(300, 150, 500, 330, yellow), 30);
    anim.setBool("Reloading", false);

    // In the air the legs part: one reaches forward, the other trails.
    auto spread = [&] {
        // The bounds start reversed so that any leg pixel replaces both. If no pixel matches, the
        // result is -1 - 800 = -801, not zero.
        int lo = 800, hi = -1;
        for (int y = 300; y < 320; ++y)
            for (int x = 300; x < 500; ++x)
                if (legs(at(x, y))) lo = std::min(lo, x), hi = std::max(hi, x);
        return hi - lo;
    };
    draw();
    // Measured after every pose flag is off and before the rigid body is added, as the width the
    // airborne legs have to exceed.
    const int standing = spread();
    auto& rising = player.addComponent<RigidBody>();
    rising.useGravity = false;
    rising.velocity = {0, 8, 0};
    draw();
    EXPECT_GT(spread(), standing + 10) << "standing " << standing;

    // The clock runs with game time and the playback speed.
    anim.speed = 2.0f;
    float before = anim.clock;
    world.runFrame(0.1);
    // The frame advances game time and this call then moves the animators by it: 0.1 seconds at
    // speed 2 is 0.2 on the clock. Moving them twice for one frame would give 0.4 and fail.
    advanceAnimators(world);
    EXPECT_NEAR(anim.clock - before, 0.2f, 1e-4f);
}

TEST_F(DrawTest, CanvasElementsDrawOverTheWorldAtTheirScreenPositions) {
    box("Backdrop", {0, 0, 0}, kBlue, {40, 20});
    GameObject& panel = world.createObject("Panel");
    panel.transform().localPosition = {100, 50, 0};  // bottom-left origin
    auto& image = panel.addComponent<Image>();
    image.size = {40, 40};
    image.color = kRed;
    GameObject& portrait = world.createObject("Portrait");
    portrait.transform().localPosition = {700, 400, 0};
    auto& raw = portrait.addComponent<RawImage>();
    raw.size = {20, 20};
    raw.texture = Texture::solid(kGreen);
    GameObject& volume = world.createObject("Volume");
    volume.transform().localPosition = {400, 100, 0};
    auto& slider = volume.addComponent<Slider>();
    slider.size = {200, 20};
    slider.color = kRed;
    // The slider runs from x 300 to 500, so a value of 0.5 fills it up to 400: the check at 350
    // falls in the filled part and the one at 450 in the empty part.
    slider.setValue(0.5f);
    draw();
    EXPECT_PIXEL(100, 480 - 50, 255, 0, 0);
    // The panel reaches 20 pixels from its centre, so at 25 the blue backdrop shows again. The
    // backdrop covers the whole frame, which means each element here has to be drawn over it to be
    // seen.
    EXPECT_PIXEL(100 + 25, 480 - 50, 0, 0, 255);
    EXPECT_PIXEL(700, 480 - 400, 0, 255, 0);
    EXPECT_PIXEL(400 - 50, 480 - 100, 255, 0, 0);  // the filled part of the slider
    EXPECT_FALSE(is(400 + 50, 480 - 100, {255, 0, 0}));

    image.color = {0, 1, 0, 1};
    draw();
    EXPECT_PIXEL(100, 480 - 50, 0, 255, 0);
}

TEST_F(DrawTest, OpenedListLiesOverLaterElementsAndLongEntriesScroll) {
    // A white background lets the last check find text that runs out of the field, as dark pixels
    // on white.
    camera->background = {1, 1, 1, 1};
    GameObject& l = world.createObject("Music Type");
    l.transform().localPosition = {200, 400, 0};
    auto& list = l.addComponent<Dropdown>();
    list.size = {200, 30};
    list.options = {"Rock", "Pop", "Electronic"};
    GameObject& b = world.createObject("Below");  // made later, so normally on top
    b.transform().localPosition = {200, 340, 0};
    auto& button = b.addComponent<Button>();
    button.color = kRed;
    draw();
    EXPECT_PIXEL(200 + 70, 480 - 340, 255, 0, 0);
    list.expanded = true;
    draw();
    // The closed list covers rows 65 to 95 and each entry takes a further 30, so entry 1 lies at
    // 125 to 155, right over the button's centre at row 140.
    EXPECT_FALSE(is(200 + 70, 480 - 340, {255, 0, 0})) << "entry 1 of the list covers the button";

    // A focused field keeps its caret in view however long the entry grows.
    GameObject& f = world.createObject("Name");
    f.transform().localPosition = {600, 100, 0};
    auto& field = f.addComponent<InputField>();
    field.size = {120, 30};
    field.setText("a rather long name that does not fit");
    draw();
    // Keeps the unfocused picture; the next `draw` points `shot` at another one.
    std::shared_ptr<Texture> start = shot;
    field.focused = true;
    draw();
    int changed = 0;
    // The field covers columns 540 to 660 and rows 365 to 395. The region stays a few pixels
    // inside, so a border that changes with focus is less likely to count as moved text.
    for (int y = 480 - 112; y < 480 - 88; ++y)
        for (int x = 600 - 56; x < 600 + 56; ++x)
            changed += start->pixel(x, y) != shot->pixel(x, y);
    EXPECT_GT(changed, 100) << "the focused field shows the end of its text, where the caret is";
    auto dark = [](Rgb p) { return p.r < 60 && p.g < 60 && p.b < 60; };
    EXPECT_EQ(countWhere(600 + 62, 480 - 112, 600 + 80, 480 - 88, dark), 0)
        << "nothing spills out of the field";
}

TEST_F(DrawTest, AScrolledTextShowsItsLaterLinesAndStaysInItsBox) {
    GameObject& o = world.createObject("Info");
    o.transform().localPosition = {400, 240, 0};
    auto& text = o.addComponent<Text>();
    text.size = {300, 100};
    text.fontSize = 20;
    text.align = Text::Align::Left;
    for (int i = 0; i < 20; ++i) text.text += fmt::format("Line number {}", i) + "\n";
    auto& view = o.addComponent<ScrollView>();
    view.size = text.size;
    // Twenty lines of 20 pixels are 400, and the box shows 100 of them, which leaves about 300 to
    // scroll.
    EXPECT_GT(view.maxScroll(), 250.0f) << "measured as drawn: twenty lines of 20 pixels";
    auto lit = [](Rgb p) { return p.r > 128; };
    auto inBox = [&] { return countWhere(250, 190, 550, 290, lit); };
    auto outside = [&] {
        // Together with `inBox` this covers the columns of the box over the height of the frame,
        // apart from two rows just above and below it, where the cut edge may fall.
        return countWhere(250, 0, 550, 188, lit) + countWhere(250, 292, 550, 480, lit);
    };
    draw();
    std::shared_ptr<Texture> top = shot;
    EXPECT_GT(inBox(), 200);
    EXPECT_EQ(outside(), 0) << "the lines below the box are cut";
    // A scroll of 100 pixels is five lines, the full height of the box.
    view.scrollBy(100.0f);
    draw();
    int changed = 0;
    for (int y = 190; y < 290; ++y)
        for (int x = 250; x < 550; ++x) changed += top->pixel(x, y) != shot->pixel(x, y);
    EXPECT_GT(changed, 200) << "later lines came into view";
    EXPECT_EQ(outside(), 0) << "and the first ones are cut above the box";
}

// The picture keeps its 800 x 480 shape at the largest scale that fits and is centred. For 1920 x
// 1080 the scale is the smaller of 2.4 and 2.25, so it is 1800 x 1080 with bars of 60 at the
// sides. An output of no size gives an empty viewport.
TEST(Letterbox, FitsTheScreenAndLeavesBars) {
    struct Case {
        int outW, outH;
        Viewport want;
    } cases[] = {
        {800, 480, {0, 0, 800, 480}},      {1600, 960, {0, 0, 1600, 960}},
        {1000, 480, {100, 0, 800, 480}},   {800, 600, {0, 60, 800, 480}},
        {1920, 1080, {60, 0, 1800, 1080}}, {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Viewport v = letterbox(c.outW, c.outH, 800, 480);
        EXPECT_EQ(v.x, c.want.x) << c.outW << "x" << c.outH;
        EXPECT_EQ(v.y, c.want.y) << c.outW << "x" << c.outH;
        EXPECT_EQ(v.width, c.want.width) << c.outW << "x" << c.outH;
        EXPECT_EQ(v.height, c.want.height) << c.outW << "x" << c.outH;
    }
    Viewport wide = letterbox(1000, 480, 800, 480);
    // Output rows count downward and screen positions upward, so the bottom left of the picture,
    // (100, 480) past the bar, is screen point (0, 0).
    EXPECT_EQ(outputToScreen(wide, {100, 480}, {800, 480}), glm::vec2(0, 0));
    EXPECT_EQ(outputToScreen(wide, {500, 240}, {800, 480}), glm::vec2(400, 240));
    EXPECT_EQ(outputToScreen(wide, {20, 0}, {800, 480}), glm::vec2(0, 480))
        << "clamped out of the bar";
}

TEST_F(DrawTest, PresentingToAWiderOutputLeavesBlackBars) {
    camera->background = {1, 1, 1, 1};
    draw();
    // Same shape as the wide case above: bars of 100 pixels on both sides, so the picture fills
    // columns 100 to 899. The checks sit on the pixels either side of each border.
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 1000, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(out, nullptr);
    frame.presentTo(out);
    // Reads one pixel as a number. `pitch` is a row's length in bytes, hence the division by 4,
    // and the mask drops the alpha byte so that only the colour is compared.
    auto px = [&](int x, int y) {
        return static_cast<const Uint32*>(out->pixels)[y * (out->pitch / 4) + x] & 0xFFFFFFu;
    };
    EXPECT_EQ(px(50, 240), 0u);
    EXPECT_EQ(px(99, 10), 0u);
    EXPECT_EQ(px(100, 10), 0xFFFFFFu);
    EXPECT_EQ(px(899, 470), 0xFFFFFFu);
    EXPECT_EQ(px(900, 470), 0u);
    SDL_FreeSurface(out);
}

TEST(Offscreen, ScreenshotWritesAPngOfTheCurrentFrame) {
    World world;
    EXPECT_FALSE(world.screenshot);
    // Installing gives the world its screenshot function, and the returned handle keeps it there:
    // resetting the handle at the end takes the function away again.
    auto offscreen = sdl::installOffscreen(world);
    ASSERT_TRUE(world.screenshot);
    GameObject& cam = world.createObject("Main Camera");
    cam.addComponent<Camera>().background = {0, 0, 0, 1};
    GameObject& o = world.createObject("Box");
    auto& r = o.addComponent<Renderer>();
    r.sharedMaterial = std::make_shared<Material>("m", glm::vec4(0, 1, 0, 1));
    world.runFrame(1.0 / 30);
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's picture.
    auto path =
        std::filesystem::temp_directory_path() / (fmt::format("varnholt-shot-{}.png", ::getpid()));
    // An empty string means the file was written; anything else is the reason it was not, as with
    // the missing directory below.
    EXPECT_EQ(world.screenshot(path.string()), "");
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string error;
    auto png = Texture::decode(bytes.str(), &error);
    ASSERT_TRUE(png) << error;
    EXPECT_EQ(png->width(), 800);
    EXPECT_EQ(png->height(), 480);
    // Exact comparison is possible because channels of 0 and 1 pass through the PNG's 8 bits
    // unchanged.
    EXPECT_EQ(png->pixel(400, 240), glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(png->pixel(10, 10), glm::vec4(0, 0, 0, 1));
    std::filesystem::remove(path);

    EXPECT_NE(world.screenshot("/nonexistent-dir/x.png"), "");
    offscreen.reset();
    EXPECT_FALSE(world.screenshot);
}

TEST(Offscreen, ScriptTouchesPressTheUi) {
    World world;
    auto offscreen = sdl::installOffscreen(world);
    struct Counter : Behaviour {
        VARNHOLT_COMPONENT(Counter, Behaviour)
        int clicks = 0;
        void hit() { ++clicks; }
        // Publishes `hit` under the name by which the button is bound to it below.
        static void describe(Describer<Counter>& d) { d.method("hit", &Counter::hit); }
    };
    auto& counter = world.createObject("Controller").addComponent<Counter>();
    GameObject& b = world.createObject("Play");
    b.transform().localPosition = {400, 240, 0};
    b.addComponent<Button>().bind(counter, "hit");
    // Both touches are sent before any frame runs. The input has to spread them over two frames,
    // since a press and release taken in one would leave no frame in which the button is held.
    world.input().touch(0, {400, 240}, TouchPhase::Began);
    world.input().touch(0, {400, 240}, TouchPhase::Ended);
    world.runFrame(1.0 / 30);
    EXPECT_EQ(counter.clicks, 0) << "pressed in this frame";
    world.runFrame(1.0 / 30);
    EXPECT_EQ(counter.clicks, 1) << "and released in the next";
}

TEST(TextureDecode, ReadsAnEncodedImageAndRefusesADamagedOne) {
    Texture original(3, 2);
    original.setPixel(0, 0, kRed);
    // Opposite corners get different colours, so a flipped or shifted image shows. The half alpha
    // is stored as one of 256 levels, hence the tolerance when it is read back.
    original.setPixel(2, 1, {0, 0, 1, 0.5f});
    std::string png;
    stbi_write_png_to_func(
        [](void* out, void* data, int size) {
            // Appends to the string passed through as `out`, so the result is complete however
            // many pieces the writer hands over.
            static_cast<std::string*>(out)->append(static_cast<char*>(data), std::size_t(size));
        },
        &png, 3, 2, 4, original.pixels().data(), 3 * 4);
    std::string error;
    auto decoded = Texture::decode(png, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width(), 3);
    EXPECT_EQ(decoded->pixel(0, 0), kRed);
    EXPECT_NEAR(decoded->pixel(2, 1).w, 0.5f, 0.01f);

    for (const std::string& bad :
         {png.substr(0, png.size() / 2), std::string("not an image at all"), std::string()}) {
        // Without this, a message left from the previous input would satisfy the check for the
        // next one.
        error.clear();
        EXPECT_FALSE(Texture::decode(bad, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(DrawTest, RoundedQuadsLeaveTheirCornersAndShadedOnesRunEvenlyDown) {
    DrawList list;
    DrawQuad rounded;
    rounded.centre = {200, 240};
    rounded.size = {120, 80};
    rounded.color = kRed;
    rounded.radius = 20;
    DrawQuad shaded;
    shaded.centre = {600, 240};
    shaded.size = {120, 200};
    shaded.color = kGreen;
    shaded.bottomColor = kBlue;
    list.ui = {rounded, shaded};
    frame.draw(list);
    shot = frame.capture();
    EXPECT_PIXEL(200, 240, 255, 0, 0);
    EXPECT_PIXEL(200 - 58, 240, 255, 0, 0);     // the straight edges stay
    // The arc's centre is 20 pixels in from both edges, at (160, 220). This point is 18 away both
    // ways, about 25 in all and so outside the radius of 20; the one at (154, 214) is 6 away both
    // ways and inside.
    EXPECT_PIXEL(200 - 58, 240 - 38, 0, 0, 0);  // the corners are cut round
    EXPECT_PIXEL(200 + 58, 240 + 38, 0, 0, 0);
    EXPECT_PIXEL(200 - 46, 240 - 26, 255, 0, 0);  // inside the arc
    // Top green, bottom blue, and halfway between at the middle, whatever the column.
    EXPECT_TRUE(is(600, 142, {0, 252, 3}, 12));
    // The quad runs from row 140 to 340, so row 338 is about 99% of the way down: a green of 3 is
    // left and blue is 252.
    EXPECT_TRUE(is(600, 338, {0, 3, 252}, 12));
    EXPECT_TRUE(is(560, 240, {0, 128, 128}, 12));
    EXPECT_TRUE(is(640, 240, {0, 128, 128}, 12));
}
