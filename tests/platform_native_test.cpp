// Alerts answered and cancelled, outside links, the permission stand-in, device facts, the analytics
// stand-ins and the host of native components.
#include <gtest/gtest.h>

#include <set>

#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/native_alerts.hpp"
#include "platform/native_analytics.hpp"
#include "platform/native_components.hpp"
#include "platform/native_device.hpp"
#include "support/service_fixture.hpp"

namespace native = platform::native;
using platform::Json;
using platform::runtime;

namespace {

// Drives the native layer through its public calls and checks two records of what happened: the
// values or callbacks a call hands back, and the entries that events(name) picks out of the run's
// trace. Time moves when a test calls runtime().advance, so "not yet" and "on the next frame" are
// checked by looking before and after that call. Alerts go through open(), whose callback collects
// answers in the fixture. Tests that index into a list assert its size first, because a failed
// ASSERT stops the test before a bad index is used.
class NativeTest : public test_support::ServiceTest {
  protected:
    // Returns the alert's handle, which the tests compare with AlertAnswer::id. The message is
    // built from the title, so "Confirm" carries "message of Confirm" in the trace.
    int open(const std::string& title, std::vector<std::string> buttons) {
        return native::show_alert(title, "message of " + title, buttons,
                                  [this](const native::AlertAnswer& a) { answers.push_back(a); });
    }
    // Filled in the order alerts are answered, which can differ from the order they were opened.
    std::vector<native::AlertAnswer> answers;
};

TEST_F(NativeTest, AlertsAreAnsweredOldestFirstAndCancelledByHandle) {
    // With nothing open, asking, answering and cancelling report false and leave no answer behind.
    EXPECT_FALSE(native::alert_open());
    EXPECT_FALSE(native::answer_alert(1));
    EXPECT_FALSE(native::cancel_alert());
    int confirm = open("Confirm", {"No", "Yes"});
    int notice = open("Notice", {"Close message", "See details"});
    int error = open("Error", {"OK"});
    EXPECT_EQ(native::open_alerts().size(), 3u);
    runtime().advance(1000);
    EXPECT_TRUE(answers.empty()) << "an alert waits for its answer";

    // Button numbers start at 1 and are checked against the oldest alert, here Confirm with its
    // two buttons. Both 3 and 0 are refused without using the alert up, so the answer 2 after them
    // still reaches Confirm and means "Yes".
    EXPECT_FALSE(native::answer_alert(3)) << "the oldest has two buttons";
    EXPECT_FALSE(native::answer_alert(0));
    EXPECT_TRUE(native::answer_alert(2));
    // A handle reaches past the older Notice, so Error is answered before it. The resulting order
    // is Confirm, Error, Notice, and the checks on answers rely on it.
    EXPECT_TRUE(native::cancel_alert(error));
    EXPECT_FALSE(native::cancel_alert(error)) << "answered once";
    EXPECT_TRUE(native::alert_open());
    // Without a handle the call takes the alert that is left, Notice.
    EXPECT_TRUE(native::cancel_alert());
    EXPECT_FALSE(native::alert_open());

    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].id, confirm);
    EXPECT_EQ(answers[0].index, 2);
    EXPECT_FALSE(answers[0].cancelled);
    EXPECT_EQ(answers[1].id, error);
    EXPECT_TRUE(answers[1].cancelled);
    EXPECT_EQ(answers[2].id, notice);
    EXPECT_TRUE(answers[2].cancelled);

    auto shown = events("alert");
    ASSERT_EQ(shown.size(), 3u);
    // The time is copied from the event itself, so it cannot cause a mismatch. The rest is
    // compared as one whole object: a missing, renamed or additional key fails here.
    EXPECT_EQ(shown[0], (Json{{"t", shown[0]["t"]},
                              {"ev", "alert"},
                              {"id", confirm},
                              {"title", "Confirm"},
                              {"message", "message of Confirm"},
                              {"buttons", {"No", "Yes"}}}));
    auto answered = events("alert_answer");
    ASSERT_EQ(answered.size(), 3u);
    // The trace puts both outcomes in one field: a number for a pressed button, the word
    // "cancelled" otherwise. AlertAnswer has a separate flag for that.
    EXPECT_EQ(answered[0]["index"], 2);
    EXPECT_EQ(answered[1]["id"], error);
    EXPECT_EQ(answered[1]["index"], "cancelled");
}

