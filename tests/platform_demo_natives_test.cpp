// The shipped demo plan, assets/natives/demo.json: every network's loads answer its loaded status a second
// later, its readiness queries say ready, and its shows open at once with its own start word and close 3 s
// later with its own end word, for every extension, the plug-in and the bridge's entries; it loads strictly
// and the game runs with it on every target.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/internal/native_views.hpp"
#include "platform/native_stand_ins.hpp"
#include "platform/natives_file.hpp"
#include "support/run_program.hpp"
#include "support/service_fixture.hpp"
#include "support/temp_dir.hpp"

namespace {

using platform::Json;
using platform::runtime;
namespace native = platform::native;
namespace views = platform::native_views;

const std::string kDemo = TAVRELLO_SOURCE_DIR "/assets/natives/demo.json";

Json read_demo() {
    std::ifstream in(kDemo);
    return Json::parse(in);
}

// One entry with a full-screen ad is enough to count the component as an ad network; a component
// without any is left out of the demo.
bool has_ads(const native::ComponentSpec& row) {
    for (const native::EntrySpec& e : row.entries)
        if (!e.views.full_screen.empty()) return true;
    return false;
}

// Compares the text, not the pointers, since word is a std::string.
bool among(const std::vector<const char*>& words, const std::string& word) {
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

// Loads the demo after the base set-up, as a plan belongs to the run that set-up prepares. The
// loader returns an empty string on success and a reason otherwise; a failed assertion here keeps
// the test body from running.
class DemoNatives : public test_support::ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        ASSERT_EQ(native::load_natives_file(kDemo), "");
    }
};

TEST_F(DemoNatives, LoadsStrictlyAndPlansEveryComponentThatShowsAds) {
    Json demo = read_demo();
    int planned = 0;
    for (const native::ComponentSpec& row : native::stand_in_table()) {
        SCOPED_TRACE(row.name);
        // Checked both ways: a network missing from the demo fails, and so does a planned
        // component that shows no ads.
        EXPECT_EQ(demo.contains(row.name), has_ads(row));
        if (!has_ads(row)) continue;
        ++planned;
        EXPECT_EQ(native::planned(row.name), native::Planned::Present);
    }
    EXPECT_EQ(planned, 17 + 2) << "the extensions, the plug-in and the bridge";
    // Catches a name in the demo that the table does not have, which the loop over the table would
    // pass by.
    EXPECT_EQ(demo.size(), static_cast<size_t>(planned));
}

TEST_F(DemoNatives, EveryReadinessQueryOfANetworkSaysReady) {
    int asked = 0;
    for (const native::ComponentSpec& row : native::stand_in_table()) {
        if (!has_ads(row)) continue;
        auto component = native::require_component(row.name);
        for (const native::EntrySpec& entry : row.entries) {
            for (const native::OperationSpec& op : entry.operations) {
                // Readiness queries are recognised by their default answer: False is returned by
                // the call itself, FalseLater goes to the function given. Other operations are
                // skipped.
                if (op.answer != native::Answer::False && op.answer != native::Answer::FalseLater) continue;
                SCOPED_TRACE(row.name + " " + entry.name + " " + op.name);
                ++asked;
                std::optional<Json> reply;
                auto keep = [&](const Json& v) { reply = v; };
                // The bridge is called by entry name with the operation as its first argument;
                // other components are called by the operation itself.
                Json result = row.bridge() ? native::call(component, entry.name, {op.name}, keep)
                                           : native::call(component, op.name, Json::array(), keep);
                // Functions are answered on a later frame, so the clock has to move before reply
                // is looked at.
                runtime().advance(20);
                if (op.answer == native::Answer::False) {
                    EXPECT_EQ(result, Json(true));
                } else {
                    EXPECT_EQ(reply, Json(true));
                }
            }
        }
    }
    // Guards against a filter that matches nothing, with which the loop would pass without asking
    // anything.
    EXPECT_GE(asked, 20);
}

// One planned operation of the demo, called as its key names it.
struct Planned {
    const native::ComponentSpec* row;
    const native::EntrySpec* entry;
    std::string key;
};

// Turns a plan's key back into a call. On the bridge, Admob.isLoaded calls Admob with isLoaded as
// its argument. Elsewhere isLoaded:interstitial calls isLoaded with interstitial, and a key
// without a colon is called with no arguments.
Json call_planned(const Planned& p) {
    auto component = native::require_component(p.row->name);
    if (p.row->bridge()) {
        std::string op = p.key.substr(p.key.find('.') + 1);
        return native::call(component, p.entry->name, {op});
    }
    auto colon = p.key.find(':');
    if (colon == std::string::npos) return native::call(component, p.key);
    return native::call(component, p.key.substr(0, colon), {p.key.substr(colon + 1)});
}

