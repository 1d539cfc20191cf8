#pragma once
/// The ninth character's soundtrack: five pieces the game makes itself, in a
/// sound of their own (plucked strings, brass and bells over a drone, with frame
/// drums and jingles, in a lilting six-eight), so that the switch away from the
/// downloaded tracks is heard at once.

#include <array>
#include <memory>

#include "platform/audio/audio.h"

namespace game {

/// Seconds of each piece.
inline constexpr double kSpecialPieceSeconds = 20.0;

/// The five pieces; each is rendered the first time it plays.
const std::array<std::shared_ptr<engine::AudioClip>, 5>& specialSoundtrack();

}  // namespace game