TEST_F(NativeTest, TheDrawnDialogTakesEveryTouchAndItsButtonsAnswer) {
    namespace display = platform::display;
    int below = 0;
    // Centred on 160, 240 and 320 by 480 in size, it spans 0 to 320 and 0 to 480, so the taps at
    // (5, 5) land on it unless something above takes them.
    auto backdrop = display::newRect(display::stage(), 160, 240, 320, 480);
    // The comma expression adds 1 for a "began" and then returns true. An "ended" adds 0, so one
    // tap counts once.
    backdrop->addTouchListener(
        [&](const platform::TouchEvent& e) { return below += e.phase == "began", true; });
    native::set_alert_dialogs(true);
    int id = open("Confirm", {"No", "Yes"});
    // The buttons are recognised by their looks: a rectangle with a touch listener and a corner
    // radius of 6. The kind is tested first, which makes the cast to Rect valid. A change to the
    // dialog's corner radius has to be repeated here, or the search finds nothing.
    auto buttons = display::find_all(display::stage(), [](const platform::DisplayObject& o) {
        return o.kind == platform::DisplayObject::Kind::Rect && o.has_touch_listeners() &&
               static_cast<const platform::Rect&>(o).cornerRadius == 6;
    });
    ASSERT_EQ(buttons.size(), 2u);
    auto tap = [](double x, double y) {
        platform::input::inject_touch("began", x, y);
        platform::input::inject_touch("ended", x, y);
    };
    tap(5, 5);
    EXPECT_EQ(below, 0) << "the dialog swallows touches beside it";
    EXPECT_TRUE(answers.empty());
    // The tap goes to the middle of the second button's bounds, so the test does not depend on
    // where the dialog places it. The second button found is the right-hand one, "Yes", hence
    // index 2.
    auto yes = buttons[1]->contentBounds();
    EXPECT_GT(yes.xMin, buttons[0]->contentBounds().xMax) << "two buttons side by side";
    tap((yes.xMin + yes.xMax) / 2, (yes.yMin + yes.yMax) / 2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, id);
    EXPECT_EQ(answers[0].index, 2);
    EXPECT_FALSE(native::alert_open());
    // The same point as the first tap now reaches the backdrop. That shows the earlier count of 0
    // was the dialog's doing and not a tap that missed.
    tap(5, 5);
    EXPECT_EQ(below, 1) << "the dialog is gone";
}

TEST_F(NativeTest, OnlyWebAndStoreAddressesGoOutsideAndEveryRequestIsTraced) {
    struct Case {
        const char* url;
        bool goes_out;
    } cases[] = {
        {"https://www.example.com/privacy-policy.shtml", true},
        {"http://example.com", true},
        {"market://details?id=com.zorbil.tavrello", true},
        {"zune:navigate?appid=1", true},
        {"itms-apps://itunes.apple.com/app/id1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a b", false},
        {"--help https://example.com", false},
        {"https:example.com", false},
        {"https://", false},
        {"", false},
    };
    // EXPECT_EQ evaluates the call once, so a row leaves one trace entry.
    for (auto& c : cases) EXPECT_EQ(native::open_url(c.url), c.goes_out) << c.url;
    auto opened = events("open_url");
    // Refused addresses are traced as well, in call order, so entry i belongs to row i.
    ASSERT_EQ(opened.size(), std::size(cases));
    for (size_t i = 0; i < opened.size(); ++i) EXPECT_EQ(opened[i]["url"], cases[i].url);
}

