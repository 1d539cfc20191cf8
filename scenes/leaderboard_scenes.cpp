// The leaderboard table of the menu's leaderboard panel, and "Leaderboard Test",
// the scene of the leftover test clients, which nothing in the game routes to.
#include <fmt/format.h>

#include "leaderboard/score_loader.h"
#include "leaderboard/test_clients.h"
#include "scenes/builders.h"
#include "scenes/scenes.h"

namespace game {

namespace {

using Align = engine::Text::Align;

// The table's columns, with their centres relative to the table's centre. A row
// reads rank, player, character, score; the best place is the top row.
struct Column {
    const char* name;
    float x;
    float width;
    Align align;
};
// clang-format off
constexpr Column kRank     {"Rank",      -260,  50, Align::Right};
constexpr Column kPlayer   {"Player",    -120, 210, Align::Left};
constexpr Column kCharacter{"Character",   85, 180, Align::Left};
constexpr Column kScore    {"Score",      235, 100, Align::Right};
// clang-format on
constexpr Column kColumns[] = {kRank, kPlayer, kCharacter, kScore};

constexpr float kHeaderY = 95.0f;  // above the table's centre
constexpr float kRowHeight = 36.0f;
constexpr int kHeaderFont = kTheme.type.caption;
constexpr int kRowFont = kTheme.type.subheading;

// Before the board arrives a place shows a dash.
constexpr const char* kNothingYet = "-";

engine::Text& cell(engine::World& w, const Column& column, const std::string& name,
                   const std::string& text, glm::vec2 at, int fontSize, Tone tone,
                   engine::GameObject& parent) {
    return label(w,
                 {name.c_str(),
                  text.c_str(),
                  {at.x + column.x, at.y},
                  {column.width, kRowHeight},
                  fontSize,
                  tone,
                  column.align},
                 &parent);
}

// clang-format off
//                                     name          text                                                   at          size       font
constexpr LabelLayout kTestTitle      {"Title",      "Leaderboard test clients",                            {400, 380}, {700, 50}, 32};
constexpr LabelLayout kTestKeys       {"Keys",       "D: write the test entry into the best place   "
                                                     "F: read the five places back",                        {400, 300}, {760, 40}, 18};
constexpr LabelLayout kTestProbe      {"ProbeNote",  "On start, the object \"Probe\" posts a test score "
                                                     "of 2 to the local test server.",                      {400, 250}, {760, 40}, 18};
constexpr LabelLayout kTestWarning    {"Warning",    "The D key overwrites the best place of the "
                                                     "leaderboard that the game uses.",                     {400, 170}, {760, 40}, 18};
// clang-format on

void buildLeaderboardTest(engine::World& w) {
    camera(w);
    for (const LabelLayout& layout : {kTestTitle, kTestKeys, kTestProbe, kTestWarning})
        label(w, layout);
    w.createObject("Leaderboard Test").addComponent<test>();
    w.createObject("Probe").addComponent<Test1>();
}

}  // namespace

ScoreLoader& addLeaderboardTable(engine::World& w, engine::GameObject& panel, glm::vec2 centre) {
    auto& loader = object(w, "Leaderboard Table", {centre.x, centre.y, 0.0f}, &panel)
                       .addComponent<ScoreLoader>();
    engine::GameObject& table = loader.gameObject();
    for (const Column& column : kColumns)
        cell(w, column, fmt::format("Board {} Header", column.name), column.name,
             {centre.x, centre.y + kHeaderY}, kHeaderFont, Tone::Muted, table);

    // Row 1 of the loader shows the fifth-best place; the screen lists the best first.
    for (int rank = 1; rank <= 5; ++rank) {
        const glm::vec2 at{centre.x, centre.y + kHeaderY - float(rank) * kRowHeight};
        const int row = 6 - rank;
        auto name = [rank](const Column& c) { return fmt::format("Board {} {}", c.name, rank); };
        // The best place stands out in the menu's accent.
        const Tone ink = rank == 1 ? Tone::Accent : Tone::Plain;
        cell(w, kRank, name(kRank), fmt::format("{}.", rank), at, kRowFont, ink, table);
        loader.nameLabel(row) =
            &cell(w, kPlayer, name(kPlayer), kNothingYet, at, kRowFont, ink, table);
        loader.characterLabel(row) =
            &cell(w, kCharacter, name(kCharacter), kNothingYet, at, kRowFont, ink, table);
        loader.scoreLabel(row) =
            &cell(w, kScore, name(kScore), kNothingYet, at, kRowFont, ink, table);
    }
    return loader;
}

void registerLeaderboardScenes(engine::World& world) {
    world.registerScene("Leaderboard Test", buildLeaderboardTest);
}

}  // namespace game
