/*
 * Fills parts of a scene once, from each behaviour's start(). PortraitHandler copies textures the
 * content store already holds, while CharacterName and EighthSlot start a routine that waits for a
 * web request and then changes the scene. A set connectionStatus holds back the first two;
 * EighthSlot does not look at it.
 */
#include "content/character_choice.h"

#include "content/server_command.h"
#include "platform/net/http.h"
#include "state/server_index.h"

namespace game {

void PortraitHandler::start() {
    const ServerCommand& store = contentStore();
    if (store.connectionStatus) return;
    const ImageRef* elements[] = {&s1, &s2, &s3, &s4, &s5, &s6, &s7, &s8};
    for (int n = 1; n <= 8; ++n) {
        engine::RawImage* element = elements[n - 1]->get();
        engine::RawImage* portrait = store.portrait(n);
        // A missing element or portrait skips just its own number, and the element keeps the
        // texture it had.
        if (element && portrait) element->texture = portrait->texture;
    }
}

CharacterName::CharacterName()
    : nameURL(serverUrl(ServerRole::account, "/game/Varnholt/models/names.php")) {}

void CharacterName::start() {
    ServerCommand& store = contentStore();
    store.engine::Component::startRoutine(store.testConnection());
    world().log().info("wdewfd");
    // The test just started has not answered yet: this reads the flag as it was.
    if (!store.connectionStatus) startRoutine(NameSpace());
}

engine::Routine CharacterName::NameSpace() {
    auto request = engine::httpGet(nameURL);
    co_await request;
    name = request->text();
    if (request->failed()) {
        world().log().info(request->error());
        co_return;
    }
    std::vector<std::string> entries = splitServerText(request->text());
    request.reset();
    // Appending keeps entries already in names at their positions, and slotnum counts from the
    // first of them. A slotnum outside the list leaves the text as it was.
    names.insert(names.end(), entries.begin(), entries.end());
    auto* text = getComponent<engine::Text>();
    if (text && slotnum >= 0 && std::size_t(slotnum) < names.size())
        text->text = names[std::size_t(slotnum)];
}

EighthSlot::EighthSlot()
    : extraSlotLink(serverUrl(ServerRole::content, "/games/Varnholt/shootout_plexa_newbox.php")) {}

void EighthSlot::start() { startRoutine(ask()); }

engine::Routine EighthSlot::ask() {
    auto request = engine::httpGet(extraSlotLink);
    co_await request;
    // A failed request shows nothing, whatever error page came with it.
    const std::string body = request->failed() ? std::string() : request->text();
    request.reset();
    // The match is exact: an empty body, or "yes" with a line break behind it, changes nothing.
    if (body == "no") {
        world().log().info("Yoi" + body);
    } else if (body == "yes") {
        if (engine::GameObject* o = background.get()) o->setActive(true);
        if (engine::GameObject* o = slot.get()) o->setActive(true);
    }
}

}  // namespace game
