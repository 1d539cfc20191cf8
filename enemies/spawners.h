#pragma once
/// The level's two spawners. `ItemGenerator` drops the three kinds of falling
/// enemy on their own fixed intervals; `ItemGenerator1` drops one template on a
/// random interval, as fireballs or as short-lived pickups. Both place their
/// copies at a spawn point that jumps among eight fixed positions every 0.2 s.

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace game {

/// The moving spawn point and the copying shared by both spawners; each spawner
/// adds its own loops and says how the difficulty ramp shortens its intervals.
class Spawner : public engine::Behaviour {
    VARNHOLT_ABSTRACT_COMPONENT(Spawner, engine::Behaviour)
    engine::Weak<engine::GameObject> spawnPoint;
    int spawnData = 0;
    engine::Weak<engine::GameObject> spawnPoint1, spawnPoint2, spawnPoint3, spawnPoint4,
        spawnPoint5, spawnPoint6, spawnPoint7, spawnPoint8;

    /// Moves `spawnPoint` onto the fixed position that `spawnData` selects.
    void update() override;
    engine::Routine GenerateNewSpawnPoint();

    /// Subtracts `seconds` from every interval of this spawner (the ramp's lever).
    virtual void shortenIntervals(float seconds) = 0;

protected:
    /// A copy of `original` at the spawn point, upright, its body (if any) moved by
    /// physics rather than by its transform.
    engine::GameObject& spawnCopy(const engine::Weak<engine::GameObject>& original);
    template <class D>
    static void describeSpawnPoints(engine::Describer<D>& d);
};

/// The enemy spawner: ordinary, tiny and big falling enemies.
class ItemGenerator : public Spawner {
    VARNHOLT_COMPONENT(ItemGenerator, Spawner)
    float difficulty = 3.0f;   ///< ordinary-enemy interval, seconds
    float difficulty2 = 5.0f;  ///< tiny-enemy interval
    float difficulty3 = 8.0f;  ///< big-enemy interval
    engine::Weak<engine::GameObject> bubble, bBubble, tBubble;
    engine::Weak<engine::GameObject> newBubble, newBBubble, newTBubble;

    static void describe(engine::Describer<ItemGenerator>& d);

    void start() override;
    engine::Routine GenerateNewAi();
    engine::Routine GenerateNewTinyAi();
    engine::Routine GenerateNewBigAi();
    void shortenIntervals(float seconds) override;

    /// The three loops differ only in these columns.
    struct Loop {
        float ItemGenerator::*interval;
        engine::Weak<engine::GameObject> ItemGenerator::*original;
        engine::Weak<engine::GameObject> ItemGenerator::*last;
        void (*attach)(engine::GameObject& copy);  ///< null: the template's own behaviours apply
    };

private:
    engine::Routine spawnLoop(const Loop& loop);
};

/// The single-template spawner: fireballs, or pickups when `Coin` is set.
class ItemGenerator1 : public Spawner {
    VARNHOLT_COMPONENT(ItemGenerator1, Spawner)
    float difficulty = 2.0f;   ///< one bound of the random interval, seconds
    float difficulty2 = 4.0f;  ///< the other bound
    engine::Weak<engine::GameObject> bubble;
    engine::Weak<engine::GameObject> newBubble;
    bool Coin = false;

    static void describe(engine::Describer<ItemGenerator1>& d);

    void start() override;
    engine::Routine GenerateNewAi();
    void shortenIntervals(float seconds) override;
};

}  // namespace game
