// What every adapter over a network's native extension `zorbil.lib_ads.<network>` repeats: taking the
// extension and setting its debug switch, the debug lines and analytics under the network's key, the
// app-wide listener of the network's native event, and the table that turns a native (type, status) into
// an answer event and an analytics action. An adapter derives from `Extension` and, like every adapter,
// lives as long as the ad library that made it (a run).
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib_ads/lib_ads_adapter.hpp"

namespace lib_ads_extension {

using platform::Json;

// What a native status does to the adapter's rewarded readiness cache.
enum class Cache { Keep, Ready, NotReady };

// One row of a network's native mapping: a native `type` and `status`, and what they give.
struct Mapping {
    const char* type = "";
    const char* status = "";
    const char* answer = nullptr;     // the answer event ("interstitial_event"); null: analytics only
    const char* action = nullptr;     // the answer's `action`
    std::optional<bool> success;      // the answer's `success`, when it carries one
    bool info = false;                // copies the native event's `info`, when it has one
    const char* analytics = nullptr;  // the analytics action; null for none
    Cache cache = Cache::Keep;
    bool data = false;  // copies the native event's `data`, when it has one
};

// A network's mapping: the standard one with the network's variants put in or dropped.
class Mappings {
  public:
    Mappings() = default;
    explicit Mappings(std::vector<Mapping> rows) : rows_(std::move(rows)) {}
    // The mapping most networks keep as it is.
    static Mappings standard();
    // Replaces the row of the same type and status, or adds it at the end.
    Mappings& put(const Mapping& row);
    Mappings& drop(std::string_view type, std::string_view status);
    // Drops every row of a type.
    Mappings& drop_type(std::string_view type);
    // For networks that report an interstitial on screen as "displayed" rather than "opened".
    Mappings& interstitial_displayed();
    const Mapping* find(std::string_view type, std::string_view status) const;
    const std::vector<Mapping>& rows() const { return rows_; }

  private:
    std::vector<Mapping> rows_;
};

// The store targets on which the extension is taken while `nativeExtensions` is on.
enum class Targets {
    Stores,   // "itunes", "play" and "amazon"
    Android,  // "play" and "amazon"
};

struct Network {
    Network(std::string key_, std::string event_, Mappings mappings_, std::vector<std::string> operations_,
            Targets targets_ = Targets::Stores)
        : key(std::move(key_)),
          event(std::move(event_)),
          mappings(std::move(mappings_)),
          operations(std::move(operations_)),
          targets(targets_) {}

    std::string key;    // the provider key: "applovin"
    std::string event;  // the native event's name: "ApplovinEvent"
    Mappings mappings;
    std::vector<std::string> operations;  // the contract operations the adapter offers
    Targets targets = Targets::Stores;
    // Answers only events whose `name` and `provider` are the network's own.
    bool check_origin = true;
    // The native field read beside `type`.
    std::string status_field = "status";
    // The heading of the event dump in debug builds; empty for the key in capitals and " ADS EVENT:".
    std::string dump_heading;
};

// Present with a value that is not null and not false: only such an id is given. Empty text is an id.
bool has_id(const Json& entry, const char* key);
// The values of the ids of `keys` that `entry` has, in order: an absent id is left out of the call.
Json ids(const Json& entry, std::initializer_list<const char*> keys);
std::string bool_text(bool b);
// The ids of `keys`, then the banner's edge and size ("top" and "small" unless the entry gives them).
Json banner_ids(const Json& entry, std::initializer_list<const char*> keys);
// The `ads_test_mode` setting, false when unset.
bool test_mode();

class Extension : public lib_ads_adapter::Adapter {
  public:
    // Takes the extension as `network.targets` says and sets its debug switch when it offers one.
    Extension(const lib_ads_adapter::Context& context, Network network);
    ~Extension() override;
    Extension(const Extension&) = delete;
    Extension& operator=(const Extension&) = delete;

