#include "content/character_slot_data.h"

namespace game {

// The lists arrive with character customisation; until then the fetches end at once.
engine::Routine CharacterSlotData::GetSlotData() { co_return; }
engine::Routine CharacterSlotData::GetBeardData() { co_return; }
engine::Routine CharacterSlotData::GetHairData() { co_return; }

}  // namespace game
