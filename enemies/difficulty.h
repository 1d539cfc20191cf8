#pragma once
/// The difficulty ramp. `DifficultyAmp` shortens the spawners' intervals by 0.2 s
/// every 115 s of game time, six times; `UltimateMode()` shortens them at once by
/// a larger step, and `utimateDifficulty` applies it when its object starts.

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace game {

class DifficultyAmp : public engine::Behaviour {
    VARNHOLT_COMPONENT(DifficultyAmp, engine::Behaviour)
    engine::Weak<engine::GameObject> BubbleGen;  ///< carries the `ItemGenerator`
    engine::Weak<engine::GameObject> FireGen;    ///< carries the `ItemGenerator1`
    engine::Weak<engine::GameObject> nivium;
    int level = 0;
    bool harden = false;
    bool ultimateMode = false;

    static constexpr double kStepSeconds = 115.0;
    static constexpr int kSteps = 6;

    /// How much one speed-up takes off each spawner's intervals.
    struct Speedup {
        float enemySpawner;
        float singleSpawner;
    };
    static constexpr Speedup kRampStep{0.2f, 0.2f};
    static constexpr Speedup kUltimate{0.75f, 0.9f};

    static void describe(engine::Describer<DifficultyAmp>& d);

    void start() override;
    void update() override;
    engine::Routine IncreaseDif();
    void UltimateMode();

private:
    void apply(const Speedup& speedup);
};

class utimateDifficulty : public engine::Behaviour {
    VARNHOLT_COMPONENT(utimateDifficulty, engine::Behaviour)
    engine::Weak<DifficultyAmp> d;
    static void describe(engine::Describer<utimateDifficulty>& desc) {
        desc.field("d", &utimateDifficulty::d);
    }
    void start() override;
};

}  // namespace game