    bool offers(std::string_view op) const override;
    // Writes the event's kind as a debug line; adapters that act on system events add their own work.
    void onSystemEvent(const Json& event) override;
    // The listener of the native event: dumps it in debug builds, then answers by the mapping.
    virtual void on_adsRequest(const Json& event);
    // Shows the skippable video; true when the extension is there, shown or not.
    bool show_skippable_video();

  protected:
    const Network& network() const { return network_; }
    const lib_ads_adapter::Context& context() const { return context_; }
    const platform::native::ComponentHandle& extension() const { return extension_; }
    bool extension_offers(const std::string& op) const;
    // Calls the extension (traced); null, and no call, without one.
    Json call(const std::string& op, const Json& args = Json::array()) const;
    // A readiness query: true only when the extension answers exactly true.
    bool ask(const std::string& op, const Json& args = Json::array()) const;

    // "LIB_ADS_<KEY> (seconds): text" in debug builds.
    void debug(const std::string& text) const;
    // One analytics event of category "ads_<key>".
    void analytics(const std::string& action) const;
    // The first `init` writes "init", counts it in analytics and marks the adapter started; later ones
    // only write the line and give false.
    bool first_init();
    // An `init` that waits for the entry's `key` id: counted on every call until one gives it, which starts
    // the extension with that id and listens.
    void start_with_id(const Json& init_params, const char* key);
    // The debug line of a contract call, then, when `hook` gives every id of `keys`, its analytics action.
    // False, and no analytics, when an id lacks.
    bool log_call(const Json& hook, const char* name, const char* action,
                  std::initializer_list<const char*> keys = {});
    // `log_call`, then the extension's `op` with the ids of `keys` in order.
    void pass_on(const Json& hook, const char* name, const char* action, const char* op,
                 std::initializer_list<const char*> keys = {});
    // The debug line and the call of an operation without ids or analytics (showing, hiding a banner).
    void plain_call(const char* op);
    // `plain_call` on an extension that offers `op`; otherwise only a line that it is not implemented.
    void offered_call(const char* op);
    // Writes the rewarded readiness as a debug line and gives it back.
    bool ready_reported(bool ready) const;
    // "show_rewarded_video": counted, then, when the video is ready, the readiness is spent and it shows.
    void show_ready_video(const Json& hook);

    // The consent flag and the request flag, as most networks' `init` takes them after their ids.
    Json consent_flags() const;

    // Subscribes `on_adsRequest` to the native event, removing an earlier subscription first.
    void listen();
    bool listening() const { return listener_ != 0; }

    // The mapping row of an event from this network, or null (another network's, malformed, unmapped).
    const Mapping* match(const Json& event) const;
    // Applies a row to the native event: cache, analytics, then the answer with `_event`.
    void answer_with(const Mapping& row, const Json& event);
    // An answer the adapter makes without a native event: name, provider, action and `success`.
    void answer(const char* name, const char* action, std::optional<bool> success) const;

    // A function that runs `fn` only while this adapter lives (for replies and timers).
    template <class Fn>
    auto guarded(Fn fn) const {
        return [alive = std::weak_ptr<const int>(alive_), fn](auto&&... args) {
            if (alive.lock()) fn(std::forward<decltype(args)>(args)...);
        };
    }

    bool initialized_ = false;
    bool rewarded_video_preloaded_ = false;

  private:
    lib_ads_adapter::Context context_;
    Network network_;
    platform::native::ComponentHandle extension_;
    platform::ListenerId listener_ = 0;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// An adapter whose interstitials, banners and rewarded videos are all named by one id of the entry (a
// placement `pid`, a slot `sid`) and whose banner calls are made only when the extension has them; the
// network keeps its own start and rewarded readiness.
class Keyed : public Extension {
  public:
    Keyed(const lib_ads_adapter::Context& context, std::string key, std::string event, const char* id);

    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void load_banner(const Json& hook) override;
    void hide_banner(const Json& hook) override;
    void load_rewarded_video(const Json& hook) override;
    void show_rewarded_video(const Json& hook) override;

    void show_banner();

  private:
    const char* id_;
};

}  // namespace lib_ads_extension
