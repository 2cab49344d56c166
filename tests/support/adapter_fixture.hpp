// A network adapter under test inside a started game whose own ad library does not start within the test
// (it waits 5 s): the calls the components journal, the answers dispatched and the analytics actions sent.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/lib_ads_adapter.hpp"
#include "lib_ads/lib_ads_utils.hpp"
#include "support/harness.hpp"

namespace adapter_fixture {

using platform::Json;

// A native event of the network and what it must give.
struct NativeCase {
    const char* type;
    const char* status;
    Json answer;              // {answer event, action, success (null: absent)}; null for no answer
    bool info;                // the answer copies the native `info`
    const char* analytics;    // the one analytics action sent; null for none
    Json provider = nullptr;  // the event's `provider` when not the network's own (a text, or false: absent)
};

// A native event and what the adapter must make of it.
struct EventCase {
    Json event;             // as sent
    const char* answer;     // the answer event's name; null for no answer
    const char* action;     // the answer's `action`
    Json success;           // the answer's `success`; null for none
    bool info;              // whether the answer copies the event's `info`
    const char* analytics;  // the analytics action; null for none
};

// One operation of an adapter and the exact calls and analytics actions it makes.
struct OperationCase {
    const char* name;
    std::function<void()> run;
    std::vector<Json> calls;  // {call, args} on the network's component
    std::vector<std::string> analytics;
};

class AdapterTest : public testing::Test {
  protected:
    // Starts the game with extra command-line options (--set targetPlatform=itunes ...); a test may start
    // again to change them.
    void start(std::vector<std::string> args = {});
    // The context an adapter is made with: the shared helpers of this run and its bridge, if any.
    lib_ads_adapter::Context context(platform::native::ComponentHandle bridge = nullptr);

    // Each call to a component traced under `network` ("applovin", "zorbilLib"), as {call, args}.
    std::vector<Json> calls(const std::string& network) const;
    // Every answer event dispatched, in order.
    std::vector<Json> answers() const;
    // The analytics actions sent under `category` ("ads_applovin"), in order.
    std::vector<std::string> analytics(const std::string& category) const;
    // Delivers a native event app-wide under `event_name` exactly as written.
    static void deliver(const std::string& event_name, const Json& event);
    // The trace's length now: events after a mark are the ones a step caused.
    size_t mark() const;
    std::vector<Json> calls_since(size_t mark, const std::string& network) const;
    std::vector<Json> answers_since(size_t mark) const;
    std::vector<std::string> analytics_since(size_t mark, const std::string& category) const;

    // Checks what one event gave: the answers (none, or one of `provider` with the case's name, action,
    // `success` and `info`, carrying the event as `_event`) and the analytics actions.
    static void expect_answer(const EventCase& c, const std::string& provider, const std::vector<Json>& got,
                              const std::vector<std::string>& actions);
    // Checks the calls on `network` and the actions under `category` since a mark.
    void expect_effects(size_t from, const std::string& network, const std::string& category,
                        const std::vector<Json>& calls, const std::vector<std::string>& actions) const;

    // Delivers each case as {name, provider, type, status, info} and checks the answer (with the event as
    // `_event`) and the analytics action under "ads_<provider>".
    void expect_native_answers(const std::string& event_name, const std::string& provider,
                               const std::vector<NativeCase>& cases);
    // Runs each case and checks the calls it made on `network` and the actions under `category`.
    void expect_operations(const std::string& network, const std::string& category,
                           const std::vector<OperationCase>& cases);

    std::unique_ptr<harness::Harness> h;
    std::optional<lib_ads_utils::Utils> utils;
};

}  // namespace adapter_fixture
