/*
 * Shows a rotating banner of the publisher's other games and fetches the list and pictures it
 * needs. init leads to load_data, which draws from the disk or asks the server first; the answer
 * is stored, and walk then fetches missing pictures one by one, each finished one going back
 * through picture_done into the banner. Callbacks carry the number of the start they belong to,
 * and current tells whether they may still draw. The helpers from picture_file_name on keep
 * nothing in Run, and several serve the icon strip as well.
 */
#include "publisher/lib_crosspromo_v2.hpp"

#include <any>
#include <optional>
#include <vector>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "platform/native_alerts.hpp"
#include "platform/native_components.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "platform/widget.hpp"
#include "toolkit/lib_loading.hpp"
#include "toolkit/lib_object.hpp"

namespace lib_crosspromo_v2 {

namespace {

namespace display = platform::display;
namespace network = platform::network;
using platform::Dir;

constexpr double kBannerWidth = 255, kBannerHeight = 57;
constexpr int64_t kStaleAfterSeconds = 86400;
constexpr int64_t kWeekSeconds = 604800;
constexpr double kDownloadGapMs = 1000;
constexpr double kDefaultRotateTime = 15;
constexpr const char* kListFile = "crosspromo.json";
constexpr const char* kVersionFile = "crosspromo_version.json";

// One game the banner can show.
struct Entry {
    std::string url;  // the game's store address
    std::string image;
    Dir image_dir = Dir::Resource;
    std::string app_name, app_id;
};

// What the banner object carries in its `data`.
struct BannerData {
    std::vector<Entry> entries;
    size_t current_id = 1;  // from 1
    bool enabled = false;
};

// What the component keeps for a run.
struct Run {
    // Unset when the packages were not asked for; unset and empty both switch installed_filter
    // off.
    std::optional<std::set<std::string>> installed;
    std::function<void(const Json&)> item_callback;
    platform::GroupPtr parent_group;
    double title_offset_y = 0;
    bool active = false;
    lib_object::ObjectPtr loading;
    lib_object::ObjectPtr banner;
    double rotate_time = kDefaultRotateTime;
    std::optional<Json> default_list;  // read once per start; null when none ships
    network::Handle download;
    platform::TimerHandle next_download;
    size_t cursor = 0;           // where the picture walk goes on
    bool fetching_over = false;  // a transport error ends this start's downloads
    int start = 0;               // counts starts, so an answer of an earlier start draws nothing
};

Run& run() {
    static Run state;
    return state;
}

// False after destroy and for an answer that belongs to an earlier init.
bool current(int start) {
    return run().active && run().start == start;
}

std::string suffix() {
    return startup::image_scale().suffix;
}

double default_rotate_time() {
    double t = settings::number("crosspromo_rotate_time", kDefaultRotateTime);
    return t > 0 ? t : kDefaultRotateTime;
}

// A rotation time of 0 would rotate every frame.
double rotate_time_of(const Json& value) {
    if (value.is_number() && value.get<double>() > 0) return value.get<double>();
    return default_rotate_time();
}

// ---- the lists ----------------------------------------------------------------------------------------

// Games the device has are left out, unless that would leave none.
Json installed_filter(const Json& list) {
    if (!run().installed || run().installed->empty()) return list;
    Json kept = Json::array();
    for (const Json& game : list) {
        // Without a package id a game can't be matched, so it is kept.
        std::string id = game.is_object() ? package_id(game.value("url_store", Json())) : "";
        if (id.empty() || !run().installed->count(id)) kept.push_back(game);
    }
    return kept.empty() ? list : kept;
}

std::optional<Json> read_list(const std::string& name, Dir dir) {
    auto list = utils::loadTable(name, dir);
    if (!list || !list->is_array()) return std::nullopt;
    return installed_filter(*list);
}

std::optional<Json> stored_list() {
    return read_list(kListFile, Dir::Documents);
}

std::optional<Json> default_list() {
    if (!run().default_list) {
        auto list = utils::loadTable("cross_v2/crosspromo_" + settings::text("targetPlatform") + ".json",
                                     Dir::Resource);
        // A null value records that no list ships, so the file isn't read again in this start. The
        // cache holds the unfiltered list; the filter runs on each call.
        run().default_list = list && list->is_array() ? *list : Json();
    }
    if (run().default_list->is_null()) return std::nullopt;
    return installed_filter(*run().default_list);
}

bool ships(const Json& game) {
    if (!game.is_object() || !game.contains("app_id")) return false;
    auto shipped = default_list();
    if (!shipped) return false;
    for (const Json& g : *shipped)
        if (g.is_object() && g.value("app_id", Json()) == game["app_id"]) return true;
    return false;
}

// The documents file a game's picture for the current suffix is kept in; empty when it has none.
std::string downloaded_name(const Json& game) {
    std::string name = picture_file_name(icon_address(game, suffix()));
    // The prefix keeps the file apart from the icon the first version's strip stores under the
    // plain name in the same directory.
    return safe_picture_name(name) ? "v2_" + name : "";
}

bool picture_present(const Json& game) {
    // A game in the shipped list counts as present, so its picture is never downloaded.
    if (ships(game)) return true;
    std::string name = downloaded_name(game);
    return !name.empty() && platform::storage::exists(name, Dir::Documents);
}

std::optional<Entry> entry_of(const Json& game) {
    std::string drawn = picture_file_name(icon_address(game, ""));
    if (!game.is_object() || !safe_picture_name(drawn)) return std::nullopt;
    Entry e;
    e.url = utils::text_of(game.value("url_store", Json("")));
    e.app_name = utils::text_of(game.value("app_name", Json("")));
    e.app_id = utils::text_of(game.value("app_id", Json("")));
    // The shipped picture wins over a downloaded one of the same game.
    if (ships(game)) {
        e.image = "cross_v2/v2_" + drawn;
        e.image_dir = Dir::Resource;
    } else if (picture_present(game)) {
        e.image = "v2_" + drawn;
        e.image_dir = Dir::Documents;
    } else {
        return std::nullopt;
    }
    return e;
}

std::vector<Entry> current_entries() {
    auto list = stored_list();
    // Only a missing stored list brings in the default one; a stored list whose pictures are all
    // missing gives no entries.
    if (!list) list = default_list();
    std::vector<Entry> entries;
    if (!list) return entries;
    for (const Json& game : *list)
        if (auto e = entry_of(game)) entries.push_back(*e);
    return entries;
}

// ---- the banner object --------------------------------------------------------------------------------

BannerData& data_of(lib_object::Object& banner) {
    // Throws std::bad_any_cast unless draw has set the data, so an object from new_object must
    // pass through draw first.
    return std::any_cast<BannerData&>(banner.data);
}

void load_banner(const lib_object::ObjectPtr& banner, int direction);

void set_autorotate(const lib_object::ObjectPtr& banner) {
    // Cancelled first so that at most one timer waits; each load_banner arms the next. rotate_time
    // is in seconds, so 15 waits 15000 ms.
    banner->cancel_timer("reload");
    if (data_of(*banner).entries.size() < 2) return;
    std::weak_ptr<lib_object::Object> weak = banner;
    banner->timers["reload"] =
        platform::timer_after(run().rotate_time * 1000, [weak](const platform::TimerEvent&) {
            if (auto b = weak.lock()) load_banner(b, 1);
        });
}

void banner_touched(const Entry& entry) {
    utils::logEvent("crosspromo_v2", "crosspromo_icon_touched", entry.app_name);
    // A host callback replaces opening the store, so the host must call openDownloadURL itself if
    // it wants the page.
    if (run().item_callback)
        run().item_callback(entry.url);
    else
        openDownloadURL(entry.url);
}

// direction: 1 the next entry, -1 the previous one, 0 the current one.
void load_banner(const lib_object::ObjectPtr& banner, int direction) {
    BannerData& d = data_of(*banner);
    // The arrows do nothing while this is false; with no entries it stays false.
    d.enabled = false;
    banner->cancel_timer("reload");
    const size_t n = d.entries.size();
    if (n == 0) return;
    // Ids run from 1 to n and wrap: with 3 entries, next from 3 gives 1 and previous from 1 gives
    // 3.
    if (direction > 0) d.current_id = d.current_id >= n ? 1 : d.current_id + 1;
    if (direction < 0) d.current_id = d.current_id <= 1 ? n : d.current_id - 1;
    if (d.current_id > n) d.current_id = 1;
    // A copy, since the touch listener keeps using it after update_data has replaced the entries.
    const Entry entry = d.entries[d.current_id - 1];
    banner->destroy_item("banner");
    auto image = display::newImageRect(banner->layers["banner"], entry.image, entry.image_dir, kBannerWidth,
                                       kBannerHeight);
    image->addTouchListener([entry](const platform::TouchEvent& ev) {
        if (ev.phase == "began") banner_touched(entry);
        return true;
    });
    banner->items["banner"] = image;
    set_autorotate(banner);
    d.enabled = true;
}

void show_arrows(lib_object::Object& banner) {
    const bool shown = data_of(banner).entries.size() > 1;
    for (const char* name : {"button_prev", "button_next"})
        if (auto arrow = banner.items[name]) arrow->isVisible = shown;
}

void add_arrow(const lib_object::ObjectPtr& banner, const char* name, int direction) {
    platform::widget::ButtonOptions o;
    o.defaultFile = "cross_v2/arrow.png";
    o.overFile = "cross_v2/arrow_squeezed.png";
    o.width = o.height = 30;
    // The banner holds the arrow in items, so a strong pointer in the arrow's action would make an
    // ownership cycle.
    std::weak_ptr<lib_object::Object> weak = banner;
    o.onRelease = [weak, direction](platform::widget::PushButton&) {
        auto b = weak.lock();
        if (b && data_of(*b).enabled) load_banner(b, direction);
    };
    auto arrow = platform::widget::newButton(banner->layers["ui"], o);
    // One picture serves both sides: direction -1 puts it at -145, 1 at 145 and mirrored.
    arrow->x = 145 * direction;
    if (direction > 0) arrow->xScale = -1;
    banner->items[name] = arrow;
}

void draw(const lib_object::ObjectPtr& banner) {
    banner->add_layer("ui");
    banner->add_layer("banner");
    banner->data = BannerData{current_entries(), 1, false};
    // An empty banner stays without title and arrows; banner_shows_something reports it, and the
    // next picture makes generate build a full one.
    if (data_of(*banner).entries.empty()) return;
    auto title = display::newImageRect(banner->layers["ui"], "cross_v2/more_zorbil_games.png", 115, 10);
    // Half the banner's height plus 10 above the middle: -28.5 - 10 = -38.5 before the offset.
    title->y = -kBannerHeight / 2 - 10 + run().title_offset_y;
    banner->items["crosspromo_text"] = title;
    add_arrow(banner, "button_prev", -1);
    add_arrow(banner, "button_next", 1);
    load_banner(banner, 0);
    show_arrows(*banner);
}

void remove_loading() {
    if (run().loading) run().loading->destroy();
    run().loading = nullptr;
}

void destroy_banner() {
    if (run().banner) run().banner->destroy();
    run().banner = nullptr;
}

void generate() {
    if (!run().active) return;
    remove_loading();
    // The banner is built anew and starts at its first entry; update_data is the way to keep the
    // place.
    destroy_banner();
    run().banner = lib_object::new_object({}, run().parent_group);
    draw(run().banner);
}

bool banner_shows_something() {
    return run().banner && !data_of(*run().banner).entries.empty();
}

// A new picture joins the rotation; the shown one and its place stay.
void update_data() {
    const auto& banner = run().banner;
    BannerData& d = data_of(*banner);
    d.enabled = false;
    d.entries = current_entries();
    if (d.current_id > d.entries.size()) d.current_id = 1;
    show_arrows(*banner);
    // The rotation interval starts afresh here, also where a second entry makes rotation possible
    // at all.
    set_autorotate(banner);
    d.enabled = true;
}

// ---- the server ----------------------------------------------------------------------------------------

void walk(int start);

void picture_done(const network::Response& r, int start) {
    if (r.isError) {
        if (!current(start)) return;
        // Set for walk to see; the banner is then drawn from what is on disk. An answer with a bad
        // status but no isError doesn't end the walk: the next game follows.
        run().fetching_over = true;
        generate();
        return;
    }
    if (!current(start)) return;
    if (banner_shows_something())
        update_data();
    else
        generate();
    // Leaves a second between downloads. destroy cancels the timer, and after a later init the
    // check of current stops it.
    run().next_download = platform::timer_after(kDownloadGapMs, [start](const platform::TimerEvent&) {
        if (current(start)) walk(start);
    });
}

// Starts the download of a game's picture; false when it has no address to fetch.
bool fetch(const Json& game, int start) {
    std::string name = downloaded_name(game);
    Json address = icon_address(game, suffix());
    if (name.empty() || !address.is_string()) return false;
    std::string path = address.get<std::string>();
    const std::string from = "/icons/", to = "/crosspromo/v2_";
    // "a/icons/b.png" becomes "a/crosspromo/v2_b.png", and the search goes on behind the inserted
    // text.
    for (size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + to.size()))
        path.replace(at, from.size(), to);
    run().download = network::download(
        settings::text("network_mode") + path, name, Dir::Documents,
        [start](const network::Response& r) { picture_done(r, start); }, network::pictures_only());
    return true;
}

// Goes on from the cursor to the next game whose picture is missing and fetches it; a game whose picture
// is there builds the banner when none is shown.
void walk(int start) {
    auto list = stored_list();
    if (!list) return;
    for (size_t i = run().cursor; i < list->size(); ++i) {
        const Json& game = (*list)[i];
        if (picture_present(game)) {
            if (current(start) && !run().banner) generate();
            continue;
        }
        // One download at a time; the walk goes on from picture_done.
        if (run().fetching_over || run().download.active()) return;
        if (fetch(game, start)) {
            // Set past the game whether or not its download works out, so a failed picture isn't
            // tried again by the next step.
            run().cursor = i + 1;
            return;
        }
    }
    run().cursor = list->size();
}

void save_local_data(const Json& games, int start) {
    // An empty answer keeps the stored list, and the walk then looks for that list's missing
    // pictures.
    if (!games.empty()) utils::saveTable(games, kListFile);
    run().cursor = 0;
    walk(start);
}

void get_remote_data(const network::Response& r, int start) {
    if (!succeeded(r)) {
        // Without a usable answer the banner comes from the stored or default list.
        if (current(start)) generate();
        return;
    }
    std::optional<ListAnswer> answer = read_list_answer(r.body);
    if (!answer) {
        if (current(start)) remove_loading();
        return;
    }
    const double rotate_time = rotate_time_of(answer->rotate_time);
    // Stored even for a start that has ended, so the next init finds it; only the rotation time in
    // use depends on current.
    utils::saveTable(Json{{"version", answer->version},
                          {"last_update", platform::epoch_seconds()},
                          {"rotate_time", rotate_time}},
                     kVersionFile);
    if (current(start)) run().rotate_time = rotate_time;
    save_local_data(answer->games, start);
}

void request_list(const Json& version) {
    const std::string url = list_request_url("/cooking_games/crosspromo.php", version);
    if (url.empty()) {
        generate();
        return;
    }
    // Held by value, so the answer is matched with the start that asked, not with the one running
    // when it arrives.
    const int start = run().start;
    network::request(url, [start](const network::Response& r) { get_remote_data(r, start); });
}

bool some_picture_missing() {
    auto list = stored_list();
    if (!list) return false;
    for (const Json& game : *list)
        if (!picture_present(game)) return true;
    return false;
}

void load_data() {
    Json version = 0;
    int64_t last_update = 0;
    run().rotate_time = default_rotate_time();
    if (auto v = utils::loadTable(kVersionFile); v && v->is_object()) {
        version = version_of(v->value("version", Json(0)));
        Json last = v->value("last_update", Json(0));
        // An unreadable stamp becomes 0, which makes the list stale at once. A stamp of 1000000 is
        // stale from 1086400 on.
        last_update = platform::whole_seconds(last).value_or(0);
        run().rotate_time = rotate_time_of(v->value("rotate_time", Json()));
    }
    // Without a list version 0 is sent, whatever version file remains, so the server isn't told of
    // a list that is gone.
    if (!utils::loadTable(kListFile))
        request_list(0);
    else if (platform::epoch_seconds() >= last_update + kStaleAfterSeconds || some_picture_missing())
        request_list(version);
    else
        generate();
}

// Only "play" and "amazon" with native extensions ask the bridge, and only when it lists packages.
std::optional<std::set<std::string>> get_installed_packages() {
    const std::string target = settings::text("targetPlatform");
    if ((target != "play" && target != "amazon") || !settings::is_true("nativeExtensions"))
        return std::nullopt;
    const auto& bridge = startup::zorbilLib();
    if (!bridge || !platform::native::offers(bridge, "Packages")) return std::nullopt;
    Json packages = platform::native::call(bridge, "Packages", Json::array({"get"}));
    if (!packages.is_string()) return std::nullopt;
    const std::string text = packages.get<std::string>();
    int separators = 0;
    // Counts the separators, not the packages: "a;b;c" logs 2.
    for (char c : text) separators += c == ';';
    utils::logEvent("crosspromo_v2", "installed_apps", separators);
    return installed_set(text);
}

}  // namespace

