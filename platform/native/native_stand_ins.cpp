// The stand-ins for the native components: the table of components and operations, and how a stand-in
// answers by plan.
#include "platform/native_stand_ins.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/internal/native_views.hpp"

namespace platform::native {

namespace {

// The operations of one entry by how they answer unplanned: null; false at once (readiness queries); false
// through the function passed, on the next frame; keeping the function passed as the events' listener.
std::vector<OperationSpec> answering(std::vector<const char*> nothing,
                                     std::vector<const char*> false_now = {},
                                     std::vector<const char*> false_later = {},
                                     const char* listener = nullptr) {
    std::vector<OperationSpec> out;
    for (const char* op : nothing) out.push_back({op, Answer::Nothing});
    for (const char* op : false_now) out.push_back({op, Answer::False});
    for (const char* op : false_later) out.push_back({op, Answer::FalseLater});
    if (listener) out.push_back({listener, Answer::Listener});
    return out;
}

// The standard words: an interstitial (also a skippable video, reported as one) opens at "opened" and closes
// at "closed"; a rewarded video runs from "show_video_started" to how it ended.
FullScreenAd interstitial(std::vector<const char*> start = {"opened"},
                          std::vector<const char*> end = {"closed"}, const char* kind = "interstitial") {
    return {"interstitial", kind, std::move(start), std::move(end)};
}

FullScreenAd rewarded(std::vector<const char*> start = {"show_video_started"},
                      std::vector<const char*> end = {"show_video_finished", "show_video_error",
                                                      "show_video_aborted"}) {
    return {"rewardedVideo", "rewarded video", std::move(start), std::move(end)};
}

// A banner asked for by `load`, its edge among the load's arguments at `edge_at`.
BannerAd banner(const char* load, int edge_at, std::vector<const char*> drop = {}) {
    return {load, edge_at, "", false, "loaded", {"show_banner"}, {"hide_banner"}, std::move(drop)};
}

AdViews views(std::vector<FullScreenAd> full_screen, BannerAd strip = {}) {
    return {"status", std::move(full_screen), std::move(strip)};
}

ComponentSpec extension(const char* network, const char* event, std::vector<OperationSpec> operations,
                        AdViews seen) {
    return {std::string("zorbil.lib_ads.") + network,
            false,
            {{"", event, network, std::move(operations), std::move(seen)}}};
}

// Every operation that a caller of a component calls (the ad adapters and their developer panels, the ad
// library's start-up, the house ads, the cross-promotion), with the answer it gets unplanned.
std::vector<ComponentSpec> make_table() {
    return {
        extension("adcolony", "AdColonyEvent",
                  answering({"SetDebugMode", "init", "set_test_mode", "load_interstitial",
                             "show_interstitial", "load_video", "show_video"},
                            {"is_video_loaded"}),
                  views({interstitial(), rewarded()})),
        extension("admob", "AdmobEvent",
                  answering({"SetDebugMode", "init", "set_test_devices", "list_test_devices",
                             "load_interstitial", "show_interstitial", "load_banner", "show_banner",
                             "hide_banner", "load_video", "show_video"},
                            {}, {"is_interstitial_loaded", "is_video_loaded"}),
                  views({interstitial(), rewarded()}, banner("load_banner", 4))),
        extension("applovin", "ApplovinEvent",
                  answering({"SetDebugMode", "init", "set_test_mode", "load_interstitial",
                             "show_interstitial", "load_video", "show_video"},
                            {"is_video_loaded"}),
                  views({interstitial({"displayed"}),
                         rewarded({"show_video_started"}, {"show_video_finished", "show_video_error"})})),
        extension("avocarrot", "AvocarrotEvent",
                  answering({"SetDebugMode", "init", "set_test_devices", "list_test_devices",
                             "load_interstitial", "show_interstitial", "load_video", "show_video",
                             "load_banner", "show_banner", "hide_banner"},
                            {"is_interstitial_ready", "is_video_ready"}, {"is_video_loaded"}),
                  views({interstitial({"displayed"}),
                         rewarded({"show_video_started"}, {"show_video_finished", "show_video_aborted"})},
                        banner("load_banner", 1))),
        extension("chartboost", "ChartboostEvent",
                  answering({"SetDebugMode", "init", "load", "show", "load_video", "show_video"},
                            {"isLoaded", "is_video_loaded"}),
                  views({interstitial(), rewarded()})),
        extension("fyber", "FyberEvent",
                  answering({"SetDebugMode", "init", "set_test_devices", "load_interstitial",
                             "show_interstitial", "load_banner", "show_banner", "hide_banner",
                             "destroy_banner", "load_video", "show_video"}),
                  views({interstitial({"displayed"}, {"show_interstitial_closed", "show_interstitial_error"}),
                         rewarded()},
                        banner("load_banner", 0, {"destroy_banner"}))),
        extension("inmobi", "InMobiEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial", "load_banner",
                             "show_banner", "hide_banner", "load_video", "show_video"},
                            {"is_video_loaded"}),
                  views({interstitial(), rewarded()}, banner("load_banner", 1))),
        extension("ironsource", "IronsourceEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial", "show_video"},
                            {"is_interstitial_loaded", "is_video_loaded"}),
                  views({interstitial(), rewarded({"opened"})})),
        extension("kidoz", "KidozEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial", "load_video",
                             "show_video"},
                            {"is_video_loaded"}),
                  views({interstitial({"displayed"}), rewarded({"displayed"}, {"closed"})})),
        extension("mobvista", "MobvistaEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial",
                             "load_skippable_video", "show_skippable_video", "load_video", "show_video"},
                            {"is_video_loaded"}),
                  views({interstitial(), rewarded()})),
        extension("mytarget", "MyTargetEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial", "load_banner",
                             "show_banner", "hide_banner", "load_video", "show_video"}),
                  views({interstitial(), rewarded()}, banner("load_banner", 1))),
        extension("onemobile", "OnemobileEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial", "load_banner",
                             "show_banner", "hide_banner"}),
                  views({interstitial()}, banner("load_banner", 2))),
        extension("smaato", "SmaatoEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial",
                             "load_skippable_video", "show_skippable_video", "load_video", "show_video",
                             "load_banner", "show_banner", "hide_banner"}),
                  views({interstitial(), rewarded()}, banner("load_banner", 2))),
        extension("startapp", "StartAppEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial", "load_video",
                             "show_video", "load_banner", "show_banner", "hide_banner"},
                            {"is_video_loaded"}),
                  views({interstitial(), rewarded()}, banner("load_banner", 0))),
        extension("superawesome", "SuperawesomeEvent",
                  answering({"SetDebugMode", "init", "set_test_mode", "set_parental_gate_mode",
                             "load_interstitial", "show_interstitial", "load_skippable_video",
                             "show_skippable_video", "load_video", "show_video"},
                            {"is_video_loaded"}),
                  views({interstitial({"displayed"}),
                         rewarded({"show_video_started"}, {"show_video_finished", "show_video_error"})})),
        extension("unityads", "UnityAdsEvent",
                  answering({"SetDebugMode", "init", "load_skippable_video", "show_skippable_video",
                             "load_video", "show_video"},
                            {"is_skippable_video_loaded", "is_video_loaded"}),
                  views({interstitial({"displayed"}, {"finished"}, "skippable video"),
                         rewarded({"show_video_started"}, {"show_video_finished", "show_video_aborted"})})),
        extension("vungle", "VungleEvent",
                  answering({"SetDebugMode", "init", "load_interstitial", "show_interstitial", "load_video",
                             "show_video"},
                            {"is_interstitial_loaded", "is_video_loaded"}),
                  views({interstitial(), rewarded()})),
        {"zorbil.nativeutils",
         false,
         {{"", "", "",
           answering({"SetDebugMode", "requestAdvertisingId_async", "getStoredAdvertisingId",
                      "get_random_UUID"})}}},
        // The bridge: each entry is called with its operation first.
        {"zorbilLib",
         false,
         {{"Admob", "AdmobEvent", "admob",
           answering({"load_interstitial", "load_banner", "load_video", "show_interstitial", "show_banner",
                      "hide_banner", "show_video", "on_pause", "on_resume", "on_destroy"},
                     {}, {"isLoaded", "isVideoLoaded"}),
           // Its banner load names the edge last; on "itunes" it names none and the banner sits at the top.
           views({interstitial(), rewarded()}, banner("load_banner", 5))},
          {"Chartboost", "ChartboostEvent", "chartboost",
           answering({"load", "show", "on_pause", "on_resume", "destroy"}, {"isLoaded"}),
           views({interstitial()})},
          {"Fyber", "FyberEvent", "fyber",
           answering({"init", "load_interstitial", "show_interstitial", "create_banner", "show_banner",
                      "hide_banner", "destroy_banner", "load_video", "show_video"}),
           views({interstitial({"displayed"}, {"show_interstitial_closed", "show_interstitial_error"}),
                  rewarded()},
                 banner("create_banner", 0, {"destroy_banner"}))},
          {"Packages", "", "", answering({"get"})}}},
        // The plug-in calls the listener given to `init` with its events.
        {"appodeal",
         true,
         {{"",
           "AppodealEvent",
           "appodeal",
           answering({"show", "hide"}, {"isLoaded"}, {}, "init"),
           // Its events carry a `phase`; it shows a banner it holds ready at once, at the edge of its
           // options.
           {"phase",
            {interstitial({"displayed"}),
             {"rewardedVideo", "rewarded video", {"playbackBegan"}, {"playbackEnded"}}},
            {"show:banner", 1, "yAlign", true, "loaded", {}, {"hide:banner"}, {}}}}}},
    };
}

