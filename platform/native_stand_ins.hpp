// The stand-ins for the native components a phone build carries: the ad networks' extensions
// (`zorbil.lib_ads.<network>`), the publisher's utilities (`zorbil.nativeutils`) and bridge object
// (`zorbilLib`, whose entries take their operation as the first argument), and the Appodeal plug-in
// (`appodeal`). Each offers every operation its callers call and, unplanned, answers as a component with
// nothing loaded: null; a readiness query false; a query that answers through a function calls it with false
// on the next frame. Plans (the --natives file, or a test through the calls below) change the answers and
// send native events as the real component does: app-wide under the network's event name for the extensions
// and the bridge's entries, to the listener given to `init` for the plug-in (before any `init` it goes
// nowhere). Every event sent is traced as `native_event` {network, event}.
//
// A person playing should see where the real component would draw: each entry's row says which statuses
// open and close its full-screen ads and how its banner is asked for, shown and hidden, and the stand-in
// opens and closes their placeholders as its calls and events go (platform/internal/native_views.hpp).
//
// The game reaches components through platform/native_components.hpp only; this header is for the program
// (the --natives file) and for tests. A stand-in lives for the run that made it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core.hpp"
#include "platform/native_components.hpp"

namespace platform::native {

// ---- the components and their operations --------------------------------------------------------------

// How an operation answers when no plan says otherwise.
enum class Answer {
    Nothing,     // null
    False,       // a readiness query: false at once
    FalseLater,  // a readiness query that calls the function it was passed with false on the next frame
    Listener,    // keeps the function it was passed as the listener of the component's events
};

struct OperationSpec {
    const char* name;
    Answer answer = Answer::Nothing;
};

// ---- what a person sees of a component's ads ----------------------------------------------------------

// One kind of full-screen ad: open from a start status of its native type until one of its end statuses.
struct FullScreenAd {
    const char* type;                // the native event's `type` ("interstitial", "rewardedVideo")
    const char* kind;                // as the placeholder names it ("interstitial", "rewarded video")
    std::vector<const char*> start;  // the statuses that open it
    std::vector<const char*> end;    // the statuses that close it
};

// The banner an entry shows. Operations are named "op", or "op:ARG" for the calls whose first argument is
// ARG; for the bridge, op is the entry's operation and the arguments count after it.
struct BannerAd {
    const char* load = nullptr;  // asks for a banner that shows itself once loaded; null: the entry has none
    int edge_at = -1;            // the load's argument naming the edge, "top" unless "bottom"; -1: always top
    const char* edge_key = "";   // the key of that argument holding the edge, when the argument is an object
    bool at_once = false;        // the load shows a banner the component holds ready, without a status
    const char* loaded = "loaded";  // the `banner` status that shows the banner asked for
    std::vector<const char*> show;  // show it again after a hide
    std::vector<const char*> hide;  // hide it, keeping it for a show
    std::vector<const char*> drop;  // take it away until the next load
};

struct AdViews {
    const char* status = "status";  // the native event's field holding the status ("phase" for the plug-in)
    std::vector<FullScreenAd> full_screen;
    BannerAd banner;
};

// What answers a call: an extension's or the plug-in's operations, or one entry of the bridge.
struct EntrySpec {
    const char* name;      // the bridge's entry ("Admob"); empty for the component's own operations
    const char* event;     // the native event's name ("AdmobEvent"); empty when it sends none
    const char* provider;  // the events' default `provider` ("admob")
    std::vector<OperationSpec> operations;
    // The ads a person would see: while one is open, or a banner shown, the platform draws a labelled
    // placeholder where the real one would be (platform/internal/native_views.hpp).
    AdViews views = {};
};

struct ComponentSpec {
    std::string name;          // as the game requires it: "zorbil.lib_ads.admob", "zorbilLib", "appodeal"
    bool to_listener = false;  // events go to the listener, not app-wide
    std::vector<EntrySpec> entries;  // one unnamed entry, or the bridge's named entries

    bool bridge() const { return !entries.empty() && entries.front().name[0] != '\0'; }
    const EntrySpec* entry(const std::string& entry_name) const;  // "" for an unbridged component's own
};

// Every component the host stands in for, in one table.
const std::vector<ComponentSpec>& stand_in_table();
// The component of that name, or null when the host does not stand in for it.
const ComponentSpec* find_stand_in(const std::string& component_name);

// ---- plans ----------------------------------------------------------------------------------------------

struct PlannedEvent {
    double after = 0;   // ms after the call on the run's clock; 0: during the call, before it returns
    Json event;         // passed as written; `name` and `provider` default to the sending network's own
    bool held = false;  // kept until the test releases it (StandIn::release_held), whatever `after` says
};

// How one call answers. What a plan leaves unset answers as unplanned.
struct Plan {
    std::optional<Json> result;  // the call's return value
    std::optional<Json> reply;   // given once, on the next frame, to the function the call was passed
    std::vector<PlannedEvent> events;
    // Computed from the call's arguments (as the operation gets them), in place of the three above when set.
    std::function<Json(const Json& args)> compute_result;
    std::function<Json(const Json& args)> compute_reply;
    std::function<std::vector<PlannedEvent>(const Json& args)> compute_events;
};

// A component standing in for the real one: its operations answer by plan.
class StandIn : public Component {
  public:
    explicit StandIn(const ComponentSpec& row);
    const ComponentSpec& row() const;

    // Plans the calls named by `key`, as in the natives file: "op", or "op:ARG" for the calls whose first
    // argument is the text ARG (before "op"); for the bridge "Entry", or "Entry.op" for the entry's calls
    // with that operation (before "Entry"). The plans serve one a call in order, the last one repeating; a
    // key planned again starts afresh. Returns an error text naming the fault, empty when planned.
    std::string plan(const std::string& key, std::vector<Plan> plans);
    // Leaves an operation (for the bridge, an entry) out of this run: the component does not offer it.
    // Returns an error text for a key that names no whole operation.
    std::string leave_out(const std::string& key);
    // Sends a native event now, as the component sends its own (for the bridge, as `entry` does).
    void send(Json event, const std::string& entry = {});
    // Sends the held events in the order they were planned; returns how many.
    int release_held();
    // The held events waiting.
    int held() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// This run's stand-in for a component, made present (and named by the run's plan) when it was not; null
// when the host does not stand in for that name.
std::shared_ptr<StandIn> stand_in(const std::string& component_name);

// A fresh stand-in of a known component, not yet present (the host makes its defaults with it).
std::shared_ptr<StandIn> make_stand_in(const ComponentSpec& row);

}  // namespace platform::native
