#include "ui/player_two_choice.h"

namespace game {

namespace {
constexpr int kCharacters = 9;
}  // namespace

void PlayerTwoChoice::describe(engine::Describer<PlayerTwoChoice>& d) {
    d.field("controller", &PlayerTwoChoice::controller)
        .method("Next", &PlayerTwoChoice::Next)
        .method("Previous", &PlayerTwoChoice::Previous);
}

// Two players each need a character: the steps run round the nine, never to none.
void PlayerTwoChoice::Next() { controller->char2Num = controller->char2Num % kCharacters + 1; }

void PlayerTwoChoice::Previous() {
    const int n = controller->char2Num;
    controller->char2Num = n <= 1 ? kCharacters : n - 1;
}

void PlayerTwoName::describe(engine::Describer<PlayerTwoName>& d) {
    d.field("controller", &PlayerTwoName::controller).field("prefix", &PlayerTwoName::prefix);
}

void PlayerTwoName::update() {
    // The names are the server's once they came, as player one's are.
    const engine::Text* name = controller->characterLabel(controller->char2Num);
    gameObject().require<engine::Text>().text = prefix + (name ? name->text : std::string("none"));
}

}  // namespace game
