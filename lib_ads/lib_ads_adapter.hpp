// The contract every network adapter keeps with the ad library, and the one table that names every network.
// An adapter is made by the library the first time a document names its network and lives as long as the
// library (a run); it answers loads and shows only through the four answer events.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "lib_ads/lib_ads_utils.hpp"
#include "platform/native_components.hpp"

namespace lib_ads_adapter {

using platform::Json;

// What an adapter is lent by the library when it is made.
struct Context {
    lib_ads_utils::Utils* utils = nullptr;
    // The publisher's bridge as this target has it (null when none).
    platform::native::ComponentHandle bridge;
};

// Every operation is optional: the library asks `offers` before each call, `init` included.
class Adapter {
  public:
    virtual ~Adapter() = default;
    virtual bool offers(std::string_view op) const = 0;
    virtual void init(const Json& init_params) = 0;
    virtual void load_interstitial(const Json& /*hook*/) {}
    virtual void show_interstitial(const Json& /*hook*/) {}
    virtual void load_video(const Json& /*hook*/) {}
    virtual void show_video(const Json& /*hook*/) {}
    virtual void load_rewarded_video(const Json& /*hook*/) {}
    virtual void show_rewarded_video(const Json& /*hook*/) {}
    virtual bool is_rewarded_video_ready(const Json& /*hook*/) { return false; }
    virtual void load_banner(const Json& /*hook*/) {}
    virtual void hide_banner(const Json& /*hook*/) {}
    virtual void destroy_banner(const Json& /*hook*/) {}
    virtual void load_panel(const Json& /*hook*/) {}
    virtual void show_panel(const Json& /*hook*/) {}
    virtual void hide_panel(const Json& /*hook*/) {}
    virtual void onSystemEvent(const Json& /*event*/) {}
};

using Factory = std::unique_ptr<Adapter> (*)(const Context& context);

struct Network {
    std::string_view key;  // the provider key of the ad-settings document
    Factory make;          // null while the network has no adapter module
};

// Every network, by its provider key, and the house ads.
const std::array<Network, 19>& networks();
// The adapter factory of a provider key; null for an unknown key or a network without a module.
Factory factory_of(std::string_view key);

// Sends an answer event app-wide, traced as `ad_answer`.
void dispatch_answer(const Json& answer);

}  // namespace lib_ads_adapter
