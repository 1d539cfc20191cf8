#pragma once
/// The account server's requests: the address of each, and the GET itself.

#include <memory>
#include <string>
#include <string_view>

#include "accounts/account_forms.h"
#include "platform/net/http.h"
#include "platform/ui/ui.h"

namespace game {

/// The account server's HTTPS base ("https://host:port", no trailing "/").
std::string accountServer();

/// The address of `path` on the account server with the query `query`.
std::string accountUrl(std::string_view path, std::string_view query);

/// Sends a GET to the account server.
std::shared_ptr<engine::HttpRequest> accountRequest(std::string_view path, std::string_view query);

/// Shows on `line` why a finished request failed, where the player can do
/// something about it (no answer at all, too many attempts), and says which
/// trouble it was; None leaves the line to the reply's own messages.
RequestTrouble showTrouble(const engine::HttpRequest& request, engine::Text& line);

}  // namespace game
