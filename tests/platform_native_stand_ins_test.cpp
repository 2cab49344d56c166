// The stand-ins of the native components: their default answers, plans and the order they serve in, the
// bridge's keys, native events on the run's clock and their trace, the plug-in's listener, and what a test
// can script beyond the file.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/native_stand_ins.hpp"
#include "platform/natives_file.hpp"
#include "support/service_fixture.hpp"

namespace native = platform::native;
using platform::Json;
using platform::runtime;

namespace {

// Gives each test a way to load a plan from JSON and to record app-wide events in the order they
// arrive. Events sent to a component's own listener do not show up in heard.
class StandInTest : public test_support::ServiceTest {
  protected:
    // Installs `document` as this run's natives file.
    void plan(const Json& document) {
        std::string path = root_ + "/natives.json";
        // The stream is a temporary, so the file is flushed and closed before the next line reads
        // it.
        std::ofstream(path) << document.dump();
        // A fatal failure leaves only this helper, not the test that called it.
        ASSERT_EQ(native::load_natives_file(path), "");
    }
    // Listens to an app-wide event, keeping each delivery with the run's time.
    void listen(const std::string& name) {
        platform::add_listener(name, [this](const Json& e) {
            // Time is read at delivery from the run's own clock, so it can be compared with the t
            // of the traced event.
            heard.push_back({runtime().now_ms(), e});
            return false;
        });
    }
    struct Heard {
        double t;
        Json event;
    };
    std::vector<Heard> heard;
};

// One call and what it answers: its return value, and what its function gets on the next frame.
struct Answered {
    Json result;
    std::optional<Json> reply;  // unset: the function was never called
    // Tells a reply made inside the call from one made on a later frame, which the value alone
    // cannot show.
    bool replied_during_call = false;
};

Answered ask(const std::string& component, const std::string& op, const Json& args, bool with_function) {
    Answered a;
    bool in_call = true;
    native::Reply reply;
    if (with_function) {
        reply = [&](const Json& v) {
            a.reply = v;
            a.replied_during_call = in_call;
        };
    }
    a.result = native::call(native::require_component(component), op, args, reply);
    in_call = false;
    // The function writes to locals of this helper, so its answer has to arrive before the return;
    // 20 ms are enough for the next frame.
    runtime().advance(20);
    return a;
}

TEST_F(StandInTest, EveryComponentIsPresentOfferingItsOperationsUnlessPlannedOtherwise) {
    // The 17 ad extensions, and besides them zorbil.nativeutils, the bridge zorbilLib and the
    // plug-in appodeal.
    EXPECT_EQ(native::stand_in_table().size(), 17u + 3u);
    int extensions = 0;
    for (const native::ComponentSpec& row : native::stand_in_table()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(native::planned(row.name), native::Planned::Unnamed);
        auto component = native::require_component(row.name);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(native::require_component(row.name), component) << "one stand-in for the run";
        // The bridge offers its entries; the others their operations.
        std::vector<std::string> expected;
        // The bridge is one component whose operations are its entries, such as Admob, with the
        // entry's own operations passed as arguments. For the others the operations of their
        // entries are offered directly.
        for (const native::EntrySpec& entry : row.entries) {
            if (row.bridge()) expected.push_back(entry.name);
            for (const native::OperationSpec& op : entry.operations)
                if (!row.bridge()) expected.push_back(op.name);
        }
        for (const std::string& op : expected) EXPECT_TRUE(native::offers(component, op)) << op;
        // Every expected name was found above, so an equal count means that no other operation is
        // offered.
        EXPECT_EQ(component->operations().size(), expected.size()) << "nothing more";
        if (row.name.starts_with("zorbil.lib_ads.")) {
            ++extensions;
            EXPECT_TRUE(native::offers(component, "SetDebugMode"));
            // The prefix zorbil.lib_ads. is 15 characters long, so zorbil.lib_ads.admob leaves
            // admob.
            EXPECT_EQ(row.entries.front().provider, row.name.substr(15));
        }
    }
    EXPECT_EQ(extensions, 17);
}

TEST_F(StandInTest, UnplannedAndEmptyPlansAnswerAsNothingIsLoaded) {
    // A null result means the call returned nothing. An unset reply means the function was not
    // called, which differs from a reply of false.
    struct Case {
        const char* component;
        const char* op;
        // A call without arguments is written Json::array(), because empty braces would make a
        // null instead of an empty list.
        Json args;
        bool with_function;
        Json result;
        std::optional<Json> reply;
    };
    // The same question is answered in two ways: vungle returns false from the call, while admob
    // returns null and gives false to the function. Loads, shows and init answer nothing at all.
    const std::vector<Case> cases = {
        {"zorbil.lib_ads.admob", "load_interstitial", {"pid", false, true, nullptr}, false, nullptr, {}},
        {"zorbil.lib_ads.admob", "is_interstitial_loaded", Json::array(), true, nullptr, false},
        {"zorbil.lib_ads.admob", "is_video_loaded", Json::array(), true, nullptr, false},
        {"zorbil.lib_ads.admob", "init", {"app", false, false}, true, nullptr, {}},
        {"zorbil.lib_ads.vungle", "is_video_loaded", {"placement"}, false, false, {}},
        {"zorbil.lib_ads.chartboost", "isLoaded", Json::array(), false, false, {}},
        {"zorbil.lib_ads.avocarrot", "is_interstitial_ready", Json::array(), false, false, {}},
        {"zorbil.lib_ads.avocarrot", "is_video_loaded", Json::array(), true, nullptr, false},
        {"zorbil.lib_ads.unityads", "is_skippable_video_loaded", {"placement"}, false, false, {}},
        {"zorbil.lib_ads.ironsource", "is_interstitial_loaded", Json::array(), false, false, {}},
        {"zorbil.nativeutils", "getStoredAdvertisingId", Json::array(), false, nullptr, {}},
        {"zorbil.nativeutils", "get_random_UUID", Json::array(), false, nullptr, {}},
        {"zorbilLib", "Packages", {"get"}, false, nullptr, {}},
        {"zorbilLib", "Admob", {"isLoaded", nullptr, nullptr, nullptr, nullptr}, true, nullptr, false},
        {"zorbilLib", "Admob", {"load_interstitial", "pid", "production"}, false, nullptr, {}},
        {"zorbilLib", "Chartboost", {"isLoaded"}, false, false, {}},
        {"zorbilLib", "Fyber", {"init", "app", "token"}, false, nullptr, {}},
        {"appodeal", "isLoaded", {"rewardedVideo"}, false, false, {}},
        {"appodeal", "show", {"interstitial"}, false, nullptr, {}},
    };
    // Run twice over the same cases, so a component without a plan and one with empty plans are
    // held to the same answers; how tells the two apart in a failure.
    auto check_all = [&](const char* how) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(how) + " " + c.component + " " + c.op + " " + c.args.dump());
            Answered a = ask(c.component, c.op, c.args, c.with_function);
            EXPECT_EQ(a.result, c.result);
            EXPECT_EQ(a.reply, c.reply);
            EXPECT_FALSE(a.replied_during_call) << "a function is answered on the next frame";
        }
    };
    check_all("unplanned");
    EXPECT_TRUE(events("native_event").empty()) << "nothing is sent unplanned";

    Json empty_plans = Json::object();
    // Builds a plan of {} for each case's operation. Bridge keys join the entry and the operation,
    // as in Admob.isLoaded, so each bridge case must have the operation's name as its first
    // argument. An empty object keeps the defaults, whereas null would withdraw the operation.
    for (const Case& c : cases) {
        bool bridge = std::string(c.component) == "zorbilLib";
        std::string key = bridge ? std::string(c.op) + "." + c.args[0].get<std::string>() : c.op;
        empty_plans[c.component][key] = Json::object();
    }
    plan(empty_plans);
    check_all("planned {}");
}

