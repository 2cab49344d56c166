/*
 * Draws a draggable row of game icons and keeps its list, icons and version files up to date from
 * the server. init leads to generate, which either draws the stored list at once or requests it
 * and polls the disk until each icon has arrived, falling back to the shipped list. Touches and
 * frame ticks copy the display into a Strip, let the geometry functions at the end change it and
 * write it back through apply. All of this shares the one Run; destroy ends the timer, the
 * listener and the display objects but leaves the list.
 */
#include "publisher/crosspromo.hpp"

#include <algorithm>
#include <cmath>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "platform/input.hpp"
#include "platform/native_alerts.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "publisher/lib_crosspromo_v2.hpp"
#include "toolkit/lib_loading.hpp"
#include "toolkit/lib_object.hpp"

namespace crosspromo {

namespace {

namespace display = platform::display;
namespace network = platform::network;
using platform::Dir;

constexpr double kGap = 10;
constexpr double kZeroScaleDistance = 500;
constexpr double kSmallestScale = 0.01;
constexpr double kAnchorY = 0.72;
constexpr double kTapTravel = 10;
constexpr double kNominalFrameMs = 33.333;
constexpr double kDistancePerFrame = 30;
constexpr double kVelocityKept = 0.9;
constexpr double kStopVelocity = 0.01;
constexpr double kEndPush = 0.2;
constexpr int kMaxRefreshes = 20;
constexpr double kPollMs = 500;
// With kPollMs this gives the icons about 10 seconds (20 x 500 ms) before the shipped list takes
// over.
constexpr int kPolls = 20;
constexpr const char* kListFile = "crossPromo.data";
constexpr const char* kVersionFile = "crossPromoVersion.data";
constexpr const char* kRemoteVersionFile = "crossPromoRemoteVersion.data";

// What each icon of the strip carries.
struct Icon {
    size_t index = 0;       // its position in the strip, from 0
    // Runs ahead of index when create_cross_slider skips a game: with the first one skipped, the
    // first icon has index 0 and data_index 2.
    size_t data_index = 0;  // its game's position in the list, from 1
    std::string app_name;
};

// What the strip keeps for a run.
struct Run {
    platform::GroupPtr group;
    std::vector<platform::ImagePtr> icons;
    double size_x = 96, size_y = 130;
    std::function<void(const Json&)> item_callback;
    Json current_list = Json::array();
    double velocity = 0;
    size_t active = 0;
    double start_x = 0, start_y = 0;
    int refresh_count = 0;
    int poll_count = 0;
    platform::TimerHandle poll_timer;
    lib_object::ObjectPtr loading;
    std::optional<platform::ListenerId> frame_listener;
    double previous_frame_ms = -1;  // unset at the first frame of a movement
    bool newApps = false;
    // The touch that holds an icon.
    double touch_offset = 0, touch_x = 0, touch_time = 0;
};

Run& run() {
    static Run state;
    return state;
}

std::string target() {
    return settings::text("targetPlatform");
}

// A key-value table whose records sit under the keys 1, 2, 3... as a list; nothing for another shape.
std::optional<Json> records_of(const std::optional<Json>& table) {
    if (!table) return std::nullopt;
    if (table->is_array()) return *table;
    if (!table->is_object()) return std::nullopt;
    Json list = Json::array();
    // Stops at the first gap: keys 1, 2 and 4 give two records.
    for (size_t i = 1; table->contains(std::to_string(i)); ++i) list.push_back((*table)[std::to_string(i)]);
    return list;
}

std::optional<Json> stored_list() {
    return records_of(load_save::Load(kListFile));
}

// The documents file of a game's icon for the current suffix; empty when the name is not one to save.
std::string icon_file(const Json& game) {
    std::string name = lib_crosspromo_v2::picture_file_name(
        lib_crosspromo_v2::icon_address(game, startup::image_scale().suffix));
    return lib_crosspromo_v2::safe_picture_name(name) ? name : "";
}

bool icon_present(const Json& game) {
    const std::string name = icon_file(game);
    return !name.empty() && platform::storage::exists(name, Dir::Documents);
}

// Without a stored list nothing is complete, so a first start without network reaches the default list.
bool every_icon_present() {
    auto list = stored_list();
    if (!list) return false;
    return std::all_of(list->begin(), list->end(), icon_present);
}

// ---- the strip on screen ------------------------------------------------------------------------------

Strip strip_now() {
    // A copy of the display's positions, so the geometry functions work on plain numbers; nothing
    // they change reaches the screen until apply.
    Strip s;
    s.size_x = run().size_x;
    s.centre = display::metrics().contentCenterX;
    s.active = run().active;
    s.velocity = run().velocity;
    for (const auto& icon : run().icons) s.icons.push_back({icon->x, icon->xScale});
    return s;
}

void apply(const Strip& s) {
    for (size_t i = 0; i < s.icons.size() && i < run().icons.size(); ++i) {
        run().icons[i]->x = s.icons[i].x;
        run().icons[i]->xScale = run().icons[i]->yScale = s.icons[i].scale;
    }
    run().active = s.active;
    run().velocity = s.velocity;
}

void stop_movement() {
    if (run().frame_listener) platform::remove_listener(platform::kEnterFrameEvent, *run().frame_listener);
    run().frame_listener.reset();
    // Makes the next movement's first frame count as one nominal frame instead of the whole pause
    // since the last one.
    run().previous_frame_ms = -1;
}

void slide_frame() {
    const double now = platform::now_ms();
    // Elapsed time in nominal frames: 66.666 ms gives 2, so a late frame moves the active icon
    // twice as far.
    const double f = run().previous_frame_ms < 0 ? 1 : (now - run().previous_frame_ms) / kNominalFrameMs;
    run().previous_frame_ms = now;
    Strip s = strip_now();
    const bool goes_on = onSlideFrame(s, f);
    apply(s);
    if (!goes_on) stop_movement();
}

void start_movement() {
    // One frame listener at a time: a second one would move the strip twice a frame, and
    // stop_movement knows just the latest id.
    stop_movement();
    run().frame_listener = platform::add_listener(platform::kEnterFrameEvent, [](const Json&) {
        slide_frame();
        return false;
    });
}

void tapped(const Icon& icon) {
    playSound("button");
    run().velocity = 0;
    utils::logEvent("crosspromo", "crosspromo icon touched", "App name: " + icon.app_name);
    if (run().item_callback) run().item_callback(icon.data_index);
}

bool icon_touch(size_t k, const platform::TouchEvent& ev) {
    // Any phase halts a glide first, so the frame listener doesn't pull the strip from under the
    // finger.
    stop_movement();
    if (k >= run().icons.size()) return true;
    const platform::ImagePtr icon = run().icons[k];
    // Moves and ends count only for the icon holding this touch id, so a finger sliding in from
    // elsewhere doesn't drag the strip.
    const bool focused = platform::input::focus(ev.id) == icon;
    if (ev.phase == "began") {
        platform::input::set_focus(icon, ev.id);
        // Keeps the grabbed point under the finger: a touch at 170 on an icon at 160 gives 10, and
        // moving to 200 puts the icon at 190.
        run().touch_offset = ev.x - icon->x;
        run().touch_x = ev.x;
        run().touch_time = ev.time;
        run().active = k;
        run().velocity = 0;
    } else if (ev.phase == "moved" && focused) {
        icon->x = ev.x - run().touch_offset;
        run().active = k;
        Strip s = strip_now();
        // The dragged icon leads and its neighbours follow. snap_ends comes after, as it judges
        // the end icons by their new places.
        layoutAroundIcon(s, k);
        snap_ends(s);
        s.active = k;
        apply(s);
    } else if (ev.phase == "ended" && focused) {
        platform::input::set_focus(nullptr, ev.id);
        const double travel = ev.x - run().touch_x;
        if (icon->contentBounds().contains(ev.x, ev.y) && std::abs(travel) < kTapTravel) {
            if (const Icon* data = icon->findUserData<Icon>()) tapped(*data);
        } else {
            // Units per millisecond over the whole touch: 60 in 200 ms gives 0.3. The lower limit
            // of 1 ms prevents a division by zero when both events carry the same time.
            run().velocity = travel / std::max(1.0, ev.time - run().touch_time);
            start_movement();
        }
    }
    return true;
}

void remove_loading() {
    if (run().loading) run().loading->destroy();
    run().loading = nullptr;
}

void remove_icons() {
    for (const auto& icon : run().icons) icon->removeSelf();
    run().icons.clear();
}

void create_cross_slider(Dir dir) {
    if (!run().group) return;
    stop_movement();
    remove_icons();
    double next_x = run().start_x;
    // An empty list leaves the dots in place: generate passes one while a download is awaited.
    if (!run().current_list.empty()) remove_loading();
    for (size_t i = 0; i < run().current_list.size(); ++i) {
        const Json& game = run().current_list[i];
        const std::string name =
            lib_crosspromo_v2::picture_file_name(lib_crosspromo_v2::icon_address(game, ""));
        if (!lib_crosspromo_v2::safe_picture_name(name)) continue;
        auto image = display::newImageRect(run().group, dir == Dir::Resource ? "cross/" + name : name, dir,
                                           run().size_x, run().size_y);
        image->anchorX = 0.5;
        image->anchorY = kAnchorY;
        image->x = next_x;
        image->y = run().start_y;
        image->userData<Icon>() = {run().icons.size(), i + 1,
                                   utils::text_of(game.value("app_name", Json("")))};
        const size_t k = run().icons.size();
        image->addTouchListener([k](const platform::TouchEvent& ev) { return icon_touch(k, ev); });
        run().icons.push_back(image);
        next_x += run().size_x + kGap;
    }
    if (run().icons.empty()) return;
    run().active = 0;
    Strip s = strip_now();
    layoutAroundIcon(s, 0);
    apply(s);
}

// ---- the server ----------------------------------------------------------------------------------------

void generate();

void poll_tick() {
    ++run().poll_count;
    const bool last = run().poll_count >= kPolls;
    if (!last && !every_icon_present()) return;
    // Cancelled before generate, which may start a fresh poll that a later cancel would kill.
    run().poll_timer.cancel();
    if (!last) {
        generate();
        return;
    }
    auto shipped = records_of(load_save::Load("cross/crossPromo_" + target() + ".data", Dir::Resource));
    if (!shipped) {
        remove_loading();
        return;
    }
    run().current_list = *shipped;
    create_cross_slider(Dir::Resource);
}

void fetch_icon(const Json& game) {
    const std::string name = icon_file(game);
    const Json address = lib_crosspromo_v2::icon_address(game, startup::image_scale().suffix);
    // Also covers a record without a text address, which has an empty name; the address must not
    // be read as text before this check.
    if (name.empty() || platform::storage::exists(name, Dir::Documents)) return;
    std::string path = address.get<std::string>();
    const std::string from = "/icons/", to = "/new_icons/";
    // The search resumes behind the inserted text: "a/icons/b.png" becomes "a/new_icons/b.png".
    // The file on disk keeps the name taken from the original address.
    for (size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + to.size()))
        path.replace(at, from.size(), to);
    // The answer needs no handling here: poll_tick finds the finished file on disk through
    // every_icon_present.
    network::download(
        settings::text("network_mode") + path, name, Dir::Documents, [](const network::Response&) {},
        network::pictures_only());
}

void list_answer(const network::Response& r) {
    if (!lib_crosspromo_v2::succeeded(r)) return;
    std::optional<lib_crosspromo_v2::ListAnswer> answer = lib_crosspromo_v2::read_list_answer(r.body);
    if (!answer) return;
    // Saved even when the answer has no games: the stored list then stays, and the new time stamp
    // puts off the next refresh for a week.
    lib_crosspromo_v2::save_version(kVersionFile, answer->version);
    if (!answer->games.empty()) {
        load_save::Save(answer->games, kListFile);
        for (const Json& game : answer->games) fetch_icon(game);
    }
    utils::log(Json{{"event_id", "server_request:crosspromo:data"}});
}

Json stored_version() {
    auto kept = load_save::Load(kVersionFile);
    if (!kept || !kept->is_object()) {
        lib_crosspromo_v2::save_version(kVersionFile, 0);
        return 0;
    }
    return lib_crosspromo_v2::version_of(kept->value("version", Json(0)));
}

void request_list() {
    const std::string url = lib_crosspromo_v2::list_request_url("/cooking_games/list.php", stored_version());
    if (!url.empty()) network::request(url, list_answer);
}

void askForDownload(bool full_list) {
    if (!utils::testNetworkConnection()) {
        platform::native::show_alert("More games", "You need working internet connection to see other games!",
                                     {"OK"}, [](const platform::native::AlertAnswer&) {});
        return;
    }
    // With version 0 stored, the request asks as if no list were kept.
    if (full_list) lib_crosspromo_v2::save_version(kVersionFile, 0);
    request_list();
    if (run().group && !run().loading) {
        run().loading = lib_loading::new_loading_dots({.cnt = 5, .spacing = 30, .time = 1000}, run().group);
        run().loading->x = display::metrics().contentCenterX;
        run().loading->y = -25;
    }
    run().poll_count = 0;
    run().poll_timer.cancel();
    run().poll_timer = platform::timer_after(
        kPollMs, [](const platform::TimerEvent&) { poll_tick(); }, kPolls);
}

void generate() {
    // Stays empty while a download is awaited, so the slider call at the end just clears the old
    // icons.
    run().current_list = Json::array();
    if (!platform::storage::exists(kListFile, Dir::Documents) || run().newApps) {
        askForDownload(true);
    } else if (lib_crosspromo_v2::week_old(kVersionFile) && utils::testNetworkConnection() &&
               run().refresh_count < kMaxRefreshes) {
        // Until the answer renews the stamp, each poll that finds all icons present comes back
        // here and asks again. After 20 rounds the next branch shows the stored list; init sets
        // the count back to 0.
        ++run().refresh_count;
        askForDownload(false);
    } else if (every_icon_present()) {
        run().current_list = *stored_list();
    } else {
        askForDownload(true);
    }
    create_cross_slider(Dir::Documents);
}

void version_answer(const network::Response& r) {
    auto answer = lib_crosspromo_v2::object_answer(r);
    if (!answer) return;
    lib_crosspromo_v2::save_version(kRemoteVersionFile,
                                    lib_crosspromo_v2::version_of(answer->value("version", Json())));
    utils::log(Json{{"event_id", "server_request:crosspromo:version"}});
}

}  // namespace

