#include "ui/player_two_choice.h"

namespace game {

namespace {
constexpr int kCharacters = 9;
}  // namespace

void PlayerTwoChoice::describe(engine::Describer<PlayerTwoChoice>& d) {
    d.field("controller", &PlayerTwoChoice::controller)
        .field("label", &PlayerTwoChoice::label)
        .method("Next", &PlayerTwoChoice::Next)
        .method("Previous", &PlayerTwoChoice::Previous);
}

void PlayerTwoChoice::update() {
    // The names are the server's once they came, as player one's are.
    const engine::Text* name = controller->characterLabel(controller->char2Num);
    label->text = "Player 2: " + (name ? name->text : std::string("none"));
}

// Two players each need a character: the steps run round the nine, never to none.
void PlayerTwoChoice::Next() { controller->char2Num = controller->char2Num % kCharacters + 1; }

void PlayerTwoChoice::Previous() {
    const int n = controller->char2Num;
    controller->char2Num = n <= 1 ? kCharacters : n - 1;
}

}  // namespace game
