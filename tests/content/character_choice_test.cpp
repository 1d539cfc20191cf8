// The character choice screen's server-fed parts against a real file server on
// loopback: portraits, names and the eighth slot's switch.
#include "content/character_choice.h"

#include <gtest/gtest.h>

#include "content_world.h"
#include "support/media_fixtures.h"

using namespace engine;
using namespace game;
using content_test::ContentWorld;

namespace {

// Builds pieces of the choice screen by hand and lets them fetch from the loopback server.
// Addresses and slots are set right after a component is added, before the frames in which it
// starts its requests; settle() then waits for them to finish. The store's connectionStatus is
// true after a failure, and it decides whether portraits are copied and names are asked for.
// Elements begin with a known scene look or text, so an untouched one can be recognised.
struct ChoiceTest : ::testing::Test, ContentWorld {
    // The connection test that every name element starts finds an image.
    ChoiceTest() { store->Turl1 = serve("/skins/t1.png", http_fixture::pngBytes(2, 2, 200)); }

    Text& nameElement(int slotnum, const std::string& address) {
        GameObject& o = world.createObject("Name " + std::to_string(slotnum));
        Text& text = o.addComponent<Text>();
        text.text = "scene name";
        auto& name = o.addComponent<CharacterName>();
        name.slotnum = slotnum;
        name.nameURL = address;
        return text;
    }
    CharacterName& nameOf(Text& text) { return *text.getComponent<CharacterName>(); }
};

TEST_F(ChoiceTest, PortraitsAreCopiedUnlessAServerFailed) {
    // The flag is set before the handler is made, because the handler acts on it in the single
    // frame below.
    for (bool failed : {false, true}) {
        store->connectionStatus = failed;
        GameObject& panel = world.createObject("Portraits");
        auto& handler = panel.addComponent<PortraitHandler>();
        // The order carries meaning: entry n - 1 must receive portrait n, as the checks below rely
        // on it.
        PortraitHandler::ImageRef* fields[] = {&handler.s1, &handler.s2, &handler.s3, &handler.s4,
                                               &handler.s5, &handler.s6, &handler.s7, &handler.s8};
        // One texture shared by all eight elements. The comparison below is by identity, not by
        // pixels, so a copied portrait always differs from it.
        auto sceneLook = Texture::solid({1, 1, 1, 1});
        std::vector<RawImage*> elements;
        for (int n = 1; n <= 8; ++n) {
            auto& e = world.createObject("Portrait " + std::to_string(n), &panel)
                          .addComponent<RawImage>();
            e.texture = sceneLook;
            *fields[n - 1] = &e;
            elements.push_back(&e);
        }
        frames(1);
        for (int n = 1; n <= 8; ++n)
            EXPECT_EQ(elements[std::size_t(n - 1)]->texture,
                      failed ? sceneLook : store->portrait(n)->texture)
                << "portrait " << n << (failed ? " after a failure" : "");
        // The portraits are children of the panel and go with it; the frame lets the removal
        // finish before the second pass.
        world.destroy(panel);
        frames(1);
    }
}

TEST_F(ChoiceTest, EachNameElementShowsItsSlotsName) {
    // The star separates the names, so slots 0 to 3 exist: slot 1 is "Brynn", 4 is the first past
    // the end and -1 lies below the start.
    std::string names = serve("/game/names.php", "Aldo*Brynn*Cato*Dagny");
    Text& second = nameElement(1, names);
    Text& fourth = nameElement(3, names);
    Text& past = nameElement(4, names);
    Text& negative = nameElement(-1, names);
    ASSERT_TRUE(settle());
    EXPECT_EQ(second.text, "Brynn");
    EXPECT_EQ(fourth.text, "Dagny");
    EXPECT_EQ(past.text, "scene name") << "a slot past the names keeps its text";
    EXPECT_EQ(negative.text, "scene name");
    // The whole list and the raw reply are kept even by an element whose slot has no name to show.
    EXPECT_EQ(nameOf(past).names, (std::vector<std::string>{"Aldo", "Brynn", "Cato", "Dagny"}));
    EXPECT_EQ(nameOf(past).name, "Aldo*Brynn*Cato*Dagny");
    EXPECT_EQ(world.log().count("wdewfd"), 4u);
    EXPECT_FALSE(store->connectionStatus);
}

TEST_F(ChoiceTest, NamesFollowTheFlagAsItStandsWhenTheConnectionTestStarts) {
    std::string names = serve("/game/names.php", "Aldo*Brynn");
    // The test started with the names fails, but only after they were asked for.
    store->Turl1 = missing();
    // The flag is still clear when this element starts, so its name request goes out; the failing
    // connection test sets the flag only afterwards.
    Text& before = nameElement(0, names);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(store->connectionStatus);
    EXPECT_EQ(before.text, "Aldo");

    // Now the flag is set when the next element starts: it asks for nothing.
    Text& after = nameElement(1, names);
    ASSERT_TRUE(settle());
    EXPECT_EQ(after.text, "scene name");
    EXPECT_TRUE(nameOf(after).names.empty());
    EXPECT_EQ(nameOf(after).name, "");
    // Two elements, two log lines: the line is written even by the element that asked for nothing.
    EXPECT_EQ(world.log().count("wdewfd"), 2u);
}

TEST_F(ChoiceTest, AFailedNameFetchLogsItsErrorAndKeepsTheText) {
    Text& text = nameElement(0, missing());
    ASSERT_TRUE(settle());
    EXPECT_EQ(text.text, "scene name");
    // On failure this field holds the status text in place of a reply, and no names are split from
    // it.
    EXPECT_EQ(nameOf(text).name, "status 404");
    EXPECT_TRUE(nameOf(text).names.empty());
    EXPECT_EQ(world.log().count("HTTP/1.1 404 Not Found"), 1u) << "the error text, as it stands";
}

TEST_F(ChoiceTest, TheEighthSlotShowsOnlyForExactlyYes) {
    struct Case {
        std::string body;  // empty path: the request fails
        bool shown;
        bool logged;
    };
    // The match is exact: a trailing space, a line break or capitals keep the slot hidden. Only
    // "no" writes the log line; an empty or failed answer does neither.
    const Case cases[] = {{"yes", true, false},    {"yes ", false, false}, {"YES", false, false},
                          {"yes\n", false, false}, {"no", false, true},    {"", false, false},
                          {"failed", false, false}};
    int n = 0;
    for (const Case& c : cases) {
        std::string path = "/newbox" + std::to_string(++n);
        GameObject& screen = world.createObject("Choice " + c.body);
        GameObject& background = world.createObject("Background", &screen);
        GameObject& slot = world.createObject("Slot", &screen);
        // Both objects start hidden, so only the reply can be what shows them.
        background.setActive(false);
        slot.setActive(false);
        auto& eighth = screen.addComponent<EighthSlot>();
        eighth.background = &background;
        eighth.slot = &slot;
        // The body "failed" is never served; it selects an address that does not exist, while the
        // empty body is a real, empty reply.
        eighth.extraSlotLink = c.body == "failed" ? missing() : serve(path, c.body);
        // The log keeps growing from row to row, so each row compares against its own starting
        // count.
        std::size_t logged = world.log().count("Yoino");
        ASSERT_TRUE(settle());
        EXPECT_EQ(background.activeSelf(), c.shown) << '"' << c.body << '"';
        EXPECT_EQ(slot.activeSelf(), c.shown) << '"' << c.body << '"';
        EXPECT_EQ(world.log().count("Yoino") - logged, c.logged ? 1u : 0u) << '"' << c.body << '"';
        world.destroy(screen);
        frames(1);
    }
}

}  // namespace
