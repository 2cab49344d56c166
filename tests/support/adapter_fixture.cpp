#include "support/adapter_fixture.hpp"

namespace adapter_fixture {

void AdapterTest::start(std::vector<std::string> args) {
    utils.reset();
    h.reset();
    h = std::make_unique<harness::Harness>(harness::app(std::move(args)));
    utils.emplace();
}

lib_ads_adapter::Context AdapterTest::context(platform::native::ComponentHandle bridge) {
    return lib_ads_adapter::Context{&*utils, std::move(bridge)};
}

size_t AdapterTest::mark() const {
    return h->trace().size();
}

std::vector<Json> AdapterTest::calls_since(size_t from, const std::string& network) const {
    std::vector<Json> out;
    const auto& trace = h->trace();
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

void AdapterTest::expect_native_answers(const std::string& event_name, const std::string& provider,
                                        const std::vector<NativeCase>& cases) {
    for (const NativeCase& c : cases) {
        Json event = {{"name", event_name}, {"provider", provider}, {"type", c.type}, {"status", c.status}};
        if (c.provider == Json(false))
            event.erase("provider");
        else if (c.provider.is_string())
            event["provider"] = c.provider;
        event["info"] = "why";
        SCOPED_TRACE(event.dump());
        size_t from = mark();
        deliver(event_name, event);
        std::vector<Json> got = answers_since(from);
        if (c.answer.is_null()) {
            EXPECT_TRUE(got.empty()) << got.front().dump();
        } else {
            ASSERT_EQ(got.size(), 1u);
            const Json& a = got[0];
            EXPECT_EQ(a["name"], c.answer[0]);
            EXPECT_EQ(a["provider"], provider);
            EXPECT_EQ(a["action"], c.answer[1]);
            EXPECT_EQ(a.value("success", Json()), c.answer[2]);
            EXPECT_EQ(a.contains("info"), c.info);
            EXPECT_EQ(a.value("_event", Json()), event);
        }
        std::vector<std::string> expected;
        if (c.analytics) expected.push_back(c.analytics);
        EXPECT_EQ(analytics_since(from, "ads_" + provider), expected);
    }
}

void AdapterTest::expect_operations(const std::string& network, const std::string& category,
                                    const std::vector<OperationCase>& cases) {
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        size_t from = mark();
        c.run();
        EXPECT_EQ(calls_since(from, network), c.calls);
        EXPECT_EQ(analytics_since(from, category), c.analytics);
    }
}

void AdapterTest::deliver(const std::string& event_name, const Json& event) {
    platform::dispatch_as(event_name, event);
}

}  // namespace adapter_fixture
