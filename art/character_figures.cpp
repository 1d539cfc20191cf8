// The character figures: meshes made of parts, laid out from the tables below.
#include "art/character_figures.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "content/character_models.h"
#include "content/server_command.h"
#include "platform/render/render.h"

namespace game {

namespace {

using Part = engine::MeshPart;
using Shape = engine::MeshPart::Shape;
using Limb = engine::MeshPart::Limb;

// ---- scene values -------------------------------------------------------------------------
// The figure stands with its origin halfway up: soles at -0.9, the top of the
// head at 0.9, facing +x. Depths order the pieces from the far arm (0) to the
// near arm (8); hair and chains lie among them from their own objects.

/// One build, in the order of the value codes.
struct Build {
    const char* name;  ///< the mesh sources and hair pieces are named after it
    float torso;       ///< width of the chest
    float arm, leg;    ///< widths of the limbs
    float belly;       ///< how far the belly stands out in front
    float head;        ///< size of the head against the middle build's
};
constexpr std::array<Build, 3> kBuilds{{
    {"Slim", 0.30f, 0.11f, 0.13f, 0.0f, 0.95f},
    {"Average", 0.38f, 0.13f, 0.16f, 0.0f, 1.0f},
    {"Fat", 0.50f, 0.16f, 0.20f, 0.16f, 1.06f},
}};
/// The mesh sources' suffixes, beard styles 1 to 3: shaven, short beard, full beard.
constexpr std::array<const char*, 3> kBeards{"", "B", "F"};
/// The hair pieces' suffixes, pieces 1 to 3: crop, long hair, crest.
constexpr std::array<const char*, 3> kHairPieces{"H", "H2", "H3"};

/// A character as the game knows it before the server names and dresses it: its
/// name, the value codes of its build, beard and hair, and its colours. The
/// coat and trousers make its built-in skin; skin and whiskers no download changes.
struct Character {
    const char* name;
    int build, beard, hair;
    glm::vec4 coat, trousers;
    glm::vec4 skin;      ///< face and hands
    glm::vec4 whiskers;  ///< beard, brows and the built-in hair
};
// clang-format off
constexpr std::array<Character, 9> kCharacters{{
    //name     build beard hair  coat                     trousers                 skin                          whiskers
    {"Aldo",   1, 1, 2, {0.35f, 0.6f, 0.9f, 1},  {0.2f, 0.22f, 0.3f, 1},  {0.96f, 0.80f, 0.69f, 1.0f}, {0.25f, 0.16f, 0.10f, 1.0f}},
    {"Brynn",  2, 2, 3, {0.85f, 0.3f, 0.3f, 1},  {0.25f, 0.2f, 0.2f, 1},  {0.85f, 0.64f, 0.48f, 1.0f}, {0.42f, 0.26f, 0.12f, 1.0f}},
    {"Cato",   3, 3, 4, {0.3f, 0.7f, 0.45f, 1},  {0.22f, 0.25f, 0.2f, 1}, {0.62f, 0.42f, 0.28f, 1.0f}, {0.66f, 0.50f, 0.28f, 1.0f}},
    {"Dagny",  2, 1, 1, {0.9f, 0.7f, 0.25f, 1},  {0.3f, 0.25f, 0.18f, 1}, {0.40f, 0.26f, 0.17f, 1.0f}, {0.14f, 0.10f, 0.08f, 1.0f}},
    {"Eskil",  1, 2, 2, {0.55f, 0.4f, 0.8f, 1},  {0.2f, 0.18f, 0.28f, 1}, {0.96f, 0.80f, 0.69f, 1.0f}, {0.80f, 0.80f, 0.78f, 1.0f}},
    {"Freya",  3, 3, 3, {0.9f, 0.5f, 0.7f, 1},   {0.28f, 0.2f, 0.26f, 1}, {0.85f, 0.64f, 0.48f, 1.0f}, {0.18f, 0.18f, 0.20f, 1.0f}},
    {"Gunnar", 2, 1, 4, {0.5f, 0.55f, 0.58f, 1}, {0.18f, 0.2f, 0.22f, 1}, {0.62f, 0.42f, 0.28f, 1.0f}, {0.30f, 0.18f, 0.10f, 1.0f}},
    {"Hedda",  1, 2, 2, {0.25f, 0.75f, 0.8f, 1}, {0.18f, 0.24f, 0.28f, 1},{0.40f, 0.26f, 0.17f, 1.0f}, {0.10f, 0.08f, 0.07f, 1.0f}},
    // The ninth, special one wears a skin of its own: no download replaces it.
    {"Ivar",   2, 3, 3, {0.12f, 0.12f, 0.14f, 1},{0.45f, 0.08f, 0.1f, 1}, {0.92f, 0.74f, 0.60f, 1.0f}, {0.85f, 0.70f, 0.25f, 1.0f}},
}};
// clang-format on

const Character& character(int number) {
    return kCharacters[std::size_t(std::clamp(number, 1, 9) - 1)];
}

// Regions of a skin image: the shirt above, the belt across the middle, the
// trousers below (so a skin reads as clothes however it is drawn).
constexpr glm::vec4 kShirt{0.0f, 0.0f, 1.0f, 0.47f};
constexpr glm::vec4 kSleeve{0.0f, 0.0f, 0.25f, 0.47f};
constexpr glm::vec4 kBeltRegion{0.3f, 0.47f, 0.7f, 0.53f};
constexpr glm::vec4 kBackTrouser{0.0f, 0.53f, 0.5f, 1.0f};
constexpr glm::vec4 kFrontTrouser{0.5f, 0.53f, 1.0f, 1.0f};

// Heights on the figure.
constexpr float kSole = -0.9f;
constexpr float kHip = -0.12f;
constexpr float kShoulder = 0.4f;
constexpr float kHeadY = 0.66f;
constexpr float kLegLength = kHip - kSole - 0.05f;
constexpr float kArmLength = 0.5f;

constexpr glm::vec4 kShoes{0.16f, 0.12f, 0.10f, 1.0f};
constexpr glm::vec4 kEyes{0.08f, 0.07f, 0.08f, 1.0f};
constexpr glm::vec4 kGold{0.95f, 0.78f, 0.25f, 1.0f};

constexpr glm::vec4 kBeltColour{0.25f, 0.17f, 0.1f, 1.0f};
// The ninth character's own skin has a golden belt and silver hair.
constexpr glm::vec4 kSpecialBelt{0.90f, 0.72f, 0.22f, 1.0f};
constexpr glm::vec4 kSpecialHair{0.82f, 0.84f, 0.88f, 1.0f};

// ---- parts ---------------------------------------------------------------------------------

Part piece(glm::vec2 centre, glm::vec2 size, float depth, Shape shape = Shape::Box) {
    Part p;
    p.centre = centre;
    p.size = size;
    p.depth = depth;
    p.shape = shape;
    return p;
}
Part clothed(Part p, glm::vec4 region) {
    p.uv = region;
    return p;
}
Part plain(Part p, glm::vec4 colour) {
    p.textured = false;
    p.tint = colour;
    return p;
}
Part limb(Part p, Limb which, glm::vec2 joint) {
    p.limb = which;
    p.joint = joint;
    return p;
}
Part turned(Part p, float degrees) {
    p.angle = degrees;
    return p;
}
glm::vec4 shade(glm::vec4 c, float f) { return {c.x * f, c.y * f, c.z * f, c.w}; }

std::shared_ptr<engine::Mesh> mesh(std::string name, std::vector<Part> parts) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = std::move(name);
    m->size = {0.8f, kFigureHeight};
    m->parts = std::move(parts);
    return m;
}

// An arm (far or near) hanging from the shoulder with its hand.
void addArm(std::vector<Part>& parts, const Build& b, const Character& look, bool near) {
    const float x = near ? 0.03f : -0.03f;
    const float depth = near ? 8.0f : 0.0f;
    const Limb which = near ? Limb::FrontArm : Limb::BackArm;
    const glm::vec2 shoulder{x, kShoulder};
    // Sleeves a shade darker than the chest, so an arm reads in front of it.
    Part sleeve =
        clothed(piece({x, kShoulder - kArmLength / 2}, {b.arm, kArmLength}, depth), kSleeve);
    sleeve.tint = glm::vec4(glm::vec3(near ? 0.88f : 0.7f), 1.0f);
    parts.push_back(limb(sleeve, which, shoulder));
    parts.push_back(limb(plain(piece({x + 0.01f, kShoulder - kArmLength - 0.02f},
                                     {b.arm * 0.95f, 0.11f}, depth + 0.1f, Shape::Ellipse),
                               shade(look.skin, near ? 1.0f : 0.85f)),
                         which, shoulder));
}

// A leg (far or near) from the hip, with its shoe.
void addLeg(std::vector<Part>& parts, const Build& b, bool near) {
    const float x = (near ? 0.2f : -0.2f) * b.torso;
    const float depth = near ? 2.0f : 1.0f;
    const Limb which = near ? Limb::FrontLeg : Limb::BackLeg;
    const glm::vec2 hip{x, kHip};
    parts.push_back(limb(clothed(piece({x, kHip - kLegLength / 2}, {b.leg, kLegLength}, depth),
                                 near ? kFrontTrouser : kBackTrouser),
                         which, hip));
    parts.push_back(
        limb(plain(piece({x + 0.04f, kSole + 0.04f}, {b.leg + 0.09f, 0.08f}, depth + 0.1f), kShoes),
             which, hip));
}

/// The body of one build with one beard style: clothes from the skin, face and
/// hands in the character's own colours.
std::shared_ptr<engine::Mesh> bodyMesh(const Build& b, int beard, const Character& look) {
    const float h = b.head;
    std::vector<Part> parts;
    addArm(parts, b, look, false);
    addLeg(parts, b, false);
    addLeg(parts, b, true);
    parts.push_back(plain(piece({0.02f, kShoulder + 0.1f}, {0.11f, 0.12f}, 2.5f), look.skin));
    parts.push_back(clothed(piece({0.0f, 0.15f}, {b.torso, 0.62f}, 3.0f), kShirt));
    if (b.belly > 0.0f)
        parts.push_back(clothed(
            piece({b.torso * 0.5f - 0.1f, 0.04f}, {0.22f + b.belly, 0.46f}, 3.2f, Shape::Ellipse),
            kShirt));
    // The belt goes round under the belly.
    parts.push_back(
        clothed(piece({0.0f, kHip + 0.02f}, {b.torso + 0.01f, 0.07f}, 3.1f), kBeltRegion));

    parts.push_back(
        plain(piece({0.02f, kHeadY}, {0.32f * h, 0.36f * h}, 5.0f, Shape::Ellipse), look.skin));
    parts.push_back(
        plain(piece({-0.03f, kHeadY - 0.01f}, {0.06f * h, 0.08f * h}, 5.1f, Shape::Ellipse),
              shade(look.skin, 0.85f)));
    parts.push_back(plain(piece({0.02f + 0.165f * h, kHeadY - 0.02f}, {0.05f, 0.06f * h}, 5.1f),
                          shade(look.skin, 0.92f)));
    parts.push_back(
        plain(piece({0.02f + 0.09f * h, kHeadY + 0.03f * h}, {0.045f, 0.05f}, 5.2f, Shape::Ellipse),
              kEyes));
    parts.push_back(plain(piece({0.02f + 0.09f * h, kHeadY + 0.075f * h}, {0.07f, 0.02f}, 5.2f),
                          look.whiskers));
    if (beard >= 2) {
        // The short beard follows the jaw; the full one hangs down to the chest.
        const glm::vec2 chin =
            beard == 2 ? glm::vec2{0.26f * h, 0.16f} : glm::vec2{0.30f * h, 0.26f};
        parts.push_back(
            plain(piece({0.07f, kHeadY - 0.1f * h - chin.y * 0.25f}, chin, 6.0f, Shape::Ellipse),
                  look.whiskers));
        if (beard == 3)
            parts.push_back(
                plain(piece({0.08f, kHeadY - 0.28f}, {0.2f * h, 0.2f}, 6.0f, Shape::Ellipse),
                      look.whiskers));
        parts.push_back(plain(piece({0.02f + 0.12f * h, kHeadY - 0.07f * h}, {0.11f, 0.035f}, 6.1f),
                              shade(look.whiskers, 0.9f)));
    }
    addArm(parts, b, look, true);
    return mesh(std::string(b.name) + kBeards[std::size_t(beard - 1)], std::move(parts));
}

/// Hair piece 1 (a crop), 2 (long hair down the back) or 3 (a crest), in the hair image.
std::shared_ptr<engine::Mesh> hairMesh(const Build& b, int which) {
    const float h = b.head;
    std::vector<Part> parts;
    if (which == 3) {
        parts.push_back(piece({0.0f, kHeadY + 0.2f * h}, {0.1f * h, 0.16f * h}, 7.0f));
        parts.push_back(
            piece({0.0f, kHeadY + 0.27f * h}, {0.13f * h, 0.08f * h}, 7.0f, Shape::Ellipse));
    } else {
        parts.push_back(
            piece({-0.005f, kHeadY + 0.1f * h}, {0.35f * h, 0.2f * h}, 7.0f, Shape::Ellipse));
        parts.push_back(piece({-0.1f * h, kHeadY + 0.02f}, {0.15f * h, 0.18f * h}, 4.9f));
        if (which == 2)
            parts.push_back(
                turned(piece({-0.13f * h, kHeadY - 0.16f}, {0.15f * h, 0.42f}, 3.1f), -4.0f));
    }
    return mesh(std::string(b.name) + kHairPieces[std::size_t(which - 1)], std::move(parts));
}

// The neck chains, in gold: the pendant always, a fine chain on the slim and
// middle builds, a heavy double one on the heavy build.
std::shared_ptr<engine::Mesh> chainMesh(const std::string& name) {
    const glm::vec2 pendant{0.13f, 0.26f};
    std::vector<Part> parts;
    if (name == "mainChain") {
        parts.push_back(plain(piece(pendant, {0.07f, 0.08f}, 4.6f, Shape::Ellipse), kGold));
    } else if (name == "Chain") {
        parts.push_back(
            plain(turned(piece({0.095f, 0.375f}, {0.022f, 0.19f}, 4.5f), 22.0f), kGold));
    } else {
        parts.push_back(
            plain(turned(piece({0.065f, 0.365f}, {0.036f, 0.26f}, 4.5f), 32.0f), kGold));
        parts.push_back(plain(turned(piece({0.12f, 0.365f}, {0.036f, 0.22f}, 4.5f), 8.0f), kGold));
    }
    return mesh(name, std::move(parts));
}

/// A skin laid out as the downloaded ones are: a top over a band (the belt) over
/// a bottom.
std::shared_ptr<engine::Material> paintedSkin(const std::string& name, glm::vec4 top,
                                              glm::vec4 band, glm::vec4 bottom) {
    auto m = std::make_shared<engine::Material>(name);
    m->mainTexture = std::make_shared<engine::Texture>(4, 16, "builtin:" + name);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x)
            m->mainTexture->setPixel(x, y, y < 7 ? top : y < 9 ? band : bottom);
    return m;
}

