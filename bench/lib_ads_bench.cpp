// The time the ad library spends on the loop thread when a document arrives: decoding it leniently,
// validating it and parsing it into road maps, for the built-in "play" document and for a document of
// about 1 MB holding 5,000 entries.
#include <benchmark/benchmark.h>

#include "app/settings.hpp"
#include "lib_ads/lib_ads_settings.hpp"
#include "lib_ads/lib_ads_v2.hpp"
#include "platform/storage.hpp"

namespace {

using platform::Json;

// Builds the entries as a Json tree and encodes it once, so the text is the same on every run:
// each field comes from the index or is fixed.
std::string large_document() {
    const char* providers[] = {"admob", "applovin", "ironsource", "unityads", "inmobi", "mytarget"};
    const char* types[] = {"interstitial", "rewarded_video", "interstitial_video", "banner"};
    Json list = Json::array();
    for (int i = 0; i < 5000; ++i) {
        // Provider and type cycle with periods 6 and 4, so a pairing recurs every 12 entries. "pr"
        // is a number when i is a multiple of 3 and a string otherwise, so parsing meets both
        // forms: i = 1 gives "419" (7919 % 500), i = 3 gives 257 (23757 % 500).
        list.push_back({{"p", providers[i % 6]},
                        {"pid", "ca-app-pub-0000000000000000/" + std::to_string(1000000000 + i)},
                        {"sid", "ca-app-pub-0000000000000000~" + std::to_string(2000000000 + i)},
                        {"tid", ""},
                        {"pr", i % 3 ? Json(std::to_string((i * 7919) % 500)) : Json((i * 7919) % 500)},
                        {"ty", types[i % 4]},
                        {"cap", "1"},
                        {"mid", i % 5},
                        {"fpe", 0},
                        {"s", 0},
                        {"f", 0},
                        {"t", "60"},
                        {"v", "11"},
                        {"we", "1"},
                        {"par", R"({"yAlign": "bottom", "size": "smart"})"}});
    }
    Json doc = {{"a", "tavrello"}, {"eu", "0"},
                {"uh", "6"},       {"h", "step_2, step_3, minigame"},
                {"tba", "60"},     {"s", {{"play", list}}}};
    return platform::storage::encode(doc);
}

// The whole path, or (`parse_only`) validating and parsing an already decoded copy, so the decoder's share
// shows apart.
void decode_validate_parse(benchmark::State& state, const std::string& text, bool parse_only) {
    platform::Config config;
    config.headless = true;
    platform::runtime().start(config);
    settings::install(settings::build(platform::Device{}, {}));
    {
        auto lib = std::make_shared<lib_ads_v2::LibAdsV2>();
        // Decoded once, before timing starts, as the master copy for the parse-only runs.
        const Json decoded = platform::storage::decode_lenient(text).value_or(Json());
        for (auto _ : state) {
            std::optional<Json> doc;
            if (parse_only) {
                // take_document is handed its document by move, so each pass needs a fresh copy;
                // the pause keeps the cost of copying out of the measure.
                state.PauseTiming();
                doc = decoded;
                state.ResumeTiming();
            } else {
                doc = platform::storage::decode_lenient(text);
            }
            // The empty check comes first, so a failed decode is never dereferenced.
            if (!doc || !lib->take_document(std::move(*doc)))
                state.SkipWithError("the document is not valid");
            lib->parse_settings();
            benchmark::DoNotOptimize(lib->road_map());
        }
        state.SetLabel(std::to_string(text.size()) + " bytes" + (parse_only ? ", decoded" : ""));
    }
    // The block above has ended, so this function's hold on the library is released before the
    // runtime is reset.
    platform::runtime().reset();
}

void BM_BuiltInPlayDocument(benchmark::State& state) {
    decode_validate_parse(state, lib_ads_settings::text(), state.range(0) == 1);
}

void BM_LargeDocument(benchmark::State& state) {
    // Static, because the benchmark function is called several times: the text is built on the
    // first call and reused by both modes.
    static const std::string text = large_document();
    decode_validate_parse(state, text, state.range(0) == 1);
}

}  // namespace

// Argument 0 times the whole path, 1 only validating and parsing.
BENCHMARK(BM_BuiltInPlayDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