TEST_F(NativeTest, ThePermissionStandInGrantsOnTheNextFrame) {
    std::vector<std::string> granted;
    // Kept apart from the list, because an empty list alone could not tell "no answer yet" from
    // "nothing granted".
    bool answered = false;
    native::request_permission({"android.permission.WRITE_EXTERNAL_STORAGE", "Critical", "Storage", "Why",
                                "Settings", "Open settings"},
                               [&](const std::vector<std::string>& g) {
                                   granted = g;
                                   answered = true;
                               });
    // The answer must not arrive inside the request call; advancing by 20 is enough to reach the
    // frame that brings it.
    EXPECT_FALSE(answered);
    runtime().advance(20);
    EXPECT_TRUE(answered);
    EXPECT_EQ(granted, std::vector<std::string>{"android.permission.WRITE_EXTERNAL_STORAGE"});
    // The grant is remembered after the callback, not just reported through it.
    EXPECT_EQ(native::granted_permissions(), granted);
    auto calls = events("permission");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]["call"], "request");
    EXPECT_EQ(calls[1]["call"], "granted");
}

TEST_F(NativeTest, DeviceFactsFollowTheRunsDeviceAndTheAppsFacts) {
    native::AppFacts app;
    app.app_version = "2.3";
    app.bundle_id = "com.example.cookies";
    native::set_app_facts(app);
    auto values = native::info_values();
    ASSERT_EQ(values.size(), 26u);
    // A map keeps one entry per name, so a repeated name would make it smaller than the 26 values
    // it was built from.
    std::map<std::string, Json> by_name(values.begin(), values.end());
    EXPECT_EQ(by_name.size(), 26u) << "names are distinct";
    EXPECT_EQ(by_name["platformName"], "Android");
    EXPECT_EQ(by_name["environment"], "device");
    EXPECT_EQ(by_name["platformVersion"], "11");
    EXPECT_EQ(by_name["appVersionString"], "2.3");
    EXPECT_EQ(by_name["androidAppPackageName"], "com.example.cookies");
    EXPECT_EQ(by_name["androidDisplayDensityName"], "xhdpi");
    EXPECT_DOUBLE_EQ(by_name["androidDisplayWidthInInches"].get<double>(), 2.0);
    // A value that belongs to the other platform reads as null. After the switch to iPhone OS
    // below, the two platforms' values trade places.
    EXPECT_TRUE(by_name["iosIdentifierForVendor"].is_null());

    // Works on a copy of the running configuration; the edits reach device_info() through the
    // start call below.
    platform::Config config = runtime().config();
    // apply_device_fact takes "name=value" and returns an error text, empty on success. The comma
    // in "iPad1,1" belongs to the value.
    for (const char* fact :
         {"platform=iPhone OS", "environment=simulator", "model=iPad1,1", "screen=768x1024"})
        ASSERT_EQ(platform::apply_device_fact(config.device, fact), "");
    runtime().start(config);
    native::DeviceInfo info = native::device_info();
    EXPECT_EQ(info.platform_name, "iPhone OS");
    EXPECT_EQ(info.environment, "simulator");
    EXPECT_EQ(info.model, "iPad1,1");
    EXPECT_EQ(info.screen_width, 768);
    // The app's facts were set before the restart and are still there, while the device's facts
    // come from the new configuration.
    EXPECT_EQ(info.app.bundle_id, "com.example.cookies");
    values = native::info_values();
    by_name = {values.begin(), values.end()};
    EXPECT_TRUE(by_name["androidAppPackageName"].is_null());
    // A UUID in its text form has 32 hexadecimal digits and 4 hyphens, 36 characters together.
    EXPECT_EQ(by_name["iosIdentifierForVendor"].get<std::string>().size(), 36u);
}

