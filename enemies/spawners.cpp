/*
 * Spawning runs as routines that wait, act and then start a fresh routine of themselves. One
 * routine keeps choosing `spawnData`, `update` moves `spawnPoint` to match, and the spawn loops
 * copy their template to wherever that point stands when their wait ends. The point and the loops
 * are not synchronised; they meet only in `spawnPoint`. Intervals are read as each wait begins, so
 * a shortened interval takes effect from the next round, not the current one.
 */
#include "enemies/spawners.h"

#include "enemies/falling.h"
#include "platform/physics/physics.h"

namespace game {

// ---- the shared spawn point ------------------------------------------------------

template <class D>
void Spawner::describeSpawnPoints(engine::Describer<D>& d) {
    // The template is defined in this source file, where both spawners use it. A spawner in
    // another source file could not instantiate it from the header alone.
    d.field("spawnPoint1", &Spawner::spawnPoint1)
        .field("spawnPoint2", &Spawner::spawnPoint2)
        .field("spawnPoint3", &Spawner::spawnPoint3)
        .field("spawnPoint4", &Spawner::spawnPoint4)
        .field("spawnPoint5", &Spawner::spawnPoint5)
        .field("spawnPoint6", &Spawner::spawnPoint6)
        .field("spawnPoint7", &Spawner::spawnPoint7)
        .field("spawnPoint8", &Spawner::spawnPoint8);
}

void Spawner::update() {
    engine::Weak<engine::GameObject>* fixed[] = {&spawnPoint1, &spawnPoint2, &spawnPoint3,
                                                 &spawnPoint4, &spawnPoint5, &spawnPoint6,
                                                 &spawnPoint7, &spawnPoint8};
    // The index is zero-based while the names count from one: 0 selects `spawnPoint1`, 7 selects
    // `spawnPoint8`. Any other value leaves the spawn point where it was.
    if (spawnData < 0 || spawnData > 7) return;
    spawnPoint->transform().setPosition((*fixed[spawnData])->transform().position());
}

engine::Routine Spawner::GenerateNewSpawnPoint() {
    // The choice comes before the wait, and only the number changes here; the spawn point itself
    // moves in the next `update`.
    spawnData = world().random().rangeInt(0, 7);
    co_await engine::waitSeconds(0.2);
    startRoutine(GenerateNewSpawnPoint());
}

engine::GameObject& Spawner::spawnCopy(const engine::Weak<engine::GameObject>& original) {
    // The identity rotation replaces whatever rotation the template has.
    engine::GameObject& copy =
        world().instantiate(*original, spawnPoint->transform().position(), glm::quat(1, 0, 0, 0));
    if (auto* body = copy.getComponent<engine::RigidBody>()) body->isKinematic = false;
    return copy;
}

// ---- ItemGenerator -----------------------------------------------------------------

namespace {
void attachOrdinary(engine::GameObject& copy) { copy.addComponent<destroyObTimed>(); }
void attachTiny(engine::GameObject& copy) { copy.addComponent<TinyBubble>(); }

// Each row gives the interval, the template, the field for the newest copy and the behaviour to
// attach. The rows have static storage because the routines keep references to them across their
// waits.
const ItemGenerator::Loop kOrdinaryLoop{&ItemGenerator::difficulty, &ItemGenerator::bubble,
                                        &ItemGenerator::newBubble, attachOrdinary};
const ItemGenerator::Loop kTinyLoop{&ItemGenerator::difficulty2, &ItemGenerator::tBubble,
                                    &ItemGenerator::newTBubble, attachTiny};
const ItemGenerator::Loop kBigLoop{&ItemGenerator::difficulty3, &ItemGenerator::bBubble,
                                   &ItemGenerator::newBBubble, nullptr};
}  // namespace

void ItemGenerator::describe(engine::Describer<ItemGenerator>& d) {
    d.field("difficulty", &ItemGenerator::difficulty)
        .field("difficulty2", &ItemGenerator::difficulty2)
        .field("difficulty3", &ItemGenerator::difficulty3)
        .field("bubble", &ItemGenerator::bubble)
        .field("bBubble", &ItemGenerator::bBubble)
        .field("tBubble", &ItemGenerator::tBubble)
        .field("newBubble", &ItemGenerator::newBubble)
        .field("newBBubble", &ItemGenerator::newBBubble)
        .field("newTBubble", &ItemGenerator::newTBubble)
        .field("spawnPoint", &ItemGenerator::spawnPoint)
        .field("spawnData", &ItemGenerator::spawnData);
    describeSpawnPoints(d);
}

void ItemGenerator::start() {
    // Each loop waits before its first copy, so with the default intervals the first ordinary
    // enemy comes after about 3 s, the first tiny one after 5 s and the first big one after 8 s.
    startRoutine(GenerateNewAi());
    startRoutine(GenerateNewBigAi());
    startRoutine(GenerateNewTinyAi());
    startRoutine(GenerateNewSpawnPoint());
}

engine::Routine ItemGenerator::GenerateNewAi() { return spawnLoop(kOrdinaryLoop); }
engine::Routine ItemGenerator::GenerateNewTinyAi() { return spawnLoop(kTinyLoop); }
engine::Routine ItemGenerator::GenerateNewBigAi() { return spawnLoop(kBigLoop); }

// `loop` is held by reference while the routine is suspended, so a temporary must not be passed.
engine::Routine ItemGenerator::spawnLoop(const Loop& loop) {
    co_await engine::waitSeconds(this->*loop.interval);
    engine::GameObject& copy = spawnCopy(this->*loop.original);
    // Only the newest copy is remembered; the next round overwrites it.
    this->*loop.last = &copy;
    if (loop.attach) loop.attach(copy);
    startRoutine(spawnLoop(loop));
}

void ItemGenerator::shortenIntervals(float seconds) {
    difficulty -= seconds;
    difficulty2 -= seconds;
    difficulty3 -= seconds;
}

// ---- ItemGenerator1 ----------------------------------------------------------------

void ItemGenerator1::describe(engine::Describer<ItemGenerator1>& d) {
    d.field("difficulty", &ItemGenerator1::difficulty)
        .field("difficulty2", &ItemGenerator1::difficulty2)
        .field("bubble", &ItemGenerator1::bubble)
        .field("newBubble", &ItemGenerator1::newBubble)
        .field("spawnPoint", &ItemGenerator1::spawnPoint)
        .field("spawnData", &ItemGenerator1::spawnData)
        .field("Coin", &ItemGenerator1::Coin);
    describeSpawnPoints(d);
}

void ItemGenerator1::start() {
    startRoutine(GenerateNewAi());
    startRoutine(GenerateNewSpawnPoint());
}

engine::Routine ItemGenerator1::GenerateNewAi() {
    // The delay is drawn anew each round, by default between 2 and 4 s.
    co_await engine::waitSeconds(world().random().range(difficulty, difficulty2));
    engine::GameObject& copy = spawnCopy(bubble);
    newBubble = &copy;
    // The behaviour is added to the copy, so one template can serve either way.
    if (Coin)
        copy.addComponent<DestroyObject>();
    else
        copy.addComponent<destroyFireball>();
    startRoutine(GenerateNewAi());
}

void ItemGenerator1::shortenIntervals(float seconds) {
    // Both bounds move together, so the spread stays the same: 2 to 4 s less 0.5 becomes 1.5 to
    // 3.5 s.
    difficulty -= seconds;
    difficulty2 -= seconds;
}

}  // namespace game
