#pragma once
/// The information page: fetches its text from the account server when the
/// scene is built and shows it, unless a server has failed, in which case the
/// scene's own text stays.

#include <string>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace game {

class Information : public engine::Behaviour {
    VARNHOLT_COMPONENT(Information, engine::Behaviour)
    Information();

    std::string slotURL;  ///< the page's address, with nothing after its "?"
    std::string data;     ///< the last answer's body, or the failed request's error
    engine::Weak<engine::Text> information;

    static void describe(engine::Describer<Information>& d) {
        d.field("slotURL", &Information::slotURL)
            .field("data", &Information::data)
            .field("information", &Information::information);
    }

    void onCreate() override;

private:
    engine::Routine fetch();
};

}  // namespace game