TEST_F(NativeTest, AnalyticsStandInsRecordEachCallWithItsExactArguments) {
    namespace analytics = platform::analytics;
    // These calls and the rows of expected are matched by position, so a call added here needs its
    // row at the same place.
    analytics::google::init("Tavrello", "UA-1-2");
    analytics::google::logEvent("menu", "tap", "nil");
    analytics::firebase::setDebugMode(true);
    analytics::firebase::logEvent("menu", {{"tap", "not_set"}, {"n", 3}});
    analytics::firebase::logError("boom at line 3");
    // The second argument must show up in the trace as "(secret)": the key itself is kept out, but
    // its place in the list stays.
    analytics::gameanalytics::init("game-key", "secret-key", "1.0");
    struct Expected {
        const char* service;
        const char* call;
        Json args;
    } expected[] = {
        {"googleAnalytics", "init", {"Tavrello", "UA-1-2"}},
        {"googleAnalytics", "logEvent", {"menu", "tap", "nil"}},
        {"firebaseAnalytics", "setDebugMode", {true}},
        {"firebaseAnalytics", "logEvent", Json::array({"menu", {{"tap", "not_set"}, {"n", 3}}})},
        {"firebaseAnalytics", "logError", {"boom at line 3"}},
        {"gameanalytics", "init", {"game-key", "(secret)", "1.0"}},
    };
    auto calls = events("analytics");
    ASSERT_EQ(calls.size(), std::size(expected));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i]["service"], expected[i].service);
        EXPECT_EQ(calls[i]["call"], expected[i].call);
        EXPECT_EQ(calls[i]["args"], expected[i].args) << expected[i].call;
    }
}

TEST_F(NativeTest, TheHostOffersPresentComponentsAndTracesEveryCall) {
    EXPECT_EQ(native::require_component("zorbil.lib_ads.nowhere"), nullptr) << "the host stands in for none";
    // Withdrawn first, so the checks on an absent component do not depend on whether this one was
    // provided before.
    native::withdraw("zorbil.lib_ads.admob");
    EXPECT_EQ(native::require_component("zorbil.lib_ads.admob"), nullptr);
    // A null component is accepted by both calls, so callers can pass on what require_component
    // returned without testing it.
    EXPECT_FALSE(native::offers(nullptr, "init"));
    EXPECT_TRUE(native::call(nullptr, "init").is_null());
    EXPECT_TRUE(events("native_ad").empty()) << "an absent component answers nothing";

    for (auto [name, network] : {std::pair{"zorbil.lib_ads.admob", "admob"},
                                 {"zorbil.nativeutils", "nativeutils"},
                                 {"zorbilLib", "zorbilLib"},
                                 {"appodeal", "appodeal"}})
        EXPECT_EQ(native::network_of(name), network);

    auto admob = native::provide("zorbil.lib_ads.admob");
    EXPECT_EQ(native::require_component("zorbil.lib_ads.admob"), admob);
    // Hands its result to the reply and returns null. The result is true for exactly one argument,
    // which also shows that the reply function is not counted among args.
    admob->define("is_interstitial_loaded", [](const Json& args, const native::Reply& reply) {
        reply(args.size() == 1);
        return Json(nullptr);
    });
    std::vector<Json> events_seen;
    platform::add_listener("AdmobEvent", [&](const Json& e) {
        events_seen.push_back(e);
        return false;
    });
    // Defines the operation and the event it sends. By default the event is sent during the call;
    // the false passed for show_interstitial below puts it off to the next frame.
    native::answer_with_event(admob, "load_interstitial",
                              {{"name", "AdmobEvent"}, {"type", "interstitial"}, {"status", "loaded"}});
    native::answer_with_event(admob, "show_interstitial",
                              {{"name", "AdmobEvent"}, {"type", "interstitial"}, {"status", "opened"}},
                              false);

    EXPECT_TRUE(native::offers(admob, "load_interstitial"));
    EXPECT_FALSE(native::offers(admob, "set_test_devices"));
    native::call(admob, "load_interstitial", Json::array({"pid", nullptr, 1, ""}));
    ASSERT_EQ(events_seen.size(), 1u) << "answered during the call";
    EXPECT_EQ(events_seen[0]["status"], "loaded");
    native::call(admob, "show_interstitial");
    EXPECT_EQ(events_seen.size(), 1u);
    runtime().advance(20);
    ASSERT_EQ(events_seen.size(), 2u) << "answered on the next frame";
    // Starts as null, so the true checked below can only have come through the reply.
    Json loaded;
    native::call(admob, "is_interstitial_loaded", Json::array({"pid"}), [&](const Json& v) { loaded = v; });
    EXPECT_EQ(loaded, true);
    // An operation without a definition still accepts a call: the result is null and the call is
    // traced, as the fourth entry below shows.
    EXPECT_TRUE(native::call(admob, "set_test_devices", Json::array({Json::array({"hash"})})).is_null());

    auto calls = events("native_ad");
    // The four are load, show, is_interstitial_loaded and set_test_devices. Asking with offers or
    // require_component adds no entry.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0]["network"], "admob");
    EXPECT_EQ(calls[0]["call"], "load_interstitial");
    EXPECT_EQ(calls[0]["args"], Json::array({"pid", nullptr, 1, ""})) << "arity, types and unset values kept";
    EXPECT_EQ(calls[1]["args"], Json::array());
    EXPECT_EQ(calls[3]["call"], "set_test_devices");

    native::withdraw("zorbil.lib_ads.admob");
    EXPECT_EQ(native::require_component("zorbil.lib_ads.admob"), nullptr);
}

