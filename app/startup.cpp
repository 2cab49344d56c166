/*
 * Brings the app up in one fixed run of steps, then answers the back key for the rest of the run.
 * start_game() installs the settings before the steps that read them, and loads the session record
 * before the toolkit and the sound bank, which take the sound and music choices from it. Results
 * that later screens need go into the frame, where the small accessors read them. The scenes are
 * registered before the title scene is opened as the last step.
 */
#include "app/startup.hpp"

#include <array>
#include <map>

#include "app/frame.hpp"
#include "app/lib_overlay.hpp"
#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/native_components.hpp"
#include "platform/native_device.hpp"
#include "platform/program.hpp"
#include "toolkit/toolkit.hpp"

namespace startup {

namespace {

using platform::Json;

struct BankEntry {
    const char* name;
    const char* file;
};
// Two names may share one file: "button_start" loads "button" again, and since playSound() looks
// volumes up by name, each can have its own.
constexpr std::array kStartSounds = {BankEntry{"bg_music", "bg_music"}, BankEntry{"button", "button"},
                                     BankEntry{"button_start", "button"}, BankEntry{"camera", "camera"},
                                     BankEntry{"eat", "eat"}};

constexpr std::array kOldAppleArchitectures = {"iPad1,1",   "iPad1,2", "iPhone1,2",
                                               "iPhone2,1", "iPod1,1", "iPod2,1"};

const platform::Device& device() {
    return platform::runtime().config().device;
}

void write_startup_lines(double scale) {
    const auto& m = platform::display::metrics();
    platform::log("Xxxxxxxxxxxxx Loading Tavrello " + settings::text("app_version") + " xxxxxxxxxxxxxX");
    platform::log("*** scale:" + utils::number_text(scale));
    platform::log("*** physicalW:" + utils::number_text(m.contentWidth));
    platform::log("*** physicalH:" + utils::number_text(m.contentHeight));
    platform::log("*** model:" + device().model);
    platform::log("*** platform:" + device().platform);
}

void start_analytics() {
    if (!settings::is_true("showAds")) return;
    utils::init_google_analytics();
    utils::init_firebase_analytics();
}

void draw_ads_black_bar() {
    if (!settings::is_true("ads_black_bar")) return;
    const auto& m = platform::display::metrics();
    // The rectangle is placed by its centre, so half the width and 25 of the 50 units put its
    // top-left corner on the visible area's corner.
    auto r = platform::display::newRect(nullptr, m.screenOriginX + m.viewableContentWidth / 2,
                                        m.screenOriginY + 25, m.viewableContentWidth, 50);
    r->setFillColor(0, 0, 0);
}

// A file that does not decode into an object counts as no file: a new record replaces it.
void read_session() {
    std::string file = settings::text("session_data_file", "session.dat");
    std::optional<Json> read;
    if (utils::fileExists(file)) {
        read = utils::loadTable(file);
        if (!read || !read->is_object()) {
            settings::debug_line("MAIN", file + " does not hold a session record; a new one is made");
            read.reset();
        }
    }
    // From here on the session is an object, which the value() lookups on it rely on. A new record
    // holds only the music choice, switched on.
    frame::state().utils.session = read ? *read : Json{{"music", true}};
    if (!read) utils::saveSession();
    // A stamp that is no whole number of seconds (text, 1e300) counts as none.
    if (!platform::whole_seconds(utils::session().value("first_run", Json()))) {
        // The stamp is the start of the installation's age, which the first-run rate trigger
        // measures, so it is saved at once and a valid one is never replaced here.
        utils::set_session_value("first_run", platform::epoch_seconds());
        utils::saveSession();
    }
    utils::print_r(utils::session());
}

void write_device_lines() {
    const std::string& arch = device().architecture;
    bool old_apple = false;
    for (const char* a : kOldAppleArchitectures) old_apple = old_apple || arch == a;
    platform::log("*** architecture:" + arch);
    platform::log(std::string("is_old_apple:") + (old_apple ? "true" : "false"));
}

void set_image_scale(double scale) {
    utils::Suffix s = utils::getSuffix();
    frame::state().image_scale = {scale, s.suffix, s.sizeMultiply};
    platform::log("suffix:" + s.suffix);
    platform::log("sizeMultiply:" + utils::number_text(s.sizeMultiply));
}

void start_sound_bank() {
    for (const BankEntry& e : kStartSounds) sound_bank::load(e.name, e.file);
    platform::audio::reserve(1);
    platform::audio::reserve(2);
    sound_bank::State& bank = frame::state().sound_bank;
    // The sounds are loaded first, since looking up a missing name with [] would add an empty
    // entry. This play goes straight to the platform, so its result is noted by hand as
    // playSound() would do.
    bank.channels[1] = platform::audio::play(bank.sounds["bg_music"], 1, -1);
    platform::audio::set_volume(1, 1);
    // Only a stored false silences the music; a missing or non-boolean value leaves it on. The
    // track is started and then paused, so channel 1 holds it ready for a later resume.
    Json music = utils::session().value("music", Json());
    if (music.is_boolean() && !music.get<bool>()) platform::audio::pause(1);
}

// The "back" key counts only on Android and WinPhone, while "q" counts on whichever platform the
// simulator imitates.
bool back_press(const std::string& key) {
    const std::string& p = device().platform;
    if (key == "back" && (p == "Android" || p == "WinPhone")) return true;
    return key == "q" && device().environment == "simulator";
}

// The device information reports the app as its build settings describe it.
void describe_app() {
    static const std::map<std::string, std::string> kStores = {
        {"play", "google"}, {"amazon", "amazon"}, {"itunes", "apple"}, {"windows", "windows"}};
    platform::native::AppFacts facts;
    // Each fact is its own fallback, so an unset key keeps the default that AppFacts came with; a
    // store not in the map does the same for the target store.
    facts.app_name = settings::text("appName", facts.app_name);
    facts.app_version = settings::text("app_version", facts.app_version);
    facts.bundle_id = settings::text("sku", facts.bundle_id);
    auto store = kStores.find(settings::text("targetPlatform"));
    if (store != kStores.end()) facts.target_store = store->second;
    platform::native::set_app_facts(facts);
}

// The publisher's bridge: always there on "itunes" with native extensions; on "play" and "amazon" only when
// the device has it (the run's natives name it); "windows" has the ad library's own bridge instead.
void take_bridge() {
    namespace native = platform::native;
    const std::string target = settings::text("targetPlatform");
    const bool taken = (target == "itunes" && settings::is_true("nativeExtensions")) ||
                       ((target == "play" || target == "amazon") &&
                        native::planned("zorbilLib") == native::Planned::Present);
    if (taken) frame::state().zorbil_lib = native::require_component("zorbilLib");
}

}  // namespace

std::optional<bool> key_event_blocked() {
    return frame::state().key_event_blocked;
}

void set_key_event_blocked(bool blocked) {
    frame::state().key_event_blocked = blocked;
}

const platform::native::ComponentHandle& zorbilLib() {
    return frame::state().zorbil_lib;
}

platform::ParticleLibrary* Particles() {
    return frame::state().particles;
}

const ImageScale& image_scale() {
    return frame::state().image_scale;
}

bool onKeyEvent(const Json& event) {
    // The block is tested before the key is looked at, so while it is set any key is reported as
    // not consumed. A block that was never set counts as off.
    if (key_event_blocked().value_or(false)) {
        if (settings::is_true("debug")) platform::log("MAIN: KEY_EVENT_BLOCKED");
        return false;
    }
    if (!back_press(event.value("keyName", ""))) return false;
    // The release of a back key is consumed without acting, so one press gives one click sound and
    // one step back.
    if (event.value("phase", "") != "down") return true;
    playSound("button");
    auto scene = platform::composer::current();
    // A scene's own handler takes precedence over going home. On the menu without a handler the
    // key is still consumed, and nothing opens.
    if (scene && scene->onBackButtonPressed)
        scene->onBackButtonPressed();
    else if (platform::composer::getSceneName() != "menu")
        platform::composer::gotoScene("menu");
    return true;
}

// Both functions in `composition` must be set, because they are called without a test and an empty
// std::function throws.
void start_game(const Composition& composition) {
    platform::display::set_status_bar_hidden(true);
    // Has to come before the steps below that read settings, beginning with describe_app(), which
    // copies the app's name, version and store from the table.
    settings::install(settings::build(device(), platform::launch_settings()));
    describe_app();
    platform::display::setDefault_background(1, 1, 1, 1);
    double scale = utils::pixel_scale();
    write_startup_lines(scale);
    take_bridge();
    start_analytics();
    lib_overlay::load();
    composition.install_ad_library();
    draw_ads_black_bar();
    utils::handleErrors();
    // Runs ahead of the toolkit set-up and start_sound_bank(), which read "sound" and "music" from
    // the session.
    read_session();
    // Only the value true turns the display objects' own sounds on; nothing writes it.
    toolkit::set_up({settings::is_true("debug"), settings::is_true("parental_gate"),
                     utils::session().value("sound", platform::Json()) == true});
    write_device_lines();
    set_image_scale(scale);
    start_sound_bank();
    frame::state().key_listener = platform::add_listener(platform::kKeyEvent, onKeyEvent);
    composition.register_scenes();
    frame::state().particles = &platform::particles();
    platform::composer::gotoScene("menu", {"fade", 400, {}, false});
}

}  // namespace startup
