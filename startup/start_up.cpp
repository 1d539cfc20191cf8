/*
 * Takes the game from its start scene into the loading screens. StartApplication finds its two
 * components on the persistent object once, loads, and after a pause starts the store's routine
 * and the scene change. The loader, progress text and bar look that object up again on every
 * update, while the hints depend only on the unscaled clock.
 */
#include "startup/start_up.h"

#include <algorithm>
#include <cmath>

#include "ui/play_hints.h"

namespace game {

void StartApplication::start() {
    engine::GameObject& persistent = persistentObject();
    serverCommand = &persistent.require<ServerCommand>();
    handler = &persistent.require<SceneHandler>();
    handler->Load();
    startRoutine(Waiting());
}

engine::Routine StartApplication::Waiting() {
    co_await engine::waitSeconds(3.0);
    serverCommand->startRoutine();
    world().loadSceneAsync("LoadingAssets");
}

void SceneLoader::update() {
    scene = &persistentObject();
    startRoutine(scene->require<SceneHandler>().StartIEN());
}

namespace {
// Gives null where persistentObject() would throw, so the bar shows an empty share when the object
// or its store is missing.
ServerCommand* contentStore(engine::World& world) {
    engine::GameObject* persistent = world.find(kPersistentObjectName);
    return persistent ? persistent->getComponent<ServerCommand>() : nullptr;
}
}  // namespace

void LoadingScreenData::update() {
    serverText = &persistentObject().require<ServerCommand>();
    if (auto* label = getComponent<engine::Text>()) label->text = serverText->data;
}

void LoadingProgressBar::update() {
    ServerCommand* store = contentStore(world());
    progress = store ? store->progress.share() : 0.0f;
    if (engine::Image* bar = fill.get()) {
        bar->size.x = fullWidth * progress;
        bar->setScreenPosition({leftEnd.x + bar->size.x / 2, leftEnd.y});
    }
}

void LoadingHints::start() { startedAt_ = world().time().unscaledTime; }

void LoadingHints::update() {
    engine::Text* text = label.get();
    const auto hints = playHints();
    if (!text || hints.empty() || period <= 0.0f) return;
    const double since = std::max(0.0, world().time().unscaledTime - startedAt_);
    // With a period of 4, 9.5 s gives round 2 and 1.5 s into it; the remainder below wraps the
    // round to the table's size.
    const auto round = static_cast<long long>(std::floor(since / double(period)));
    shown = int(round % static_cast<long long>(hints.size()));
    text->text = hints[std::size_t(shown)].text;
    // In from nothing and out to nothing, so that one tip never turns into the next.
    const float into = float(since - double(round) * double(period));
    // Time to the nearer end of the period: 3.9 s into 4 leaves 0.1, which a fade of 0.25 turns
    // into an alpha of 0.4.
    const float edge = std::min(into, period - into);
    text->color.w = fade > 0.0f ? std::clamp(edge / fade, 0.0f, 1.0f) : 1.0f;
}

}  // namespace game
