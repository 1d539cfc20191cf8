// Where the server takes its settings from: flags first, then VARNHOLT_SERVER_* variables,
// then the defaults; and a certificate of the operator's own instead of the generated one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "client.h"
#include "server/passwords.h"

namespace {

using servertest::Client;
using testsupport::LiveServer;

class Settings : public servertest::BackendTest {};
INSTANTIATE_FOR_EACH_BACKEND(Settings);

/// Sets a variable for the servers started while it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name_); }

private:
    const char* name_;
};

TEST_P(Settings, FlagsBeatVariablesBeatDefaults) {
    ScopedVariable names("VARNHOLT_SERVER_NAMES", "FromVariable*B");
    ScopedVariable key("VARNHOLT_SERVER_SHARED_KEY", "Otherkey");
    ScopedVariable newbox("VARNHOLT_SERVER_NEWBOX", "no");
    LiveServer server(on(testsupport::withArgs({"--names", "FromFlag*C"})));
    Client c(server);
    EXPECT_EQ(c.https("/game/Varnholt/models/names.php").body, "FromFlag*C");
    EXPECT_EQ(c.https("/games/Varnholt/shootout_plexa_newbox.php").body, "no");
    EXPECT_EQ(c.https("/games/Varnholt/models/slots.php").body, "1*2*3*2*1*3*2*1*2");
    // The test endpoint now checks hashes against the key from the variable only.
    const auto withDefault = server::md5Hex("Probe2Varnholtkey");
    const auto withVariable = server::md5Hex("Probe2Otherkey");
    EXPECT_EQ(c.http("/plexa_test/addscore.php?name=Probe&score=2&hash=" + withDefault).status,
              403);
    EXPECT_EQ(c.http("/plexa_test/addscore.php?name=Probe&score=2&hash=" + withVariable).body,
              "ok");
}

TEST_P(Settings, BadValuesStopTheStartWithAMessage) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--slots", "1*x*3"}, "--slots"},
        {{"--newbox", "maybe"}, "--newbox"},
        {{"--https-port", "70000"}, "--https-port"},
        {{"--database", "mysql://localhost/varnholt"}, "--database"},
        {{"--database-pool", "0"}, "--database-pool"},
        {{"--tls-cert", "/nonexistent.pem"}, "--tls-key"},
        {{"--tls-cert", "/nonexistent.pem", "--tls-key", "/nonexistent-key.pem"},
         "/nonexistent.pem"},
    };
    for (const auto& [args, message] : cases) {
        try {
            LiveServer server(on(testsupport::withArgs(args)));
            ADD_FAILURE() << "started with " << args[0] << " " << args[1];
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST_P(Settings, AGivenCertificateIsUsedInsteadOfAGeneratedOne) {
    LiveServer first(on());  // only to make a certificate and key
    const auto cert = first.dataDir() / "tls" / "cert.pem",
               key = first.dataDir() / "tls" / "key.pem";
    LiveServer server(
        on(testsupport::withArgs({"--tls-cert", cert.string(), "--tls-key", key.string()})));
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() / "tls"));
    EXPECT_EQ(
        servertest::get(server.httpsUrl() + "/games/Varnholt/shootout_plexa_newbox.php", cert).body,
        "yes");
}

}  // namespace
