/*
 * Checks which analytics service receives an event under different build settings, how texts are
 * prepared for it, and what happens to errors nobody catches. Every test starts its own harness
 * with the settings it needs, calls utils or throws inside a timer, and then reads back what the
 * harness recorded, mostly through `calls`.
 */
#include <gtest/gtest.h>

#include "app/console.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;

using harness::app;

// Returns just the arguments of the matching calls, in the order they were recorded; an empty
// result means the service was not called that way.
std::vector<Json> calls(const harness::Harness& h, const std::string& service, const std::string& call) {
    std::vector<Json> out;
    for (auto& e : h.events("analytics"))
        if (e["service"] == service && e["call"] == call) out.push_back(e["args"]);
    return out;
}

TEST(Analytics, APlayBuildSendsEventsToFirebaseOnly) {
    harness::Harness h{app()};
    EXPECT_TRUE(utils::logEvent("crosspromo_v2", "crosspromo_icon_touched", "Some game"));
    auto events = calls(h, "firebaseAnalytics", "logEvent");
    ASSERT_EQ(events.size(), 1u);
    // Firebase gets the category as the event's name and a table with the action as key and the
    // label as value.
    EXPECT_EQ(events[0], Json::array({"crosspromo_v2", {{"crosspromo_icon_touched", "Some game"}}}));
    EXPECT_TRUE(calls(h, "googleAnalytics", "logEvent").empty());
}

TEST(Analytics, AMissingLabelIsSentAsNotSet) {
    harness::Harness h{app()};
    utils::logEvent("ads_admob", "loaded");
    EXPECT_EQ(calls(h, "firebaseAnalytics", "logEvent")[0][1], Json({{"loaded", "not_set"}}));
}

TEST(Analytics, LongTextsAreCutAndLineFeedsBecomeBlanks) {
    harness::Harness h{app()};
    // The action is cut to 40 characters and the label to 100. The line feed here lies past the
    // cut, so the second event is needed to show one turning into a blank.
    utils::logEvent("cat", std::string(60, 'a'), std::string(150, 'b') + "\n");
    utils::logEvent("cat", "act", "one\ntwo");
    auto events = calls(h, "firebaseAnalytics", "logEvent");
    EXPECT_EQ(events[0][1], Json({{std::string(40, 'a'), std::string(100, 'b')}}));
    EXPECT_EQ(events[1][1], Json({{"act", "one two"}}));
}

TEST(Analytics, ACutNeverSplitsACharacter) {
    harness::Harness h{app()};
    std::string label = std::string(99, 'x') + "\xc3\xa9" + "tail";  // an "é" straddles byte 100
    // The two-byte character fills bytes 100 and 101, so a plain cut at 100 would keep half of it;
    // the result stops at 99. Below, two three-byte characters under a limit of 5 leave one, 3
    // bytes long.
    EXPECT_EQ(utils::firebase_prep_string(label, 100), std::string(99, 'x'));
    EXPECT_EQ(utils::firebase_prep_string(std::string(120, 'y'), 100), std::string(100, 'y'));
    EXPECT_EQ(utils::firebase_prep_string("\xe2\x82\xac\xe2\x82\xac", 5), "\xe2\x82\xac");
    EXPECT_TRUE(utils::logEvent("cat", "act", label));
}

TEST(Analytics, ErrorsAreReportedWholeAsOneText) {
    harness::Harness h{app()};
    std::string long_text(300, 'e');
    utils::logEvent("errors", "errorMessage: " + long_text, "stackTrace: here");
    auto errors = calls(h, "firebaseAnalytics", "logError");
    ASSERT_EQ(errors.size(), 1u);
    // The category "errors" goes to logError, with action and label joined by a blank and neither
    // of the usual length limits applied to the 300 letters.
    EXPECT_EQ(errors[0][0], "errorMessage: " + long_text + " stackTrace: here");
    EXPECT_TRUE(calls(h, "firebaseAnalytics", "logEvent").empty());
}

TEST(Analytics, AnItunesBuildSendsToGoogleAnalyticsOnly) {
    harness::Harness h{app({"--set", "targetPlatform=itunes"})};
    EXPECT_EQ(calls(h, "googleAnalytics", "init").size(), 1u);
    utils::logEvent("cat", "act");
    // A label left out reaches this service as "nil", where Firebase gets "not_set".
    EXPECT_EQ(calls(h, "googleAnalytics", "logEvent")[0], Json::array({"cat", "act", "nil"}));
    EXPECT_TRUE(utils::logScreen("menu"));
    EXPECT_EQ(calls(h, "googleAnalytics", "logScreenName")[0], Json::array({"menu"}));
    EXPECT_TRUE(calls(h, "firebaseAnalytics", "init").empty());
}

TEST(Analytics, ABuildWithoutAdsSendsNothing) {
    harness::Harness h{app({"--set", "showAds=false"})};
    EXPECT_FALSE(utils::logEvent("cat", "act", "label"));
    EXPECT_FALSE(utils::logScreen("menu"));
    // Looks at all analytics events, so not even an init at startup may be recorded.
    EXPECT_TRUE(h.events("analytics").empty());
}