const OperationSpec* find_operation(const EntrySpec& entry, const std::string& op) {
    auto it = std::find_if(entry.operations.begin(), entry.operations.end(),
                           [&](const OperationSpec& o) { return op == o.name; });
    return it == entry.operations.end() ? nullptr : &*it;
}

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

// The plans of one key, used one a call, the last one repeating.
struct PlanList {
    std::vector<Plan> plans;
    size_t used = 0;

    const Plan& next() {
        const Plan& plan = plans[std::min(used, plans.size() - 1)];
        ++used;
        return plan;
    }
};

// The event with the sender's `name` and `provider` first, unless it gives them itself.
Json with_defaults(const Json& event, const EntrySpec& from) {
    if (!event.is_object()) return event;
    Json out = Json::object();
    if (from.event[0] != '\0' && !event.contains("name")) out["name"] = from.event;
    if (from.provider[0] != '\0' && !event.contains("provider")) out["provider"] = from.provider;
    for (auto& [key, value] : event.items()) out[key] = value;
    return out;
}

// Whether `key` names an operation of the component ("op", "op:ARG"; for the bridge "Entry", "Entry.op"),
// and the entry it belongs to; an error text naming the fault when not.
std::string check_key(const ComponentSpec& row, const std::string& key, const EntrySpec*& entry) {
    if (row.bridge()) {
        auto dot = key.find('.');
        entry = row.entry(key.substr(0, dot));
        if (!entry) return in_quotes(row.name) + " has no entry " + in_quotes(key.substr(0, dot));
        if (dot != std::string::npos && !find_operation(*entry, key.substr(dot + 1)))
            return in_quotes(row.name) + " has no operation " + in_quotes(key.substr(dot + 1)) +
                   " in its entry " + in_quotes(entry->name);
        return {};
    }
    entry = &row.entries.front();
    std::string op = key.substr(0, key.find(':'));
    if (!find_operation(*entry, op)) return in_quotes(row.name) + " has no operation " + in_quotes(op);
    return {};
}

