// Reading key-value text files ("options.data" and the like) of many entries: the reader must stay linear,
// so a damaged or huge file cannot stall start-up.
#include <benchmark/benchmark.h>

#include <string>

#include "app/load_save.hpp"
#include "platform/storage.hpp"
#include "support/temp_dir.hpp"

namespace {

void BM_LoadKeyValueEntries(benchmark::State& state) {
    harness::TempDir dir("tavrello-bench-kv");
    platform::Config config;
    config.headless = true;
    config.documents_dir = dir.path().string();
    platform::runtime().start(config);
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "key" + std::to_string(i) + "<=>value " + std::to_string(i) + "~";
    platform::storage::write("big.data", platform::Dir::Documents, text);
    for (auto _ : state) benchmark::DoNotOptimize(load_save::Load("big.data"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    platform::runtime().reset();
}

}  // namespace

BENCHMARK(BM_LoadKeyValueEntries)->Arg(10000)->Arg(160000)->Unit(benchmark::kMillisecond);
