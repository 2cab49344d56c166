// Reading and checking the --natives file into this run's stand-ins.
#include "platform/natives_file.hpp"

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/native_stand_ins.hpp"
#include "platform/storage.hpp"

namespace platform::native {

namespace {

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

// One event of a plan's "events" into `out`; an error text when it has another shape.
std::string read_event(const Json& item, PlannedEvent& out) {
    if (!item.is_object()) return "an event is an object with \"after\" and \"event\", not " + item.dump();
    for (auto& [key, value] : item.items())
        if (key != "after" && key != "event")
            return "an event has the key " + in_quotes(key) + "; it holds only \"after\" and \"event\"";
    if (item.contains("after")) {
        // The const lookup needs the key to exist, hence the contains test before it. Without the
        // key, out.after keeps its default.
        const Json& after = item["after"];
        // The type test must come first, because get<double> throws on a text or list. 0 and 2.5
        // pass; -5 and "5" are refused.
        if (!after.is_number() || after.get<double>() < 0)
            return "an event's \"after\" is a number of milliseconds, 0 or more, not " + after.dump();
        out.after = after.get<double>();
    }
    if (!item.contains("event") || !item["event"].is_object()) return "an event needs an \"event\" object";
    out.event = item["event"];
    return {};
}

// One plan object into `out`; an error text when it has another shape.
std::string read_plan(const Json& value, Plan& out) {
    // On an error `out` may be partly filled, so the caller must drop it.
    if (!value.is_object()) return "a plan is an object or a list of objects, not " + value.dump();
    for (auto& [key, field] : value.items()) {
        if (key == "return") {
            out.result = field;
        } else if (key == "reply") {
            out.reply = field;
        } else if (key == "events") {
            if (!field.is_array()) return "\"events\" is a list, not " + field.dump();
            for (const Json& item : field) {
                PlannedEvent event;
                std::string error = read_event(item, event);
                if (!error.empty()) return error;
                out.events.push_back(std::move(event));
            }
        } else {
            return "a plan has the key " + in_quotes(key) +
                   "; it holds only \"return\", \"reply\" and \"events\"";
        }
    }
    return {};
}

// The plans of one operation key into the stand-in, or the operation left out for null.
std::string plan_operation(StandIn& stand_in, const std::string& key, const Json& value) {
    if (value.is_null()) return stand_in.leave_out(key);
    std::vector<Plan> plans;
    // A single plan is wrapped into a one-element list, so {"return": 1} and [{"return": 1}] give
    // the same result. An empty list passes an empty vector on.
    for (const Json& item : value.is_array() ? value : Json::array({value})) {
        Plan plan;
        std::string error = read_plan(item, plan);
        // With component "a", operation "b" and "events" set to 5, this gives: "a" "b": "events"
        // is a list, not 5.
        if (!error.empty()) return in_quotes(stand_in.name()) + " " + in_quotes(key) + ": " + error;
        plans.push_back(std::move(plan));
    }
    return stand_in.plan(key, std::move(plans));
}

// The whole document; installs only when every part of it is sound.
std::string install(const Json& document) {
    if (!document.is_object()) return "not a JSON object";
    std::vector<std::string> absent;
    std::vector<std::shared_ptr<StandIn>> present;
    for (auto& [name, value] : document.items()) {
        const ComponentSpec* row = find_stand_in(name);
        if (!row) return "unknown component " + in_quotes(name);
        // Only false marks a component absent; true falls through to the object check and is
        // refused. The name lookup comes earlier, so an unknown name is an error even with false.
        if (value.is_boolean() && !value.get<bool>()) {
            absent.push_back(name);
            continue;
        }
        if (!value.is_object())
            return in_quotes(name) + " is false or an object of plans, not " + value.dump();
        auto stand_in = make_stand_in(*row);
        for (auto& [key, plan] : value.items()) {
            std::string error = plan_operation(*stand_in, key, plan);
            if (!error.empty()) return error;
        }
        present.push_back(stand_in);
    }
    // Reached only after the whole document has been read, with withdrawals before additions.
    for (const std::string& name : absent) withdraw(name);
    for (const auto& stand_in : present) provide(stand_in);
    return {};
}

}  // namespace

std::string load_natives_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read the natives file " + path;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Depth is checked on the raw text, before any Json tree is built from it.
    if (!storage::nested_within(text)) return "the natives file " + path + " nests too deeply to be read";
    Json document;
    try {
        // An empty file also ends in the catch below, since empty text is not valid JSON.
        document = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return "the natives file " + path + " is not JSON: " + e.what();
    }
    std::string error = install(document);
    return error.empty() ? error : "the natives file " + path + ": " + error;
}

}  // namespace platform::native
