#pragma once
/// How the game's servers answer in text: fields separated by "*". The content
/// store, the account screens and the leaderboard all read answers this way.

#include <string>
#include <vector>

namespace game {

/// The server text response: the body split on "*", empty entries kept,
/// nothing trimmed.
std::vector<std::string> splitServerText(const std::string& body);
/// A list of numbers from the pieces of a server text response: each piece read
/// as a decimal 32-bit signed integer, up to the first piece that is not one.
std::vector<int> serverNumbers(const std::vector<std::string>& pieces);

}  // namespace game
