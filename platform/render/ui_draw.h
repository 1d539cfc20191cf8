#pragma once
/// @file The canvas as the drawing shows it: one drawing function a kind of
/// element, each taking its colours, corners, depth and states from the theme of
/// the world's canvas.

namespace engine {

struct DrawList;
class World;
class Canvas;

/// @brief Adds the world's canvas elements to `list.ui`, bottom to top: each
/// control in its state (normal, hovered, focused, pressed, disabled), panels as
/// they come and go, the focus ring, and an opened list over everything.
/// `canvas` (optional) tells which control the pointer holds or rests on.
void drawCanvas(const World& world, const Canvas* canvas, DrawList& list);

}  // namespace engine
