#pragma once
/// Varnholt's one look: the palette of the night city, the type sizes, the
/// spacing and the controls' states. The canvas draws every screen with it, and
/// the scenes' layout tables take their sizes and colours from it.

#include "platform/ui/theme.h"

namespace game {

// The gold of the lit windows for what the player is asked to do, the dusk of
// the sky for everything else.
inline constexpr engine::UiTheme kTheme{
    .colors =
        {
            .accent = {0.98f, 0.68f, 0.24f, 1.0f},
            .plain = {0.25f, 0.26f, 0.46f, 1.0f},
            .danger = {0.84f, 0.31f, 0.35f, 1.0f},
            .ink = {0.95f, 0.95f, 0.98f, 1.0f},
            .darkInk = {0.13f, 0.08f, 0.05f, 1.0f},
            .muted = {0.7f, 0.7f, 0.84f, 1.0f},
            .error = {1.0f, 0.56f, 0.48f, 1.0f},
            .success = {0.52f, 0.92f, 0.62f, 1.0f},
            .panel = {0.09f, 0.08f, 0.17f, 0.97f},
            .panelEdge = {0.44f, 0.4f, 0.66f, 1.0f},
            .shadow = {0.0f, 0.0f, 0.02f, 0.6f},
            .dim = {0.02f, 0.01f, 0.06f, 0.62f},
            .field = {0.04f, 0.04f, 0.1f, 1.0f},
            .fieldInk = {0.95f, 0.95f, 0.98f, 1.0f},
            .fieldEdge = {0.42f, 0.4f, 0.64f, 1.0f},
            .track = {0.19f, 0.18f, 0.32f, 1.0f},
            .knob = {0.99f, 0.96f, 0.9f, 1.0f},
            .focus = {1.0f, 0.86f, 0.36f, 1.0f},
            .listFace = {0.12f, 0.11f, 0.22f, 1.0f},
            .listChosen = {0.36f, 0.31f, 0.6f, 1.0f},
            .listInk = {0.95f, 0.95f, 0.98f, 1.0f},
        },
    .type = {.title = 40,
             .heading = 28,
             .subheading = 20,
             .body = 17,
             .caption = 15,
             .minimum = 14,
             .button = 20},
    .space = {.edge = 24.0f, .target = 44.0f, .gap = 12.0f, .padding = 22.0f},
    .radius = 10.0f,
    .panelRadius = 18.0f,
    .edgeWidth = 2.0f,
    .shadowOffset = {0.0f, 10.0f},
    .shadowSoftness = 18.0f,
    .button = {.normal = {0.0f, 5.0f, 1.0f},
               .hover = {0.16f, 6.0f, 1.0f},
               .focus = {0.1f, 6.0f, 1.0f},
               .pressed = {-0.14f, 0.0f, 1.0f},
               .disabled = {-0.35f, 1.0f, 0.55f},
               .focusGrow = 3.0f},
    .focus = {.width = 3.0f, .gap = 4.0f, .pulse = 2.0f, .period = 1.1f},
    .motion =
        {.panelIn = 0.18f, .panelOut = 0.12f, .slide = 18.0f, .screenIn = 0.22f, .countUp = 0.9f},
};

}  // namespace game