/// The content store's shared material `name` (so downloads reach the model at
/// once), or `own` where there is no store.
std::shared_ptr<engine::Material> contentOr(engine::World& w, const std::string& name,
                                            std::shared_ptr<engine::Material> own) {
    if (auto shared = contentMaterial(w, name)) return shared;
    return own;
}

engine::SkinnedMeshRenderer& skinned(engine::GameObject& o, std::shared_ptr<engine::Mesh> m,
                                     std::shared_ptr<engine::Material> material) {
    auto& r = o.addComponent<engine::SkinnedMeshRenderer>();
    r.size = {0.8f, kFigureHeight};
    r.sharedMesh = std::move(m);
    r.sharedMaterial = std::move(material);
    return r;
}

}  // namespace

const char* characterName(int number) { return character(number).name; }
glm::vec4 characterColour(int number) { return character(number).coat; }

std::shared_ptr<engine::Material> builtInSkin(int number) {
    const Character& c = character(number);
    if (number == 9) return paintedSkin("Special Skin", c.coat, kSpecialBelt, c.trousers);
    return paintedSkin("chat" + std::to_string(number), c.coat, kBeltColour, c.trousers);
}

std::shared_ptr<engine::Material> builtInHair(int number) {
    const glm::vec4 hair = number == 9 ? kSpecialHair : character(number).whiskers;
    return paintedSkin(number == 9 ? "Special Hair" : "Hai" + std::to_string(number), hair, hair,
                       hair);
}

