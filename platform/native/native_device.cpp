// Device facts: the run's device (--device), the screen, the app's own facts and the graphics device.
#include "platform/native_device.hpp"

#include <array>

#include "platform/crypto.hpp"
#include "platform/display.hpp"

namespace platform::native {

namespace {

// Gathers what is known about the device into one snapshot and offers it as named values. The app
// and graphics facts are stored by their setters, while the rest comes from the run's
// configuration, the display metrics and fixed constants. device_info reads all of these afresh on
// each call, so facts set later appear only in later snapshots. info_values builds on it and sets
// the values of the other platform to null.
constexpr double kPhoneDpi = 320;
constexpr const char* kRuntimeVersion = "1.0";

struct AndroidRelease {
    int api_level;
    const char* version;
};
// Must stay in ascending order of api_level: android_version keeps the last row that does not
// exceed the level asked for.
constexpr AndroidRelease kAndroidReleases[] = {
    {19, "4.4"}, {21, "5.0"}, {22, "5.1"}, {23, "6.0"}, {24, "7.0"}, {25, "7.1"}, {26, "8.0"}, {27, "8.1"},
    {28, "9"},   {29, "10"},  {30, "11"},  {31, "12"},  {32, "12L"}, {33, "13"},  {34, "14"},  {35, "15"}};

// The bound is inclusive, and the rows must ascend because density_name takes the first that fits.
struct DensityBucket {
    double up_to_dpi;
    const char* name;
};
constexpr DensityBucket kDensities[] = {{140, "ldpi"},  {200, "mdpi"},   {280, "hdpi"},
                                        {400, "xhdpi"}, {560, "xxhdpi"}, {1e9, "xxxhdpi"}};

struct Facts {
    AppFacts app;
    GraphicsFacts graphics;
};

Facts& facts() {
    static Facts f;
    return f;
}

// A level between rows takes the one below: 20 gives "4.4". Levels under 19 give an empty text,
// and those above 35 give "15".
std::string android_version(int api_level) {
    std::string version;
    for (const auto& r : kAndroidReleases)
        if (r.api_level <= api_level) version = r.version;
    return version;
}

// A UUID-shaped text from 32 hex digits.
std::string as_uuid(const std::string& hex) {
    // The pieces take 8 + 4 + 4 + 4 + 12 = 32 digits. A text shorter than 20 would make substr
    // throw.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20, 12);
}

}  // namespace

void set_app_facts(const AppFacts& f) {
    facts().app = f;
}
const AppFacts& app_facts() {
    return facts().app;
}
void set_graphics_facts(GraphicsFacts f) {
    facts().graphics = std::move(f);
}

// The fixed 320 dpi passes the bounds 140, 200 and 280 and stops at 400, giving "xhdpi".
std::string density_name(double dpi) {
    for (const auto& d : kDensities)
        if (dpi <= d.up_to_dpi) return d.name;
    // Reached when no bound compares as large enough, as with a value above 1e9 or a NaN.
    return kDensities[std::size(kDensities) - 1].name;
}

DeviceInfo device_info() {
    const Config& config = runtime().config();
    const Device& d = config.device;
    DeviceInfo info;
    info.platform_name = d.platform;
    info.environment = d.environment;
    info.model = d.model;
    info.architecture = d.architecture;
    info.api_level = d.api_level;
    info.screen_width = d.screen_w;
    info.screen_height = d.screen_h;
    info.content_scale = display::metrics().contentScale;
    info.dpi = kPhoneDpi;
    info.app = facts().app;
    info.platform_version = d.platform == "Android" ? android_version(d.api_level) : "";
    info.device_name = d.model;
    // Derived, not stored: the same model and documents directory give the same id on every run,
    // and changing either changes it. iosIdentifierForVendor is built from it as well.
    info.device_id = crypto::md5_hex(d.model + "|" + config.documents_dir);
    info.runtime_version = kRuntimeVersion;
    info.max_texture_size = facts().graphics.max_texture_size;
    info.max_texture_units = facts().graphics.max_texture_units;
    // The figure comes from a callback asked at each snapshot; until one is set it reads 0.
    info.texture_memory_used =
        facts().graphics.texture_memory_used ? facts().graphics.texture_memory_used() : 0;
    return info;
}

std::vector<std::pair<std::string, Json>> info_values() {
    DeviceInfo i = device_info();
    bool android = i.platform_name == "Android";
    bool ios = i.platform_name == "iPhone OS";
    // Keys of the other platform stay in the list with a null value, so the set of names is the
    // same on every device.
    auto android_only = [&](Json v) { return android ? v : Json(nullptr); };
    auto ios_only = [&](Json v) { return ios ? v : Json(nullptr); };
    return {
        {"androidAppVersionCode", android_only(i.app.version_code)},
        {"androidAppPackageName", android_only(i.app.bundle_id)},
        {"androidDisplayApproximateDpi", android_only(i.dpi)},
        {"androidDisplayDensityName", android_only(density_name(i.dpi))},
        {"androidDisplayWidthInInches", android_only(i.screen_width / i.dpi)},
        {"androidDisplayHeightInInches", android_only(i.screen_height / i.dpi)},
        {"androidDisplayXDpi", android_only(i.dpi)},
        {"androidDisplayYDpi", android_only(i.dpi)},
        {"appName", i.app.app_name},
        {"appVersionString", i.app.app_version},
        {"architectureInfo", i.architecture},
        {"build", i.app.build},
        {"deviceID", i.device_id},
        {"environment", i.environment},
        // Tracking is limited on this stand-in: the system then reports the all-zero identifier.
        {"iosAdvertisingIdentifier", ios_only("00000000-0000-0000-0000-000000000000")},
        {"iosAdvertisingTrackingEnabled", ios_only(false)},
        {"iosIdentifierForVendor", ios_only(as_uuid(i.device_id))},
        {"model", i.model},
        {"name", i.device_name},
        {"platformName", i.platform_name},
        {"platformVersion", i.platform_version},
        {"maxTextureSize", i.max_texture_size},
        {"maxTextureUnits", i.max_texture_units},
        {"targetAppStore", i.app.target_store},
        {"textureMemoryUsed", i.texture_memory_used},
        {"version", i.runtime_version},
    };
}

}  // namespace platform::native