TEST_F(NativeTest, ACallIsTracedWithoutTrailingUnsetArgumentsAndItsFunctionInPlace) {
    auto admob = native::provide("zorbil.lib_ads.admob");
    // Overwritten by each call of "op", so after a call it holds the arguments of that call.
    Json passed;
    admob->define("op", [&](const Json& args, const native::Reply&) {
        passed = args;
        return Json(nullptr);
    });
    struct Case {
        Json args;
        bool with_function;
        // Counted from 0. With 5 and the one argument "isLoaded", places 1 to 4 are filled with
        // null and the function becomes the sixth entry. kFunctionLast puts it right behind the
        // arguments given.
        size_t function_at;
        // A null is dropped when nothing follows it, but a function behind it keeps it: ["pid",
        // null] is traced as ["pid"] alone and as ["pid", null, "<function>"] with a function.
        Json traced;
        // The function does not appear here, and trailing nulls are dropped even when a function
        // follows them in the trace.
        Json operation_gets;
    };
    const Json unset = nullptr;
    const std::vector<Case> cases = {
        {{"pid", nullptr, nullptr}, false, native::kFunctionLast, {"pid"}, {"pid"}},
        {{nullptr, "x"}, false, native::kFunctionLast, {nullptr, "x"}, {nullptr, "x"}},
        {Json::array({unset}), false, native::kFunctionLast, Json::array(), Json::array()},
        {Json::array(), true, native::kFunctionLast, {"<function>"}, Json::array()},
        {{"pid", nullptr}, true, native::kFunctionLast, {"pid", nullptr, "<function>"}, {"pid"}},
        {{"isLoaded"}, true, 5, {"isLoaded", nullptr, nullptr, nullptr, nullptr, "<function>"}, {"isLoaded"}},
        {Json::array({{{"appKey", "k"}}}), true, 0, Json::array({"<function>", {{"appKey", "k"}}}),
         Json::array({{{"appKey", "k"}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // Left empty for the rows without a function; an empty reply puts no "<function>" in the
        // trace.
        native::Reply reply;
        if (c.with_function) reply = [](const Json&) {};
        native::call(admob, "op", c.args, reply, c.function_at);
        // The trace keeps growing over the loop, so the last entry is the one for this call.
        EXPECT_EQ(events("native_ad").back()["args"], c.traced);
        EXPECT_EQ(passed, c.operation_gets);
    }
}

TEST_F(NativeTest, SystemEventsAreTracedBeforeTheyAreDispatched) {
    std::vector<size_t> seen_at;
    platform::add_listener(platform::kSystemEvent, [&](const Json&) {
        // Notes how long the trace is at the moment the listener runs.
        seen_at.push_back(platform::trace().events().size());
        return false;
    });
    for (const char* type : {"applicationSuspend", "applicationResume"})
        platform::dispatch_system_event(type);
    auto traced = events("system");
    ASSERT_EQ(traced.size(), 2u);
    EXPECT_EQ(traced[0]["type"], "applicationSuspend");
    EXPECT_EQ(traced[1]["type"], "applicationResume");
    ASSERT_EQ(seen_at.size(), 2u);
    // With n entries at dispatch, entry n - 1 is the newest the listener could see. If dispatching
    // came before tracing, that entry would not be this "system" event.
    EXPECT_EQ(platform::trace().events()[seen_at[0] - 1]["ev"], "system");
}

}  // namespace
