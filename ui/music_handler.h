#pragma once
/// The background music on the persistent object: draws the downloaded tracks
/// of the player's preference group one after another in random order, never the
/// same one twice in a row, and plays the special soundtrack instead once the
/// ninth character has been chosen. Nothing starts while the content downloads.

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace game {

/// The track slots a preference plays: `size` slots from `first` (1 to 20).
struct MusicGroup {
    int size;
    int first;
    bool operator==(const MusicGroup&) const = default;
};

/// The group of a music preference; offline play keeps to the first five
/// tracks. Nothing for a preference that names no group (the music stops).
std::optional<MusicGroup> musicGroup(const std::string& musicType, bool offlineMode);

class MusicHandler : public engine::Behaviour {
    VARNHOLT_COMPONENT(MusicHandler, engine::Behaviour)
    using ClipRef = std::shared_ptr<engine::AudioClip>;

    int randomPick = 0;  ///< the candidate track's index in the group
    int beforeNum = 0;   ///< the index in the group of the track started last
    bool switchState = false;
    /// The special soundtrack is on for the rest of the run.
    bool ultimate = false;
    ClipRef mu1, mu2, mu3, mu4, mu5, mu6, mu7, mu8, mu9, mu10;
    ClipRef mu11, mu12, mu13, mu14, mu15, mu16, mu17, mu18, mu19, mu20;
    ClipRef sm1, sm2, sm3, sm4, sm5;  ///< the special soundtrack
    engine::Weak<engine::AudioSource> aud;

    static void describe(engine::Describer<MusicHandler>& d);

    void onCreate() override;
    void start() override;
    void update() override;

    /// Slot `number` (1 to 20).
    ClipRef& slot(int number);

private:
    /// The draws of the tracks: they change only what is heard, and depend on
    /// when downloaded tracks end (their decoding runs on other threads), so
    /// they stay out of the game's own numbers, which a replay repeats.
    engine::Random picks_;
    // The pick method of each slot: starts that slot's clip when nothing plays.
    void pick1() { pick(1); }
    void pick2() { pick(2); }
    void pick3() { pick(3); }
    void pick4() { pick(4); }
    void pick5() { pick(5); }
    void pick6() { pick(6); }
    void pick7() { pick(7); }
    void pick8() { pick(8); }
    void pick9() { pick(9); }
    void pick10() { pick(10); }
    void pick11() { pick(11); }
    void pick12() { pick(12); }
    void pick13() { pick(13); }
    void pick14() { pick(14); }
    void pick15() { pick(15); }
    void pick16() { pick(16); }
    void pick17() { pick(17); }
    void pick18() { pick(18); }
    void pick19() { pick(19); }
    void pick20() { pick(20); }
    void pick(int number);
    void fillSlots();
    template <ClipRef MusicHandler::*Member>
    std::string clipName() const {
        const ClipRef& clip = this->*Member;
        return clip ? clip->name() : "";
    }
};

}  // namespace game
