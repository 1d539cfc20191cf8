#pragma once
/// The enemies, spawners, hazards and pickups of the level "City".

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace game {

/// Adds them to the City scene being built; the City builder calls it once its
/// playfield, players and the object "SceneRemover" exist. Their hits, bursts
/// and lasers are heard on `voice`.
void addCityEnemies(engine::World& world, engine::AudioSource& voice);

}  // namespace game
