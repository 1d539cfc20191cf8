/*
 * Each frame refills the twenty slots, sets the volume, turns the preference into a range of slots
 * and, when the source is silent, draws an index in that range and starts its clip. randomPick
 * holds the candidate and beforeNum the last one started, both counted from 0 within the group,
 * while slots are numbered from 1. The ultimate flag changes what the slots hold, not how they are
 * drawn.
 */
#include "ui/music_handler.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "content/server_command.h"
#include "state/scene_handler.h"

namespace game {

namespace {

using MH = MusicHandler;

// Entry i is slot i + 1. fillSlots pairs this table with kDownloaded by index, so the two must
// keep the same order.
constexpr std::array<MH::ClipRef MH::*, 20> kSlots = {
    &MH::mu1,  &MH::mu2,  &MH::mu3,  &MH::mu4,  &MH::mu5,  &MH::mu6,  &MH::mu7,
    &MH::mu8,  &MH::mu9,  &MH::mu10, &MH::mu11, &MH::mu12, &MH::mu13, &MH::mu14,
    &MH::mu15, &MH::mu16, &MH::mu17, &MH::mu18, &MH::mu19, &MH::mu20};
constexpr std::array<MH::ClipRef MH::*, 5> kSpecial = {&MH::sm1, &MH::sm2, &MH::sm3, &MH::sm4,
                                                       &MH::sm5};
constexpr std::array<ServerCommand::ClipRef ServerCommand::*, 20> kDownloaded = {
    &ServerCommand::mu1,  &ServerCommand::mu2,  &ServerCommand::mu3,  &ServerCommand::mu4,
    &ServerCommand::mu5,  &ServerCommand::mu6,  &ServerCommand::mu7,  &ServerCommand::mu8,
    &ServerCommand::mu9,  &ServerCommand::mu10, &ServerCommand::mu11, &ServerCommand::mu12,
    &ServerCommand::mu13, &ServerCommand::mu14, &ServerCommand::mu15, &ServerCommand::mu16,
    &ServerCommand::mu17, &ServerCommand::mu18, &ServerCommand::mu19, &ServerCommand::mu20};

using Pick = void (MH::*)();

}  // namespace

std::optional<MusicGroup> musicGroup(const std::string& musicType, bool offlineMode) {
    // Preference "3" gives five slots from 1 + 5 * 2 = 11, so 11 to 15; "0" gives all twenty, and
    // "7" gives nothing.
    if (offlineMode || musicType.empty() || musicType == " ") return MusicGroup{5, 1};
    if (musicType == "0") return MusicGroup{20, 1};
    for (int group = 1; group <= 4; ++group)
        if (musicType == std::to_string(group)) return MusicGroup{5, 1 + 5 * (group - 1)};
    return std::nullopt;
}

void MusicHandler::describe(engine::Describer<MusicHandler>& d) {
    d.field("randomPick", &MH::randomPick)
        .field("beforeNum", &MH::beforeNum)
        .field("switchState", &MH::switchState)
        .field("ultimate", &MH::ultimate);
    // The clips show as the names they were made with (their addresses, for
    // downloaded tracks).
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (d.property(fmt::format("mu{}", I + 1), &MH::clipName<kSlots[I]>), ...);
    }
    (std::make_index_sequence<kSlots.size()>{});
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (d.property(fmt::format("sm{}", I + 1), &MH::clipName<kSpecial[I]>), ...);
    }
    (std::make_index_sequence<kSpecial.size()>{});
    d.field("aud", &MH::aud);
}

// A number outside 1 to 20 throws std::out_of_range; 0 wraps to a huge index and fails the same
// way.
MH::ClipRef& MusicHandler::slot(int number) { return this->*kSlots.at(std::size_t(number - 1)); }

void MusicHandler::onCreate() {
    picks_.seed(world().looksRandom()());
    randomPick = picks_.rangeInt(0, 3);
}

void MusicHandler::start() {
    if (engine::AudioSource* source = aud.get())
        source->volume = gameObject().require<SceneHandler>().Music;
}

void MusicHandler::fillSlots() {
    if (!ultimate) {
        const auto& store = gameObject().require<ServerCommand>();
        for (std::size_t i = 0; i < kSlots.size(); ++i) this->*kSlots[i] = store.*kDownloaded[i];
        return;
    }
    // The five clips repeat over the twenty slots, so each group of five holds all of them: slot 8
    // has index 7, and 7 % 5 = 2 gives sm3.
    for (std::size_t i = 0; i < kSlots.size(); ++i) this->*kSlots[i] = this->*kSpecial[i % 5];
}

void MusicHandler::update() {
    fillSlots();
    // The handler lives on the persistent object, beside the record, the content
    // store and the audio source it plays through.
    engine::GameObject& persistent = gameObject();
    const SceneHandler& record = persistent.require<SceneHandler>();
    aud = &persistent.require<engine::AudioSource>();
    aud->volume = record.Music;
    // The content download keeps the music as it is.
    if (world().activeSceneName() == "LoadingAssets") return;

    std::optional<MusicGroup> group =
        musicGroup(record.musicType, persistent.require<ServerCommand>().offlineMode);
    // Without a group no new track is drawn, but one that is already playing is not stopped.
    if (!group) return;
    const bool playing = aud->isPlaying();
    if (!playing && !switchState) randomPick = picks_.rangeInt(0, group->size - 1);
    const int i = randomPick;
    // A preference changed in mid-track can leave the index too high: 12 from the group of twenty
    // lies outside a group of five. The track plays on, and a new index is drawn once it ends.
    if (i < 0 || i >= group->size) return;
    // This branch also runs while a track plays, and pick then starts nothing. For preference "3"
    // and index 2 the entry is 11 + 2 - 1 = 12, which is pick13.
    if (beforeNum != i || playing) {
        static constexpr std::array<Pick, 20> kPicks = {
            &MH::pick1,  &MH::pick2,  &MH::pick3,  &MH::pick4,  &MH::pick5,
            &MH::pick6,  &MH::pick7,  &MH::pick8,  &MH::pick9,  &MH::pick10,
            &MH::pick11, &MH::pick12, &MH::pick13, &MH::pick14, &MH::pick15,
            &MH::pick16, &MH::pick17, &MH::pick18, &MH::pick19, &MH::pick20};
        (this->*kPicks[std::size_t(group->first + i - 1)])();
        beforeNum = i;
        return;
    }
    // The track that just ended came up again: nothing starts this frame, and
    // the next one draws afresh.
    randomPick += i <= 3 ? 1 : -1;
}

void MusicHandler::pick(int number) {
    engine::AudioSource* source = aud.get();
    if (!switchState && source && !source->isPlaying()) {
        switchState = true;
        source->playOneShot(slot(number));
    }
    switchState = false;
}

}  // namespace game