void init(const InitParams& params) {
    Run& r = run();
    // Comes first, because destroy also clears the group and the callback set below.
    destroy();
    r.group = display::newGroup(params.parent_group);
    r.size_x = params.size_x;
    r.size_y = params.size_y;
    r.item_callback = params.item_callback;
    r.start_x = params.start_x.value_or(display::metrics().contentCenterX);
    r.start_y = params.start_y;
    r.velocity = 0;
    r.refresh_count = 0;
    generate();
}

void openDownloadURL(const Json& position) {
    if (!position.is_number()) return;
    const double at = position.get<double>();
    const Json& list = run().current_list;
    // Checked as a double before the cast, since converting a value outside the range of size_t is
    // undefined. A position of 2.7 becomes the second record.
    if (at < 1 || at > static_cast<double>(list.size())) return;
    const Json& game = list[static_cast<size_t>(at) - 1];
    const Json store = game.is_object() ? game.value("url_store", Json()) : Json();
    if (!store.is_string() || store.get<std::string>().empty()) return;
    utils::log(
        Json{{"event_id", "crosspromo:" + utils::text_of(game.value("app_id", Json(""))) + ":" + target()}});
    platform::native::open_url((target() == "windows" ? "zune:" : "https://") + store.get<std::string>());
}

void destroy() {
    Run& r = run();
    stop_movement();
    r.poll_timer.cancel();
    remove_icons();
    remove_loading();
    if (r.group) r.group->removeSelf();
    r.group = nullptr;
    r.item_callback = nullptr;
}

