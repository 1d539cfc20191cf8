// A character model as the server's lists dress it: the value codes of the
// build, beard and hair lists, lists that arrive late, and the downloaded skin.
#include "content/character_models.h"

#include <gtest/gtest.h>

#include <map>

#include "content_world.h"

using namespace engine;
using namespace game;
using content_test::ContentWorld;

namespace {

// Order matters: a build's value code minus one is its index here. The names also serve as
// prefixes of part names, so code 3 with beard style "B" gives the part "FatB".
const char* const kBuilds[] = {"Slim", "Average", "Fat"};  // value codes 1, 2, 3

// A model with the nine mesh sources, nine hair pieces and three chains that
// the handler names, each an object of the same name.
struct ModelTest : ::testing::Test, ContentWorld {
    // The objects belong to the world in the ContentWorld base, which is constructed before these
    // members and destroyed after them, so plain pointers are enough.
    GameObject* model = nullptr;
    CharacterSizeHandler* handler = nullptr;
    SkinnedMeshRenderer* skin = nullptr;
    std::map<std::string, GameObject*> parts;
    // No part is called "Scene", so reading this name back from the skin proves that no build's
    // mesh was put on.
    std::shared_ptr<Mesh> sceneMesh = std::make_shared<Mesh>(Mesh{"Scene"});

    ModelTest() {
        model = &world.createObject("Model");
        // The skin sits on the handler's own object and is not in the table of references below;
        // the tests read the result from it.
        skin = &model->addComponent<SkinnedMeshRenderer>();
        handler = &model->addComponent<CharacterSizeHandler>();
        handler->slotNum = 1;
        using Ref = CharacterSizeHandler::ObjectRef CharacterSizeHandler::*;
        // Each row pairs an object name with the handler member that must point to it. A part
        // added to the handler needs a row here, or its reference stays unset and parts.at()
        // throws for its name.
        const std::pair<const char*, Ref> named[] = {
            {"Fat", &CharacterSizeHandler::Fat},
            {"Average", &CharacterSizeHandler::Average},
            {"Slim", &CharacterSizeHandler::Slim},
            {"FatB", &CharacterSizeHandler::FatB},
            {"AverageB", &CharacterSizeHandler::AverageB},
            {"SlimB", &CharacterSizeHandler::SlimB},
            {"FatF", &CharacterSizeHandler::FatF},
            {"SlimF", &CharacterSizeHandler::SlimF},
            {"AverageF", &CharacterSizeHandler::AverageF},
            {"FatH", &CharacterSizeHandler::FatH},
            {"SlimH", &CharacterSizeHandler::SlimH},
            {"AverageH", &CharacterSizeHandler::AverageH},
            {"FatH2", &CharacterSizeHandler::FatH2},
            {"SlimH2", &CharacterSizeHandler::SlimH2},
            {"AverageH2", &CharacterSizeHandler::AverageH2},
            {"FatH3", &CharacterSizeHandler::FatH3},
            {"SlimH3", &CharacterSizeHandler::SlimH3},
            {"AverageH3", &CharacterSizeHandler::AverageH3},
            {"FatChain", &CharacterSizeHandler::FatChain},
            {"Chain", &CharacterSizeHandler::Chain},
            {"mainChain", &CharacterSizeHandler::mainChain},
        };
        for (const auto& [name, member] : named) {
            GameObject& part = world.createObject(name, model);
            parts[name] = &part;
            handler->*member = &part;
        }
        // Three builds times three styles give the nine mesh sources. Each mesh carries its part's
        // name, so a mesh name tells which source was taken. The sources are inactive, so their
        // meshes must be usable without the objects being shown.
        for (const char* build : kBuilds)
            for (const char* style : {"", "B", "F"}) {
                std::string name = std::string(build) + style;
                auto& source = parts[name]->addComponent<SkinnedMeshRenderer>();
                source.sharedMesh = std::make_shared<Mesh>(Mesh{name});
                parts[name]->setActive(false);
            }
        sceneLook();
    }

