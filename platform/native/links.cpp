// Opening a URL outside the app, and the Android permission request.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

#include "platform/native.hpp"

extern char** environ;

namespace platform::native {

namespace {

// Schemes the desktop's opener may receive: the web and the app stores.
constexpr const char* kOutsideSchemes[] = {"http",        "https",           "market",     "amzn",
                                           "itms",        "itms-apps",       "itms-appss", "zune",
                                           "samsungapps", "ms-windows-store"};

std::string scheme_of(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

// Refuses what the opener should never see: blanks and control characters, unknown schemes, and web
// addresses without a host part.
bool may_go_out(const std::string& url) {
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return false;
    std::string scheme = scheme_of(url);
    if (std::find(std::begin(kOutsideSchemes), std::end(kOutsideSchemes), scheme) ==
        std::end(kOutsideSchemes))
        return false;
    if (scheme == "http" || scheme == "https")
        return url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
    return true;
}

std::vector<pid_t>& openers() {
    static std::vector<pid_t> pids;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Reaps finished openers so none is left a zombie.
        add_frame_phase(Phase::System, [] {
            std::erase_if(pids, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
        });
    }
    return pids;
}

struct PermissionState {
    std::vector<std::string> granted;
};

PermissionState& permissions() {
    static PermissionState s;
    static bool registered = false;
    if (!registered) {
        registered = true;
        runtime().reset_hooks.push_back([] { s = PermissionState{}; });
    }
    return s;
}

}  // namespace

bool open_url(const std::string& url) {
    trace().record("open_url", {{"url", url}});
    if (!may_go_out(url)) {
        log("refused to open \"" + url + "\" outside the app: not a web or store address");
        return false;
    }
    if (runtime().config().headless) return true;
    // The opener gets the URL as its one argument, with no shell in between.
    std::string program = "xdg-open";
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0) {
        log("could not start xdg-open for \"" + url + "\"");
        return false;
    }
    openers().push_back(pid);
    return true;
}

void request_permission(const PermissionRequest& request, PermissionListener listener) {
    trace().record("permission",
                   {{"call", "request"}, {"permission", request.permission}, {"urgency", request.urgency}});
    auto& granted = permissions().granted;
    if (std::find(granted.begin(), granted.end(), request.permission) == granted.end())
        granted.push_back(request.permission);
    // The answer comes later, as the system's dialog would give it.
    timer_after(
        0,
        [listener = std::move(listener), permission = request.permission](const TimerEvent&) {
            std::vector<std::string> answer = {permission};
            trace().record("permission", {{"call", "granted"}, {"permissions", answer}});
            if (listener) listener(answer);
        },
        1, "permission answer");
}

std::vector<std::string> granted_permissions() {
    return permissions().granted;
}

}  // namespace platform::native
