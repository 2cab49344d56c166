// The host of optional native components: present or absent per run, each offering a set of operations.
#include "platform/native_components.hpp"

#include <algorithm>
#include <map>

#include "platform/internal/pumps.hpp"
#include "platform/native_stand_ins.hpp"

namespace platform::native {

namespace {

// Component names and the prefix that comes off for the trace's network name.
constexpr const char* kNamePrefixes[] = {"zorbil.lib_ads.", "zorbil."};

// What the run's plan says of one component; a name without a record is unnamed, and present when the
// host stands in for it.
struct Record {
    ComponentHandle handle;  // null: absent
    Planned planned = Planned::Unnamed;
};

std::map<std::string, Record>& components() {
    static std::map<std::string, Record> registry;
    return registry;
}

// The arguments as a call passes them: the function in its place, trailing unset values left out.
Json traced_arguments(Json list, bool with_function, size_t function_at) {
    if (with_function) {
        size_t at = function_at == kFunctionLast ? list.size() : function_at;
        while (list.size() < at) list.push_back(nullptr);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), "<function>");
    }
    while (!list.empty() && list.back().is_null()) list.erase(list.end() - 1);
    return list;
}

}  // namespace

void reset_components() {
    components().clear();
}

bool Component::offers(const std::string& op) const {
    return find(op) != nullptr;
}

const Operation* Component::find(const std::string& op) const {
    auto it = std::find_if(ops_.begin(), ops_.end(), [&](auto& p) { return p.first == op; });
    return it == ops_.end() ? nullptr : &it->second;
}

void Component::define(const std::string& op, Operation fn) {
    remove(op);
    ops_.emplace_back(op, std::move(fn));
}

void Component::remove(const std::string& op) {
    std::erase_if(ops_, [&](auto& p) { return p.first == op; });
}

std::vector<std::string> Component::operations() const {
    std::vector<std::string> names;
    for (auto& [name, fn] : ops_) names.push_back(name);
    return names;
}

std::string network_of(const std::string& component_name) {
    for (const char* prefix : kNamePrefixes) {
        std::string p = prefix;
        if (component_name.size() > p.size() && component_name.compare(0, p.size(), p) == 0)
            return component_name.substr(p.size());
    }
    return component_name;
}

ComponentHandle provide(const std::string& component_name) {
    auto c = std::make_shared<Component>(component_name, network_of(component_name));
    provide(c);
    return c;
}

void provide(const ComponentHandle& component) {
    if (component) components()[component->name()] = {component, Planned::Present};
}

void withdraw(const std::string& component_name) {
    components()[component_name] = {nullptr, Planned::Absent};
}

ComponentHandle require_component(const std::string& component_name) {
    auto it = components().find(component_name);
    if (it != components().end()) return it->second.handle;
    const ComponentSpec* row = find_stand_in(component_name);
    if (!row) return nullptr;
    // Made on first use and kept, so every caller of the run shares one stand-in.
    ComponentHandle made = make_stand_in(*row);
    components()[component_name] = {made, Planned::Unnamed};
    return made;
}

Planned planned(const std::string& component_name) {
    auto it = components().find(component_name);
    return it == components().end() ? Planned::Unnamed : it->second.planned;
}

bool offers(const ComponentHandle& handle, const std::string& op) {
    return handle && handle->offers(op);
}

Json call(const ComponentHandle& handle, const std::string& op, const Json& args, const Reply& reply,
          size_t function_at) {
    if (!handle) return nullptr;
    Json given = args.is_array() ? args : Json::array({args});
    trace().record("native_ad", {{"network", handle->network()},
                                 {"call", op},
                                 {"args", traced_arguments(given, bool(reply), function_at)}});
    const Operation* fn = handle->find(op);
    if (!fn) {
        log("native component " + handle->name() + " does not offer " + op);
        return nullptr;
    }
    // A copy: the operation may redefine itself while it runs.
    Operation run = *fn;
    return run(traced_arguments(given, false, 0), reply);
}

void answer_with_event(const ComponentHandle& handle, const std::string& op, Json event, bool at_once,
                       Json result) {
    if (!handle) return;
    handle->define(
        op, [event = std::move(event), at_once, result = std::move(result)](const Json&, const Reply&) {
            if (at_once) {
                dispatch(event);
            } else {
                timer_after(
                    0, [event](const TimerEvent&) { dispatch(event); }, 1, "native answer");
            }
            return result;
        });
}

}  // namespace platform::native
