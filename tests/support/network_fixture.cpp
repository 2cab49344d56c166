#include "support/network_fixture.hpp"

#include <algorithm>

#include "app/settings.hpp"
#include "support/native_cases.hpp"

namespace network_fixture {

void run(lib_ads_adapter::Adapter& adapter, const std::string& op, const Json& arg) {
    using A = lib_ads_adapter::Adapter;
    static const std::vector<std::pair<const char*, void (A::*)(const Json&)>> kOps = {
        {"init", &A::init},
        {"load_interstitial", &A::load_interstitial},
        {"show_interstitial", &A::show_interstitial},
        {"load_video", &A::load_video},
        {"show_video", &A::show_video},
        {"load_rewarded_video", &A::load_rewarded_video},
        {"show_rewarded_video", &A::show_rewarded_video},
        {"load_banner", &A::load_banner},
        {"hide_banner", &A::hide_banner},
        {"destroy_banner", &A::destroy_banner},
        {"onSystemEvent", &A::onSystemEvent},
    };
    // Kept apart because the table below holds only void members taking a Json; anything this call
    // returns is dropped.
    if (op == "is_rewarded_video_ready") {
        adapter.is_rewarded_video_ready(arg);
        return;
    }
    for (auto& [name, fn] : kOps) {
        if (op == name) {
            (adapter.*fn)(arg);
            return;
        }
    }
    // A misspelt name in a case table fails the test here, where it would otherwise pass as an
    // operation without effects.
    ADD_FAILURE() << "no contract operation " << op;
}

std::vector<EventCase> standard_cases(const std::vector<std::string>& types) {
    std::vector<EventCase> out;
    for (const native_cases::Row& r : native_cases::standard_rows())
        if (std::find(types.begin(), types.end(), r.type) != types.end())
            out.push_back({Json{{"type", r.type}, {"status", r.status}, {"info", "why"}}, r.answer, r.action,
                           r.success, r.info, r.analytics});
    return out;
}

std::vector<EventCase> foreign_cases(const std::string& network) {
    // The null answer, action and analytics of such a case stand for silence.
    auto none = [](Json event) {
        return EventCase{std::move(event), nullptr, nullptr, nullptr, false, nullptr};
    };
    return {
        none({{"provider", "admob"}, {"type", "interstitial"}, {"status", "loaded"}}),
        none({{"provider", ""}, {"type", "interstitial"}, {"status", "loaded"}}),
        none({{"name", "AdmobEvent"}, {"type", "interstitial"}, {"status", "loaded"}}),
        none({{"provider", nullptr}, {"type", "rewardedVideo"}, {"status", "loaded"}}),
        none({{"status", "loaded"}}),
        none({{"type", "interstitial"}}),
        none({{"type", 1}, {"status", "loaded"}}),
        none({{"type", "interstitial"}, {"status", {"loaded"}}}),
        none({{"type", "interstitial"}, {"status", "failed"}}),
        none({{"type", "interstitial"}, {"status", "displayed_elsewhere"}}),
        none({{"type", "rewardedVideo"}, {"status", "reward"}}),
        none({{"type", "rewardedVideo"}, {"status", "left_app"}}),
        none({{"type", "panelView"}, {"status", "loaded"}}),
        none({{"type", "init"}, {"status", "failure"}}),
        none(Json::array({"interstitial", "loaded"})),
        none("loaded " + network),
    };
}

NetworkTest::NetworkTest(std::string network, std::vector<std::string> args) : network_(std::move(network)) {
    restart(std::move(args));
}

void NetworkTest::restart(std::vector<std::string> args) {
    start(std::move(args));
    // The mark moves only after start(), so what start-up traced is not counted in the first
    // check.
    clear();
}

std::vector<Json> NetworkTest::calls() const {
    return calls_since(mark_, network_);
}

std::vector<Json> NetworkTest::all_calls() const {
    std::vector<Json> out;
    const std::vector<Json>& trace = h->trace();
    // Starts at the mark like calls(), but puts the network's name first, so a test can see that
    // no other network was called.
    for (size_t i = mark_; i < trace.size(); ++i)
        if (trace[i]["ev"] == "native_ad")
            out.push_back(Json{trace[i]["network"], trace[i]["call"], trace[i]["args"]});
    return out;
}

std::vector<Json> NetworkTest::answers() const {
    return answers_since(mark_);
}

std::vector<std::string> NetworkTest::actions() const {
    return analytics_since(mark_, "ads_" + network_);
}

std::unique_ptr<lib_ads_adapter::Adapter> NetworkTest::make_adapter() {
    lib_ads_adapter::Factory make = lib_ads_adapter::factory_of(network_);
    if (!make) {
        // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a
        // value; callers must check for null.
        ADD_FAILURE() << "no adapter for " << network_;
        return nullptr;
    }
    return make(context());
}

std::shared_ptr<platform::native::StandIn> NetworkTest::extension() {
    return platform::native::stand_in("zorbil.lib_ads." + network_);
}

void NetworkTest::expect_events(const std::vector<EventCase>& cases) {
    auto stand_in = extension();
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.event.dump());
        // Marking before each send keeps one event's answers out of the next event's check.
        clear();
        stand_in->send(c.event);
        expect_answer(c, network_, answers(), actions());
    }
}

void NetworkTest::expect_operations(const std::vector<OpCase>& cases) {
    for (const OpCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.op + " " + c.arg.dump());
        auto adapter = make_adapter();
        if (!adapter) return;
        // The mark is set after the adapter is made, so calls made while building it are not
        // charged to the operation. The adapter lives until the end of the pass, past both checks.
        clear();
        run(*adapter, c.op, c.arg);
        expect_effects(mark_, network_, "ads_" + network_, c.calls, c.actions);
        EXPECT_EQ(answers(), std::vector<Json>{});
    }
}

void NetworkTest::clear() {
    mark_ = mark();
}

Json NetworkTest::settings_value(const std::string& key, const Json& fallback) {
    return settings::zorbil_settings().value(key, fallback);
}

}  // namespace network_fixture