TEST_F(StandInTest, PlansServeOneACallInOrderTheLastRepeatingAndArgumentPlansComeFirst) {
    // A list serves one plan a call, a single object serves every call, and null means the
    // operation is not offered. A key with a colon applies only when the first argument is that
    // text.
    plan({{"zorbil.lib_ads.vungle",
           {{"is_video_loaded", Json::array({{{"return", true}}, {{"return", false}}, {{"return", 7}}})},
            {"is_video_loaded:placement7", {{"return", "p7"}}},
            {"is_interstitial_loaded", {{"return", nullptr}}},
            {"load_video", nullptr}}},
          {"zorbil.lib_ads.admob",
           {{"is_interstitial_loaded", {{"reply", true}}},
            {"load_interstitial", Json::array({Json::object(), {{"reply", "given"}, {"return", 1}}})}}}});
    struct Case {
        const char* component;
        const char* op;
        Json args;
        bool with_function;
        Json result;
        std::optional<Json> reply;
    };
    // The rows share the plans' positions, so their order matters. For is_video_loaded, a takes
    // true, placement7 is served by its own plan, the call without arguments takes false, and b
    // takes 7, which then repeats. Adding or moving a row shifts the answers of those after it.
    const std::vector<Case> cases = {
        {"zorbil.lib_ads.vungle", "is_video_loaded", {"a"}, false, true, {}},
        {"zorbil.lib_ads.vungle", "is_video_loaded", {"placement7"}, false, "p7", {}},  // the plain plan
                                                                                        // waits
        {"zorbil.lib_ads.vungle", "is_video_loaded", Json::array(), false, false, {}},
        {"zorbil.lib_ads.vungle", "is_video_loaded", {"b"}, false, 7, {}},
        {"zorbil.lib_ads.vungle", "is_video_loaded", {"c"}, false, 7, {}},  // the last repeats
        {"zorbil.lib_ads.vungle", "is_video_loaded", {5}, false, 7, {}},    // only a text matches a key
        {"zorbil.lib_ads.vungle", "is_video_loaded", {"placement7"}, false, "p7", {}},
        {"zorbil.lib_ads.vungle", "is_interstitial_loaded", {"p"}, false, nullptr, {}},  // return: null given
        {"zorbil.lib_ads.vungle", "load_video", {"p"}, false, nullptr, {}},              // not offered
        {"zorbil.lib_ads.admob", "is_interstitial_loaded", Json::array(), true, nullptr, true},
        {"zorbil.lib_ads.admob", "load_interstitial", {"pid"}, true, nullptr, {}},
        {"zorbil.lib_ads.admob", "load_interstitial", {"pid"}, true, 1, "given"},
        {"zorbil.lib_ads.admob", "load_interstitial", {"pid"}, false, 1, {}},  // no function: no reply
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.component) + " " + c.op + " " + c.args.dump());
        Answered a = ask(c.component, c.op, c.args, c.with_function);
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.reply, c.reply);
    }
    EXPECT_FALSE(native::offers(native::require_component("zorbil.lib_ads.vungle"), "load_video"));
    // Calling an operation that is not offered does not fail: it returns null and leaves this line
    // in the log.
    EXPECT_TRUE(logged("zorbil.lib_ads.vungle does not offer load_video"));
    EXPECT_EQ(events("native_ad").size(), cases.size()) << "a call not offered is traced too";
}

