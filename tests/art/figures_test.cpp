// The character figures as drawn: their built-in looks, and the server's lists
// and skins changing what shows.
#include <gtest/gtest.h>

#include "art/character_figures.h"
#include "content/character_models.h"
#include "content/server_command.h"
#include "platform/render/draw_list.h"
#include "platform/render/render.h"
#include "platform/sdl/frame_renderer.h"

using namespace engine;
using namespace game;

namespace {

// Draws character models in a small world and judges them by mesh name and by pixels. The
// constructor sets up the camera and one object holding the store and the slot lists, before a
// test makes its first model. picture() runs a frame before it draws, so changes made to lists,
// materials or active flags beforehand can show in the result. Tests check that the renderer is
// ready before they use it.
struct FigureTest : ::testing::Test {
    World world;
    sdl::FrameRenderer frame;
    ServerCommand* store = nullptr;
    CharacterSlotData* slots = nullptr;

    FigureTest() {
        world.log().setEcho(false);
        GameObject& cam = world.createObject("Main Camera");
        cam.transform().localPosition = {0, 0, -10};
        auto& camera = cam.addComponent<Camera>();
        camera.orthographicSize = 1.0f;  // a figure fills the frame's height
        camera.background = {0, 0, 0, 1};
        GameObject& persistent = world.createObject("SceneHandler");
        store = &persistent.addComponent<ServerCommand>();
        slots = &persistent.addComponent<CharacterSlotData>();
    }
    std::shared_ptr<Texture> picture() {
        world.runFrame(1.0 / 30.0);
        frame.draw(buildDrawList(world));
        return frame.capture();
    }
    // Walks the size of the first picture, so the second must be at least as large. Each unequal
    // pixel adds one, the comparison counting as 0 or 1.
    static int differing(const Texture& a, const Texture& b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }
    static std::string meshOf(GameObject& model) {
        return model.getComponent<SkinnedMeshRenderer>()->sharedMesh->name;
    }
};

TEST_F(FigureTest, EachCharacterReadsItsOwnSlotAndStartsInItsBuiltInLook) {
    ASSERT_TRUE(frame.ready()) << frame.error();
    const char* builtIn[] = {"Slim", "AverageB", "FatF",  "Average", "SlimB",
                             "FatF", "Average",  "SlimB", "AverageF"};
    for (int c = 1; c <= 9; ++c) {
        GameObject& model = makeCharacterModel(world, c, "Character " + std::to_string(c));
        auto* sizes = model.getComponent<CharacterSizeHandler>();
        // Slots count from 0 and characters from 1: character 4 reads slot 3 but keeps charNum 4.
        EXPECT_EQ(sizes->slotNum, c - 1);
        EXPECT_EQ(model.getComponent<PlayerTexture>()->charNum, c);
        EXPECT_EQ(meshOf(model), builtIn[c - 1]) << c;
        EXPECT_FALSE(model.activeSelf()) << "shown when chosen";
    }
}

TEST_F(FigureTest, TheServersListsAndSkinsChangeThePicture) {
    ASSERT_TRUE(frame.ready()) << frame.error();
    GameObject& model = makeCharacterModel(world, 4, "Character 4");
    model.setActive(true);
    // Taken while the slot lists are still untouched, as the baseline for the comparison.
    auto builtIn = picture();

    // Slot 3: heavy, full beard, the crest.
    slots->num = {1, 1, 1, 3};
    // Index 3 belongs to character 4, so each list needs four entries; the first three are for
    // other characters.
    slots->numB = {1, 1, 1, 3};
    slots->numH = {1, 1, 1, 4};
    auto dressed = picture();
    EXPECT_EQ(meshOf(model), "FatF");
    EXPECT_TRUE(model.child("FatH3")->activeSelf());
    EXPECT_GT(differing(*builtIn, *dressed), 2000);

    // A skin downloaded before the scene starts shows on the clothes.
    model.setActive(false);
    // The texture goes onto the store's material before the next model is made, and the old model
    // is hidden so that it cannot add to the picture.
    store->sharedMaterial("chat4")->mainTexture = Texture::solid({0, 1, 0, 1});
    GameObject& next = makeCharacterModel(world, 4, "Character 4 in the next scene");
    next.setActive(true);
    auto green = picture();
    int greenPixels = 0;
    for (int y = 0; y < green->height(); ++y)
        for (int x = 0; x < green->width(); ++x) {
            glm::vec4 p = green->pixel(x, y);
            // Counts nearly pure green: green above 0.9 and red below 0.1. The black background
            // fails the first test.
            greenPixels += p.y > 0.9f && p.x < 0.1f;
        }
    EXPECT_GT(greenPixels, 3000);
    EXPECT_TRUE(next.getComponent<Renderer>()->hasPrivateMaterial());
}

}  // namespace