void init(const InitParams& params) {
    Run& r = run();
    // Outdates the callbacks of the start before, which compare their number with this one.
    ++r.start;
    r.cursor = 0;
    r.fetching_over = false;
    r.default_list.reset();
    // Must precede load_data, whose list reads filter by it.
    r.installed = get_installed_packages();
    r.item_callback = params.item_callback;
    r.parent_group = params.parent_group;
    r.title_offset_y = params.title_offset_y;
    r.active = true;
    remove_loading();
    // Made before load_data, which may draw at once and takes the dots away in generate.
    r.loading = lib_loading::new_loading_dots({.cnt = 5, .spacing = 30, .time = 1000}, r.parent_group);
    load_data();
}

void openDownloadURL(const Json& store_address) {
    if (!store_address.is_string() || store_address.get<std::string>().empty()) return;
    const bool windows = settings::text("targetPlatform") == "windows";
    platform::native::open_url((windows ? "zune:" : "https://") + store_address.get<std::string>());
}

void destroy() {
    Run& r = run();
    // From here on current is false, so a late answer or picture draws nothing.
    r.active = false;
    r.next_download.cancel();
    remove_loading();
    destroy_banner();
    r.parent_group = nullptr;
    r.item_callback = nullptr;
    r.installed.reset();
    r.default_list.reset();
}

