#include "platform/program.hpp"

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/backend/headless/headless_backend.hpp"
#include "platform/backend/sdl/window_backend.hpp"
#include "platform/composer.hpp"
#include "platform/display.hpp"
#include "platform/input.hpp"
#include "platform/internal/driver.hpp"
#include "platform/internal/render.hpp"
#include "platform/native_alerts.hpp"
#include "platform/natives_file.hpp"
#include "platform/network.hpp"
#include "platform/storage.hpp"
#include "platform/transition.hpp"

namespace platform {

namespace {

std::vector<std::pair<std::string, Json>>& settings_store() {
    static std::vector<std::pair<std::string, Json>> s;
    return s;
}

std::string default_documents_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/tavrello";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tavrello";
}

bool split_pair(const std::string& pair, std::string& key, std::string& value) {
    auto eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    key = pair.substr(0, eq);
    value = pair.substr(eq + 1);
    return true;
}

}  // namespace

Json setting_value(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    if (text == "null") return nullptr;
    return text;
}

const std::vector<std::pair<std::string, Json>>& launch_settings() {
    return settings_store();
}
void set_launch_settings(std::vector<std::pair<std::string, Json>> s) {
    settings_store() = std::move(s);
}

std::string usage() {
    return "usage: tavrello [--headless] [--script FILE] [--documents DIR] [--resources DIR]\n"
           "                [--set KEY=VALUE] [--set-json KEY=JSON] [--device KEY=VALUE] [--trace FILE] "
           "[--seed N]\n"
           "                [--connect-to HOST=ADDR:PORT] [--natives FILE]\n";
}

std::string parse_command_line(const std::vector<std::string>& args, LaunchOptions& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) -> std::string {
            if (i + 1 >= args.size()) return a + " needs a value";
            v = args[++i];
            return {};
        };
        std::string v, err, key, rest;
        if (a == "--headless") {
            out.config.headless = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--script" || a == "--documents" || a == "--resources" || a == "--trace" ||
                   a == "--natives") {
            if (!(err = value(v)).empty()) return err;
            if (a == "--script") out.script = v;
            if (a == "--natives") out.natives_file = v;
            if (a == "--documents") out.config.documents_dir = v;
            if (a == "--resources") out.config.resources_dir = v;
            if (a == "--trace") out.config.trace_file = v;
        } else if (a == "--set" || a == "--set-json") {
            if (!(err = value(v)).empty()) return err;
            if (!split_pair(v, key, rest)) return a + " expects KEY=VALUE, got \"" + v + "\"";
            if (a == "--set") {
                out.settings.emplace_back(key, setting_value(rest));
            } else {
                auto parsed = storage::decode(rest);
                if (!parsed) return "--set-json " + key + ": \"" + rest + "\" is not JSON";
                out.settings.emplace_back(key, *parsed);
            }
        } else if (a == "--device") {
            if (!(err = value(v)).empty()) return err;
            if (!(err = apply_device_fact(out.config.device, v)).empty()) return "--device: " + err;
        } else if (a == "--connect-to") {
            if (!(err = value(v)).empty()) return err;
            if (!(err = network::connect_to_entry(v, rest)).empty()) return "--connect-to " + err;
            out.connect_to.push_back(rest);
        } else if (a == "--seed") {
            if (!(err = value(v)).empty()) return err;
            char* end = nullptr;
            unsigned long long s = std::strtoull(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || v[0] == '-')
                return "--seed needs a whole number, got \"" + v + "\"";
            out.config.seed = s;
        } else {
            return "unknown option \"" + a + "\"";
        }
    }
    return {};
}

std::string apply_launch_options(const LaunchOptions& options) {
    set_launch_settings(options.settings);
    auto& connect_to = network::settings().connect_to;
    connect_to.insert(connect_to.end(), options.connect_to.begin(), options.connect_to.end());
    return options.natives_file.empty() ? std::string() : native::load_natives_file(options.natives_file);
}

namespace {

// Pixels, textures and sound samples are large blocks that come and go with what is on screen. glibc would
// raise its mmap threshold after the first such block is freed and from then on keep them in the heap, which
// never shrinks; a fixed threshold maps each on its own and returns it to the system when it is freed. It is
// set once the renderer is open: Mesa's start makes and frees many large blocks that live no longer than
// it, and mapping each of them on its own made the GL start a tenth slower.
void keep_large_blocks_apart() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

}  // namespace

