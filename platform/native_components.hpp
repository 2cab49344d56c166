// The host of optional native components (the ad networks' extensions, the publisher's utilities and bridge,
// the Appodeal plug-in): present or absent per run, each offering a set of operations that tests can script.
// Every call is traced. The components the host stands in for, and how their stand-ins answer, are in
// platform/native_stand_ins.hpp. What the host holds lives for a run: the runtime's reset drops it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.hpp"

namespace platform::native {

// A callable passed along with a call (the queries that answer through a function, a listener).
using Reply = std::function<void(const Json& value)>;
// An operation gets its arguments as a JSON array (types kept, an unset value before a given one as null,
// trailing unset values left out, the function apart) and returns its value (null for nothing).
using Operation = std::function<Json(const Json& args, const Reply& reply)>;

class Component {
  public:
    Component(std::string name, std::string network) : name_(std::move(name)), network_(std::move(network)) {}
    virtual ~Component() = default;
    const std::string& name() const { return name_; }
    const std::string& network() const { return network_; }  // as traced: "admob", "nativeutils", "zorbilLib"
    bool offers(const std::string& op) const;
    // Adds or replaces an operation (tests script answers this way).
    void define(const std::string& op, Operation fn);
    void remove(const std::string& op);
    std::vector<std::string> operations() const;
    const Operation* find(const std::string& op) const;  // null when not offered

  private:
    std::string name_, network_;
    std::vector<std::pair<std::string, Operation>> ops_;
};
using ComponentHandle = std::shared_ptr<Component>;

// The trace name of a component: "zorbil.lib_ads.admob" -> "admob", "zorbil.nativeutils" -> "nativeutils".
std::string network_of(const std::string& component_name);
// Makes a component present for this run (replacing one of that name) and returns it to fill in.
ComponentHandle provide(const std::string& component_name);
// Makes `component` present for this run under its name, replacing one of that name.
void provide(const ComponentHandle& component);
void withdraw(const std::string& component_name);
// The component when present, else null (a normal outcome: the caller goes without it). A component the
// host stands in for is present unless this run's plan leaves it out; any other only once provided.
ComponentHandle require_component(const std::string& component_name);
bool offers(const ComponentHandle& handle, const std::string& op);

// How this run's plan names a component: the --natives file (false, or an object of plans), or a test
// through provide, withdraw and the stand-ins' plans. Presence rules that depend on the build (a component
// taken only when the file names it) are the caller's: it asks this, then require_component.
enum class Planned { Unnamed, Present, Absent };
Planned planned(const std::string& component_name);

// Where a call's function goes among its arguments: after the last one given, unless told.
inline constexpr size_t kFunctionLast = static_cast<size_t>(-1);

// Traces `native_ad` {network, call, args} and runs the operation; null when the component or operation is
// absent. `args` must be an array. A given `reply` is the call's function: traced as "<function>" at
// `function_at` (unset arguments before it as null).
Json call(const ComponentHandle& handle, const std::string& op, const Json& args = Json::array(),
          const Reply& reply = {}, size_t function_at = kFunctionLast);
// Scripting: the operation answers by dispatching `event` app-wide, during the call (`at_once`) or on the
// next frame, and returns `result`.
void answer_with_event(const ComponentHandle& handle, const std::string& op, Json event, bool at_once = true,
                       Json result = nullptr);

}  // namespace platform::native
