/*
 * Makes one request per page: onCreate starts fetch, which waits for the answer, keeps it in data
 * and copies it to the label if the request succeeded.
 */
#include "ui/information.h"

#include "content/server_command.h"
#include "platform/net/http.h"
#include "state/persistent_object.h"
#include "state/server_index.h"

namespace game {

Information::Information() : slotURL(serverUrl(ServerRole::account, "/games/Varnholt/info.php?")) {}

void Information::onCreate() { startRoutine(fetch()); }

engine::Routine Information::fetch() {
    if (persistentObject().require<ServerCommand>().connectionStatus) co_return;
    auto request = engine::httpGet(slotURL);
    co_await request;
    data = request->text();
    if (request->failed()) {
        data = request->error();
        co_return;
    }
    // Reached only on success, so an error text stays in data and off the page.
    if (engine::Text* page = information.get()) page->text = data;
}

}  // namespace game
