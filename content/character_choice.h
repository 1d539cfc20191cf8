#pragma once
/// The character choice screen's server-fed parts: the portraits, the names and
/// the switch that offers an eighth character. Each acts once, when its scene
/// starts.

#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

/// Copies the eight downloaded portraits onto the panel's elements.
class PortraitHandler : public engine::Behaviour {
    VARNHOLT_COMPONENT(PortraitHandler, engine::Behaviour)
    using ImageRef = engine::Weak<engine::RawImage>;
    ImageRef s1, s2, s3, s4, s5, s6, s7, s8;
    void start() override;
};

/// Shows the server's name for one character on this object's text element.
class CharacterName : public engine::Behaviour {
    VARNHOLT_COMPONENT(CharacterName, engine::Behaviour)
    CharacterName();

    std::string nameURL;
    int slotnum = 0;
    std::string name;  ///< the last answer's body
    std::vector<std::string> names;

    static void describe(engine::Describer<CharacterName>& d) {
        d.field("nameURL", &CharacterName::nameURL)
            .field("slotnum", &CharacterName::slotnum)
            .field("name", &CharacterName::name)
            .field("names", &CharacterName::names);
    }
    void start() override;

private:
    engine::Routine NameSpace();
};

/// Shows the eighth character's slot when the content server offers it.
class EighthSlot : public engine::Behaviour {
    VARNHOLT_COMPONENT(EighthSlot, engine::Behaviour)
    EighthSlot();

    engine::Weak<engine::GameObject> background;
    engine::Weak<engine::GameObject> slot;
    std::string extraSlotLink;

    static void describe(engine::Describer<EighthSlot>& d) {
        d.field("background", &EighthSlot::background)
            .field("slot", &EighthSlot::slot)
            .field("extraSlotLink", &EighthSlot::extraSlotLink);
    }
    void start() override;

private:
    engine::Routine ask();
};

}  // namespace game