std::shared_ptr<engine::Texture> builtInPortrait(int number) {
    // Head and shoulders on the coat's colour, drawn at 24 x 24.
    const Character& c = character(number);
    constexpr int kSize = 24;
    auto t = std::make_shared<engine::Texture>(kSize, kSize,
                                               "builtin:portrait" + std::to_string(number));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float fx = float(x) + 0.5f - 12.0f, fy = float(y) + 0.5f;
            const bool head = fx * fx + (fy - 10.0f) * (fy - 10.0f) < 36.0f;
            const bool hair = head && fy < 7.0f;
            const bool shoulders = fx * fx / 100.0f + (fy - 25.0f) * (fy - 25.0f) / 64.0f < 1.0f;
            t->setPixel(x, y,
                        hair        ? c.whiskers
                        : head      ? c.skin
                        : shoulders ? c.coat
                                    : shade(c.coat, 0.45f));
        }
    return t;
}

engine::GameObject& makeCharacterModel(engine::World& world, int number, const std::string& name,
                                       glm::vec3 at, float scale, engine::GameObject* parent) {
    const Character& look = character(number);
    const int index = std::clamp(number, 1, 9) - 1;
    // The ninth's skin and hair are its own; the others' are the downloads.
    const bool special = index == 8;
    const std::string n = std::to_string(index + 1);

    engine::GameObject& model = world.createObject(name, parent);
    model.transform().localPosition = at;
    model.transform().localScale = glm::vec3(scale);
    auto& body = skinned(model, nullptr, nullptr);
    body.sharedMaterial =
        special ? builtInSkin(9) : contentOr(world, "chat" + n, builtInSkin(index + 1));
    auto& sizes = model.addComponent<CharacterSizeHandler>();
    sizes.slotNum = index;
    auto& texture = model.addComponent<PlayerTexture>();
    texture.charNum = index + 1;
    texture.m = body.sharedMaterial;

    auto hair = special ? builtInHair(9) : contentOr(world, "Hai" + n, builtInHair(index + 1));
    auto gold = std::make_shared<engine::Material>("Gold");
    for (std::size_t b = 0; b < kBuilds.size(); ++b) {
        const auto& fields = CharacterSizeHandler::kBuilds[b];
        for (std::size_t style = 0; style < kBeards.size(); ++style) {
            // Mesh sources are not shown themselves.
            auto m = bodyMesh(kBuilds[b], int(style) + 1, look);
            engine::GameObject& source = world.createObject(m->name, &model);
            skinned(source, m, body.sharedMaterial);
            source.setActive(false);
            sizes.*fields.meshes[style] = &source;
        }
        for (std::size_t p = 0; p < kHairPieces.size(); ++p) {
            auto m = hairMesh(kBuilds[b], int(p) + 1);
            engine::GameObject& piece = world.createObject(m->name, &model);
            skinned(piece, m, hair);
            piece.setActive(false);  // the built-in look shows its own build's piece
            sizes.*fields.hair[p] = &piece;
        }
    }
    using Chain = CharacterSizeHandler::ObjectRef CharacterSizeHandler::*;
    for (auto [chainName, field] :
         {std::pair<const char*, Chain>{"mainChain", &CharacterSizeHandler::mainChain},
          {"FatChain", &CharacterSizeHandler::FatChain},
          {"Chain", &CharacterSizeHandler::Chain}}) {
        engine::GameObject& chain = world.createObject(chainName, &model);
        skinned(chain, chainMesh(chainName), gold);
        chain.setActive(false);
        sizes.*field = &chain;
    }
    // The built-in look is the one the server's lists would give with these codes.
    sizes.showCodes(look.build, look.beard, look.hair);
    // Shown when chosen.
    model.setActive(false);
    return model;
}

}  // namespace game