TEST_F(StandInTest, TheBridgesEntriesAnswerByOperationAndSendTheirNetworksEvents) {
    // Plans for the bridge may name an operation of an entry or the entry as a whole. Admob has
    // both, Packages only the whole, and null withdraws Fyber altogether.
    plan({{"zorbilLib",
           {{"Admob.isLoaded", {{"reply", true}}},
            {"Admob", {{"return", "any"}}},
            {"Chartboost.show",
             {{"events", {{{"after", 0}, {"event", {{"type", "interstitial"}, {"status", "opened"}}}}}}}},
            {"Packages", {{"return", "com.a;com.b;"}}},
            {"Fyber", nullptr}}}});
    listen("AdmobEvent");
    listen("ChartboostEvent");
    auto bridge = native::require_component("zorbilLib");
    EXPECT_FALSE(native::offers(bridge, "Fyber"));
    EXPECT_TRUE(native::offers(bridge, "Admob"));

    // The more exact key is used by itself: what it leaves out falls back to the operation's
    // default, not to the return value planned for Admob.
    Answered loaded = ask("zorbilLib", "Admob", {"isLoaded", nullptr, nullptr, nullptr, nullptr}, true);
    EXPECT_TRUE(loaded.result.is_null()) << "Admob.isLoaded plans no return";
    EXPECT_EQ(loaded.reply, Json(true));
    Answered video = ask("zorbilLib", "Admob", {"isVideoLoaded", nullptr, nullptr, nullptr, nullptr}, true);
    EXPECT_EQ(video.result, "any") << "the entry's plan serves its other operations";
    EXPECT_EQ(video.reply, Json(false)) << "with their own default reply";
    EXPECT_EQ(ask("zorbilLib", "Admob", {"load_interstitial", "pid", "test"}, false).result, "any");
    EXPECT_EQ(ask("zorbilLib", "Packages", {"get"}, false).result, "com.a;com.b;");
    // Only show is planned for Chartboost, so isLoaded keeps its default of false.
    EXPECT_EQ(ask("zorbilLib", "Chartboost", {"isLoaded"}, false).result, Json(false));
    EXPECT_TRUE(heard.empty());
    ask("zorbilLib", "Chartboost", {"show"}, false);

    ASSERT_EQ(heard.size(), 1u);
    // The plan gives just type and status; name and provider are filled in from the entry, so the
    // bridge's events look like those of the network itself.
    Json opened = {{"name", "ChartboostEvent"},
                   {"provider", "chartboost"},
                   {"type", "interstitial"},
                   {"status", "opened"}};
    EXPECT_EQ(heard[0].event, opened);
    auto sent = events("native_event");
    ASSERT_EQ(sent.size(), 1u);
    // The trace names the component that was called, here the bridge, while the event's provider
    // names the network.
    EXPECT_EQ(sent[0]["network"], "zorbilLib");
    EXPECT_EQ(sent[0]["event"], opened);
    auto calls = events("native_ad");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0]["network"], "zorbilLib");
    EXPECT_EQ(calls[0]["call"], "Admob");
    // A function cannot be written to the trace, so a marker stands in its place, after the other
    // arguments unless the call says otherwise.
    EXPECT_EQ(calls[0]["args"], Json::array({"isLoaded", nullptr, nullptr, nullptr, nullptr, "<function>"}));
}

