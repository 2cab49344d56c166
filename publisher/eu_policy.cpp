/*
 * Shows the ad identifier notice until the player closes it with its button. show reads the stored
 * flag and opens the alert; answered writes the flag or leads through the adult check to the
 * policy page.
 */
#include "publisher/eu_policy.hpp"

#include <optional>
#include <string>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "platform/native_alerts.hpp"
#include "toolkit/parental_gate.hpp"

namespace eu_policy {

namespace {

using platform::Json;

constexpr const char* kCoppaMessage =
    "We use device identifiers to deliver ads. We also share such identifiers and other information from "
    "your "
    "device with our advertising partners.";
constexpr const char* kMessage =
    "We use device identifiers to personalise content and ads, to provide social media features and to "
    "analyse "
    "our traffic. We also share such identifiers and other information from your device with our social "
    "media, "
    "advertising and analytics partners.";

void open_policy_page() {
    platform::native::open_url("https://" + settings::text("website_host") + "/eu-policy.shtml");
}

void answered(const platform::native::AlertAnswer& answer) {
    if (answer.cancelled) return;
    // Closing alone stores the flag. Looking at the details leaves it unset, so the notice comes
    // again at the next show().
    if (answer.index == 1) load_save::Save(Json{{"is_first_run", 0}}, kFile);
    if (answer.index == 2) parental_gate::show_dialog({open_policy_page, {}});
}

}  // namespace

int load_eu_privacy() {
    std::optional<Json> table = load_save::Load(kFile);
    if (!table || !table->is_object()) return 1;
    auto value = table->find("is_first_run");
    // Just a numeric 0 counts as dismissed: a text "0", true or a missing key gives 1 and the
    // notice is shown.
    return value != table->end() && value->is_number() && value->get<double>() == 0 ? 0 : 1;
}

void show() {
    if (load_eu_privacy() != 1) return;
    platform::native::show_alert("Notice", settings::is_true("coppa") ? kCoppaMessage : kMessage,
                                 {"Close message", "See details"}, answered);
}

}  // namespace eu_policy
