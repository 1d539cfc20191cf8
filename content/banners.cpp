/*
 * Picks a random look for an object when its scene starts, builds the matching material name and
 * has the content store show that name on a renderer. Both start() methods draw from the world's
 * looksRandom, and leave the object as it is once connectionStatus is set.
 */
#include "content/banners.h"

#include <string>

#include "content/server_command.h"

namespace game {

void BannerHandler::describe(engine::Describer<BannerHandler>& d) {
    d.field("slotNumber", &BannerHandler::slotNumber)
        .field("banNum", &BannerHandler::banNum)
        .field("s1", &BannerHandler::s1);
#define VARNHOLT_BANNER_DESCRIBE(place, alternative) \
    d.method("S" #place #alternative, &BannerHandler::S##place##alternative);
    VARNHOLT_BANNERS(VARNHOLT_BANNER_DESCRIBE)
#undef VARNHOLT_BANNER_DESCRIBE
}

void BannerHandler::start() {
    if (contentStore().connectionStatus) return;
    slotNumber = world().looksRandom().rangeInt(0, 3);
    // The draw counts from 0 but the names count from 1, so banNum 2 with slotNumber 2 shows
    // "Ban23".
    if (banNum >= 1 && banNum <= 4) show(banNum, slotNumber + 1);
}

void BannerHandler::show(int place, int alternative) {
    contentStore().showOnOwnMaterial(*s1,
                                     "Ban" + std::to_string(place) + std::to_string(alternative));
}

void AiLogoHandler::start() {
    r = getComponent<engine::Renderer>();
    if (contentStore().connectionStatus) return;
    randomNum = world().looksRandom().rangeInt(0, 4);
    switch (randomNum + 1) {
        case 1:
            return L1();
        case 2:
            return L2();
        case 3:
            return L3();
        case 4:
            return L4();
        default:
            return L5();
    }
}

void AiLogoHandler::wear(int skin) {
    static constexpr const char* kFamilies[] = {"T", "M", "B"};
    // Keeps the index inside kFamilies: ident 2 with skin 4 gives "M4", and an ident outside 1 to
    // 3 shows nothing.
    if (ident < 1 || ident > 3) return;
    contentStore().showOnOwnMaterial(*r, kFamilies[ident - 1] + std::to_string(skin));
}

}  // namespace game