TEST_F(StandInTest, EventsArriveOnTheRunsClockAppWideAndAreTracedWhole) {
    // Delays count in milliseconds from the call. The event of load_video gives none and goes out
    // during the call, as one with a delay of 0 does.
    plan({{"zorbil.lib_ads.admob",
           {{"load_interstitial",
             {{"events", {{{"after", 300}, {"event", {{"type", "interstitial"}, {"status", "loaded"}}}}}}}},
            {"show_interstitial",
             {{"events",
               {{{"after", 0}, {"event", {{"type", "interstitial"}, {"status", "opened"}}}},
                {{"after", 2000}, {"event", {{"type", "interstitial"}, {"status", "closed"}}}}}}}},
            {"load_video",
             {{"events",
               {{{"event", {{"name", "VungleEvent"}, {"provider", 5}, {"type", "rewardedVideo"}}}}}}}}}}});
    listen("AdmobEvent");
    listen("VungleEvent");
    auto admob = native::require_component("zorbil.lib_ads.admob");

    runtime().advance(100);
    // Taken right before the call, since the planned delay starts there and not at the start of
    // the run.
    double load_at = runtime().now_ms();
    native::call(admob, "load_interstitial", {"pid"});
    EXPECT_TRUE(heard.empty()) << "300 ms later, not during the call";
    runtime().advance(1000);
    double show_at = runtime().now_ms();
    native::call(admob, "show_interstitial");
    // These are the loaded event from the wait before and the opened event just sent.
    ASSERT_EQ(heard.size(), 2u) << "opened during the call";
    // Goes past the close planned at 2000 ms, so closed is heard before load_video sends its own
    // event.
    runtime().advance(2100);
    native::call(admob, "load_video", {"pid"});

    struct Expected {
        double at;
        const char* status;
    } expected[] = {{load_at + 300, "loaded"}, {show_at, "opened"}, {show_at + 2000, "closed"}};
    ASSERT_EQ(heard.size(), 4u);
    auto sent = events("native_event");
    ASSERT_EQ(sent.size(), 4u);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].status);
        // A due event goes out on the first frame at or after its time, so it may be late by less
        // than one frame but not early. The small tolerance covers rounding in the clock's sums.
        EXPECT_GE(heard[i].t, expected[i].at - 1e-6);
        EXPECT_LT(heard[i].t, expected[i].at + platform::frame_ms);
        Json whole = {{"name", "AdmobEvent"},
                      {"provider", "admob"},
                      {"type", "interstitial"},
                      {"status", expected[i].status}};
        EXPECT_EQ(heard[i].event, whole);
        // An extension is traced under its short name, without the zorbil.lib_ads. prefix.
        EXPECT_EQ(sent[i]["network"], "admob");
        EXPECT_EQ(sent[i]["event"], whole);
        EXPECT_DOUBLE_EQ(sent[i]["t"].get<double>(), heard[i].t);
    }
    // A scripted bad event goes out as written, under the network's own event name.
    Json bad = {{"name", "VungleEvent"}, {"provider", 5}, {"type", "rewardedVideo"}};
    EXPECT_EQ(heard[3].event, bad);
    EXPECT_EQ(sent[3]["event"], bad);

    // The call comes first in the trace, then the event it sent at once.
    const auto& all = platform::trace().events();
    auto show = std::find_if(all.begin(), all.end(), [](const Json& e) {
        return e["ev"] == "native_ad" && e["call"] == "show_interstitial";
    });
    // The search must have found the call before the element after it may be looked at, and that
    // element must exist too.
    ASSERT_NE(show, all.end());
    ASSERT_NE(show + 1, all.end());
    EXPECT_EQ((show + 1)->at("ev"), "native_event");
}

