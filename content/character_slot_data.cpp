/*
 * Fetches three lists of integers and merges repeated answers so that a position goes on standing
 * for the same slot. The three Get methods hand fetch an address and pointers to their list and
 * its Held record; fetch waits for the answer, parseSlotAnswer reads it and take merges it. All
 * three share data, so it holds whichever body came last.
 */
#include "content/character_slot_data.h"

#include <cctype>
#include <charconv>

#include "content/server_command.h"
#include "platform/net/http.h"
#include "state/server_index.h"

namespace game {

std::optional<int> parseSlotEntry(std::string_view entry) {
    // isspace is undefined for negative values other than EOF, which a plain char may hold, hence
    // the cast.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!entry.empty() && blank(entry.front())) entry.remove_prefix(1);
    while (!entry.empty() && blank(entry.back())) entry.remove_suffix(1);
    // from_chars takes a minus but not a plus.
    if (entry.size() > 1 && entry.front() == '+' && entry[1] != '-' && entry[1] != '+')
        entry.remove_prefix(1);
    if (entry.empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
    // Refuses overflow through the error code and trailing text through end: "12a" stops at the
    // "a", while " +7 " has been trimmed to "7" and passes.
    if (error != std::errc() || end != entry.data() + entry.size()) return std::nullopt;
    return value;
}

SlotAnswer parseSlotAnswer(const std::string& body) {
    SlotAnswer answer;
    std::vector<std::string> entries = splitServerText(body);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::optional<int> value = parseSlotEntry(entries[i]);
        if (!value) {
            // "3*1*" gives 3 and 1 and is whole, since its last entry is empty; "3**1" stops at
            // the gap with just the 3 and is not.
            answer.whole = i + 1 == entries.size() && entries[i].empty();
            break;
        }
        answer.numbers.push_back(*value);
    }
    return answer;
}

CharacterSlotData::CharacterSlotData()
    : slotURL(serverUrl(ServerRole::account, "/games/Varnholt/models/slots.php")),
      slotURLB(serverUrl(ServerRole::account, "/games/Varnholt/models/beard.php")),
      slotURLH(serverUrl(ServerRole::account, "/games/Varnholt/models/hair.php")) {}

void CharacterSlotData::describe(engine::Describer<CharacterSlotData>& d) {
    using C = CharacterSlotData;
    d.field("slotURL", &C::slotURL)
        .field("data", &C::data)
        .field("num", &C::num)
        .field("slotURLB", &C::slotURLB)
        .field("dataB", &C::dataB)
        .field("numB", &C::numB)
        .field("slotURLH", &C::slotURLH)
        .field("dataH", &C::dataH)
        .field("numH", &C::numH);
}

engine::Routine CharacterSlotData::GetSlotData() {
    return fetch(slotURL, &CharacterSlotData::num, &CharacterSlotData::heldNum_);
}
engine::Routine CharacterSlotData::GetBeardData() {
    return fetch(slotURLB, &CharacterSlotData::numB, &CharacterSlotData::heldB_);
}
engine::Routine CharacterSlotData::GetHairData() {
    return fetch(slotURLH, &CharacterSlotData::numH, &CharacterSlotData::heldH_);
}

// The address comes by value because the routine still uses it after waiting, when a caller's
// string could be gone.
engine::Routine CharacterSlotData::fetch(std::string address,
                                         std::vector<int> CharacterSlotData::*list,
                                         Held CharacterSlotData::*held) {
    auto request = engine::httpGet(address);
    co_await request;
    data = request->text();
    if (request->failed()) {
        // True marks a failure here. The list stays untouched, though data already holds the
        // failed answer's body.
        if (auto* store = getComponent<ServerCommand>()) store->connectionStatus = true;
        co_return;
    }
    take(parseSlotAnswer(request->text()), this->*list, this->*held, address);
    request.reset();
    co_await engine::nextFrame();
}

// Works in two phases, split by held.whole. If a cut-off answer left 5, 6 and a whole 5, 6, 7, 8
// follows, only 7 and 8 are added and count becomes 4. From then on an answer of four or more
// numbers is appended in full, and one of three is refused.
void CharacterSlotData::take(const SlotAnswer& answer, std::vector<int>& list, Held& held,
                             const std::string& address) {
    const std::vector<int>& numbers = answer.numbers;
    if (!held.whole) {
        // Behind a cut-off answer a second copy would start mid-list, and the
        // slots past the cut would read other characters' values: the first
        // answer's positions stay, and later answers fill in the rest.
        if (!list.empty())
            world().log().info("Character data from " + address + ": the list held " +
                               std::to_string(list.size()) +
                               " entries of a cut-off answer; took the rest of an answer of " +
                               std::to_string(numbers.size()));
        for (std::size_t i = list.size(); i < numbers.size(); ++i) list.push_back(numbers[i]);
        // Takes the length of the list, not of the answer: a whole answer of 2 numbers after a
        // cut-off one of 3 sets count to 3.
        if (answer.whole) held = {true, list.size()};
        return;
    }
    if (numbers.size() < held.count) {
        world().log().info("Character data from " + address + ": an answer of " +
                           std::to_string(numbers.size()) + " entries is shorter than the first (" +
                           std::to_string(held.count) + "); not appended");
        return;
    }
    list.insert(list.end(), numbers.begin(), numbers.end());
}

}  // namespace game
