#include "support/network_fixture.hpp"

#include <algorithm>

#include "app/settings.hpp"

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
    ADD_FAILURE() << "no contract operation " << op;
}

std::vector<EventCase> standard_cases(const std::vector<std::string>& types) {
    auto has = [&](const char* t) { return std::find(types.begin(), types.end(), t) != types.end(); };
    auto ev = [](const char* type, const char* status) {
        return Json{{"type", type}, {"status", status}, {"info", "why"}};
    };
    std::vector<EventCase> out;
    if (has("interstitial")) {
        out.insert(out.end(), {
                                  {ev("interstitial", "loaded"), "interstitial_event", "preload", true, false,
                                   "interstitial_loaded"},
                                  {ev("interstitial", "noads"), "interstitial_event", "preload", false, true,
                                   "interstitial_noads"},
                                  {ev("interstitial", "opened"), "interstitial_event", "displayed", nullptr,
                                   false, "interstitial_displayed"},
                                  {ev("interstitial", "closed"), "interstitial_event", "closed", nullptr,
                                   false, "interstitial_closed"},
                                  {ev("interstitial", "clicked"), nullptr, nullptr, nullptr, false,
                                   "interstitial_clicked"},
                              });
    }
    if (has("banner")) {
        out.insert(out.end(),
                   {
                       {ev("banner", "loaded"), "banner_event", "show", true, false, "banner_loaded"},
                       {ev("banner", "noads"), "banner_event", "show", false, false, "banner_noads"},
                       {ev("banner", "clicked"), nullptr, nullptr, nullptr, false, "banner_clicked"},
                   });
    }
    if (has("rewardedVideo")) {
        out.insert(
            out.end(),
            {
                {ev("rewardedVideo", "loaded"), "video_event", "preload", true, false, "rewarded_loaded"},
                {ev("rewardedVideo", "noads"), "video_event", "preload", false, false, "rewarded_noads"},
                {ev("rewardedVideo", "show_video_started"), "video_event", "displayed", nullptr, false,
                 "rewarded_displayed"},
                {ev("rewardedVideo", "show_video_finished"), "video_event", "playback_ended", true, false,
                 "rewarded_finished"},
                {ev("rewardedVideo", "show_video_error"), "video_event", "playback_ended", false, false,
                 "rewarded_error"},
                {ev("rewardedVideo", "show_video_aborted"), "video_event", "playback_ended", false, false,
                 "rewarded_aborted"},
                {ev("rewardedVideo", "clicked"), nullptr, nullptr, nullptr, false, "rewarded_clicked"},
            });
    }
    return out;
}

std::vector<EventCase> foreign_cases(const std::string& network) {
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
    clear();
}

std::vector<Json> NetworkTest::calls() const {
    return calls_since(mark_, network_);
}

std::vector<Json> NetworkTest::all_calls() const {
    std::vector<Json> out;
    const std::vector<Json>& trace = h->trace();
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
        clear();
        stand_in->send(c.event);
        std::vector<Json> got = answers();
        if (!c.answer) {
            EXPECT_EQ(got, std::vector<Json>{});
        } else if (got.size() != 1) {
            ADD_FAILURE() << "expected one answer, got " << got.size();
        } else {
            const Json& a = got[0];
            EXPECT_EQ(a.value("name", Json()), c.answer);
            EXPECT_EQ(a.value("provider", Json()), network_);
            EXPECT_EQ(a.value("action", Json()), c.action);
            EXPECT_EQ(a.value("success", Json()), c.success);
            EXPECT_EQ(a.contains("info"), c.info);
            if (c.info) {
                EXPECT_EQ(a["info"], c.event.value("info", Json()));
            }
            ASSERT_TRUE(a.contains("_event"));
            EXPECT_EQ(a["_event"].value("type", Json()), c.event.value("type", Json()));
            EXPECT_EQ(a["_event"].value("status", Json()), c.event.value("status", Json()));
        }
        EXPECT_EQ(actions(),
                  c.analytics ? std::vector<std::string>{c.analytics} : std::vector<std::string>{});
    }
}

void NetworkTest::expect_operations(const std::vector<OpCase>& cases) {
    for (const OpCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.op + " " + c.arg.dump());
        auto adapter = make_adapter();
        if (!adapter) return;
        clear();
        run(*adapter, c.op, c.arg);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(actions(), c.actions);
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
