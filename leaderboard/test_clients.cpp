#include "leaderboard/test_clients.h"

#include "platform/net/http.h"
#include "platform/render/text.h"
#include "state/server_index.h"
#include "state/server_text.h"

namespace game {

namespace {

// Nine letters, two letters and a score that fits the server's 32-bit scores.
constexpr const char* kTestEntry = "TESTENTRY*QA*99999";

}  // namespace

std::string MD5Test::Md5Sum(std::string_view strToEncrypt) { return engine::md5Hex(strToEncrypt); }

// ---- test ---------------------------------------------------------------------------------

void test::update() {
    const engine::Input& input = world().input();
    if (input.keyDown("D")) startRoutine(PostScores("", 0, ""));
    if (input.keyDown("F")) startRoutine(GetSlotData());
}

engine::Routine test::PostScores(std::string, int, std::string) {
    world().log().info("Done.1");
    const std::string url =
        serverUrl(ServerRole::leaderboard, "/game/leaderboard/game_input5.php?name=") + kTestEntry;
    auto request = engine::httpGet(url);
    co_await request;
    world().log().info(url);
}

engine::Routine test::GetSlotData() {
    auto request =
        engine::httpGet(serverUrl(ServerRole::leaderboard, "/game/leaderboard/game_output.php"));
    co_await request;
    data = request->text();
    if (request->failed()) {
        world().log().info("GGFGFFGFG");
        co_return;
    }
    for (std::string& piece : splitServerText(data)) num.push_back(std::move(piece));
}

// ---- Test1 --------------------------------------------------------------------------------

Test1::Test1()
    : secretKey(engine::World::exists()
                    ? engine::World::current().settings().text(settings::sharedKey)
                    : std::string(settings::sharedKey.fallback)),
      addScoreURL(serverUrl(ServerRole::localTest, "/plexa_test/addscore.php?")),
      highscoreURL(serverUrl(ServerRole::localTest, "/plexa_test/display.php")) {}

void Test1::start() { startRoutine(PostScores(gameObject().name(), 2)); }

engine::Routine Test1::PostScores(std::string name, int score) {
    const std::string value = std::to_string(score);
    const std::string hash = MD5Test::Md5Sum(name + value + secretKey);
    auto request = engine::httpGet(addScoreURL + "name=" + engine::percentEncode(name) +
                                   "&score=" + value + "&hash=" + hash);
    co_await request;
    if (request->failed())
        world().log().info("There was an error posting the high score: " + request->error());
}

}  // namespace game
