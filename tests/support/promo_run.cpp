/*
 * Runs the game against a local server that plays the game-list host, then reads back what
 * happened. The constructor makes the folder and the server, start() builds the options and the
 * harness, and the readers query the harness's trace, documents directory and display tree. They
 * all go through h_, so start() must come before any of them.
 */
#include "support/promo_run.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/utils.hpp"
#include "platform/display.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "root/root.hpp"

namespace promo {

using platform::Json;

PromoRun::PromoRun(bool https) : dir_(std::make_unique<harness::TempDir>("tavrello-promo")) {
    if (https) {
        certificates_ =
            std::make_unique<fake::TestCertificates>(dir_->path().string(), std::vector<std::string>{kHost});
        server_ = std::make_unique<fake::FakeServer>(fake::FakeServer::Scheme::Https, certificates_.get());
    } else {
        server_ = std::make_unique<fake::FakeServer>();
    }
}

PromoRun::~PromoRun() {
    // The game goes before the server it may still be asking; the certificates and the folder
    // holding them follow as members.
    h_.reset();
    server_.reset();
}

void PromoRun::start(const Start& s) {
    // The game still asks for kHost by name; --connect-to sends that to this loopback port, so the
    // URLs in the trace keep the host name the readers look for.
    const int port = s.server_down ? fake::FakeServer::closed_port() : server_->port();
    std::vector<std::string> args = {
        "--set",        "targetPlatform=" + s.target,
        "--set",        std::string("games_host=") + kHost,
        "--set",        certificates_ ? "network_mode=https://" : "network_mode=http://",
        "--connect-to", std::string(kHost) + "=127.0.0.1:" + std::to_string(port),
        "--set",        "parental_gate=false"};
    if (s.gameanalytics)
        args.insert(args.end(), {"--set", "gameanalytics_game_key=g", "--set", "gameanalytics_secret_key=s"});
    if (!s.natives.empty()) {
        const auto natives = dir_->path() / "natives.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the harness gets the path.
        std::ofstream(natives) << s.natives;
        args.insert(args.end(), {"--natives", natives.string()});
    }
    args.insert(args.end(), s.args.begin(), s.args.end());
    platform::Device device;
    device.epoch = kEpoch;
    harness::Options o = harness::app(args, device);
    const std::string ca = certificates_ ? certificates_->ca_file : "";
    // Captures copies, so the function does not depend on the caller's Start. The authority and
    // the documents files must be in place before start_game(), which may read them at once.
    o.start = [files = s.files, ca, ga = s.gameanalytics] {
        if (!ca.empty()) platform::network::settings().ca_file = ca;
        for (const auto& [name, text] : files) platform::storage::write(name, platform::Dir::Documents, text);
        root::start_game();
        if (ga) utils::init_gameanalytics("composer");
    };
    h_ = std::make_unique<harness::Harness>(o);
}

void PromoRun::settle(double ms, double step_ms) {
    // The last step is cut to fit: 120 ms in steps of 50 waits 50, 50 and 20.
    for (double done = 0; done < ms; done += step_ms) h_->wait(std::min(step_ms, ms - done));
}

bool PromoRun::analytics_with(const std::vector<std::string>& texts) const {
    for (const Json& e : h_->events("analytics")) {
        const std::string args = e["args"].dump();
        bool all = true;
        // All the texts must be in the same call. They are sought in dumped JSON, so a quote
        // within a text must be written escaped.
        for (const auto& t : texts) all = all && args.find(t) != std::string::npos;
        if (all) return true;
    }
    return false;
}

std::vector<std::string> PromoRun::urls() const {
    std::vector<std::string> out;
    for (const Json& e : h_->events("http")) {
        const std::string url = e["url"];
        if (url.find(kHost) != std::string::npos) out.push_back(url);
    }
    return out;
}

std::vector<double> PromoRun::request_times() const {
    std::vector<double> out;
    // The same filter as in urls(), so entry i of both lists is the same request.
    for (const Json& e : h_->events("http"))
        if (e["url"].get<std::string>().find(kHost) != std::string::npos) out.push_back(e["t"]);
    return out;
}

std::optional<std::string> PromoRun::file(const std::string& name) const {
    std::ifstream in(h_->documents() / name, std::ios::binary);
    // An absent file gives nothing, while an empty one gives an empty string.
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<Json> PromoRun::json_file(const std::string& name) const {
    auto text = file(name);
    return text ? platform::storage::decode(*text) : std::nullopt;
}

std::vector<std::string> PromoRun::documents_listing() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(h_->documents()))
        out.push_back(std::filesystem::relative(entry.path(), h_->documents()).string());
    // Directory iteration has no set order, so sorting makes the list comparable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> PromoRun::written() const {
    std::vector<std::string> out;
    const std::vector<std::string> start_up = {"session.dat", "options.data", "adid.json",
                                               "lib_ads_settings.json", "lib_ads_data.json"};
    // Start-up's files are left out by name, so a later write of one of them is not listed either.
    // A file written twice is listed twice.
    for (const Json& e : h_->events("file_write"))
        if (e["dir"] == "documents" &&
            std::find(start_up.begin(), start_up.end(), e["name"].get<std::string>()) == start_up.end())
            out.push_back(e["name"]);
    return out;
}

std::vector<std::string> PromoRun::pictures(const std::string& prefix) const {
    std::vector<std::string> out;
    auto found =
        platform::display::find_all(platform::display::stage(), [&](const platform::DisplayObject& o) {
            auto image = dynamic_cast<const platform::Image*>(&o);
            // rfind with position 0 tests only the start of the name. An image under a hidden
            // parent does not count as shown.
            return image && image->source.rfind(prefix, 0) == 0 && o.visible_in_tree();
        });
    // The search kept only Images, so the cast needs no second check.
    for (const auto& o : found) out.push_back(std::static_pointer_cast<platform::Image>(o)->source);
    return out;
}

bool PromoRun::loading_dots_shown() const {
    return !pictures("menu/crosspromotion_dot.png").empty();
}

std::string resource_bytes(const std::string& name) {
    // A missing file gives an empty string and no error.
    std::ifstream in(std::string(TAVRELLO_TEST_RESOURCES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Json record(const std::string& id, const std::string& store) {
    // The addresses carry no scheme: record("a") has the icon games.tavrello.test/icons/a.png.
    const std::string icons = std::string(kHost) + "/icons/";
    return Json{
        {"app_id", id},
        {"app_name", "Game " + id},
        {"url_store", store.empty() ? "play.google.com/store/apps/details?id=com.other." + id : store},
        {"url_icon", icons + id + ".png"},
        {"url_icon_hd", icons + id + "-hd.png"},
        {"url_icon_xhd", icons + id + "-xhd.png"}};
}

}  // namespace promo
