#include "ui/play_hints.h"

namespace game {

namespace {
// Most first games are lost to falling enemies that land, and to a clip that
// runs dry in a crowd: those two come first, and into the level.
constexpr PlayHint kHints[] = {
    {"Shoot the falling enemies before they land: each that lands costs a heart", true},
    {"R reloads", true},
    {"Survive: 22 points a second, and 300 for each falling enemy shot down", false},
    {"Catch the coins, hearts and ammunition that fall", false},
    {"The flying enemies fire lasers: keep moving", false},
    {"Every 115 seconds the enemies come faster", false},
    {"Escape pauses the game", false},
};
}  // namespace

std::span<const PlayHint> playHints() { return kHints; }

}  // namespace game
