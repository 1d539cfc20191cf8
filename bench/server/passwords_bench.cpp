// What one sign-in costs the server: an Argon2id verification at the default settings (and at
// OWASP's other minimum, 46 MiB with one pass, for comparison), next to decoding the request.
#include <benchmark/benchmark.h>

#include "server/passwords.h"
#include "server/query.h"
#include "server/settings.h"

namespace {

void verifyPassword(benchmark::State& state) {
    server::initialiseCrypto();
    const server::PasswordHasher hasher(static_cast<unsigned long long>(state.range(0)),
                                        static_cast<std::size_t>(state.range(1)) * 1024 * 1024);
    const auto hash = hasher.hash("Hammer&5");
    for (auto _ : state) benchmark::DoNotOptimize(hasher.verify(hash, "Hammer&5"));
}
BENCHMARK(verifyPassword)
    ->Args({static_cast<long>(server::Settings{}.argonOps),
            static_cast<long>(server::Settings{}.argonMemory / (1024 * 1024))})
    ->Args({1, 46})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The same verification on several threads at once: each hash fills 19 MiB, so beyond a few
// at a time they share the memory bus and every one of them takes longer.
BENCHMARK(verifyPassword)
    ->Args({static_cast<long>(server::Settings{}.argonOps),
            static_cast<long>(server::Settings{}.argonMemory / (1024 * 1024))})
    ->ThreadRange(2, 16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void decodeSignInQuery(benchmark::State& state) {
    for (auto _ : state) {
        auto query = server::parseQuery("name=sigrid%2Btest%40example.com*Hammer%265*Varnholt");
        benchmark::DoNotOptimize(server::splitFields(query->at("name")));
    }
}
BENCHMARK(decodeSignInQuery);

}  // namespace

BENCHMARK_MAIN();
