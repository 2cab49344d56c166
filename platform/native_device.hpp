// Device facts: what the system reports of the device, the screen, the app itself and the graphics device.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.hpp"

namespace platform::native {

// What the app knows of itself; start-up sets these from its build settings.
struct AppFacts {
    std::string app_name = "Tavrello";
    std::string app_version = "1.0";
    std::string build = "1";
    std::string bundle_id = "com.zorbil.tavrello";
    int version_code = 1;
    std::string target_store = "google";
};
void set_app_facts(const AppFacts& facts);
const AppFacts& app_facts();

// What the renderer knows of the graphics device; the renderer sets these when it opens.
struct GraphicsFacts {
    int max_texture_size = 4096;
    int max_texture_units = 8;
    std::function<double()> texture_memory_used;  // bytes; unset reads as 0
};
void set_graphics_facts(GraphicsFacts facts);

struct DeviceInfo {
    // From the run's device facts (--device).
    std::string platform_name;  // "Android", "iPhone OS", "WinPhone", or a desktop name
    std::string environment;    // "device" or "simulator"
    std::string model;
    std::string architecture;
    int api_level = 0;
    // The screen and the content area.
    int screen_width = 0, screen_height = 0;  // pixels
    double content_scale = 0;                 // content units per device pixel
    double dpi = 0;                           // the screen's pixels per inch (a phone's, 320)
    // The app.
    AppFacts app;
    // The rest of what the system reports.
    std::string platform_version;  // "11" for API level 30
    std::string device_name;
    std::string device_id;        // stable for a documents directory
    std::string runtime_version;  // this platform's version
    int max_texture_size = 0, max_texture_units = 0;
    double texture_memory_used = 0;
};
DeviceInfo device_info();
// The 26 values the console's info page lists, by the system's names, in a fixed order.
std::vector<std::pair<std::string, Json>> info_values();
// The Android density name for a dpi ("mdpi", "hdpi", "xhdpi", "xxhdpi", "xxxhdpi").
std::string density_name(double dpi);

}  // namespace platform::native
