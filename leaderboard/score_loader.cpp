#include "leaderboard/score_loader.h"

#include <fmt/format.h>

#include <array>
#include <string>

#include "state/persistent_object.h"

namespace game {

namespace {

using SL = ScoreLoader;

// The fifteen labels in the order they are filled, each with the list entry it
// shows: the scores of places 0 to 4, then their players, then their characters.
struct Fill {
    SL::Label SL::*label;
    bool score;  ///< from `num`; otherwise from `oName`
    std::size_t entry;
};
constexpr std::array<Fill, 15> kFills = {{
    {&SL::s1, true, 0},
    {&SL::s2, true, 1},
    {&SL::s3, true, 2},
    {&SL::s4, true, 3},
    {&SL::s5, true, 4},
    {&SL::name1, false, 0},
    {&SL::name2, false, 2},
    {&SL::name3, false, 4},
    {&SL::name4, false, 6},
    {&SL::name5, false, 8},
    {&SL::character1, false, 1},
    {&SL::character2, false, 3},
    {&SL::character3, false, 5},
    {&SL::character4, false, 7},
    {&SL::character5, false, 9},
}};

}  // namespace

void ScoreLoader::describe(engine::Describer<ScoreLoader>& d) {
    d.field("sceneHandler", &SL::sceneHandler);
    // The table's order is the fields' order: five of each kind.
    constexpr const char* kKinds[] = {"s", "name", "character"};
    for (std::size_t i = 0; i < kFills.size(); ++i)
        d.field(fmt::format("{}{}", kKinds[i / 5], i % 5 + 1), kFills[i].label);
    d.method("Download", &SL::Download);
}

SL::Label& ScoreLoader::scoreLabel(int row) { return this->*kFills.at(std::size_t(row - 1)).label; }
SL::Label& ScoreLoader::nameLabel(int row) { return this->*kFills.at(std::size_t(row + 4)).label; }
SL::Label& ScoreLoader::characterLabel(int row) {
    return this->*kFills.at(std::size_t(row + 9)).label;
}

void ScoreLoader::start() {
    if (engine::GameObject* holder = world().find(kPersistentObjectName))
        sceneHandler = holder->getComponent<ScoreUploading>();
}

void ScoreLoader::Download() {
    const ScoreUploading* board = sceneHandler.get();
    if (!board) return;
    for (const Fill& fill : kFills) {
        const std::size_t known = fill.score ? board->num.size() : board->oName.size();
        engine::Text* label = (this->*fill.label).get();
        if (fill.entry >= known || !label) return;
        label->text =
            fill.score ? std::to_string(board->num[fill.entry]) : board->oName[fill.entry];
    }
}

}  // namespace game
