#pragma once
/// Character data on the persistent object: for every character slot its body
/// build, beard style and hair style, fetched from the account server. The lists
/// only ever grow; the character models read the positions of the first answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace game {

/// One answer of a character-data list: the numbers read before the first entry
/// that is not a decimal integer, and whether that entry ended the answer.
struct SlotAnswer {
    std::vector<int> numbers;
    /// Every entry was read; an empty last entry (a body ending in "*") is
    /// allowed, since that is how the lists are written.
    bool whole = true;
};

/// Reads one entry: a decimal integer with an optional sign and blanks around
/// it, in the 32-bit signed range; nothing for anything else (an empty entry too).
std::optional<int> parseSlotEntry(std::string_view entry);
/// Splits the body on "*" and reads the entries up to the first that is not a number.
SlotAnswer parseSlotAnswer(const std::string& body);

class CharacterSlotData : public engine::Behaviour {
    VARNHOLT_COMPONENT(CharacterSlotData, engine::Behaviour)

    CharacterSlotData();

    std::string slotURL;
    std::string data;  ///< the body of the last answer of any of the three lists
    std::vector<int> num;
    std::string slotURLB;
    std::string dataB;
    std::vector<int> numB;
    std::string slotURLH;
    std::string dataH;
    std::vector<int> numH;

    static void describe(engine::Describer<CharacterSlotData>& d);

    /// Each returns a new, unstarted fetch routine.
    engine::Routine GetSlotData();
    engine::Routine GetBeardData();
    engine::Routine GetHairData();

private:
    /// How far a list's positions stand for character slots.
    struct Held {
        /// A whole answer has come; until then later answers only fill in the
        /// positions the list lacks.
        bool whole = false;
        std::size_t count = 0;  ///< entries of the list once the first whole answer came
    };

    engine::Routine fetch(std::string address, std::vector<int> CharacterSlotData::*list,
                          Held CharacterSlotData::*held);
    void take(const SlotAnswer& answer, std::vector<int>& list, Held& held,
              const std::string& address);

    Held heldNum_, heldB_, heldH_;
};

}  // namespace game
