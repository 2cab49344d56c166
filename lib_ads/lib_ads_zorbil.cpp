/*
 * Fetches interstitial creatives from the ad server, keeps their templates and images in a cache
 * directory and shows them in a view. `Zorbil` is the adapter: its `init` prepares the directory
 * and the event listener and must succeed before a load is accepted. It owns a single `AdRequest`,
 * which runs in stages, creative, template, then images one at a time, and ends in "loaded" or
 * "noads". Each stage starts the next from its network callback, and `is_ready_` is the gate
 * between loading and showing. Results travel as platform events, which `on_adsRequest` turns into
 * the answers of the ad library.
 */
#include "lib_ads/lib_ads_zorbil.hpp"

#include <array>

#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "platform/crypto.hpp"
#include "platform/display.hpp"
#include "platform/native_device.hpp"
#include "platform/storage.hpp"

namespace lib_ads_zorbil {

namespace native = platform::native;
namespace storage = platform::storage;
using lib_ads_utils::text_field;
using lib_ads_utils::text_form;
using platform::network::Response;
using platform::network::url_encode;

namespace {

constexpr const char* kProvider = "zorbil";
constexpr const char* kEventName = "ZorbilAdsEvent";
constexpr const char* kScript = "/zorbil_xp.php";
// Operations outside this list are reported as not offered.
constexpr std::array kOffered = {"init", "load_interstitial", "show_interstitial", "onSystemEvent"};

void debug(const std::string& text) {
    settings::debug_line("LIB_ADS_ZORBIL", text);
}

// Creative, template and referrer answers are judged by their bodies; these statuses may carry one.
bool accepted(const Response& r) {
    return r.status == 200 || r.status == 304;
}

// The answer's body when it is a JSON object; an empty object otherwise.
Json decoded_object(const std::string& text) {
    std::optional<Json> body = storage::decode(text);
    return body && body->is_object() ? *body : Json::object();
}

// A field of an object; null for a missing field or when the value is not an object.
Json field(const Json& object, const char* key) {
    return object.is_object() ? object.value(key, Json()) : Json();
}

bool has_layout(const Json& tpl) {
    // The same test applies to a downloaded template and to one read back from the cache.
    return tpl.is_object() && tpl.value("layout", Json()).is_object();
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, because `to` may contain `from`: turning ".png"
    // into "-hd.png" in "a.png" would otherwise match its own result again and never end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        // Empty parts are dropped, so "a;;b;" gives "a" and "b".
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string network_mode() {
    return settings::text("network_mode", "https://");
}

}  // namespace

// The cipher is Base64-encoded so that it can travel as text. A failed encryption gives an empty
// string, which callers send on as an empty value.
std::string encipher(const std::string& text, const std::string& pass_phrase) {
    std::optional<std::string> cipher = platform::crypto::encrypt(text, pass_phrase);
    return cipher ? platform::crypto::base64_encode(*cipher) : "";
}

std::string installed_apps_text(const std::vector<std::string>& ids, const std::string& zorbil_tag,
                                const std::string& tesmor_tag) {
    std::string text;
    for (std::string id : ids) {
        replace_all(id, "com.zorbil.", zorbil_tag + ".");
        replace_all(id, "si.tesmor.apps.", tesmor_tag + ".");
        // The replaced form of the id is measured, plus 1 for its ";". The list ends at the first
        // id that does not fit, even if a shorter one follows: with a cap of 10, "abcd;" takes 5,
        // and "efghi" would need 5 + 5 + 1 = 11, so the text stays "abcd;".
        if (text.size() + id.size() + 1 > kInstalledAppsCap) break;
        text += id + ";";
    }
    return text;
}

std::optional<Creative> read_creative(const std::string& body) {
    Json answer = decoded_object(body);
    // Only the JSON value true counts as success; 1 or "true" is refused.
    if (answer.value("success", Json()) != Json(true)) return std::nullopt;
    Creative creative;
    creative.data = field(answer, "assets");
    creative.request_id = field(answer, "request_id");
    Json sku = field(creative.data, "sku");
    // A sku among the assets wins over one at the top level of the answer.
    creative.sku = text_form(sku.is_null() ? field(answer, "sku") : sku);
    return creative;
}

std::optional<Json> read_template(const std::string& body) {
    Json answer = decoded_object(body);
    Json tpl = answer.value("template", Json());
    // An answer marked as a success is still refused without a layout object, so a template that
    // could not be used is never written to the cache.
    if (answer.value("success", Json()) != Json(true) || !has_layout(tpl)) return std::nullopt;
    return tpl;
}

// ---- the request object -------------------------------------------------------------------------------

AdRequest::AdRequest(Zorbil& owner, std::string app_id)
    : owner_(owner), app_id_(std::move(app_id)), self_(std::make_shared<AdRequest*>(this)) {}

AdRequest::~AdRequest() {
    download_request_.cancel();
    // `self_` is still alive while this body runs, so the view's weak pointer would still lock.
    // Dropping the callbacks first keeps `destroy` from calling back into a request that is being
    // taken down.
    if (view_) {
        view_->on_close = nullptr;
        view_->on_destroyed = nullptr;
        view_->destroy();
    }
}

// Builds the part of the address that all requests of this object share. It already holds the "?",
// so later parameters are appended with "&", and the values stay as they were at this moment.
void AdRequest::init() {
    const platform::display::Metrics& mt = platform::display::metrics();
    native::DeviceInfo info = native::device_info();
    std::string q = "?o=" + url_encode(settings::text("orientation", "portrait"));
    q += "&s=" + url_encode(settings::text("targetPlatform"));
    q += "&aaid=" + url_encode(owner_.AAID());
    q += "&w=" + url_encode(utils::number_text(mt.viewableContentWidth));
    q += "&h=" + url_encode(utils::number_text(mt.viewableContentHeight));
    q += "&a=" + url_encode(app_id_);
    q += "&q=" + url_encode(owner_.suffix());
    q += "&app_version=" + url_encode(text_form(settings::zorbil_settings().value("app_version", Json())));
    q += "&app_version_string=" + url_encode(info.app.app_version);
    q += "&build=" + url_encode(info.app.build);
    if (info.platform_name == "Android") q += "&api=" + url_encode(std::to_string(info.api_level));
    request_url_ = owner_.ad_request_url() + q;
    is_ready_ = false;
}

void AdRequest::notify(const std::string& status, const Json& extra) {
    Json event = {{"name", kEventName},
                  {"type", "interstitial"},
                  {"provider", kProvider},
                  {"status", status},
                  {"request_id", request_id_}};
    // Extra fields can add to the event but not replace its own: an extra "info" is taken, an
    // extra "status" is ignored.
    for (auto& [key, value] : extra.items())
        if (!event.contains(key)) event[key] = value;
    platform::dispatch(event);
    notify_ad_server(status);
}

void AdRequest::notify_ad_server(const std::string& status) {
    // Only these three statuses are reported to the server; "noads", "closed" and "display_error"
    // stay inside the app.
    if (status != "loaded" && status != "displayed" && status != "clicked") return;
    std::string url =
        request_url_ + "&cn=" + url_encode(status) + "&rid=" + url_encode(text_form(request_id_));
    if (status == "clicked" && !sku_.empty())
        url += "&asku=" + url_encode(encipher(owner_.ADID() + sku_, owner_.ADID()));
    // Sent on its own: no later load or cancel stops it, and its answer is not read.
    platform::network::request(url, [](const Response&) {});
}

void AdRequest::cancel_request() {
    download_request_.cancel();
    download_request_ = {};
    // The queue goes together with the running request, so no images of an abandoned creative are
    // fetched later.
    download_queue_.clear();
}

void AdRequest::destroy() {
    cancel_request();
}

void AdRequest::noads(const std::string& info, const Json& extra) {
    Json fields = {{"info", info}};
    // Here `extra` does win over the `info` text if it has a field of that name.
    fields.update(extra);
    notify("noads", fields);
}

// Starts the chain from the beginning and abandons a load still in progress. The old request id
// and sku are cleared before the request, so that a failure is not reported under the previous
// creative's id.
void AdRequest::load_creative(const Json& hook) {
    if (app_id_.empty()) return noads("Error: missing app_id");
    cancel_request();
    is_ready_ = false;
    request_id_ = Json();
    sku_.clear();
    std::string url = request_url_;
    if (!owner_.installed_apps().empty()) url += "&ia=" + url_encode(owner_.installed_apps());
    // Added as it stands, so the hook must supply the parameters already encoded and with their
    // leading "&".
    url += text_field(hook, "url_params");
    // The callback holds a weak pointer, not `this`: when the request object is gone by the time
    // the answer comes, the lock fails and the answer is dropped.
    std::weak_ptr<AdRequest*> self = self_;
    download_request_ = platform::network::request(url, [self](const Response& r) {
        if (auto alive = self.lock()) (*alive)->on_creative(r);
    });
}

void AdRequest::on_creative(const Response& r) {
    // Cleared before the next stage, because `load_template` may store the handle of its own
    // request here.
    download_request_ = {};
    if (r.isError) return noads(r.error);
    if (!accepted(r)) return noads("creative status: " + std::to_string(r.status), {{"url", r.url}});
    std::optional<Creative> creative = read_creative(r.body);
    // The server's own `info` text, when there is one, goes along as `details`.
    if (!creative)
        return noads("Creative request failed", {{"details", decoded_object(r.body).value("info", Json())}});
    creative_data_ = std::move(creative->data);
    request_id_ = std::move(creative->request_id);
    sku_ = std::move(creative->sku);
    load_template();
}

void AdRequest::load_template() {
    std::string name = text_field(creative_data_, "template");
    std::optional<std::string> file = lib_ads_zorbil_view::cache_name(name);
    if (name.empty() || !file) return noads("Error: template failed");
    std::string cache_file = kCacheDir + *file;
    std::optional<Json> cached = storage::read_json(cache_file, platform::Dir::Documents);
    Json version = cached ? field(*cached, "version") : Json();
    Json wanted = field(creative_data_, "tpl_version");
    // A cached template serves when it is at least as new as the creative wants: cached 3 is used
    // for a wanted 2 or 3, and 4 forces a download. A version missing on either side, or not a
    // number, also forces one.
    bool current = cached && has_layout(*cached) && version.is_number() && wanted.is_number() &&
                   version.get<double>() >= wanted.get<double>();
    if (current) return load_images();
    std::weak_ptr<AdRequest*> self = self_;
    download_request_ = platform::network::request(request_url_ + "&tpl=" + url_encode(name),
                                                   [self, cache_file](const Response& r) {
                                                       if (auto alive = self.lock())
                                                           (*alive)->on_template(cache_file, r);
                                                   });
}

void AdRequest::on_template(const std::string& cache_file, const Response& r) {
    download_request_ = {};
    if (r.isError) return noads(r.error);
    if (!accepted(r)) return noads("template status: " + std::to_string(r.status), {{"url", r.url}});
    std::optional<Json> tpl = read_template(r.body);
    if (!tpl)
        return noads("Error: layout template failed",
                     {{"details", decoded_object(r.body).value("info", Json())}});
    // The file is needed beyond caching: `show_creative` reads the template from disk, not from
    // memory.
    storage::write_json(cache_file, platform::Dir::Documents, *tpl);
    load_images();
}

// Queues the images that are not yet in the cache and starts the first download. With all of them
// cached the queue is empty and the creative is reported loaded at once.
void AdRequest::load_images() {
    if (!creative_data_.is_object()) return noads("Error: missing creative data");
    const Json assets = field(creative_data_, "assets");
    if (!assets.is_object()) return noads("Error: missing assets data");
    download_queue_.clear();
    for (auto& [key, value] : assets.items()) {
        std::string address = value.is_string() ? value.get<std::string>() : utils::text_of(value);
        // A value that is not a string never gets a cache name, so it ends the load below; its
        // text form is used only in the error message.
        std::optional<std::string> name =
            value.is_string() ? lib_ads_zorbil_view::cache_name(address) : std::nullopt;
        // File name and address change together, so "icon.png" is fetched as "icon-hd.png" and
        // cached under that name, apart from the normal size. The changed name then goes through
        // `cache_name` again.
        if (name && owner_.suffix() == "-hd") {
            replace_all(*name, ".png", "-hd.png");
            replace_all(address, ".png", "-hd.png");
            name = lib_ads_zorbil_view::cache_name(*name);
        }
        if (!name) {
            // One unusable asset fails the whole creative, and the files queued before it are
            // dropped.
            download_queue_.clear();
            return noads("Error: bad asset data" + address);
        }
        if (!storage::exists(kCacheDir + *name, platform::Dir::Documents))
            download_queue_.push_back({*name, network_mode() + address});
    }
    fetch_next();
}

void AdRequest::fetch_next() {
    if (download_queue_.empty()) {
        // Set before the event goes out, so that a listener which shows the ad straight away finds
        // it ready. This is the only place that sets it.
        is_ready_ = true;
        return notify("loaded");
    }
    Download next = download_queue_.front();
    // Taken off the queue before the download starts, so `on_image` only has to call `fetch_next`
    // again to go on. The callback keeps its own copy of the name and address.
    download_queue_.erase(download_queue_.begin());
    std::weak_ptr<AdRequest*> self = self_;
    download_request_ = platform::network::download(
        next.url, kCacheDir + next.filename, platform::Dir::Documents, [self, next](const Response& r) {
            if (auto alive = self.lock()) (*alive)->on_image(next.filename, next.url, r);
        });
}

void AdRequest::on_image(const std::string& filename, const std::string& url, const Response& r) {
    download_request_ = {};
    std::string name = kCacheDir + filename;
    std::string type = r.content_type();
    // The file itself is checked as well, since a good answer does not prove that it reached the
    // disk.
    bool on_disk = storage::exists(name, platform::Dir::Documents);
    if (!r.isError && r.status == 200 && type == "image/png" && on_disk) return fetch_next();
    // Only a whole PNG answered 200 counts as cached: anything else this answer left would be taken later.
    if (on_disk) storage::remove(name, platform::Dir::Documents);
    // The first failure stops the load. Images fetched before it stay in the cache, so the next
    // attempt does not download them again.
    download_queue_.clear();
    if (r.isError) return noads(r.error);
    if (r.status != 200) return noads("asset status: " + std::to_string(r.status), {{"url", url}});
    if (type != "image/png") return noads("asset content_type error: " + type, {{"url", url}});
    noads("asset file error", {{"url", url}});
}

void AdRequest::show_creative() {
    if (!is_ready_) return notify("display_error", {{"info", "Creative not ready"}});
    // Readiness is used up before anything can fail, so one load gives at most one show, and after
    // a display error a new load is needed.
    is_ready_ = false;
    destroy_view();
    std::optional<std::string> file = lib_ads_zorbil_view::cache_name(text_field(creative_data_, "template"));
    std::optional<Json> tpl =
        file ? storage::read_json(kCacheDir + *file, platform::Dir::Documents) : std::optional<Json>();
    if (!creative_data_.is_object() || !tpl)
        return notify("display_error", {{"info", "Creative data error"}});
    view_ = lib_ads_zorbil_view::new_creative_view(creative_data_, *tpl);
    if (!view_) return notify("display_error", {{"info", "Creative creation error"}});
    // From here on key events are blocked, so every way the view can end has to lift the block:
    // its close callback, its destroyed callback and `destroy_view` each do so.
    startup::set_key_event_blocked(true);
    const platform::display::Metrics& mt = platform::display::metrics();
    // The view is placed at the centre of the visible area: with an origin of 0 and a width of
    // 320, x is 160.
    view_->x = mt.screenOriginX + mt.viewableContentWidth / 2;
    view_->y = mt.screenOriginY + mt.viewableContentHeight / 2;
    std::weak_ptr<AdRequest*> self = self_;
    view_->on_close = [self](bool clicked) {
        if (auto alive = self.lock()) (*alive)->on_view_closed(clicked);
    };
    view_->on_destroyed = [] { startup::set_key_event_blocked(false); };
    notify("displayed");
    creative_data_ = Json();
}

void AdRequest::destroy_view() {
    if (!view_) return;
    // The view is moved out first, so `view_` is already null while `destroy` runs. With
    // `on_close` removed, a view taken down this way reports no "closed".
    lib_ads_zorbil_view::ViewPtr view = std::move(view_);
    view->on_close = nullptr;
    view->destroy();
    startup::set_key_event_blocked(false);
}

// Ends a view that closed itself. A click gives two events, "clicked" and then "closed", and the
// view is released only after both.
void AdRequest::on_view_closed(bool clicked) {
    startup::set_key_event_blocked(false);
    if (clicked) notify("clicked");
    notify("closed");
    view_.reset();
}

// ---- the provider -------------------------------------------------------------------------------------

Zorbil::Zorbil(const lib_ads_adapter::Context& context)
    : context_(context), self_(std::make_shared<Zorbil*>(this)) {
    adid_ = context_.utils->ADID().value_or("");
    // The id has to be settled before the lines below, because both enciphered values are made
    // from it.
    if (adid_.empty()) adid_ = kZeroId;
    aaid_ = encipher(adid_, adid_);
    asku_ = encipher(adid_ + settings::text("sku"), adid_);
    suffix_ = utils::getSuffix().suffix;
    ad_request_url_ = network_mode() + settings::text("house_ads_host") + kScript;
}

Zorbil::~Zorbil() {
    // The listener exists only after a successful `init`, hence the test.
    if (listener_) platform::remove_listener(kEventName, *listener_);
}

bool Zorbil::offers(std::string_view op) const {
    for (const char* o : kOffered)
        if (op == o) return true;
    return false;
}

void Zorbil::analytics(const char* action) const {
    context_.utils->log(Json{{"category", "ads_zorbil"}, {"action", action}});
}

// Answers the ad library directly, without a request event, for loads that are decided on the
// spot.
void Zorbil::preload_answer(bool success, const char* info) const {
    lib_ads_adapter::dispatch_answer({{"name", "interstitial_event"},
                                      {"provider", kProvider},
                                      {"action", "preload"},
                                      {"success", success},
                                      {"info", info}});
}

std::string Zorbil::get_installed_packages() const {
    // Without the "Packages" call, or with a result that is not text, the list is empty and
    // `load_creative` leaves its parameter out.
    if (!native::offers(context_.bridge, "Packages")) return "";
    Json packages = native::call(context_.bridge, "Packages", Json::array({"get"}));
    if (!packages.is_string()) return "";
    return installed_apps_text(split(packages.get<std::string>(), ';'),
                               settings::text("house_ads_tag_zorbil"),
                               settings::text("house_ads_tag_tesmor"));
}

// May be called again: after a success it only repeats the answer, and after a failure
// `initialized_` is still false, so the setup is tried anew. An "initialize" event goes out in
// every case.
void Zorbil::init(const Json& init_params) {
    debug("init");
    Json info;
    if (initialized_) {
        info = "Already inititalized";
    } else {
        // This error alone does not stop the setup; the cache directory check below decides. If
        // both fail, the cache error replaces this text.
        if (!storage::is_directory("", platform::Dir::Documents)) info = "Documents directory error";
        storage::make_directory("xpcache", platform::Dir::Documents);
        if (!storage::is_directory("xpcache", platform::Dir::Documents)) {
            info = "Cache directory error";
        } else {
            analytics("init");
            initialized_ = true;
            installed_apps_ = get_installed_packages();
            if (listener_) platform::remove_listener(kEventName, *listener_);
            std::weak_ptr<Zorbil*> self = self_;
            listener_ = platform::add_listener(kEventName, [self](const Json& event) {
                if (auto alive = self.lock()) (*alive)->on_adsRequest(event);
                return false;
            });
            check_referrer();
        }
    }
    Json event = {{"name", "lib_ads_event"},
                  {"action", "initialize"},
                  {"provider", kProvider},
                  {"success", initialized_},
                  {"ADID", adid_},
                  {"AAID", aaid_},
                  {"AppId", text_form(field(init_params, "pid"))}};
    if (!info.is_null()) event["info"] = info;
    platform::dispatch(event);
}

void Zorbil::check_referrer() {
    std::optional<Json> ref = storage::read_json(kReferrerFile, platform::Dir::Documents);
    // Once the server has confirmed, the stored mark stops further requests, also on later runs of
    // the app.
    if (ref && ref->is_object() && ref->value("checked", Json()) == Json(true)) return;
    platform::network::request(ad_request_url_ + "?ref=ref&asku=" + url_encode(asku_), [](const Response& r) {
        // A failure is silent and writes nothing, so the next successful `init` asks again.
        if (r.isError || !accepted(r)) return;
        if (decoded_object(r.body).value("success", Json()) == Json(true))
            storage::write_json(kReferrerFile, platform::Dir::Documents, Json{{"checked", true}});
    });
}

void Zorbil::load_interstitial(const Json& hook) {
    debug("load_interstitial");
    if (!initialized_) return preload_answer(false, "not initialized");
    if (!lib_ads_utils::given(hook, "pid")) return;
    analytics("interstitial_load");
    if (!interstitial_) {
        // Made at the first load and kept for later ones, so its app id is the `pid` of that first
        // hook.
        interstitial_ = std::make_unique<AdRequest>(*this, text_form(hook["pid"]));
        interstitial_->init();
    }
    // A creative that is ready but not yet shown is kept: a further load answers success at once
    // and sends no request.
    if (!interstitial_->is_ready())
        interstitial_->load_creative(hook);
    else
        preload_answer(true, "already loaded");
}

void Zorbil::show_interstitial(const Json&) {
    debug("show_interstitial");
    if (!interstitial_ || !interstitial_->is_ready()) return;
    analytics("interstitial_show");
    interstitial_->show_creative();
}

bool Zorbil::is_interstitial_loaded() {
    // Before the first load there is no request object, which counts as not loaded. The result is
    // both dispatched and returned.
    bool ready = interstitial_ && interstitial_->is_ready();
    lib_ads_adapter::dispatch_answer({{"name", "interstitial_event"},
                                      {"provider", kProvider},
                                      {"action", "is_loaded"},
                                      {"success", ready}});
    return ready;
}

void Zorbil::onSystemEvent(const Json&) {}

void Zorbil::on_adsRequest(const Json& event) {
    // The listener hears every event of this name, so those of another provider or ad type are
    // dropped here.
    if (!event.is_object() || event.value("provider", Json()) != Json(kProvider) ||
        event.value("type", Json()) != Json("interstitial"))
        return;
    std::string status = text_field(event, "status");
    Json answer = {{"name", "interstitial_event"}, {"provider", kProvider}};
    const char* action = nullptr;
    if (status == "loaded") {
        answer["action"] = "preload";
        answer["success"] = true;
        action = "interstitial_loaded";
    } else if (status == "noads") {
        // "loaded" and "noads" both become the "preload" answer and differ in `success`; the
        // remaining statuses keep their own name as the action.
        answer["action"] = "preload";
        answer["success"] = false;
        answer["info"] = event.value("info", Json());
        action = "interstitial_noads";
    } else if (status == "displayed" || status == "closed" || status == "clicked") {
        answer["action"] = status;
        action = status == "displayed" ? "interstitial_displayed"
                 : status == "closed"  ? "interstitial_closed"
                                       : "interstitial_clicked";
    } else {
        // Other statuses, such as "display_error", give neither an answer nor an analytics entry.
        return;
    }
    answer["_event"] = event;
    analytics(action);
    lib_ads_adapter::dispatch_answer(answer);
}

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context) {
    return std::make_unique<Zorbil>(context);
}

}  // namespace lib_ads_zorbil
