#pragma once
/// The account server's requests: the address of each, and the GET itself.

#include <memory>
#include <string>
#include <string_view>

#include "platform/net/http.h"

namespace game {

/// The account server's HTTPS base ("https://host:port", no trailing "/").
std::string accountServer();

/// The address of `path` on the account server with the query `query`.
std::string accountUrl(std::string_view path, std::string_view query);

/// Sends a GET to the account server.
std::shared_ptr<engine::HttpRequest> accountRequest(std::string_view path, std::string_view query);

}  // namespace game