bool newAppsExist() {
    // Read before the request goes out: its answer serves a later call, not this one.
    auto remote = load_save::Load(kRemoteVersionFile);
    const std::string host = settings::text("games_host");
    if (lib_crosspromo_v2::week_old(kRemoteVersionFile) && !host.empty()) {
        network::request(settings::text("network_mode") + host +
                             "/cooking_games/version.php?store=" + network::url_encode(target()),
                         version_answer);
    }
    auto local = load_save::Load(kVersionFile);
    // Fetches a list so that a later call has a version to compare; this call returns false.
    if (!local) request_list();
    const bool both = remote && remote->is_object() && local && local->is_object();
    // generate reads this flag too: when set, it asks for the full list even if one is stored.
    run().newApps = both && remote->value("version", Json(0)) != local->value("version", Json(0));
    return run().newApps;
}

void addSlideListener() {
    stop_movement();
}

void removeSlideListener() {
    stop_movement();
}

void reset() {
    run() = Run{};
}

// With the centre at 160, x = 410 is 250 away and gives 0.5; from 660 on the result is 0.01, which
// keeps the scale positive.
double scale_at(const Strip& strip, double x) {
    const double s = 1 - std::abs(x - strip.centre) / kZeroScaleDistance;
    return s > 0 ? s : kSmallestScale;
}

