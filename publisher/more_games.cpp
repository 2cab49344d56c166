/*
 * Shows a paged pop-up of other games, four to a page, from a list and icons stored in the
 * documents directory. `show_page` is the hub: it either draws from the stored files or calls
 * `download`, which requests the list and starts a poll that returns to `show_page` once the icons
 * are there. Network answers only write files, and the poll looks only at those files, so the two
 * never call each other. One `Run` holds the opening's objects, timers and requests; `close_popup`
 * clears the opening's part, while `newAppsExist` keeps its verdict there between openings.
 */
#include "publisher/more_games.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "app/sound_bank.hpp"
#include "app/utils.hpp"
#include "platform/display.hpp"
#include "platform/native_alerts.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "platform/transition.hpp"
#include "publisher/lib_crosspromo_v2.hpp"
#include "toolkit/parental_gate.hpp"
#include "toolkit/ui.hpp"

namespace more_games {

namespace {

using platform::Json;
namespace network = platform::network;
namespace display = platform::display;

// Twenty ticks of 500 ms give a download about 10 seconds before the error alert.
constexpr int kPollTicks = 20;
constexpr double kPollMs = 500;
constexpr int kMaxRefreshes = 20;  // keep-version refreshes per opening, then the stored list
constexpr int kPerPage = 4;
constexpr double kPulseEveryMs = 3000;
constexpr double kPulseStepMs = 175;

struct Run {
    bool open = false;
    int page = 1;
    std::string suffix;
    // Counts the ticks of the current download and restarts at 0 with each one.
    int poll_count = 0;
    int refreshes = 0;
    // The last verdict of `newAppsExist`; while set, it makes `show_page` fetch the whole list
    // first.
    bool newApps = false;
    platform::TimerHandle poll, back_pulse, next_pulse;
    network::Handle list_request, version_request;
    // `close_popup` relies on this order only through `shade`, which it keeps for the fade while
    // the rest goes at once.
    platform::GroupPtr popup;  // everything of one opening, the shade first
    platform::ImagePtr shade, loading;
    platform::GroupPtr page_group;
    ui::ButtonPtr back, next;
};

Run& run() {
    static Run r;
    return r;
}

using lib_crosspromo_v2::object_answer;
using lib_crosspromo_v2::save_version;
using lib_crosspromo_v2::week_old;

// The list version a version file or an answer holds.
Json version_of(const Json& table) {
    return lib_crosspromo_v2::version_of(table.value("version", Json()));
}

// A missing file, an unreadable one and one that holds no object all read as nothing, so callers
// treat damage like absence.
std::optional<Json> stored(const char* file) {
    if (!utils::fileExists(file)) return std::nullopt;
    std::optional<Json> table = load_save::Load(file);
    if (!table || !table->is_object()) return std::nullopt;
    return table;
}

// Accepts a number as well as a text, since an id may be sent either way; any other type reads as
// empty.
std::string field_text(const Json& record, const char* key) {
    auto v = record.find(key);
    if (v == record.end() || !(v->is_string() || v->is_number())) return "";
    return utils::text_of(*v);
}

// The stored records the pop-up can show: objects with an icon address for the suffix.
Json shown_games(const Json& list, const std::string& suffix) {
    Json out = Json::array();
    for (const Json& record : list)
        if (!lib_crosspromo_v2::icon_address(record, suffix).is_null()) out.push_back(record);
    return out;
}

bool icon_present(const Json& record, const std::string& suffix) {
    std::string file = icon_file(field_text(record, "app_id"), suffix);
    return !file.empty() && utils::fileExists(file);
}

// False without a stored list, so a first opening without network ends in the error alert.
bool every_icon_present() {
    if (!utils::fileExists(kGamesFile)) return false;
    for (const Json& record : shown_games(loadGamesFile(), run().suffix))
        if (!icon_present(record, run().suffix)) return false;
    return true;
}

void fetch_icons(const Json& games, const std::string& suffix) {
    for (const Json& record : games) {
        if (!record.is_object()) continue;
        std::string file = icon_file(field_text(record, "app_id"), suffix);
        Json url = lib_crosspromo_v2::icon_address(record, suffix);
        // A record without a usable file name or address is passed over, and the others are still
        // fetched.
        if (file.empty() || url.is_null()) continue;
        network::download(
            "https://" + url.get<std::string>(), file, platform::Dir::Documents,
            [](const network::Response&) {}, network::pictures_only());
    }
}

// The suffix is the one in force when the request was made, not the one in `Run` when the answer
// arrives. The pop-up may be closed by then; the list is stored all the same.
void on_list_answer(const network::Response& response, bool with_icons, const std::string& suffix) {
    run().list_request = {};
    if (!lib_crosspromo_v2::succeeded(response)) return;
    std::optional<ListAnswer> answer = read_list_answer(response.body);
    if (!answer) return;
    // Saved even when no games came: the new time ends the week-old state, and the stored list
    // stays as it is.
    save_version(kVersionFile, answer->version);
    if (answer->records.empty()) return;
    load_save::Save(answer->records, kGamesFile);
    if (with_icons) fetch_icons(answer->records, suffix);
}

void on_version_answer(const network::Response& response) {
    run().version_request = {};
    if (std::optional<Json> answer = object_answer(response))
        save_version(kRemoteVersionFile, version_of(*answer));
}

std::string host() {
    return "https://" + settings::text("games_host");
}

// Newer when both are numbers and the server's is larger, or when texts differ.
bool newer(const Json& remote, const Json& local) {
    if (remote.is_number() && local.is_number()) return remote.get<double>() > local.get<double>();
    return load_save::value_text(remote) != load_save::value_text(local);
}

// ---- the pop-up ---------------------------------------------------------------------------------------

void show_page();
void close_popup();

void play_click() {
    playSound("button");
}

void cancel_pulses() {
    run().back_pulse.cancel();
    run().next_pulse.cancel();
}

// Does nothing once the arrow is gone, which also ends a chain of steps whose pop-up closed
// halfway.
void scale_to(const std::weak_ptr<ui::Button>& weak, double factor, std::function<void()> then) {
    auto arrow = weak.lock();
    if (!arrow || arrow->removed()) return;
    platform::transition::Params p;
    p.to = {{"xScale", factor}, {"yScale", factor}};
    p.time = kPulseStepMs;
    if (then) p.onComplete = [then](const platform::ObjectPtr&) { then(); };
    platform::transition::to(arrow, p);
}

void pulse(const std::weak_ptr<ui::Button>& arrow) {
    // Three steps of 175 ms take 525 ms, well inside the 3000 ms between pulses, and end at the
    // normal size.
    scale_to(arrow, 1.4, [arrow] { scale_to(arrow, 0.6, [arrow] { scale_to(arrow, 1, {}); }); });
}

// Shows the arrow and pulses it at once and every few seconds, or hides it.
void set_arrow(const ui::ButtonPtr& arrow, bool shown, platform::TimerHandle& timer) {
    arrow->isVisible = shown;
    if (!shown) return;
    std::weak_ptr<ui::Button> weak = arrow;
    pulse(weak);
    timer = platform::timer_after(
        kPulseEveryMs, [weak](const platform::TimerEvent&) { pulse(weak); }, 0);
}

// Empties the page group but keeps it, so the next page draws at the same depth, under the
// buttons. Children count from 1 and move up after each removal, so removing the first repeatedly
// clears them all.
void clear_page() {
    Run& r = run();
    cancel_pulses();
    while (r.page_group && r.page_group->numChildren() > 0) r.page_group->remove(1);
}

void open_store(const std::string& url_store) {
    // The address is captured by value, so the gate's answer still works after the cell or the
    // pop-up is gone.
    parental_gate::show_dialog({[url_store] { platform::native::open_url("https://" + url_store); }, {}});
}

// A button of the pop-up from "NAME_11.png" and its pressed "NAME_12.png"; every one takes repeated taps.
ui::ButtonParams button_params(const std::string& name, double w, double h, double x, double y) {
    ui::ButtonParams p;
    p.defaultSrc = name + "_11.png";
    p.overSrc = name + "_12.png";
    p.defaultX = p.overX = w;
    p.defaultY = p.overY = h;
    p.multiClick = true;
    p.x = x;
    p.y = y;
    return p;
}

platform::transition::Params fade_to(double alpha, double ms) {
    platform::transition::Params p;
    p.to = {{"alpha", alpha}};
    p.time = ms;
    return p;
}

void add_cell(const Json& record, double x, double y) {
    Run& r = run();
    std::string store = field_text(record, "url_store");
    ui::ButtonParams p = button_params("menu_icobg", 120, 120, x, y);
    p.onRelease = [store](const platform::TouchEvent&) {
        // Without a store address the tap is still consumed but opens nothing.
        if (!store.empty()) open_store(store);
        return true;
    };
    ui::newButton(p, r.page_group);
    // Created after the button, so the icon is drawn on top of its background.
    auto icon = display::newImageRect(r.page_group, field_text(record, "app_id") + ".png",
                                      platform::Dir::Documents, 96, 130);
    icon->x = x;
    icon->y = y;
}

// Also used when nothing is polling, so callers need not check first.
void stop_poll() {
    Run& r = run();
    r.poll.cancel();
    if (r.loading) r.loading->removeSelf();
    r.loading.reset();
}

// Ticks 1 to 19 can open the page; tick 20 ends in the alert and closes the pop-up.
void poll_tick() {
    Run& r = run();
    ++r.poll_count;
    const bool complete = every_icon_present();
    // Stopped before `show_page` runs, because that may start a new download whose poll and
    // loading picture would otherwise be cancelled here.
    if (complete || r.poll_count >= kPollTicks) stop_poll();
    if (r.poll_count >= kPollTicks) {
        platform::native::show_alert("Error", "Error loading present data! Please try again later.", {"OK"},
                                     {});
        close_popup();
        return;
    }
    if (complete) show_page();
}

// A full download asks from version 0, while the other keeps the stored version; both fetch the
// icons of whatever list comes back.
void download(bool full) {
    Run& r = run();
    if (!utils::testNetworkConnection()) {
        platform::native::show_alert("Present", "You need working internet connection to open present!",
                                     {"OK"}, {});
        close_popup();
        return;
    }
    if (full) {
        // Must precede `getMoreGames`, which reads the version for its request from this file.
        save_version(kVersionFile, 0);
        r.newApps = false;  // this list answers it
    }
    getMoreGames(true);
    clear_page();
    r.back->isVisible = r.next->isVisible = false;
    stop_poll();
    r.loading = display::newImageRect(r.popup, "promotion_loading.png", 82, 22);
    r.loading->x = display::metrics().contentCenterX;
    r.loading->y = utils::calcY(304);
    r.poll_count = 0;
    r.poll = platform::timer_after(
        kPollMs, [](const platform::TimerEvent&) { poll_tick(); }, kPollTicks);
}

// Draws the current page, or hands over to a download that comes back here later. The checks run
// from no usable list, through an old one, to missing icons.
void show_page() {
    Run& r = run();
    clear_page();
    // `download(true)` clears `newApps`; if it stayed set, each return from the poll would start
    // another download.
    if (!utils::fileExists(kGamesFile) || r.newApps) return download(true);
    // An answer renews the file's time and ends this branch. Without one, and with all icons
    // present, each poll comes back after a single tick, so the limit of 20 lets the stored list
    // appear after about 10 seconds.
    if (r.refreshes < kMaxRefreshes && week_old(kVersionFile) && utils::testNetworkConnection()) {
        ++r.refreshes;
        return download(false);
    }
    if (!every_icon_present()) return download(true);
    Json games = shown_games(loadGamesFile(), r.suffix);
    const int count = static_cast<int>(games.size());
    set_arrow(r.back, r.page > 1, r.back_pulse);
    // With 8 games page 2 is the last, as 8 > 8 is false; a ninth game would show the arrow.
    set_arrow(r.next, count > r.page * kPerPage, r.next_pulse);
    const double cx = display::metrics().contentCenterX;
    const double columns[] = {cx - 61, cx + 61};
    const double rows[] = {utils::calcY(235), utils::calcY(382)};
    for (int cell = 0; cell < kPerPage; ++cell) {
        // Page 2 starts at index 4. Cells fill row by row: cell 3 has column 3 % 2 = 1 and row 3 /
        // 2 = 1, the lower right.
        int at = (r.page - 1) * kPerPage + cell;
        if (at >= count) break;
        add_cell(games[static_cast<size_t>(at)], columns[cell % 2], rows[cell / 2]);
    }
}

ui::ButtonPtr add_button(const std::string& name, double w, double h, double x, double y,
                         std::function<void()> action) {
    ui::ButtonParams p = button_params(name, w, h, x, y);
    p.onRelease = [action](const platform::TouchEvent&) {
        play_click();
        action();
        return true;
    };
    return ui::newButton(p, run().popup);
}

// Only the lower end is limited here; at the upper end `show_page` hides the next arrow.
void turn_page(int by) {
    Run& r = run();
    if (!r.open) return;
    r.page = std::max(1, r.page + by);
    show_page();
}

void build_popup() {
    Run& r = run();
    const auto& m = display::metrics();
    r.popup = display::newGroup();
    r.popup->name = "more_games";
    r.shade = display::newImageRect(r.popup, "promotion_bg.png", 360, 570);
    r.shade->x = m.contentCenterX;
    r.shade->y = m.contentCenterY;
    // Keeps the shade receiving touches while its alpha is still 0, so taps during the fade-in do
    // not reach the scene below.
    r.shade->isHitTestable = true;
    r.shade->addTouchListener([](const platform::TouchEvent&) { return true; });
    r.shade->alpha = 0;
    platform::transition::to(r.shade, fade_to(1, 800));
    const double panel_y = utils::calcY(304);
    auto panel = display::newImageRect(r.popup, "promotion-menu_bg.png", 305, 347);
    panel->x = m.contentCenterX;
    panel->y = panel_y;
    // Created after the panel and before the buttons, which fixes the depth of cells drawn later
    // between the two.
    r.page_group = display::newGroup(r.popup);
    add_button("menu_close", 44, 44, m.contentCenterX + 137, panel_y - 347.0 / 2 + 22, close_popup);
    r.back =
        add_button("menu_back", 40, 57, m.contentCenterX - 140, utils::calcY(305), [] { turn_page(-1); });
    r.next = add_button("menu_next", 40, 57, m.contentCenterX + 136, utils::calcY(305), [] { turn_page(1); });
    r.back->isVisible = r.next->isVisible = false;
}

// Safe to call twice, since `open` guards it. The buttons and cells go at once and only the shade
// fades. A list request under way is left running, so its answer still gets stored for the next
// opening.
void close_popup() {
    Run& r = run();
    if (!r.open) return;
    r.open = false;
    r.page = 1;
    stop_poll();
    clear_page();
    // Moved out of `Run` before the fade, so a new pop-up can be built during these 400 ms without
    // the old fade touching it.
    platform::GroupPtr popup = std::move(r.popup);
    platform::ImagePtr shade = std::move(r.shade);
    r.popup.reset();
    r.page_group.reset();
    r.back.reset();
    r.next.reset();
    // Runs from the last child down, so a removal does not shift the indexes still to be visited.
    for (int i = popup->numChildren(); i >= 1; --i)
        if (popup->child(i) != shade) popup->remove(i);
    std::weak_ptr<platform::Group> weak = popup;
    platform::transition::Params fade = fade_to(0, 400);
    fade.onComplete = [weak](const platform::ObjectPtr&) {
        if (auto group = weak.lock()) group->removeSelf();
    };
    platform::transition::to(shade, fade);
}

}  // namespace

// A missing or malformed `games` gives an empty list rather than a failure, so the version still
// counts; entries that are not objects are dropped.
std::optional<ListAnswer> read_list_answer(const std::string& body) {
    std::optional<Json> answer = platform::storage::decode(body);
    if (!answer || !answer->is_object()) return std::nullopt;
    ListAnswer list{version_of(*answer), Json::array()};
    auto games = answer->find("games");
    if (games != answer->end() && games->is_array())
        for (const Json& record : *games)
            if (record.is_object()) list.records.push_back(record);
    return list;
}

// The id becomes a file name, so one with a slash or a leading dot gives an empty name: "42" with
// "-hd" gives "42-hd.png", "../42" gives "".
std::string icon_file(const std::string& app_id, const std::string& suffix) {
    if (app_id.empty() || app_id[0] == '.') return "";
    for (char c : app_id) {
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
        if (!safe) return "";
    }
    return app_id + suffix + ".png";
}

bool generateMoreGamesMenu(const std::string& suffix) {
    Run& r = run();
    if (r.open) return false;
    r.suffix = suffix;
    r.page = 1;
    r.refreshes = 0;
    build_popup();
    // Set before `show_page`, because without a network that call ends in `close_popup`, which
    // does nothing unless the pop-up is open.
    r.open = true;
    show_page();
    return true;
}

// Without a stored version it writes 0 and asks with that. A newer call cancels the previous
// request, so two answers do not compete for the same files.
void getMoreGames(bool with_icons) {
    Run& r = run();
    std::optional<Json> version = stored(kVersionFile);
    if (!version) {
        save_version(kVersionFile, 0);
        version = Json{{"version", 0}};
    }
    std::string url = host() + "/cooking_games/list.php" +
                      "?store=" + network::url_encode(settings::text("targetPlatform")) +
                      "&app=" + network::url_encode(settings::text("more_games_app_id")) +
                      "&version=" + network::url_encode(load_save::value_text(version_of(*version)));
    r.list_request.cancel();
    std::string suffix = r.suffix;
    r.list_request = network::request(url, [with_icons, suffix](const network::Response& response) {
        on_list_answer(response, with_icons, suffix);
    });
}

Json loadGamesFile() {
    std::optional<Json> table = stored(kGamesFile);
    Json list = Json::array();
    if (!table) return list;
    // Saved as a list, the records come back keyed by their positions from 1, in order.
    for (auto& [key, record] : table->items()) list.push_back(record);
    return list;
}

// Answers at once from the stored versions. When the server's version is missing or old it
// requests a new one and returns the previous verdict, so the result shows up in a later call.
bool newAppsExist() {
    Run& r = run();
    std::optional<Json> remote = stored(kRemoteVersionFile);
    // Without a network an old server version is still compared, as nothing better can be had.
    if (!remote || (week_old(kRemoteVersionFile) && utils::testNetworkConnection())) {
        r.version_request.cancel();
        r.version_request = network::request(host() + "/cooking_games/version.php", on_version_answer);
        return r.newApps;
    }
    std::optional<Json> local = stored(kVersionFile);
    if (!local) {
        getMoreGames(false);
        return r.newApps;
    }
    r.newApps = newer(version_of(*remote), version_of(*local));
    return r.newApps;
}

void reset() {
    run() = Run{};
}

}  // namespace more_games
