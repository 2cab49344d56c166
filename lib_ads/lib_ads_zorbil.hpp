// The house-ads provider "zorbil": the publisher's own full-screen interstitials. It asks the house-ads
// server for a creative, caches its template and images in "xpcache/", answers "loaded" once every file is
// on disk, shows the creative view and reports "loaded", "displayed" and "clicked" back to the server. The
// device is named to the server only by the enciphered advertising id (AAID, ASKU). The provider and its one
// request object live as long as the ad library that made it (a run).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib_ads/lib_ads_adapter.hpp"
#include "lib_ads/lib_ads_zorbil_view.hpp"
#include "platform/network.hpp"

namespace lib_ads_zorbil {

using platform::Json;

inline constexpr const char* kZeroId = "00000000-0000-0000-0000-000000000000";
inline constexpr const char* kCacheDir = "xpcache/";
inline constexpr const char* kReferrerFile = "lab_ref.json";
inline constexpr size_t kInstalledAppsCap = 1250;

// Base64 of the AES-256-CBC encryption of `text` with `pass_phrase`.
std::string encipher(const std::string& text, const std::string& pass_phrase);
// The installed-apps text: each id with the publisher's prefixes shortened to their tags, followed by ";",
// as many whole ids as fit in `kInstalledAppsCap` characters.
std::string installed_apps_text(const std::vector<std::string>& ids, const std::string& zorbil_tag,
                                const std::string& tesmor_tag);

// What a creative answer holds: the creative's data (its template, version and assets), the request's id
// and the product it sells.
struct Creative {
    Json data;
    Json request_id;
    std::string sku;
};
// The creative of an answer body; nothing when the body is not a JSON object saying "success": true.
std::optional<Creative> read_creative(const std::string& body);
// The layout template of a template answer body; nothing without "success": true and a `layout` object.
std::optional<Json> read_template(const std::string& body);

class Zorbil;

// The one creative request of the run: not ready (requesting, fetching the template, fetching images) →
// ready → shown → closed, and again from the next load.
class AdRequest {
  public:
    AdRequest(Zorbil& owner, std::string app_id);
    ~AdRequest();
    AdRequest(const AdRequest&) = delete;
    AdRequest& operator=(const AdRequest&) = delete;

    void init();
    void load_creative(const Json& hook);
    void show_creative();
    bool is_ready() const { return is_ready_; }
    // Dispatches `ZorbilAdsEvent` with the status and the extra fields, then reports it to the server.
    void notify(const std::string& status, const Json& extra = Json::object());
    void notify_ad_server(const std::string& status);
    void cancel_request();
    void destroy();

    const std::string& app_id() const { return app_id_; }
    const std::string& request_url() const { return request_url_; }
    const lib_ads_zorbil_view::ViewPtr& view() const { return view_; }

  private:
    void noads(const std::string& info, const Json& extra = Json::object());
    void on_creative(const platform::network::Response& response);
    void load_template();
    void on_template(const std::string& cache_file, const platform::network::Response& response);
    void load_images();
    void fetch_next();
    void on_image(const std::string& filename, const std::string& url,
                  const platform::network::Response& response);
    void destroy_view();
    void on_view_closed(bool clicked);

    Zorbil& owner_;
    std::string app_id_, request_url_;
    bool is_ready_ = false;
    Json creative_data_;
    Json request_id_;
    std::string sku_;
    struct Download {
        std::string filename, url;
    };
    std::vector<Download> download_queue_;
    platform::network::Handle download_request_;
    lib_ads_zorbil_view::ViewPtr view_;
    std::shared_ptr<AdRequest*> self_;
};

class Zorbil : public lib_ads_adapter::Adapter {
  public:
    explicit Zorbil(const lib_ads_adapter::Context& context);
    ~Zorbil() override;
    Zorbil(const Zorbil&) = delete;
    Zorbil& operator=(const Zorbil&) = delete;

    bool offers(std::string_view op) const override;
    void init(const Json& init_params) override;
    void load_interstitial(const Json& hook) override;
    void show_interstitial(const Json& hook) override;
    void onSystemEvent(const Json& event) override;
    bool is_interstitial_loaded();
    // The listener of `ZorbilAdsEvent`.
    void on_adsRequest(const Json& event);

    // Fixed when the provider is made.
    const std::string& ADID() const { return adid_; }
    const std::string& AAID() const { return aaid_; }
    const std::string& ASKU() const { return asku_; }
    const std::string& suffix() const { return suffix_; }
    // The server script: `network_mode` + the house-ads host + "/zorbil_xp.php".
    const std::string& ad_request_url() const { return ad_request_url_; }
    const std::string& installed_apps() const { return installed_apps_; }
    bool initialized() const { return initialized_; }
    const AdRequest* interstitial() const { return interstitial_.get(); }

  private:
    void analytics(const char* action) const;
    void preload_answer(bool success, const char* info) const;
    void check_referrer();
    std::string get_installed_packages() const;

    lib_ads_adapter::Context context_;
    std::string adid_, aaid_, asku_, suffix_, ad_request_url_, installed_apps_;
    bool initialized_ = false;
    std::unique_ptr<AdRequest> interstitial_;
    std::optional<platform::ListenerId> listener_;
    std::shared_ptr<Zorbil*> self_;
};

std::unique_ptr<lib_ads_adapter::Adapter> make(const lib_ads_adapter::Context& context);

}  // namespace lib_ads_zorbil