void reset() {
    run() = Run{};
}

std::string picture_file_name(const Json& address) {
    if (!address.is_string()) return "";
    const std::string text = address.get<std::string>();
    // Keeps the text after the last slash: "a/b/cake.png" gives "cake.png". An address ending in a
    // slash gives an empty name, which safe_picture_name refuses.
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Names come from the addresses in the list and become file names here, so slashes and leading
// dots are refused. "cake.png" passes; ".png", "a b.png" and "CAKE.PNG" don't.
bool safe_picture_name(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        if (!plain) return false;
    }
    auto ends_with = [&](const std::string& end) {
        return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return ends_with(".png") || ends_with(".jpg");
}

std::string package_id(const Json& url_store) {
    if (!url_store.is_string()) return "";
    const std::string text = url_store.get<std::string>();
    const size_t first = text.find('=');
    if (first == std::string::npos) return "";
    // Takes the text between the first and a second '=', or to the end: "page?id=com.example.game"
    // gives "com.example.game".
    const size_t next = text.find('=', first + 1);
    return text.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
}

Json icon_address(const Json& record, const std::string& suffix) {
    if (!record.is_object()) return nullptr;
    // A suffix other than these two, the empty one included, reads url_icon. A missing or non-text
    // field gives null.
    const char* field = suffix == "-hd" ? "url_icon_hd" : suffix == "-xhd" ? "url_icon_xhd" : "url_icon";
    Json address = record.value(field, Json());
    return address.is_string() ? address : Json();
}

Json version_of(const Json& value) {
    return value.is_number() || value.is_string() ? value : Json(0);
}

std::optional<ListAnswer> read_list_answer(const std::string& body) {
    std::optional<Json> answer = platform::storage::decode(body);
    if (!answer || !answer->is_object()) return std::nullopt;
    Json games = answer->value("games", Json());
    // An object without a games array still counts as an answer, with no games; callers then keep
    // the stored list. rotate_time stays raw, as rotate_time_of checks it.
    return ListAnswer{version_of(answer->value("version", Json())), answer->value("rotate_time", Json()),
                      games.is_array() ? games : Json::array()};
}

std::string list_request_url(const std::string& path, const Json& version) {
    const std::string host = settings::text("games_host"), app = settings::text("more_games_app_id");
    // An empty result means that the server can't be asked; callers test for it before requesting.
    if (host.empty() || app.empty()) return "";
    return settings::text("network_mode") + host + path +
           "?store=" + network::url_encode(settings::text("targetPlatform")) +
           "&app=" + network::url_encode(app) +
           "&version=" + network::url_encode(load_save::value_text(version_of(version)));
}

std::set<std::string> installed_set(const std::string& packages) {
    std::set<std::string> set;
    size_t start = 0;
    for (size_t at = packages.find(';');; at = packages.find(';', start)) {
        // "a;;b" gives a and b: empty pieces are dropped. The loop ends after the last piece,
        // where no separator is found.
        std::string piece = packages.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty()) set.insert(piece);
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return set;
}

bool succeeded(const network::Response& response) {
    // isError alone doesn't decide: an answer with status 404 is refused too.
    return !response.isError && response.status >= 200 && response.status < 300;
}

std::optional<Json> object_answer(const network::Response& response) {
    if (!succeeded(response)) return std::nullopt;
    std::optional<Json> answer = platform::storage::decode(response.body);
    if (!answer || !answer->is_object()) return std::nullopt;
    return answer;
}

void save_version(const std::string& file, const Json& version) {
    // The stamp is the time of saving, and week_old measures from it.
    load_save::Save(Json{{"version", version}, {"last_update", platform::epoch_seconds()}}, file);
}

bool week_old(const std::string& file) {
    std::optional<Json> table = utils::fileExists(file) ? load_save::Load(file) : std::nullopt;
    Json last = table && table->is_object() ? table->value("last_update", Json()) : Json();
    // A stamp that is no whole number of seconds (1e300) counts as none.
    std::optional<int64_t> at = platform::whole_seconds(last);
    // A missing file or stamp counts as old. With a stamp of 1000000 the file is old from 1604800
    // on.
    return !at || platform::epoch_seconds() - *at >= kWeekSeconds;
}

}  // namespace lib_crosspromo_v2
