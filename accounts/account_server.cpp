#include "accounts/account_server.h"

#include <cstdlib>

namespace game {

std::string accountServer() {
    // The server index owns the hosts of every role; until it is wired in, the
    // same variables it reads pick the host, and the local server is the default.
    for (const char* variable : {"VARNHOLT_ACCOUNT_HOST", "VARNHOLT_HTTPS_BASE"})
        if (const char* value = std::getenv(variable); value && *value) {
            std::string base = value;
            while (!base.empty() && base.back() == '/') base.pop_back();
            return base;
        }
    return "https://127.0.0.1:8443";
}

std::string accountUrl(std::string_view path, std::string_view query) {
    std::string url = accountServer();
    url += path;
    url += '?';
    url += query;
    return url;
}

std::shared_ptr<engine::HttpRequest> accountRequest(std::string_view path, std::string_view query) {
    return engine::httpGet(accountUrl(path, query));
}

}  // namespace game
