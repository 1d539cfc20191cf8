#pragma once
/// Character data on the persistent object: for every character slot its body
/// build, beard style and hair style, fetched from the account server.

#include "platform/routine.h"
#include "platform/world.h"

namespace game {

class CharacterSlotData : public engine::Behaviour {
    VARNHOLT_COMPONENT(CharacterSlotData, engine::Behaviour)

    /// Each returns a new, unstarted fetch routine.
    engine::Routine GetSlotData();
    engine::Routine GetBeardData();
    engine::Routine GetHairData();
};

}  // namespace game