// ---- what a person sees ----------------------------------------------------------------------------------

bool among(const std::vector<const char*>& words, const std::string& word) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// Whether `key` ("op", or "op:ARG") names a call of `op` whose arguments (after the bridge's operation) are
// `rest`.
bool names_call(const std::string& key, const std::string& op, const Json& rest) {
    auto colon = key.find(':');
    if (colon == std::string::npos) return key == op;
    return key.substr(0, colon) == op && !rest.empty() && rest[0].is_string() &&
           rest[0].get<std::string>() == key.substr(colon + 1);
}

bool names_call(const std::vector<const char*>& keys, const std::string& op, const Json& rest) {
    return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return names_call(k, op, rest); });
}

// The edge a banner load asks for: the bottom only when its argument says "bottom".
native_views::Edge edge_asked(const BannerAd& banner, const Json& rest) {
    if (banner.edge_at < 0 || rest.size() <= static_cast<size_t>(banner.edge_at))
        return native_views::Edge::Top;
    Json edge = rest[banner.edge_at];
    if (banner.edge_key[0] != '\0') edge = edge.is_object() ? edge.value(banner.edge_key, Json()) : Json();
    return edge.is_string() && edge.get<std::string>() == "bottom" ? native_views::Edge::Bottom
                                                                   : native_views::Edge::Top;
}