    // Every hair piece shown, every chain hidden, the scene's own body mesh.
    void sceneLook() {
        // This is the opposite of what a dressed model shows: chains start hidden and hair starts
        // visible, so a change by the handler can be told from parts it left alone.
        for (const char* build : kBuilds)
            for (const char* piece : {"H", "H2", "H3"}) shown(std::string(build) + piece, true);
        for (const char* chain : {"FatChain", "Chain", "mainChain"}) shown(chain, false);
        skin->sharedMesh = sceneMesh;
    }
    // at() throws on a misspelt part name, where operator[] would add a null pointer and crash
    // later.
    void shown(const std::string& part, bool on) { parts.at(part)->setActive(on); }
    bool isShown(const std::string& part) const { return parts.at(part)->activeSelf(); }
    std::string mesh() const { return skin->sharedMesh ? skin->sharedMesh->name : ""; }
};

// Runs all 150 combinations, including codes just outside the valid ranges: 0 and 4 for body and
// beard, 0 and 5 for hair.
TEST_F(ModelTest, TheValueCodesShowBuildBeardAndHair) {
    // Slot 1 is read; slot 0 holds values that would show if it were.
    for (int body = 0; body <= 4; ++body)
        for (int beard = 0; beard <= 4; ++beard)
            for (int hair = 0; hair <= 5; ++hair) {
                // The handler leaves parts alone for invalid codes, so without this reset the
                // previous combination's look would carry over into the next one.
                sceneLook();
                slots->num = {2, body};
                slots->numB = {1, beard};
                slots->numH = {1, hair};
                frames(1);
                SCOPED_TRACE(testing::Message()
                             << "body " << body << ", beard " << beard << ", hair " << hair);
                // An invalid body code blocks everything: beard and hair codes have no effect
                // then, however valid they are.
                bool built = body >= 1 && body <= 3;
                EXPECT_EQ(isShown("mainChain"), built);
                EXPECT_EQ(isShown("FatChain"), body == 3);
                EXPECT_EQ(isShown("Chain"), body == 1 || body == 2);
                const char* styles[] = {"", "B", "F"};
                // Body 3 with beard 2 expects "Fat" + "B". An invalid beard code keeps the scene's
                // mesh even though the chains still change.
                std::string wantMesh = built && beard >= 1 && beard <= 3
                                           ? std::string(kBuilds[body - 1]) + styles[beard - 1]
                                           : "Scene";
                EXPECT_EQ(mesh(), wantMesh);
                for (int b = 1; b <= 3; ++b) {
                    // Hair codes are one ahead of the piece number: 1 hides all three pieces, 2
                    // shows H, 3 shows H2 and 4 shows H3. With body 2 and hair 3, only AverageH2
                    // stays on among the Average pieces, while the Slim and Fat pieces keep the
                    // scene look.
                    bool setHere = built && b == body && hair >= 1 && hair <= 4;
                    int piece = 1;
                    for (const char* suffix : {"H", "H2", "H3"}) {
                        std::string name = std::string(kBuilds[b - 1]) + suffix;
                        EXPECT_EQ(isShown(name), setHere ? hair == piece + 1 : true) << name;
                        ++piece;
                    }
                }
            }
}

TEST_F(ModelTest, AListThatArrivesLateShowsOnTheNextFrame) {
    // Only the body list reaches slot 1, with code 2 for Average. The chain must show without
    // waiting for the other two lists.
    slots->num = {9, 2};
    frames(1);
    EXPECT_TRUE(isShown("Chain"));
    EXPECT_EQ(mesh(), "Scene") << "the beard list has not reached slot 1";
    EXPECT_TRUE(isShown("AverageH"));

    // The handler reads the character data's own lists, so appends reach it.
    slots->numB = {1};
    frames(1);
    EXPECT_EQ(mesh(), "Scene");
    slots->numB.push_back(3);
    frames(1);
    EXPECT_EQ(mesh(), "AverageF");
    EXPECT_TRUE(isShown("AverageH")) << "the hair list is still empty";

    // Hair code 1 in slot 1 means no hair piece at all for this build.
    slots->numH = {1, 1};
    frames(1);
    EXPECT_FALSE(isShown("AverageH"));
    EXPECT_FALSE(isShown("AverageH2"));
    EXPECT_FALSE(isShown("AverageH3"));
    EXPECT_TRUE(isShown("FatH")) << "another build's pieces are not touched";

    // Every frame re-applies: what a scene changes back is set again.
    shown("AverageH", true);
    frames(1);
    EXPECT_FALSE(isShown("AverageH"));
}

TEST_F(ModelTest, ASlotPastTheListsKeepsTheSceneLook) {
    slots->num = {3, 3};
    slots->numB = {2, 2};
    slots->numH = {4, 4};
    // With two entries per list, slot 2 is the first index past the end. The entries present are
    // all valid codes, so falling back to one of them would change the look.
    handler->slotNum = 2;
    frames(2);
    EXPECT_FALSE(isShown("mainChain"));
    EXPECT_EQ(mesh(), "Scene");
    EXPECT_TRUE(isShown("FatH"));
    EXPECT_TRUE(isShown("FatH3"));
}

TEST_F(ModelTest, TheSkinIsTheModelsOwnCopyOfItsCharactersDownload) {
    auto sceneSkin = std::make_shared<Material>("scene skin");
    sceneSkin->mainTexture = Texture::solid({1, 1, 1, 1});
    struct Case {
        int charNum;
        bool dressed;
    };
    // Tries both ends of the valid range 1 to 8, one number inside it, and the nearest numbers
    // outside. All six figures share one material, so writing to it instead of to a copy would
    // show on the others.
    for (const Case& c : {Case{3, true}, Case{8, true}, Case{1, true}, Case{0, false},
                          Case{9, false}, Case{-1, false}}) {
        GameObject& o = world.createObject("Figure " + std::to_string(c.charNum));
        auto& r = o.addComponent<SkinnedMeshRenderer>();
        r.sharedMaterial = sceneSkin;
        // The number is set before the first frame runs, because the component acts only once.
        o.addComponent<PlayerTexture>().charNum = c.charNum;
        frames(1);
        auto* texture = o.getComponent<PlayerTexture>();
        // The renderer is found even for numbers that get no skin.
        EXPECT_TRUE(texture->s1.refersTo(&r));
        ASSERT_EQ(r.hasPrivateMaterial(), c.dressed) << c.charNum;
        if (c.dressed) {
            auto chat = store->sharedMaterial("chat" + std::to_string(c.charNum));
            EXPECT_EQ(r.drawnMaterial()->mainTexture, chat->mainTexture) << c.charNum;
        }
    }
    EXPECT_EQ(sceneSkin->mainTexture->name(), "") << "the shared material stays as it was";

    // Acts once: a later download into the shared skin does not reach the copy.
    GameObject* figure = world.find("Figure 3");
    auto before = figure->getComponent<Renderer>()->drawnMaterial()->mainTexture;
    // Replaces the texture in the shared material itself; a figure still drawing with that
    // material would show the new one on the next frame.
    store->sharedMaterial("chat3")->mainTexture = Texture::solid({0, 0, 0, 1});
    frames(1);
    EXPECT_EQ(figure->getComponent<Renderer>()->drawnMaterial()->mainTexture, before);
}

}  // namespace