bool start_platform(const Config& given) {
    Config config = given;
    if (config.resources_dir.empty()) config.resources_dir = TAVRELLO_DEFAULT_RESOURCES;
    if (config.documents_dir.empty()) config.documents_dir = default_documents_dir();
    if (config.temporary_dir.empty()) {
        std::error_code ec;
        const auto parent = std::filesystem::temp_directory_path(ec);
        storage::remove_stale_run_directories(parent.string());
        config.temporary_dir = (parent / ("tavrello-" + std::to_string(::getpid()))).string();
        config.owns_temporary_dir = true;
    }
#ifdef TAVRELLO_SANITIZE
    config.keep_video_loaded = true;
#endif
    std::error_code ec;
    std::filesystem::create_directories(config.documents_dir, ec);
    std::filesystem::create_directories(config.temporary_dir, ec);
    runtime().start(config);
    storage::remove_leftover_temporaries(Dir::Documents);
    display::set_screen(config.device.screen_w, config.device.screen_h);
    // Mesa's libraries load first; SDL_ttf, SDL_mixer (with a device) and libcurl then load on helper
    // threads while the GL context starts, so none waits for another at the dynamic loader and the title's
    // text, music and first requests do not wait for them.
    if (render::load_video(config.headless).empty()) {
        render::preload_libraries(!config.headless);
        network::preload_library();
    }
    std::unique_ptr<Backend> backend =
        config.headless ? make_headless_backend(config) : make_window_backend(config);
    if (!backend) return false;
    keep_large_blocks_apart();
    if (auto* window = dynamic_cast<WindowBackend*>(backend.get())) {
        // While a native alert is open, Escape only cancels it.
        window->escape_override = [] { return native::alert_open() && native::cancel_alert(); };
    }
    driver::hooks().answer_alert = [](int index) { return native::answer_alert(index); };
    driver::hooks().cancel_alert = [] { return native::cancel_alert(); };
    // A scripted or harness wait first lets the loopback answers in flight arrive, at a fixed frame.
    driver::hooks().before_time_moves = [] {
        if (runtime().virtual_clock())
            network::wait_for_answers(network::settings().headless_answer_guard_ms);
    };
    runtime().set_backend(std::move(backend));
    composer::root();  // scenes lie below everything made after them
    dispatch_system_event("applicationStart");
    return true;
}

void stop_platform() {
    dispatch_system_event("applicationExit");
    composer::reset();
    transition::cancel_all();
    input::reset();
    display::reset();
    const Config config = runtime().config();
    runtime().reset();
    std::error_code ec;
    if (config.owns_temporary_dir) std::filesystem::remove_all(config.temporary_dir, ec);
}

int run_program(const std::vector<std::string>& args, const std::function<void()>& start_game) {
    LaunchOptions options;
    std::string err = parse_command_line(args, options);
    if (!err.empty()) {
        std::cerr << "tavrello: " << err << "\n" << usage();
        return 1;
    }
    if (options.help) {
        std::cout << usage();
        return 0;
    }
    if (!options.script.empty() && !std::filesystem::is_regular_file(options.script)) {
        std::cerr << "tavrello: cannot read the script " << options.script << "\n";
        return 1;
    }
    if (!(err = apply_launch_options(options)).empty()) {
        std::cerr << "tavrello: " << err << "\n";
        return 1;
    }
    if (!start_platform(options.config)) {
        std::cerr << "tavrello: cannot open the display"
                  << (options.config.headless ? "" : "; try --headless") << "\n";
        return 1;
    }
    guarded("start-up", start_game);
    int status = 0;
    if (!options.script.empty() && !runtime().quitting()) {
        driver::ScriptError failure;
        err = driver::run_script(options.script, &failure);
        if (!err.empty()) {
            std::cerr << "tavrello: " << err << "\n";
            trace().record("script_error", {{"line", failure.line}, {"message", failure.message}});
            status = 1;
        }
    } else if (!runtime().quitting()) {
        runtime().run_until_quit();
    }
    if (runtime().exit_status() != 0) status = runtime().exit_status();
    stop_platform();
    return status;
}

}  // namespace platform
