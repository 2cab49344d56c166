/*
 * Asks the consent host for a configuration and turns the answer into a strip that fades in, stays
 * in front and fades out. Control runs from `load` through `init` to the request, whose answer
 * goes to `handle_config` and on to `make_strip`. The steps share one `Run`; fade and timer
 * callbacks hold a weak pointer and compare it with the strip kept there, so they do nothing for a
 * strip already taken down. Both ways out, the fade of `close_strip` and the immediate `destroy`,
 * meet in `destroy_strip`, which brings the ad banner back.
 */
#include "publisher/lib_gdpr_notice.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "app/utils.hpp"
#include "lib_ads/lib_ads.hpp"
#include "platform/composer.hpp"
#include "platform/native_alerts.hpp"
#include "platform/native_device.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "toolkit/parental_gate.hpp"

namespace lib_gdpr_notice {

namespace {

using platform::Json;
namespace network = platform::network;

constexpr double kFontSize = 10;
constexpr double kLineStep = 13;  // the font size and 3 between lines
constexpr double kFadeMs = 50;
constexpr double kCloseSize = 25;
constexpr double kCloseInset = 13;

struct Run {
    bool loaded = false;
    bool active = false;
    // Outlives the configuration request, because `send_report` appends its action to this same
    // address.
    std::string config_url;
    network::Handle request;
    lib_object::ObjectPtr strip;
    bool closing = false;  // the strip closes once, whatever closes it
    // Copied from the configuration, which is gone by the time `destroy_strip` decides whether to
    // report the closing.
    bool reports = false;
    std::optional<platform::ListenerId> frame_listener;
    // Weak, so that the notice does not keep a scene alive just to remove its listener later.
    std::weak_ptr<platform::composer::Scene> scene;
    std::optional<platform::ListenerId> hide_listener;
};

Run& run() {
    static Run r;
    return r;
}

// The app's key on the publisher's servers: the setting, else the last piece of the sku.
std::string app_id() {
    if (settings::has("more_games_app_id")) return settings::text("more_games_app_id");
    if (!settings::has("sku")) return "no_name";
    std::string sku = settings::text("sku");
    size_t dot = sku.rfind('.');
    // "com.studio.game" gives "game"; a sku without a dot, or with nothing after its last dot, is
    // used whole.
    if (dot == std::string::npos || dot + 1 == sku.size()) return sku;
    return sku.substr(dot + 1);
}

std::string configuration_url() {
    std::string q = "?store=" + network::url_encode(settings::text("targetPlatform"));
    q += "&app=" + network::url_encode(app_id());
    q += "&bid=" + network::url_encode(platform::native::device_info().app.bundle_id);
    q += "&fv=" + std::string(settings::is_true("showAds") ? "0" : "1");
    return settings::text("network_mode", "https://") + settings::text("consent_host") +
           "/get_gdpr_config.php" + q;
}

std::string default_privacy_page() {
    return "https://" + settings::text("website_host") + "/privacy-policy.shtml";
}

// `init` tests only that this file exists, so writing it is what stops the request in later runs.
void mark_seen() {
    utils::saveTable(Json{{"seen", true}}, kSeenFile);
}

void send_report(const std::string& action, network::Listener listener) {
    network::request(run().config_url + "&action=" + action, std::move(listener));
}

// Lines split on the two characters backslash and "n"; an empty piece is still a line.
std::vector<std::string> lines_of(const std::string& text) {
    // The result has at least one line, even for an empty text, and `make_strip` relies on that
    // for the strip's height.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// A value of another type counts as missing: a "5" sent as text gives the fallback.
double number_or(const Json& answer, const char* key, double fallback) {
    auto it = answer.find(key);
    return it != answer.end() && it->is_number() ? it->get<double>() : fallback;
}

void stop_frame_handler() {
    Run& r = run();
    if (r.frame_listener) platform::remove_listener(platform::kEnterFrameEvent, *r.frame_listener);
    r.frame_listener.reset();
}

// Brings the strip forward on each frame, so that objects drawn after it do not cover it. The old
// listener goes first, since overwriting its id would leave it impossible to remove.
void start_frame_handler() {
    stop_frame_handler();
    run().frame_listener = platform::add_listener(platform::kEnterFrameEvent, [](const Json&) {
        if (run().strip) run().strip->toFront();
        return false;
    });
}

void destroy_strip() {
    Run& r = run();
    if (!r.strip) return;
    stop_frame_handler();
    // The strip leaves `Run` before it is destroyed, so a callback that fires meanwhile no longer
    // finds it current.
    lib_object::ObjectPtr strip = std::move(r.strip);
    r.strip.reset();
    strip->destroy();
    lib_ads::show_banner();
    if (r.reports) send_report("close", [](const network::Response&) {});
}

platform::transition::Params fade_to(double alpha, const char* easing) {
    platform::transition::Params p;
    p.to = {{"alpha", alpha}};
    p.time = kFadeMs;
    p.transition = easing;
    return p;
}

// Starts the fade-out; the strip stays in `Run` until the fade completes. `closing` turns away a
// second tap or the timer during that time.
void close_strip() {
    Run& r = run();
    if (!r.strip || r.closing) return;
    r.closing = true;
    std::weak_ptr<lib_object::Object> weak = r.strip;
    platform::transition::Params fade = fade_to(0, "outSine");
    fade.onComplete = [weak](const platform::ObjectPtr&) {
        if (auto strip = weak.lock(); strip && strip == run().strip) destroy_strip();
    };
    // A fade-in may still be running, and two transitions would both be setting the alpha.
    r.strip->cancel_transition();
    lib_object::set_transition(*r.strip, platform::transition::to(r.strip, fade));
}

void confirm_privacy_visit(const std::string& page) {
    platform::native::show_alert("Confirm", "Would you like to visit our Privacy Policy webpage?",
                                 {"No", "Yes"}, [page](const platform::native::AlertAnswer& answer) {
                                     // Button indexes count from 1, so 2 is "Yes".
                                     if (!answer.cancelled && answer.index == 2)
                                         platform::native::open_url(page);
                                 });
}

void add_background(lib_object::Object& strip, double width, double height, const std::string& page) {
    auto bg = platform::display::newRect(nullptr, 0, 0, width, height);
    strip.insert(bg);
    bg->setFillColor(0, 0, 0, 0.6);
    bg->addTouchListener([page](const platform::TouchEvent& ev) {
        if (ev.phase == "ended" && !run().closing)
            parental_gate::show_dialog({[page] { confirm_privacy_visit(page); }, {}});
        // Touches in every phase are consumed, so a tap on the strip does not also reach what lies
        // beneath it.
        return true;
    });
    strip.items["bg"] = bg;
}

void add_close_button(lib_object::Object& strip, double width, double height) {
    auto button =
        platform::display::newImageRect(nullptr, "images/gdpr_notice/cancel.png", kCloseSize, kCloseSize);
    strip.insert(button);
    button->x = width / 2 - kCloseInset;
    button->y = -height / 2 + kCloseInset;
    button->addTouchListener([](const platform::TouchEvent& ev) {
        if (ev.phase == "began" && !run().closing) close_strip();
        return true;
    });
    strip.items["close_button"] = button;
}

void add_lines(lib_object::Object& strip, const std::vector<std::string>& lines, double base, double width) {
    const double n = static_cast<double>(lines.size());
    std::vector<platform::TextPtr> texts;
    double widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        platform::display::TextOptions o;
        o.text = lines[i];
        o.font = platform::kSystemFontBold;
        o.fontSize = kFontSize;
        auto text = platform::display::newText(nullptr, o);
        strip.insert(text);
        text->x = 0;
        // Lines are placed around the strip's centre. One line gives a height of 23, hence a base
        // of 13 and y = 6.5 - 6.5 = 0; two lines give a base of 10 and y = -8 and 5.
        text->y = base / 2 + (static_cast<double>(i) - n / 2) * kLineStep;
        widest = std::max(widest, text->width());
        strip.items["text_" + std::to_string(i + 1)] = text;
        texts.push_back(text);
    }
    // All lines shrink by the factor of the widest, so they keep one size: at width 320 a widest
    // line of 400 scales them by 290 / 400 = 0.725.
    if (widest > width - 30)
        for (auto& text : texts) text->scale((width - 30) / widest, (width - 30) / widest);
}

// Runs once the fade-in has completed. With reports on, the notice counts as seen only after the
// "open" report got through; if that fails, the next run asks the host again.
void opened() {
    if (!run().reports) {
        mark_seen();
        return;
    }
    send_report("open", [](const network::Response& response) {
        if (!response.isError) mark_seen();
    });
}

void make_strip(const Configuration& config) {
    Run& r = run();
    // Must come before the lines below: it shows the banner again and reads the previous strip's
    // `reports`, so hiding the banner or setting the flag earlier would be undone or misapplied.
    destroy_strip();
    lib_ads::hide_banner();
    r.closing = false;
    r.reports = config.reports;
    const auto& m = platform::display::metrics();
    std::vector<std::string> lines = lines_of(config.text);
    const double height = static_cast<double>(lines.size()) * kLineStep + 10;
    // A single line makes the strip 23 high, under the 26 the close button's inset takes twice;
    // the larger base then recentres the text.
    const double base = height < 26 ? 10 + (26 - height) : 10;
    const double width = m.viewableContentWidth;

    auto strip = lib_object::new_object();
    strip->name = "gdpr_notice";
    strip->x = m.contentCenterX;
    // The strip's origin is its centre, so half its height is added to put its top edge at the
    // configured offset.
    strip->y = m.screenOriginY + config.y + height / 2;
    add_background(*strip, width, height, config.privacy_page);
    add_close_button(*strip, width, height);
    add_lines(*strip, lines, base, width);
    r.strip = strip;
    start_frame_handler();

    strip->alpha = 0;
    std::weak_ptr<lib_object::Object> weak = strip;
    platform::transition::Params fade = fade_to(1, "inSine");
    fade.onComplete = [weak](const platform::ObjectPtr&) {
        if (auto s = weak.lock(); s && s == run().strip) opened();
    };
    lib_object::set_transition(*strip, platform::transition::to(strip, fade));
    if (config.ttc > 0)
        lib_object::set_timer(*strip, platform::timer_after(config.ttc, [weak](const auto&) {
            if (auto s = weak.lock(); s && s == run().strip) close_strip();
        }));
}

void handle_config(const network::Response& response) {
    Run& r = run();
    r.request = {};
    // An error or an unreadable answer leaves the notice unseen, so a later run tries again.
    if (!r.active || response.isError) return;
    std::optional<Configuration> config = read_configuration(response.body);
    if (!config) return;
    if (config->no_notice) {
        // "No notice" is remembered like a notice that was shown, and the host is not asked again.
        mark_seen();
        return;
    }
    make_strip(*config);
}

void follow_current_scene() {
    Run& r = run();
    platform::composer::ScenePtr scene = platform::composer::current();
    if (!scene) return;
    r.scene = scene;
    r.hide_listener = scene->on_hide([](const platform::composer::SceneEvent& ev) {
        // The "will" phase comes before the scene is gone, so the strip does not linger over the
        // next one.
        if (ev.phase == "will") destroy();
    });
}

void init() {
    Run& r = run();
    r.active = true;
    r.config_url = configuration_url();
    if (!utils::fileExists(kSeenFile)) {
        r.request.cancel();
        r.request = network::request(r.config_url, handle_config);
    }
    follow_current_scene();
}

}  // namespace

void load() {
    if (run().loaded) return;
    run().loaded = true;
    init();
}

// `loaded` stays set, so `load` cannot bring the notice back before `reset`. The address is kept
// too, because `destroy_strip` may still send the "close" report.
void destroy() {
    Run& r = run();
    r.active = false;
    r.request.cancel();
    r.request = {};
    destroy_strip();
    stop_frame_handler();
    if (auto scene = r.scene.lock(); scene && r.hide_listener) scene->remove_hide_listener(*r.hide_listener);
    r.hide_listener.reset();
    r.scene.reset();
}

std::optional<Configuration> read_configuration(const std::string& body) {
    std::optional<Json> answer = platform::storage::decode(body);
    if (!answer || !answer->is_object()) return std::nullopt;
    auto t = answer->find("t");
    if (t == answer->end() || !t->is_string()) return std::nullopt;
    Configuration config;
    // The text "e" is a signal and not a text to draw; the other fields keep their defaults.
    if (t->get<std::string>() == "e") {
        config.no_notice = true;
        return config;
    }
    config.text = t->get<std::string>();
    config.ttc = number_or(*answer, "ttc", 0);
    config.y = number_or(*answer, "y", 0);
    auto pp = answer->find("pp");
    config.privacy_page =
        pp != answer->end() && pp->is_string() ? pp->get<std::string>() : default_privacy_page();
    config.reports = number_or(*answer, "n", 0) > 0;
    return config;
}

lib_object::ObjectPtr notice() {
    return run().strip;
}

void reset() {
    run() = Run{};
}

}  // namespace lib_gdpr_notice