// Calls the demo's keys one after another on a single clock and sorts the events each call causes
// by their status word. What opened or loaded is gathered in sets and compared with the table at
// the end, so a kind of ad that no key opens is noticed as well.
TEST_F(DemoNatives, EveryShowOpensAtOnceAndClosesThreeSecondsLaterAndEveryLoadAnswersASecondLater) {
    Json demo = read_demo();
    std::set<std::string> opened, expected_open, banners, expected_banners;
    for (const native::ComponentSpec& row : native::stand_in_table()) {
        if (!demo.contains(row.name)) continue;
        for (const native::EntrySpec& entry : row.entries) {
            for (const native::FullScreenAd& ad : entry.views.full_screen)
                expected_open.insert(row.name + " " + entry.name + " " + ad.type);
            if (entry.views.banner.load && !entry.views.banner.at_once)
                expected_banners.insert(row.name + " " + entry.name);
        }
        for (auto& [key, plan] : demo[row.name].items()) {
            // Bridge keys carry their entry's name before the dot; the other components' entry is
            // looked up by an empty name.
            std::string entry_name = row.bridge() ? key.substr(0, key.find('.')) : "";
            Planned p{&row, row.entry(entry_name), key};
            ASSERT_NE(p.entry, nullptr) << key;
            if (p.entry->views.full_screen.empty()) continue;  // the bridge's package list
            SCOPED_TRACE(row.name + " " + key);
            const native::AdViews& seen = p.entry->views;

            // Marks taken before the call: only events past this index, and banners beyond this
            // count, belong to the key being tried.
            size_t traced = platform::trace().events().size();
            size_t banners_before = views::banners().size();
            double t0 = runtime().now_ms();
            call_planned(p);
            // Read before the clock moves, so only an ad opened during the call itself counts as
            // open.
            bool opens = !views::full_screen().empty();
            // 2900 ms and then 200 more put one look on each side of the close at 3000. The second
            // step also leaves the screen empty for the next key.
            runtime().advance(2900);
            EXPECT_EQ(!views::full_screen().empty(), opens) << "open until its end word";
            runtime().advance(200);
            EXPECT_TRUE(views::full_screen().empty()) << "closed 3 s after the show";

            bool answered = false;
            const auto& all = platform::trace().events();
            for (size_t i = traced; i < all.size(); ++i) {
                if (all[i]["ev"] != "native_event") continue;
                const Json& event = all[i]["event"];
                double after = all[i]["t"].get<double>() - t0;
                // seen.status is the name of the field that holds the network's status word, which
                // differs between networks; an event without it reads as an empty word.
                std::string type = event.value("type", ""), status = event.value(seen.status, "");
                answered = true;
                bool start = false, end = false;
                // The same word may mean different things for different ad types, so only ads of
                // the event's own type are consulted.
                for (const native::FullScreenAd& ad : seen.full_screen) {
                    if (type != ad.type) continue;
                    if (among(ad.start, status)) {
                        start = true;
                        opened.insert(row.name + " " + entry_name + " " + type);
                    }
                    end |= among(ad.end, status);
                }
                // The order matters: start and end words are settled first, so the general load
                // words are only tried on what is left.
                if (start) {
                    EXPECT_EQ(after, 0) << "opens during the show call";
                } else if (end) {
                    // A timed event goes out on a frame, so it may be off by up to one frame from
                    // the planned time.
                    EXPECT_NEAR(after, 3000, platform::frame_ms) << status;
                } else if (status == "loaded" || status == "success") {
                    EXPECT_NEAR(after, 1000, platform::frame_ms) << "about a second after the load";
                } else {
                    EXPECT_LT(after, 3000) << "only a rewarded video's reward comes between: " << status;
                }
                // Earlier banners may still be on screen, so a new one shows as growth in the
                // count. The loaded word alone is not enough.
                if (type == "banner" && status == seen.banner.loaded &&
                    views::banners().size() > banners_before)
                    banners.insert(row.name + " " + entry_name);
            }
            // A key that causes no event must at least plan a return value or a reply, or the demo
            // would hold an entry without effect.
            EXPECT_TRUE(answered || plan.contains("return") || plan.contains("reply")) << "plans an answer";
        }
    }
    // Lists what is expected but not seen, so a failure prints the names. std::set_difference
    // needs sorted input, which std::set provides.
    auto missing = [](const std::set<std::string>& expected, const std::set<std::string>& got) {
        std::vector<std::string> out;
        std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(),
                            std::back_inserter(out));
        return out;
    };
    EXPECT_EQ(missing(expected_open, opened), std::vector<std::string>{})
        << "every kind of full-screen ad of every network opens in the demo";
    // With nothing missing, equal sizes also rule out an ad that opened without being in the
    // table.
    EXPECT_EQ(opened.size(), expected_open.size());
    EXPECT_EQ(missing(expected_banners, banners), std::vector<std::string>{})
        << "every network's banner loads and shows";
    EXPECT_EQ(banners.size(), expected_banners.size());
}

TEST(DemoNativesProgram, TheGameRunsWithTheDemoOnEveryTargetWithoutAnError) {
    for (const char* target : {"play", "amazon", "itunes", "windows"}) {
        SCOPED_TRACE(target);
        harness::TempDir dir("tavrello-demo-natives");
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before the program starts.
        std::ofstream(dir / "look.script") << "wait 3000\n"
                                              "screenshot title.png\n"
                                              "tap_image menu/button_start.png\n"
                                              "wait 4000\n"
                                              "screenshot workshop.png\n";
        // The relative names are resolved in this target's own temporary directory, so no target
        // sees the documents or trace of another.
        harness::Outcome run = harness::run_program(
            {"--headless", "--documents", "docs", "--natives", kDemo, "--set",
             std::string("targetPlatform=") + target, "--script", "look.script", "--trace", "trace.jsonl"},
            {.dir = dir.path()});
        EXPECT_EQ(run.status, 0) << run.output;
        std::ifstream in(dir / "trace.jsonl");
        int calls = 0;
        for (std::string line; std::getline(in, line);) {
            Json e = Json::parse(line);
            EXPECT_NE(e["ev"], "error") << line;
            EXPECT_NE(e["ev"], "script_error") << line;
            // Adds 1 for each traced native call. Without any, a run free of errors would say
            // nothing about the demo.
            calls += e["ev"] == "native_ad";
        }
        EXPECT_GT(calls, 0) << "the ad library reached its natives";
    }
}

}  // namespace