// The network as its placeholders name it: the event's name without "Event" ("Admob", "AdColony").
std::string shown_name(const EntrySpec& entry) {
    std::string name = entry.event;
    if (name.ends_with("Event")) name.resize(name.size() - 5);
    return name;
}

// A field of an event when it is text; empty otherwise (a stand-in sends bad events as written).
std::string text_field(const Json& event, const char* key) {
    if (!event.is_object()) return {};
    auto it = event.find(key);
    return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

const EntrySpec* ComponentSpec::entry(const std::string& entry_name) const {
    for (const EntrySpec& e : entries)
        if (entry_name == e.name) return &e;
    return nullptr;
}

const std::vector<ComponentSpec>& stand_in_table() {
    static const std::vector<ComponentSpec> table = make_table();
    return table;
}

const ComponentSpec* find_stand_in(const std::string& component_name) {
    for (const ComponentSpec& row : stand_in_table())
        if (row.name == component_name) return &row;
    return nullptr;
}

// ---- a stand-in ------------------------------------------------------------------------------------------

struct StandIn::State : std::enable_shared_from_this<StandIn::State> {
    ComponentSpec row;
    std::string network;
    std::map<std::string, PlanList> plans;           // by key, as planned
    Reply listener;                                  // the plug-in's, given to `init`
    std::vector<std::pair<std::string, Json>> held;  // the sending entry and the event

    // Answers one call of `op` (for the bridge, an entry whose operation is the first argument).
    Json answer(const std::string& op, const Json& args, const Reply& reply);
    // The plans serving a call: those of its first argument before the operation's own; null for none.
    PlanList* plans_for(const std::string& op, const Json& args);
    // Sends the events now, after their delay, or when the test releases them.
    void schedule(const EntrySpec& from, const std::vector<PlannedEvent>& events);
    void send(const EntrySpec& from, const Json& event);

    // An entry's banner: asked for by a load, shown once loaded until hidden or dropped.
    struct Banner {
        std::optional<native_views::Edge> asked;   // a load awaiting its status
        std::optional<native_views::Edge> loaded;  // where the loaded banner sits
        bool shown = false;
        // The banner asked for has come: it shows itself.
        void arrive() {
            loaded = asked;
            asked.reset();
            shown = true;
        }
    };
    std::map<std::string, Banner> banners;  // by entry

    // What a call (`rest`: its arguments after the bridge's operation) does to the entry's banner.
    void banner_call(const EntrySpec& entry, const std::string& op, const Json& rest);
    // What a sent event opens or closes of what a person sees.
    void watch(const EntrySpec& from, const Json& event);
    void show_banner_view(const EntrySpec& entry);
    std::string source(const EntrySpec& entry, const std::string& what) const;
};

std::string StandIn::State::source(const EntrySpec& entry, const std::string& what) const {
    return row.name + "/" + entry.name + "/" + what;
}

void StandIn::State::banner_call(const EntrySpec& entry, const std::string& op, const Json& rest) {
    const BannerAd& ad = entry.views.banner;
    if (!ad.load) return;
    Banner& banner = banners[entry.name];
    if (names_call(ad.load, op, rest)) {
        banner.asked = edge_asked(ad, rest);
        if (ad.at_once) banner.arrive();
    } else if (names_call(ad.show, op, rest)) {
        banner.shown = banner.loaded.has_value();
    } else if (names_call(ad.hide, op, rest)) {
        banner.shown = false;
    } else if (names_call(ad.drop, op, rest)) {
        banner = {};
    } else {
        return;
    }
    show_banner_view(entry);
}

void StandIn::State::watch(const EntrySpec& from, const Json& event) {
    std::string type = text_field(event, "type"), status = text_field(event, from.views.status);
    if (type.empty() || status.empty()) return;
    for (const FullScreenAd& ad : from.views.full_screen) {
        if (type != ad.type) continue;
        if (among(ad.start, status)) {
            native_views::open_full_screen(source(from, ad.type), shown_name(from), ad.kind);
        } else if (among(ad.end, status)) {
            native_views::close_full_screen(source(from, ad.type));
        }
    }
    const BannerAd& ad = from.views.banner;
    auto banner = banners.find(from.name);
    if (ad.load && type == "banner" && status == ad.loaded && banner != banners.end() &&
        banner->second.asked) {
        banner->second.arrive();
        show_banner_view(from);
    }
}

void StandIn::State::show_banner_view(const EntrySpec& entry) {
    const Banner& banner = banners[entry.name];
    if (banner.shown && banner.loaded) {
        native_views::show_banner(source(entry, "banner"), shown_name(entry), *banner.loaded);
    } else {
        native_views::hide_banner(source(entry, "banner"));
    }
}

Json StandIn::State::answer(const std::string& op, const Json& args, const Reply& reply) {
    const EntrySpec& entry = *row.entry(row.bridge() ? op : "");
    std::string name = op;
    if (row.bridge()) name = !args.empty() && args[0].is_string() ? args[0].get<std::string>() : "";
    const OperationSpec* operation = find_operation(entry, name);
    Answer kind = operation ? operation->answer : Answer::Nothing;
    if (kind == Answer::Listener && reply) listener = reply;
    // Before the plan's events: a banner loaded during its own load call finds it asked for.
    Json rest = args;
    if (row.bridge() && !rest.empty()) rest.erase(rest.begin());
    banner_call(entry, name, rest);

    Json result = kind == Answer::False ? Json(false) : Json(nullptr);
    std::optional<Json> reply_value;
    if (kind == Answer::FalseLater) reply_value = false;
    if (PlanList* plans = plans_for(op, args)) {
        const Plan& plan = plans->next();
        if (plan.compute_result) {
            result = plan.compute_result(args);
        } else if (plan.result) {
            result = *plan.result;
        }
        if (plan.compute_reply) {
            reply_value = plan.compute_reply(args);
        } else if (plan.reply) {
            reply_value = plan.reply;
        }
        schedule(entry, plan.compute_events ? plan.compute_events(args) : plan.events);
    }
    if (reply && reply_value) {
        timer_after(
            0, [reply, value = *reply_value](const TimerEvent&) { reply(value); }, 1, "native reply");
    }
    return result;
}

PlanList* StandIn::State::plans_for(const std::string& op, const Json& args) {
    if (!args.empty() && args[0].is_string()) {
        auto it = plans.find(op + (row.bridge() ? "." : ":") + args[0].get<std::string>());
        if (it != plans.end()) return &it->second;
    }
    auto it = plans.find(op);
    return it == plans.end() ? nullptr : &it->second;
}

void StandIn::State::schedule(const EntrySpec& from, const std::vector<PlannedEvent>& events) {
    for (const PlannedEvent& e : events) {
        if (e.held) {
            held.emplace_back(from.name, e.event);
        } else if (e.after <= 0) {
            send(from, e.event);
        } else {
            timer_after(
                e.after,
                [self = weak_from_this(), entry = std::string(from.name),
                 event = e.event](const TimerEvent&) {
                    auto s = self.lock();
                    if (const EntrySpec* sender = s ? s->row.entry(entry) : nullptr) s->send(*sender, event);
                },
                1, "native event");
        }
    }
}

void StandIn::State::send(const EntrySpec& from, const Json& event) {
    Json sent = with_defaults(event, from);
    trace().record("native_event", {{"network", network}, {"event", sent}});
    // Before the listeners: one that shows the next ad at a close opens that ad's view after this one closed.
    watch(from, sent);
    if (row.to_listener) {
        if (!listener) return;
        Reply to = listener;  // the listener may replace itself
        guarded(network.c_str(), [&] { to(sent); });
    } else if (from.event[0] != '\0') {
        dispatch_as(from.event, sent);
    }
}

StandIn::StandIn(const ComponentSpec& row)
    : Component(row.name, network_of(row.name)), state_(std::make_shared<State>()) {
    state_->row = row;
    state_->network = network();
    std::weak_ptr<State> state = state_;
    auto answering = [state](const std::string& op) {
        return [state, op](const Json& args, const Reply& reply) {
            auto s = state.lock();
            return s ? s->answer(op, args, reply) : Json(nullptr);
        };
    };
    if (row.bridge()) {
        for (const EntrySpec& e : row.entries) define(e.name, answering(e.name));
    } else {
        for (const OperationSpec& o : row.entries.front().operations) define(o.name, answering(o.name));
    }
}

const ComponentSpec& StandIn::row() const {
    return state_->row;
}

std::string StandIn::plan(const std::string& key, std::vector<Plan> plans) {
    const ComponentSpec& row = state_->row;
    const EntrySpec* entry = nullptr;
    std::string error = check_key(row, key, entry);
    if (!error.empty()) return error;
    std::string what = in_quotes(row.name) + " " + in_quotes(key);
    if (plans.empty()) return what + ": a plan list holds at least one plan";
    if (entry->event[0] == '\0') {
        for (const Plan& p : plans)
            if (!p.events.empty()) return what + ": it sends no native events";
    }
    state_->plans[key] = PlanList{std::move(plans)};
    return {};
}

std::string StandIn::leave_out(const std::string& key) {
    const ComponentSpec& row = state_->row;
    const EntrySpec* entry = nullptr;
    std::string error = check_key(row, key, entry);
    if (!error.empty()) return error;
    if (key.find(row.bridge() ? '.' : ':') != std::string::npos)
        return in_quotes(row.name) + " " + in_quotes(key) + ": only a whole " +
               (row.bridge() ? "entry" : "operation") + " can be left out (null)";
    remove(key);
    return {};
}

void StandIn::send(Json event, const std::string& entry) {
    const EntrySpec* from = state_->row.entry(state_->row.bridge() ? entry : "");
    if (!from) {
        log("native component " + name() + " has no entry " + entry + " to send an event");
        return;
    }
    state_->send(*from, event);
}

int StandIn::release_held() {
    auto held = std::move(state_->held);
    state_->held.clear();
    for (auto& [entry, event] : held)
        if (const EntrySpec* from = state_->row.entry(entry)) state_->send(*from, event);
    return static_cast<int>(held.size());
}

int StandIn::held() const {
    return static_cast<int>(state_->held.size());
}

std::shared_ptr<StandIn> make_stand_in(const ComponentSpec& row) {
    return std::make_shared<StandIn>(row);
}

std::shared_ptr<StandIn> stand_in(const std::string& component_name) {
    const ComponentSpec* row = find_stand_in(component_name);
    if (!row) return nullptr;
    if (planned(component_name) != Planned::Absent) {
        if (auto present = std::dynamic_pointer_cast<StandIn>(require_component(component_name))) {
            provide(present);  // now named by the run's plan
            return present;
        }
    }
    auto made = make_stand_in(*row);
    provide(made);
    return made;
}

}  // namespace platform::native
