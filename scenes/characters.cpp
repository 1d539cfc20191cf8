// The nine characters as the game knows them before the server dresses and names
// them, and the plain figure that stands for each.
#include "platform/render.h"
#include "scenes/builders.h"
#include "scenes/scenes.h"

namespace game {

namespace {

/// The characters as the game knows them before the server names them.
constexpr const char* kNames[9] = {"Aldo",  "Brynn",  "Cato",  "Dagny", "Eskil",
                                   "Freya", "Gunnar", "Hedda", "Ivar"};
/// Each character's colours: coat, trousers, skin.
struct Colours {
    // The legs colour paints the hair as well, so changing it alters both.
    glm::vec4 coat, legs, skin;
};
// Rows follow the order of kNames, since one index picks both a character's name and its colours.
constexpr Colours kColours[9] = {
    {{0.35f, 0.6f, 0.9f, 1}, {0.2f, 0.22f, 0.3f, 1}, {0.93f, 0.78f, 0.64f, 1}},
    {{0.85f, 0.3f, 0.3f, 1}, {0.25f, 0.2f, 0.2f, 1}, {0.96f, 0.82f, 0.7f, 1}},
    {{0.3f, 0.7f, 0.45f, 1}, {0.22f, 0.25f, 0.2f, 1}, {0.78f, 0.6f, 0.45f, 1}},
    {{0.9f, 0.7f, 0.25f, 1}, {0.3f, 0.25f, 0.18f, 1}, {0.95f, 0.8f, 0.68f, 1}},
    {{0.55f, 0.4f, 0.8f, 1}, {0.2f, 0.18f, 0.28f, 1}, {0.62f, 0.46f, 0.34f, 1}},
    {{0.9f, 0.5f, 0.7f, 1}, {0.28f, 0.2f, 0.26f, 1}, {0.97f, 0.84f, 0.74f, 1}},
    {{0.5f, 0.55f, 0.58f, 1}, {0.18f, 0.2f, 0.22f, 1}, {0.85f, 0.7f, 0.58f, 1}},
    {{0.25f, 0.75f, 0.8f, 1}, {0.18f, 0.24f, 0.28f, 1}, {0.7f, 0.52f, 0.4f, 1}},
    {{0.12f, 0.12f, 0.14f, 1}, {0.45f, 0.08f, 0.1f, 1}, {0.9f, 0.9f, 0.95f, 1}},
};

// Turns a character number from 1 to 9 into an array index; numbers outside are clamped, so 0
// gives 0 and 12 gives 8, and neither table is read out of bounds.
int index(int number) { return std::clamp(number, 1, 9) - 1; }

}  // namespace

// The text is a string literal, so callers may keep the pointer.
const char* characterName(int number) { return kNames[index(number)]; }
glm::vec4 characterColour(int number) { return kColours[index(number)].coat; }

// Builds the figure from six flat boxes parented to one object, whose position and scale place
// them all.
engine::GameObject& makeCharacterModel(engine::World& w, int number, const std::string& name,
                                       glm::vec3 at, float scale) {
    const Colours& colour = kColours[index(number)];
    auto& figure = w.createObject(name);
    figure.transform().localPosition = at;
    figure.transform().localScale = glm::vec3(scale);
    // Spans y -2.0 to -0.6 before scaling, so the coat, which reaches down to -0.7, overlaps it
    // slightly.
    look(object(w, "Legs", {0.0f, -1.3f, 0.0f}, &figure), {0.9f, 1.4f}, colour.legs);
    // The camera looks along +z, so the smaller z puts the coat in front of the legs.
    look(object(w, "Coat", {0.0f, 0.1f, -0.01f}, &figure), {1.3f, 1.6f}, colour.coat);
    look(object(w, "Arm L", {-0.8f, 0.0f, -0.02f}, &figure), {0.32f, 1.3f}, colour.coat);
    look(object(w, "Arm R", {0.8f, 0.0f, -0.02f}, &figure), {0.32f, 1.3f}, colour.coat);
    look(object(w, "Head", {0.0f, 1.35f, 0.0f}, &figure), {0.8f, 0.8f}, colour.skin);
    look(object(w, "Hair", {0.0f, 1.75f, -0.01f}, &figure), {0.86f, 0.22f}, colour.legs);
    // The figure is returned inactive; the caller has to activate the one to be shown.
    figure.setActive(false);
    return figure;
}

}  // namespace game
