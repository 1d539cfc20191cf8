// Banners and enemy logos take one downloaded image each onto their own
// renderer, drawn at random, and keep the scene's look while a server failed.
#include "content/banners.h"

#include <gtest/gtest.h>

#include <set>

#include "content_world.h"

using namespace engine;
using namespace game;
using content_test::ContentWorld;

namespace {

// Puts banner and enemy logo handlers on renderers that share one scene material, runs frames so
// that they start, and compares what is drawn with the store's textures. A handler that shows an
// image gives its renderer a private material; one that shows nothing leaves the shared look in
// place. Fields are set between creating a handler and the first frame, because its start step
// reads them. Copies of the random streams reveal whether a number was drawn.
struct BannerTest : ::testing::Test, ContentWorld {
    std::shared_ptr<Material> sceneLook = std::make_shared<Material>("scene look");

    template <class Handler>
    Handler& onRenderer(const std::string& name, Renderer*& renderer) {
        GameObject& o = world.createObject(name);
        renderer = &o.addComponent<Renderer>();
        renderer->sharedMaterial = sceneLook;
        return o.addComponent<Handler>();
    }
    std::shared_ptr<Texture> storeTexture(const std::string& material) const {
        return store->sharedMaterial(material)->mainTexture;
    }
    // Whether the world's random numbers were drawn from since `before` was copied.
    bool drawn(Random before) { return before.unit() != world.looksRandom().unit(); }
};

TEST_F(BannerTest, EveryPlaceAndAlternativeShowsItsOwnImage) {
    Renderer* renderer = nullptr;
    auto& banner = onRenderer<BannerHandler>("Banner", renderer);
    banner.s1 = renderer;
    banner.banNum = 9;  // the start step shows nothing; the operations are called directly
    frames(1);
    for (int place = 1; place <= 4; ++place)
        for (int alternative = 1; alternative <= 4; ++alternative) {
            // Place 2 with alternative 3 gives "23", which names both the operation S23 and the
            // material Ban23.
            std::string suffix = std::to_string(place) + std::to_string(alternative);
            // The operation is looked up by its name at run time, so a missing one shows up as
            // null here and not as a build error.
            const MethodInfo* method = banner.type().method("S" + suffix);
            ASSERT_NE(method, nullptr) << suffix;
            method->call(banner);
            EXPECT_EQ(renderer->drawnMaterial()->mainTexture, storeTexture("Ban" + suffix));
        }
    EXPECT_EQ(sceneLook->mainTexture, nullptr) << "only the banner's own material changes";
}

TEST_F(BannerTest, TheStartDrawsAnAlternativeForItsPlace) {
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        Renderer* renderer = nullptr;
        auto& banner = onRenderer<BannerHandler>("Banner", renderer);
        banner.s1 = renderer;
        // Cycles through places 1 to 4, ten banners for each.
        banner.banNum = 1 + i % 4;
        frames(1);
        ASSERT_GE(banner.slotNumber, 0);
        ASSERT_LE(banner.slotNumber, 3);
        seen.insert(banner.slotNumber);
        // slotNumber counts from 0 and the material names from 1: place 2 with slotNumber 3 shows
        // Ban24.
        EXPECT_EQ(renderer->drawnMaterial()->mainTexture,
                  storeTexture("Ban" + std::to_string(banner.banNum) +
                               std::to_string(banner.slotNumber + 1)));
    }
    // If the draws are even, 40 of them miss one of the four values only about 4 times in 100,000.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(BannerTest, PlacesAndFamiliesOutsideTheirRangesDrawButShowNothing) {
    // The nearest values on either side of the valid places 1 to 4.
    for (int banNum : {0, 5}) {
        Renderer* renderer = nullptr;
        auto& banner = onRenderer<BannerHandler>("Banner", renderer);
        banner.s1 = renderer;
        banner.banNum = banNum;
        // 7 lies outside the drawn range 0 to 3, so any draw visibly replaces it.
        banner.slotNumber = 7;
        Random before = world.looksRandom();
        frames(1);
        EXPECT_TRUE(drawn(before)) << banNum;
        EXPECT_NE(banner.slotNumber, 7) << banNum;
        EXPECT_FALSE(renderer->hasPrivateMaterial()) << banNum;
    }
    for (int ident : {0, 4}) {
        Renderer* renderer = nullptr;
        auto& logo = onRenderer<AiLogoHandler>("Enemy", renderer);
        logo.ident = ident;
        // Again a value that no draw from 0 to 4 can produce.
        logo.randomNum = 9;
        Random before = world.looksRandom();
        // The play stream is separate from the one for looks. If dressing an enemy used it, the
        // game after the same seed would change with the scenery.
        const Random::State game = world.random().state();
        frames(1);
        EXPECT_TRUE(drawn(before)) << ident;
        EXPECT_EQ(world.random().state(), game) << "dressing an enemy leaves play's numbers alone";
        EXPECT_NE(logo.randomNum, 9) << ident;
        EXPECT_TRUE(logo.r.refersTo(renderer));
        EXPECT_FALSE(renderer->hasPrivateMaterial()) << ident;
    }
}

TEST_F(BannerTest, EnemiesWearOneOfTheirFamilysFiveSkins) {
    const char* families[] = {"T", "M", "B"};
    for (int ident = 1; ident <= 3; ++ident) {
        std::set<int> seen;
        for (int i = 0; i < 40; ++i) {
            Renderer* renderer = nullptr;
            auto& logo = onRenderer<AiLogoHandler>("Enemy", renderer);
            logo.ident = ident;
            frames(1);
            ASSERT_GE(logo.randomNum, 0);
            ASSERT_LE(logo.randomNum, 4);
            seen.insert(logo.randomNum);
            // Family 2 with randomNum 4 gives "M5": the table is indexed from 0 and the skins are
            // numbered from 1.
            EXPECT_EQ(renderer->drawnMaterial()->mainTexture,
                      storeTexture(families[ident - 1] + std::to_string(logo.randomNum + 1)));
        }
        EXPECT_EQ(seen.size(), 5u) << "neighbouring enemies differ";
    }
}

TEST_F(BannerTest, AFailedServerKeepsTheSceneValuesWithoutADraw) {
    // Set before the handlers exist, so they find the failure when they start.
    store->connectionStatus = true;
    Renderer* bannerRenderer = nullptr;
    auto& banner = onRenderer<BannerHandler>("Banner", bannerRenderer);
    banner.s1 = bannerRenderer;
    banner.banNum = 2;
    // Unlike the markers above, 3 here and 4 for the logo are values a draw could give. Their
    // survival alone would prove little, so the untouched random stream is checked as well.
    banner.slotNumber = 3;
    Renderer* enemyRenderer = nullptr;
    auto& logo = onRenderer<AiLogoHandler>("Enemy", enemyRenderer);
    logo.ident = 1;
    logo.randomNum = 4;
    Random before = world.looksRandom();
    frames(2);
    // One comparison covers both handlers, since a draw by either would move the stream.
    EXPECT_FALSE(drawn(before));
    EXPECT_EQ(banner.slotNumber, 3);
    EXPECT_EQ(logo.randomNum, 4);
    EXPECT_TRUE(logo.r.refersTo(enemyRenderer)) << "the renderer is taken all the same";
    EXPECT_FALSE(bannerRenderer->hasPrivateMaterial());
    EXPECT_FALSE(enemyRenderer->hasPrivateMaterial());
}

}  // namespace
