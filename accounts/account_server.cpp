/*
 * Joins paths and queries to the account server's base address, sends them as GETs, and puts
 * failures the player can act on into a text line.
 */
#include "accounts/account_server.h"

#include "state/server_index.h"

namespace game {

std::string accountServer() { return serverBase(ServerRole::account); }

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

// Call it once the request has finished; on None the line keeps its old text.
RequestTrouble showTrouble(const engine::HttpRequest& request, engine::Text& line) {
    const RequestTrouble trouble = troubleOf(request.failed(), request.status());
    if (trouble != RequestTrouble::None)
        line.text = troubleMessage(trouble, request.header("Retry-After"));
    return trouble;
}

}  // namespace game
