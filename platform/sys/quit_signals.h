#pragma once
/// @file The signals that ask a running game to stop (SIGINT, SIGTERM, SIGHUP):
/// caught, so that the game ends its run as a closed window does, saving on the
/// way out, instead of dying where it stands.

namespace engine {

/// Catches the stop signals from now on. The first one asks the game to quit
/// (World::quitRequested turns true); a second one stops the process at once,
/// for a game that does not get round to quitting.
void catchQuitSignals();
/// True once a stop signal has arrived.
bool quitSignalled();

}  // namespace engine