// Unlike the extensions, this component remembers the function given to init and sends its events
// there. One function therefore receives what later calls such as show cause.
TEST_F(StandInTest, ThePlugInSendsItsEventsToTheListenerGivenToInit) {
    plan({{"appodeal",
           {{"isLoaded:interstitial", {{"return", true}}},
            {"show",
             {{"events",
               {{{"after", 0}, {"event", {{"type", "interstitial"}, {"phase", "displayed"}}}},
                {{"after", 1000}, {"event", {{"type", "interstitial"}, {"phase", "closed"}}}}}}}}}}});
    listen("AppodealEvent");
    auto appodeal = native::require_component("appodeal");
    std::vector<Json> got;
    Json options = {{"appKey", "key"}, {"testMode", false}, {"autoCacheAds", true}};
    // The last argument is the function's place among the arguments: 0 puts it before the options,
    // as the trace shows further down.
    EXPECT_TRUE(native::call(
                    appodeal, "init", Json::array({options}), [&](const Json& e) { got.push_back(e); }, 0)
                    .is_null());
    runtime().advance(20);
    EXPECT_TRUE(got.empty()) << "init answers nothing";
    EXPECT_EQ(native::call(appodeal, "isLoaded", {"interstitial"}), Json(true));
    // The plan is for interstitial only, so a question about banner gets the default answer of
    // false.
    EXPECT_EQ(native::call(appodeal, "isLoaded", {"banner", {{"yAlign", "top"}}}), Json(false));
    native::call(appodeal, "show", {"interstitial"});
    // The displayed event, planned at 0, reached the listener during show; closed needs the full
    // second.
    ASSERT_EQ(got.size(), 1u);
    runtime().advance(1000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (Json{{"name", "AppodealEvent"},
                            {"provider", "appodeal"},
                            {"type", "interstitial"},
                            {"phase", "displayed"}}));
    EXPECT_EQ(got[1]["phase"], "closed");
    EXPECT_TRUE(heard.empty()) << "nothing goes app-wide";
    auto calls = events("native_ad");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0]["args"], Json::array({"<function>", options}));
    auto sent = events("native_event");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["network"], "appodeal");
}

