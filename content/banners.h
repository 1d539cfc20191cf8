#pragma once
/// Downloaded images on single objects: an advertisement on a banner, and one of
/// its family's five skins on an enemy. Each puts the image on its own
/// renderer's material, so neighbouring banners and enemies can differ. While a
/// server failed they keep the scene's look.

#include "platform/core/world.h"
#include "platform/render/render.h"

namespace game {

// Banner place (first digit) and alternative (second digit) of S11 to S44.
// clang-format off
#define VARNHOLT_BANNERS(X)                                                           \
    X(1, 1) X(1, 2) X(1, 3) X(1, 4) X(2, 1) X(2, 2) X(2, 3) X(2, 4)                   \
    X(3, 1) X(3, 2) X(3, 3) X(3, 4) X(4, 1) X(4, 2) X(4, 3) X(4, 4)
// clang-format on

/// Shows one of the four alternatives of its place's advertisement.
class BannerHandler : public engine::Behaviour {
    VARNHOLT_COMPONENT(BannerHandler, engine::Behaviour)
    int slotNumber = 0;  ///< the alternative drawn, 0 to 3
    int banNum = 0;      ///< the banner place, 1 to 4
    engine::Weak<engine::Renderer> s1;

    static void describe(engine::Describer<BannerHandler>& d);
    /// Draws an alternative and shows it.
    void start() override;

#define VARNHOLT_BANNER_METHOD(place, alternative) \
    void S##place##alternative() { show(place, alternative); }
    VARNHOLT_BANNERS(VARNHOLT_BANNER_METHOD)
#undef VARNHOLT_BANNER_METHOD

private:
    void show(int place, int alternative);
};

/// Gives an enemy one of the five skins of its family.
class AiLogoHandler : public engine::Behaviour {
    VARNHOLT_COMPONENT(AiLogoHandler, engine::Behaviour)
    engine::Weak<engine::Renderer> r;
    int randomNum = 0;  ///< the skin drawn, 0 to 4
    int ident = 0;      ///< the family: 1 T, 2 M, 3 B

    static void describe(engine::Describer<AiLogoHandler>& d) {
        d.field("r", &AiLogoHandler::r)
            .field("randomNum", &AiLogoHandler::randomNum)
            .field("ident", &AiLogoHandler::ident);
    }
    /// Draws a skin and shows it.
    void start() override;

private:
    void L1() { wear(1); }
    void L2() { wear(2); }
    void L3() { wear(3); }
    void L4() { wear(4); }
    void L5() { wear(5); }
    void wear(int skin);
};

}  // namespace game
