#pragma once
/// @file The look of the canvas in one table: colours, type sizes, spacing,
/// corners, the states a control shows and how long things take to come and go.
/// The drawing reads it from the canvas (`Canvas::theme`); a game installs its
/// own table there once and builds its screens from the same table.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace engine {

/// How a control looks in one of its states, relative to its colour.
struct ControlState {
    /// Towards white (positive) or black (negative), 0 to 1.
    float lighten = 0.0f;
    /// How far the face stands above its base, in pixels: a pressed button sinks
    /// onto it.
    float raise = 0.0f;
    /// The face's opacity, times the colour's own.
    float alpha = 1.0f;
};

struct UiTheme {
    /// The engine's own colours are plain greys; a game brings its palette.
    struct Palette {
        glm::vec4 accent{0.9f, 0.9f, 0.92f, 1.0f};    ///< the screen's main action
        glm::vec4 plain{0.7f, 0.7f, 0.74f, 1.0f};     ///< every other button
        glm::vec4 danger{0.8f, 0.35f, 0.35f, 1.0f};   ///< a button that cannot be undone
        glm::vec4 ink{0.95f, 0.95f, 0.95f, 1.0f};     ///< text on dark faces
        glm::vec4 darkInk{0.08f, 0.08f, 0.1f, 1.0f};  ///< text on light faces
        glm::vec4 muted{0.6f, 0.6f, 0.62f, 1.0f};     ///< captions, hints, placeholders
        glm::vec4 error{1.0f, 0.5f, 0.45f, 1.0f};
        glm::vec4 success{0.5f, 0.9f, 0.55f, 1.0f};
        glm::vec4 panel{0.15f, 0.15f, 0.17f, 0.97f};  ///< the face of panels and cards
        glm::vec4 panelEdge{0.5f, 0.5f, 0.55f, 1.0f};
        glm::vec4 shadow{0.0f, 0.0f, 0.0f, 0.5f};
        glm::vec4 dim{0.0f, 0.0f, 0.0f, 0.6f};  ///< over what an open panel covers
        glm::vec4 field{0.97f, 0.97f, 0.98f, 1.0f};
        glm::vec4 fieldInk{0.08f, 0.08f, 0.1f, 1.0f};
        glm::vec4 fieldEdge{0.45f, 0.45f, 0.5f, 1.0f};
        glm::vec4 track{0.35f, 0.35f, 0.4f, 1.0f};  ///< a slider's empty part
        glm::vec4 knob{0.95f, 0.95f, 1.0f, 1.0f};
        glm::vec4 focus{1.0f, 0.78f, 0.2f, 1.0f};  ///< the ring round the focused control
        glm::vec4 listFace{0.97f, 0.97f, 0.98f, 1.0f};
        glm::vec4 listChosen{0.75f, 0.85f, 1.0f, 1.0f};
        glm::vec4 listInk{0.08f, 0.08f, 0.1f, 1.0f};
    } colors;

    /// Text sizes in pixels of the 800 x 480 screen; none below `minimum`.
    struct Type {
        int title = 40;    ///< a screen's title
        int heading = 26;  ///< a panel's title
        int subheading = 20;
        int body = 17;
        int caption = 15;
        int minimum = 14;
        int button = 20;  ///< a button's label (less on a small button)
    } type;

    struct Spacing {
        float edge = 24.0f;     ///< nothing nearer the screen's edge: rounded corners, notches
        float target = 44.0f;   ///< the least width and height a finger can hit
        float gap = 12.0f;      ///< between neighbouring controls
        float padding = 20.0f;  ///< inside a panel, round its contents
    } space;

    float radius = 10.0f;                ///< the corners of controls
    float panelRadius = 16.0f;           ///< the corners of panels and cards
    float edgeWidth = 2.0f;              ///< a panel's frame
    glm::vec2 shadowOffset{0.0f, 8.0f};  ///< down the screen
    float shadowSoftness = 14.0f;

    /// A button's states. The base under the face shows as its depth.
    struct Button {
        ControlState normal{0.0f, 4.0f, 1.0f};
        ControlState hover{0.14f, 5.0f, 1.0f};
        ControlState focus{0.08f, 5.0f, 1.0f};
        ControlState pressed{-0.12f, 0.0f, 1.0f};
        ControlState disabled{-0.3f, 1.0f, 0.55f};
        /// The face of the focused control grows by this many pixels each way.
        float focusGrow = 3.0f;
    } button;

    struct Focus {
        float width = 3.0f;
        float gap = 4.0f;     ///< between the control and its ring
        float pulse = 1.6f;   ///< how far the ring breathes in and out, in pixels
        float period = 1.1f;  ///< seconds of one breath
    } focus;

    /// Seconds. Panels fade and slide in and fade out; a screen comes up from its
    /// backdrop. Neither holds input up: controls answer from the first frame.
    struct Motion {
        float panelIn = 0.18f;
        float panelOut = 0.12f;
        float slide = 18.0f;  ///< pixels a panel rises by as it comes in
        float screenIn = 0.22f;
        float countUp = 0.9f;  ///< a number counting up to its value
    } motion;
};

}  // namespace engine
