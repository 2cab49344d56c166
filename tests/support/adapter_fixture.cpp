/*
 * Drives an ad adapter with native events and direct operations, then compares what the harness's
 * trace gained with the expected calls, answers and analytics actions. The table-driven checks
 * take the trace length as a mark, cause one step, and read entries from that index on, so earlier
 * steps cannot leak into a result. The trace belongs to the harness held in `h`, so `start` has to
 * run before a mark, a reader or `context` is used.
 */
#include "support/adapter_fixture.hpp"

namespace adapter_fixture {

namespace {

// The event a native case stands for, {type, status, info "why"}, and what it must give; its texts are
// the case's own, so it lasts only as long as the case.
EventCase event_case(const NativeCase& c) {
    Json event = {{"type", c.type}, {"status", c.status}, {"info", "why"}};
    // A null `answer` has no elements to index, so this case returns before the lines that read
    // them.
    if (c.answer.is_null()) return {event, nullptr, nullptr, nullptr, c.info, c.analytics};
    // `get_ref` gives the string stored inside the case, so the pointers outlive this function.
    // `get<std::string>()` would make temporaries and leave the pointers dangling.
    return {event,
            c.answer[0].get_ref<const std::string&>().c_str(),
            c.answer[1].get_ref<const std::string&>().c_str(),
            c.answer[2],
            c.info,
            c.analytics};
}

}  // namespace

void AdapterTest::start(std::vector<std::string> args) {
    // The old helpers and harness are destroyed before the new harness is built; assigning over
    // `h` alone would construct the second while the first still exists. The helpers come back
    // last, once the new run is up.
    utils.reset();
    h.reset();
    h = std::make_unique<harness::Harness>(harness::app(std::move(args)));
    utils.emplace();
}

lib_ads_adapter::Context AdapterTest::context(platform::native::ComponentHandle bridge) {
    // `utils` must hold a value here. The context points into it, and the next `start` destroys
    // that object, so a context belongs to one run.
    return lib_ads_adapter::Context{&*utils, std::move(bridge)};
}

size_t AdapterTest::mark() const {
    return h->trace().size();
}

std::vector<Json> AdapterTest::calls_since(size_t from, const std::string& network) const {
    std::vector<Json> out;
    const auto& trace = h->trace();
    // A mark equal to the trace's length is valid and gives an empty list.
    for (size_t i = from; i < trace.size(); ++i)
        if (trace[i]["ev"] == "native_ad" && trace[i]["network"] == network)
            out.push_back(Json{trace[i]["call"], trace[i]["args"]});
    return out;
}

std::vector<Json> AdapterTest::answers_since(size_t from) const {
    std::vector<Json> out;
    const auto& trace = h->trace();
    for (size_t i = from; i < trace.size(); ++i)
        if (trace[i]["ev"] == "ad_answer") out.push_back(trace[i]["event"]);
    return out;
}

// Read from the one service the target's build starts: Firebase on "play", Google elsewhere.
std::vector<std::string> AdapterTest::analytics_since(size_t from, const std::string& category) const {
    std::vector<std::string> out;
    const auto& trace = h->trace();
    for (size_t i = from; i < trace.size(); ++i) {
        const Json& e = trace[i];
        if (e["ev"] != "analytics" || e["call"] != "logEvent" || e["args"][0] != category) continue;
        const Json& action = e["args"][1];
        // Google's entry carries the action as plain text, Firebase's as an object whose first key
        // is the action: {"shown": {}} gives "shown". An empty object adds nothing.
        if (e["service"] == "googleAnalytics")
            out.push_back(action.get<std::string>());
        else if (e["service"] == "firebaseAnalytics" && action.is_object() && !action.empty())
            out.push_back(action.begin().key());
    }
    return out;
}

std::vector<Json> AdapterTest::calls(const std::string& network) const {
    return calls_since(0, network);
}

std::vector<Json> AdapterTest::answers() const {
    return answers_since(0);
}

std::vector<std::string> AdapterTest::analytics(const std::string& category) const {
    return analytics_since(0, category);
}

void AdapterTest::expect_answer(const EventCase& c, const std::string& provider, const std::vector<Json>& got,
                                const std::vector<std::string>& actions) {
    if (!c.answer) {
        EXPECT_EQ(got, std::vector<Json>{});
    } else if (got.size() != 1) {
        // Reported without leaving the function, so the analytics comparison at the end still
        // runs.
        ADD_FAILURE() << "expected one answer, got " << got.size();
    } else {
        const Json& a = got[0];
        // A missing key reads as null through the default, so it shows up as a mismatch, and a
        // null `success` in the case matches an answer without one.
        EXPECT_EQ(a.value("name", Json()), c.answer);
        EXPECT_EQ(a.value("provider", Json()), provider);
        EXPECT_EQ(a.value("action", Json()), c.action);
        EXPECT_EQ(a.value("success", Json()), c.success);
        EXPECT_EQ(a.contains("info"), c.info);
        if (c.info) {
            EXPECT_EQ(a["info"], c.event.value("info", Json()));
        }
        // Leaves the function when `_event` is absent, so the lines that index it are not reached;
        // the analytics comparison is then skipped too.
        ASSERT_TRUE(a.contains("_event"));
        EXPECT_EQ(a["_event"].value("type", Json()), c.event.value("type", Json()));
        EXPECT_EQ(a["_event"].value("status", Json()), c.event.value("status", Json()));
    }
    EXPECT_EQ(actions, c.analytics ? std::vector<std::string>{c.analytics} : std::vector<std::string>{});
}

void AdapterTest::expect_effects(size_t from, const std::string& network, const std::string& category,
                                 const std::vector<Json>& calls,
                                 const std::vector<std::string>& actions) const {
    // Whole lists are compared, so an extra, missing or reordered call fails as well as a wrong
    // one.
    EXPECT_EQ(calls_since(from, network), calls);
    EXPECT_EQ(analytics_since(from, category), actions);
}

void AdapterTest::expect_native_answers(const std::string& event_name, const std::string& provider,
                                        const std::vector<NativeCase>& cases) {
    for (const NativeCase& c : cases) {
        EventCase expected = event_case(c);
        Json event = {{"name", event_name}, {"provider", provider}};
        // A null `provider` in the case matches neither branch and keeps the one passed in.
        if (c.provider == Json(false))
            event.erase("provider");
        else if (c.provider.is_string())
            event["provider"] = c.provider;
        event.update(expected.event);
        SCOPED_TRACE(event.dump());
        size_t from = mark();
        deliver(event_name, event);
        std::vector<Json> got = answers_since(from);
        // The expected provider and the category come from the argument, even where the event's
        // own `provider` was removed or replaced.
        expect_answer(expected, provider, got, analytics_since(from, "ads_" + provider));
        // `expect_answer` compared just the type and status of `_event`; this checks the whole
        // event, and needs exactly one answer to index.
        if (!c.answer.is_null() && got.size() == 1) {
            EXPECT_EQ(got[0].value("_event", Json()), event);
        }
    }
}

void AdapterTest::expect_operations(const std::string& network, const std::string& category,
                                    const std::vector<OperationCase>& cases) {
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        size_t from = mark();
        c.run();
        expect_effects(from, network, category, c.calls, c.analytics);
    }
}

void AdapterTest::deliver(const std::string& event_name, const Json& event) {
    platform::dispatch_as(event_name, event);
}

}  // namespace adapter_fixture