TEST(Analytics, MissingArgumentsSendNothing) {
    harness::Harness h{app()};
    EXPECT_FALSE(utils::logScreen(nullptr));
    EXPECT_FALSE(utils::logEvent(nullptr, "act"));
    EXPECT_FALSE(utils::logEvent("cat", nullptr));
    EXPECT_TRUE(calls(h, "firebaseAnalytics", "logEvent").empty());
}

TEST(Analytics, FirebaseStaysOffInTheSimulator) {
    platform::Device d;
    d.environment = "simulator";
    harness::Options o = app();
    o.device = d;
    harness::Harness h{o};
    EXPECT_TRUE(calls(h, "firebaseAnalytics", "init").empty());
    // The call still returns true although nothing is recorded, so its result does not prove that
    // an event was sent.
    EXPECT_TRUE(utils::logEvent("cat", "act"));
    EXPECT_TRUE(h.events("analytics").empty());
}

// An event is a table: a text handed to utils::log does not compile, so it cannot pass for a log line.
template <class T>
concept GameAnalyticsEvent = requires(const T& event) {
    utils::log(event);
};
// Checked while compiling: an overload of utils::log that accepted a text would break the build
// here, before any test runs.
static_assert(GameAnalyticsEvent<Json>);
static_assert(!GameAnalyticsEvent<const char*>);
static_assert(!GameAnalyticsEvent<std::string>);
static_assert(!GameAnalyticsEvent<std::string_view>);

TEST(Analytics, GameAnalyticsStartsOnlyWithBothKeys) {
    harness::Harness h{app()};
    utils::init_gameanalytics("composer");
    EXPECT_FALSE(utils::log({{"event_id", "x"}}));
    EXPECT_TRUE(h.events("analytics").size() == calls(h, "firebaseAnalytics", "init").size() + 1);

    harness::Harness keyed{app({"--set", "gameanalytics_game_key=g", "--set", "gameanalytics_secret_key=s"})};
    utils::init_gameanalytics("composer");
    // The recorded init shows a placeholder for the secret key, so the key itself stays out of the
    // event record.
    EXPECT_EQ(calls(keyed, "gameanalytics", "init")[0], Json::array({"g", "(secret)", "1.24"}));
    // Even with both keys set, an empty event is refused.
    EXPECT_FALSE(utils::log(Json::object()));
    EXPECT_TRUE(utils::log({{"event_id", "crosspromo:shown"}}));
    EXPECT_EQ(calls(keyed, "gameanalytics", "newEvent")[0],
              Json::array({"design", {{"event_id", "crosspromo:shown"}}}));
}

// ---- the unhandled-error handler ------------------------------------------------------------------------

void raise_in_a_timer(harness::Harness& h, const std::string& message) {
    // Throwing from a timer sends the error through the runtime's own handling instead of straight
    // into the test; the 20 ms wait gives the timer time to fire.
    platform::timer_after(0, [message](const platform::TimerEvent&) { throw std::runtime_error(message); });
    h.wait(20);
}

TEST(UnhandledErrors, AReleaseBuildReportsAndSwallowsEveryError) {
    harness::Harness h{app()};
    // Twelve is more than the ten errors a debug build swallows, so this shows that a release
    // build has no such limit.
    for (int i = 0; i < 12; ++i) raise_in_a_timer(h, "boom " + std::to_string(i));
    EXPECT_FALSE(platform::runtime().quitting());
    auto errors = calls(h, "firebaseAnalytics", "logError");
    ASSERT_EQ(errors.size(), 12u);
    // rfind with position 0 tests only how the text begins, as the stack trace after it can vary.
    EXPECT_EQ(errors[0][0].get<std::string>().rfind("errorMessage: boom 0 stackTrace: ", 0), 0u);
    EXPECT_TRUE(console::enabled());
    EXPECT_TRUE(console::lines().empty());
    EXPECT_EQ(console::font_size(), 6);
}

TEST(UnhandledErrors, ADebugBuildSwallowsTheFirstTenAndPassesOnTheEleventh) {
    harness::Harness h{app({"--set", "debug=true"})};
    for (int i = 0; i < 10; ++i) raise_in_a_timer(h, "boom");
    EXPECT_FALSE(platform::runtime().quitting());
    // The counter runs down: the first error is printed with 9, the tenth with 0, and afterwards
    // it stands at -1, so the next error is passed on and ends the run with a non-zero status.
    EXPECT_EQ(utils::error_counter(), -1);
    EXPECT_EQ(console::lines()[0], "-- RUNTIME ERROR ( 9 ) -------------------------------------------");
    raise_in_a_timer(h, "the eleventh");
    EXPECT_TRUE(platform::runtime().quitting());
    EXPECT_NE(platform::runtime().exit_status(), 0);
}

TEST(UnhandledErrors, RemovingTheHandlerLetsErrorsThrough) {
    harness::Harness h{app()};
    // Passing true takes the handler away, so one error is enough to quit under the same settings
    // that swallowed twelve above.
    utils::handleErrors(true);
    raise_in_a_timer(h, "boom");
    EXPECT_TRUE(platform::runtime().quitting());
}

}  // namespace
