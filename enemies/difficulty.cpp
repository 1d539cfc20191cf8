/*
 * Speeds up both spawners as the level goes on. A routine waits, applies one step and starts its
 * successor, while `update` watches the step count and sets the flag that turns later rounds idle.
 */
#include "enemies/difficulty.h"

#include "enemies/spawners.h"

namespace game {

void DifficultyAmp::describe(engine::Describer<DifficultyAmp>& d) {
    d.field("BubbleGen", &DifficultyAmp::BubbleGen)
        .field("FireGen", &DifficultyAmp::FireGen)
        .field("nivium", &DifficultyAmp::nivium)
        .field("level", &DifficultyAmp::level)
        .field("harden", &DifficultyAmp::harden)
        .field("ultimateMode", &DifficultyAmp::ultimateMode)
        .method("UltimateMode", &DifficultyAmp::UltimateMode);
}

void DifficultyAmp::start() { startRoutine(IncreaseDif()); }

void DifficultyAmp::update() {
    // The sixth step lands near 6 * 115 = 690 s; from then on `harden` stays set, so the round
    // ending near 805 s changes nothing.
    if (level == kSteps) harden = true;
}

engine::Routine DifficultyAmp::IncreaseDif() {
    co_await engine::waitSeconds(kStepSeconds);
    if (!harden) {
        apply(kRampStep);
        ++level;
    }
    startRoutine(IncreaseDif());
}

// Leaves `level` alone, so this does not use up a ramp step.
void DifficultyAmp::UltimateMode() { apply(kUltimate); }

void DifficultyAmp::apply(const Speedup& speedup) {
    // Both spawners are found before either changes, so a missing one leaves both as they were.
    ItemGenerator& enemies = BubbleGen->require<ItemGenerator>();
    ItemGenerator1& single = FireGen->require<ItemGenerator1>();
    enemies.shortenIntervals(speedup.enemySpawner);
    single.shortenIntervals(speedup.singleSpawner);
}

void utimateDifficulty::start() { d->UltimateMode(); }

}  // namespace game