void layoutAroundIcon(Strip& strip, size_t k) {
    auto& icons = strip.icons;
    if (k >= icons.size()) return;
    const double half = strip.size_x / 2;
    icons[k].scale = scale_at(strip, icons[k].x);
    for (size_t i = k + 1; i < icons.size(); ++i) {
        const Placement& prev = icons[i - 1];
        // The neighbour's scale is taken at its full-size distance, as its true place depends on
        // that scale. With icon k at the centre 160 and size 96: scale 1 - 96 / 500 = 0.808, x =
        // 160 + 48 + 10 + 48 * 0.808 = 256.784.
        const double s = scale_at(strip, prev.x + strip.size_x);
        icons[i] = {prev.x + half * prev.scale + kGap + half * s, s};
    }
    for (size_t i = k; i-- > 0;) {
        const Placement& next = icons[i + 1];
        const double s = scale_at(strip, next.x - strip.size_x);
        icons[i] = {next.x - half * next.scale - kGap - half * s, s};
    }
}

int snap_ends(Strip& strip) {
    if (strip.icons.empty()) return 0;
    if (strip.icons.front().x > strip.centre) {
        strip.icons.front().x = strip.centre;
        layoutAroundIcon(strip, 0);
        return -1;
    }
    if (strip.icons.back().x < strip.centre) {
        strip.icons.back().x = strip.centre;
        layoutAroundIcon(strip, strip.icons.size() - 1);
        return 1;
    }
    return 0;
}

bool onSlideFrame(Strip& strip, double f) {
    if (strip.active >= strip.icons.size()) return false;
    // At velocity 0.3 and f = 1 the icon moves 9 and the velocity falls to 0.27. The decay is per
    // call, whatever f is; a fling at 0.3 falls below 0.01 after 33 frames.
    strip.icons[strip.active].x += kDistancePerFrame * strip.velocity * f;
    strip.velocity *= kVelocityKept;
    bool goes_on = true;
    if (std::abs(strip.velocity) < kStopVelocity) {
        strip.velocity = 0;
        goes_on = false;
    }
    layoutAroundIcon(strip, strip.active);
    // The push after an end snap keeps the movement going, so the strip glides back inwards.
    const int end = snap_ends(strip);
    if (end != 0) {
        strip.active = end < 0 ? 0 : strip.icons.size() - 1;
        // From the first icon the strip goes left, from the last one right; at 0.2 the first step
        // is 30 * 0.2 = 6 in a nominal frame.
        strip.velocity = end < 0 ? -kEndPush : kEndPush;
        goes_on = true;
    }
    return goes_on;
}

}  // namespace crosspromo