TEST_F(StandInTest, TestsCanHoldEventsAndComputeAnswersFromTheArguments) {
    auto vungle = native::stand_in("zorbil.lib_ads.vungle");
    ASSERT_NE(vungle, nullptr);
    EXPECT_EQ(native::planned("zorbil.lib_ads.vungle"), native::Planned::Present);
    EXPECT_EQ(native::require_component("zorbil.lib_ads.vungle"), vungle);
    // Functions in place of fixed values are run for each call with that call's arguments, so a
    // single plan can give different answers.
    native::Plan computed;
    computed.compute_result = [](const Json& args) { return Json(args[0] == "ready"); };
    computed.compute_events = [](const Json& args) {
        // A held event ignores the clock: its delay of 0 would send it during the call, but it
        // waits for release_held.
        return std::vector<native::PlannedEvent>{
            {.after = 0,
             .event = {{"type", "rewardedVideo"}, {"status", "loaded"}, {"info", args[0]}},
             .held = true}};
    };
    ASSERT_EQ(vungle->plan("load_video", {computed}), "");
    native::Plan replying;
    replying.compute_reply = [](const Json& args) { return Json(args.size()); };
    ASSERT_EQ(native::stand_in("zorbil.lib_ads.admob")->plan("is_video_loaded", {replying}), "");
    // An unknown operation and an empty list of plans are both refused with a reason. The refusal
    // must not disturb the plan set before, which the calls below still rely on.
    EXPECT_NE(vungle->plan("fly", {computed}), "");
    EXPECT_NE(vungle->plan("load_video", {}), "");
    listen("VungleEvent");

    // The list holds one plan, which repeats, so both calls are computed from it: ready equals the
    // text compared with and later does not.
    EXPECT_EQ(native::call(vungle, "load_video", {"ready"}), Json(true));
    EXPECT_EQ(native::call(vungle, "load_video", {"later"}), Json(false));
    runtime().advance(5000);
    EXPECT_TRUE(heard.empty()) << "held until released";
    EXPECT_EQ(vungle->held(), 2);
    // Releasing sends the events at once, in the order of their calls, and returns how many there
    // were.
    EXPECT_EQ(vungle->release_held(), 2);
    EXPECT_EQ(vungle->held(), 0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].event["info"], "ready");
    EXPECT_EQ(heard[1].event["info"], "later");
    EXPECT_EQ(heard[1].event["name"], "VungleEvent");

    // Sends an event without any call. It is completed with name and provider and traced like a
    // planned one, which makes three with the two released.
    vungle->send({{"type", "interstitial"}, {"status", "noads"}});
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].event["provider"], "vungle");
    EXPECT_EQ(events("native_event").size(), 3u);

    Answered a = ask("zorbil.lib_ads.admob", "is_video_loaded", {"x", "y"}, true);
    // The computed reply counts the arguments: x and y make 2, so the function is not among them.
    EXPECT_EQ(a.reply, Json(2));
}

TEST_F(StandInTest, TheRunsPlanSaysWhichComponentsItNames) {
    // An empty object still names its component, with all its defaults, while false takes the
    // component away. One that is not mentioned is available too but reports Unnamed.
    plan({{"zorbilLib", Json::object()}, {"zorbil.lib_ads.vungle", false}});
    EXPECT_EQ(native::planned("zorbilLib"), native::Planned::Present);
    EXPECT_EQ(native::planned("zorbil.lib_ads.vungle"), native::Planned::Absent);
    EXPECT_EQ(native::planned("zorbil.lib_ads.admob"), native::Planned::Unnamed);
    EXPECT_NE(native::require_component("zorbilLib"), nullptr);
    EXPECT_EQ(native::require_component("zorbil.lib_ads.vungle"), nullptr);
    EXPECT_NE(native::require_component("zorbil.lib_ads.admob"), nullptr);
    EXPECT_EQ(native::planned("zorbil.lib_ads.admob"), native::Planned::Unnamed) << "requiring names nothing";

    // A file that does not load leaves the run as it was.
    std::string path = root_ + "/bad.json";
    // The first entry is valid and alone would remove admob; the second names an unknown
    // component. The whole file is refused, so the valid half must not take effect either.
    std::ofstream(path) << R"({"zorbil.lib_ads.admob": false, "zorbil.lib_ads.nowhere": {}})";
    EXPECT_NE(native::load_natives_file(path), "");
    EXPECT_NE(native::require_component("zorbil.lib_ads.admob"), nullptr);

    // Starts a new run within the test: the reset drops the old plan and SetUp prepares the
    // fixture again, so the component taken away before is back.
    runtime().reset();
    SetUp();
    EXPECT_EQ(native::planned("zorbilLib"), native::Planned::Unnamed) << "a plan lasts for its run";
    EXPECT_NE(native::require_component("zorbil.lib_ads.vungle"), nullptr);
}

}  // namespace
