#include "leaderboard/score_uploading.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "platform/net/http.h"
#include "platform/render/text.h"
#include "state/persistent_object.h"
#include "state/server_text.h"

namespace game {

namespace {

// Positions in the content store's score list: the five places' write prefixes
// come first, then the three downloads.
constexpr std::size_t kScoreDownload = 5;
constexpr std::size_t kNameDownload = 6;
constexpr std::size_t kFullDataDownload = 7;

/// Why the server would refuse this name in a place write, or "".
std::string nameFault(std::string_view what, const std::string& name) {
    if (name.find('*') != std::string::npos)
        return fmt::format("the {} name holds a \"*\", which separates the fields", what);
    if (engine::utf16Length(name) > ScoreUploading::kMaxNameUnits)
        return fmt::format("the {} name is longer than {} characters", what,
                           ScoreUploading::kMaxNameUnits);
    return {};
}

}  // namespace

void ScoreUploading::onCreate() {
    if (engine::GameObject* holder = world().find(kPersistentObjectName))
        ser = holder->getComponent<ContentStoreBase>();
}

void ScoreUploading::downloadNames() { startRoutine(GatherNames()); }
void ScoreUploading::downloadScore() { startRoutine(GatherScore()); }

engine::Routine ScoreUploading::GatherScore() { return gather(List::scores); }
engine::Routine ScoreUploading::GatherNames() { return gather(List::names); }
engine::Routine ScoreUploading::fullData() { return gather(List::fullData); }

const std::string& ScoreUploading::address(std::size_t position) const {
    static const std::string none;
    const ContentStoreBase* store = ser.get();
    if (!store || position >= store->leaderboardAddresses().size()) return none;
    return store->leaderboardAddresses()[position];
}

engine::Routine ScoreUploading::gather(List list) {
    const std::size_t position = list == List::scores  ? kScoreDownload
                                 : list == List::names ? kNameDownload
                                                       : kFullDataDownload;
    // An empty address fails at once, without a network call.
    auto request = engine::httpGet(address(position));
    co_await request;
    data = request->text();
    if (request->failed()) {
        const char* what = list == List::scores  ? "scores"
                           : list == List::names ? "names"
                                                 : "full data";
        world().log().info(
            fmt::format("The leaderboard {} could not be downloaded: {}", what, request->error()));
        co_return;
    }
    take(list, data);
}

void ScoreUploading::take(List list, const std::string& answer) {
    std::vector<std::string> pieces = splitServerText(answer);
    if (list == List::fullData) {
        dataBase.insert(dataBase.end(), pieces.begin(), pieces.end());
        return;
    }
    // The lists are read by place, so only a whole board may join them: a part
    // of one would shift every later place against the other list. An answer
    // with more than a board (a trailing separator, a sixth score) holds the
    // board in its first pieces.
    if (list == List::scores) {
        std::vector<int> scores = serverNumbers(pieces);
        if (scores.size() < kPlaces) {
            world().log().info(
                fmt::format("The leaderboard scores came as {} numbers instead of {}; the list "
                            "stays as it was.",
                            scores.size(), kPlaces));
            return;
        }
        num.insert(num.end(), scores.begin(), scores.begin() + kPlaces);
        return;
    }
    if (pieces.size() < 2 * kPlaces) {
        world().log().info(fmt::format(
            "The leaderboard names came as {} texts instead of {}; the list stays as it was.",
            pieces.size(), 2 * kPlaces));
        return;
    }
    oName.insert(oName.end(), pieces.begin(), pieces.begin() + 2 * kPlaces);
}

// ---- ranking and writing ------------------------------------------------------------------

void ScoreUploading::Upload() {
    Entry entry{playerName, characterName, score, handedOverBy};
    if (writing_) {
        world().log().info("The leaderboard upload waits for the one before it to be answered.");
        waiting_.push_back(std::move(entry));
        return;
    }
    rank(entry);
}

void ScoreUploading::rank(const Entry& entry) {
    if (num.size() < kPlaces || oName.size() < 2 * kPlaces) {
        world().log().info("No leaderboard upload: the board has not been downloaded.");
        return;
    }
    if (refused(entry)) return;
    // The copy holds what the server took, so the same game again would take a
    // second place: a game over hands its score over on every fatal hit, and
    // the menu's upload button sends the last game's score once more. A game
    // whose writes failed is not on the board and goes out again.
    if (standing(entry)) {
        world().log().info("The leaderboard already holds this score.");
        return;
    }
    for (std::size_t k = kPlaces; k-- > 0;) {
        if (entry.score <= num[k]) continue;  // a tie never displaces an entry
        startRoutine(write(k, entry));
        if (k > 0) world().log().info(fmt::format("Greater than {}", k));
        break;
    }
    world().log().info("Finish.");
}

std::vector<ScoreUploading::Place> ScoreUploading::shifted(std::size_t top,
                                                           const Entry& entry) const {
    if (num.size() < top + 1 || oName.size() < 2 * top + 2) return {};
    std::vector<Place> places;
    for (std::size_t j = 0; j < top; ++j)
        places.push_back({oName[2 * j + 2], oName[2 * j + 3], num[j + 1]});
    places.push_back({entry.player, entry.character, entry.score});
    return places;
}

void ScoreUploading::hold(std::size_t place, const Place& content) {
    // A download may have emptied the lists meanwhile (the menu's retry); the
    // next one brings the board as the server holds it.
    if (num.size() < kPlaces || oName.size() < 2 * kPlaces) return;
    num[place] = content.score;
    oName[2 * place] = content.player;
    oName[2 * place + 1] = content.character;
}

bool ScoreUploading::standing(const Entry& entry) const {
    if (std::find(written_.begin(), written_.end(), entry) == written_.end()) return false;
    for (std::size_t k = 0; k < kPlaces; ++k)
        if (num[k] == entry.score && oName[2 * k] == entry.player &&
            oName[2 * k + 1] == entry.character)
            return true;
    return false;
}

bool ScoreUploading::refused(const Entry& entry) {
    // A place write that the server turns down would still have shifted the
    // places below it, and the new score would be lost: nothing is sent.
    std::string fault = nameFault("player", entry.player);
    if (fault.empty()) fault = nameFault("character", entry.character);
    if (fault.empty()) return false;
    world().log().info("No leaderboard upload: " + fault + ".");
    return true;
}

engine::Routine ScoreUploading::write(std::size_t top, Entry entry) {
    if (top == kPlaces - 1) world().log().info("????????????");
    if (refused(entry)) co_return;
    const std::vector<Place> places = shifted(top, entry);
    std::vector<std::string> urls;
    for (std::size_t j = 0; j < places.size(); ++j) {
        if (address(j).empty()) break;
        urls.push_back(address(j) + "name=" + engine::percentEncode(places[j].player) + "*" +
                       engine::percentEncode(places[j].character) + "*" +
                       std::to_string(places[j].score));
    }
    if (urls.size() != top + 1) {
        world().log().info(fmt::format(
            "PostScores{} sends nothing: the board or its addresses are incomplete.", top + 1));
        co_return;
    }

    writing_ = true;
    std::vector<std::shared_ptr<engine::HttpRequest>> requests;
    for (const std::string& url : urls) requests.push_back(engine::httpGet(url));
    for (auto& request : requests) co_await request;
    writing_ = false;
    // The device's copy follows each place the server acknowledged, so that the
    // next ranking (the other player's, the next game's, the menu's upload
    // button) sees the board as the server holds it. A failed write is not
    // retried by itself.
    std::size_t failed = 0;
    std::string firstError;
    for (std::size_t j = 0; j < requests.size(); ++j) {
        if (!requests[j]->failed()) {
            hold(j, places[j]);
            continue;
        }
        if (failed++ == 0) firstError = requests[j]->error();
    }
    if (failed > 0)
        world().log().info(fmt::format("{} of {} leaderboard place writes failed: {}", failed,
                                       requests.size(), firstError));
    if (!requests.back()->failed()) {
        written_.push_back(entry);
        if (written_.size() > kPlaces) written_.pop_front();
    }
    // The next waiting entry that writes starts now; one that writes nothing (it
    // stands already, or beats no place) must not hold up those behind it.
    while (!writing_ && !waiting_.empty()) {
        Entry next = std::move(waiting_.front());
        waiting_.pop_front();
        rank(next);
    }
}

engine::Routine ScoreUploading::PostScores1(int newScore) {
    return write(0, {playerName, characterName, newScore, handedOverBy});
}
engine::Routine ScoreUploading::PostScores2(int newScore) {
    return write(1, {playerName, characterName, newScore, handedOverBy});
}
engine::Routine ScoreUploading::PostScores3(int newScore) {
    return write(2, {playerName, characterName, newScore, handedOverBy});
}
engine::Routine ScoreUploading::PostScores4(int newScore) {
    return write(3, {playerName, characterName, newScore, handedOverBy});
}
engine::Routine ScoreUploading::PostScores5(int newScore) {
    return write(4, {playerName, characterName, newScore, handedOverBy});
}

}  // namespace game
