// A network's adapter made fresh by a test, as the ad library makes it, over the network's stand-in: tables
// of native events sent through the stand-in and of operations on a fresh adapter, checked against the
// network's calls, answers and analytics actions since a mark.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/native_stand_ins.hpp"
#include "support/adapter_fixture.hpp"

namespace network_fixture {

using platform::Json;

// Calls a contract operation by its name ("load_interstitial", "init" ...) with its one argument.
void run(lib_ads_adapter::Adapter& adapter, const std::string& op, const Json& arg);

// A native event, sent by the stand-in (`name` and `provider` default to the network's own), and what the
// adapter must make of it.
using adapter_fixture::EventCase;

// An operation on a fresh adapter and what must follow: the network's calls and analytics actions.
struct OpCase {
    const char* what;
    const char* op;
    Json arg;
    std::vector<Json> calls;  // {call, args}
    std::vector<std::string> actions;
};

// The standard mapping's rows for these native types ("interstitial", "banner", "rewardedVideo").
std::vector<EventCase> standard_cases(const std::vector<std::string>& types);
// Events that must give nothing to any network but Kidoz: another provider or event name, fields that are
// missing or not text, and other networks' words.
std::vector<EventCase> foreign_cases(const std::string& network);

class NetworkTest : public adapter_fixture::AdapterTest {
  protected:
    // `network` names the adapter, the trace's calls ("adcolony") and the category ("ads_adcolony").
    explicit NetworkTest(std::string network, std::vector<std::string> args = {});

    // A fresh run with other command-line options; adapters of the old run must be gone first.
    void restart(std::vector<std::string> args);
    // A fresh adapter of this network as the ad library makes it.
    std::unique_ptr<lib_ads_adapter::Adapter> make_adapter();
    // The network's extension stand-in of this run.
    std::shared_ptr<platform::native::StandIn> extension();

    // Since the mark: this network's calls as {call, args}; every network's as {network, call, args}; the
    // answer events; the analytics actions of this network's category.
    std::vector<Json> calls() const;
    std::vector<Json> all_calls() const;
    std::vector<Json> answers() const;
    std::vector<std::string> actions() const;
    // Sets the mark at the trace's end.
    void clear();

    // Sends each event through the stand-in to a started adapter and checks what followed.
    void expect_events(const std::vector<EventCase>& cases);
    // Runs each case on a fresh adapter and checks its calls and analytics, and that nothing answered.
    void expect_operations(const std::vector<OpCase>& cases);
    // A build setting as it stands in this run, or `fallback` when unset.
    static Json settings_value(const std::string& key, const Json& fallback = nullptr);

    std::string network_;

  private:
    size_t mark_ = 0;
};

}  // namespace network_fixture
