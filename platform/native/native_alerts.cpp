// Native alerts (the open alerts, their answers, and the modal dialog that draws them in the window),
// opening a URL outside the app, and the Android permission request.
#include "platform/native_alerts.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/display.hpp"
#include "platform/internal/pumps.hpp"

// Keeps the open alerts in one list and closes answered or cancelled ones by one path: a button
// tap, answer_alert and both cancel_alert forms end in finish, which unlists the alert, removes
// its dialog and then calls its listener. show_alert decides whether a dialog is built, so an
// alert can be answered with nothing drawn. Addresses are checked before a spawned process gets
// them, and its pid is kept until reap_openers collects it. Permission requests are granted at
// once and answered through a timer. Alert and permission state sits in function-local statics,
// which reset_alerts and reset_permissions clear.
extern char** environ;

namespace platform::native {

namespace {

struct Alert {
    OpenAlert info;
    AlertListener listener;
    // Null for an alert that was not drawn, so each use tests it first.
    GroupPtr dialog;  // when drawn
};

struct AlertState {
    std::vector<Alert> open;  // oldest first
    int next_id = 1;
    // Once set by set_alert_dialogs this overrides the headless default, until reset_alerts unsets
    // it.
    std::optional<bool> drawn;  // unset: drawn in the window only
};

AlertState& alerts() {
    static AlertState s;
    return s;
}

bool dialogs_drawn() {
    return alerts().drawn.value_or(!runtime().config().headless);
}

// Closes the alert and runs its listener once; false when the alert is not open.
bool finish(int id, bool cancelled, int index) {
    auto& open = alerts().open;
    auto it = std::find_if(open.begin(), open.end(), [id](const Alert& a) { return a.info.id == id; });
    if (it == open.end()) return false;
    // The alert leaves the list before its listener runs, so the listener may show or cancel other
    // alerts without disturbing this one, and a second answer to the same id finds nothing and
    // returns false.
    Alert alert = std::move(*it);
    open.erase(it);
    if (alert.dialog) alert.dialog->removeSelf();
    trace().record("alert_answer", {{"id", id}, {"index", cancelled ? Json("cancelled") : Json(index)}});
    AlertAnswer answer{id, cancelled, cancelled ? 0 : index};
    if (alert.listener) guarded("alert", [&] { alert.listener(answer); });
    return true;
}

// ---- the dialog ----------------------------------------------------------------------------------------

struct DialogLook {
    double width = 260, padding = 16, button_height = 40, gap = 8;
    double title_size = 16, message_size = 13, button_size = 15;
    Color dim{0, 0, 0, 0.45}, panel{0.97, 0.97, 0.97, 1}, text{0.1, 0.1, 0.1, 1};
    Color button{0.86, 0.89, 0.95, 1}, label{0.1, 0.3, 0.75, 1};
};
constexpr DialogLook kLook;

TextPtr add_text(const GroupPtr& group, const std::string& text, bool bold, double size, double wrap,
                 const Color& colour) {
    display::TextOptions o;
    o.text = text;
    o.font = bold ? kSystemFontBold : kSystemFont;
    o.fontSize = size;
    o.width = wrap;
    o.align = "center";
    TextPtr t = display::newText(group, o);
    // Anchored at its top edge, so callers place text by the y where it starts and add its height
    // to find the next free y.
    t->anchorY = 0;
    t->fill = colour;
    return t;
}

bool swallow(const TouchEvent&) {
    return true;
}

// A dim over the whole visible area that takes every touch, and a panel with the title, the message and one
// button per label (side by side for two, stacked otherwise), centred in the visible area.
GroupPtr build_dialog(const OpenAlert& a) {
    const auto& m = display::metrics();
    GroupPtr dialog = display::newGroup(display::stage());
    dialog->name = "alert " + std::to_string(a.id);
    RectPtr dim = display::newRect(dialog, m.screenOriginX + m.viewableContentWidth / 2,
                                   m.screenOriginY + m.viewableContentHeight / 2, m.viewableContentWidth,
                                   m.viewableContentHeight);
    dim->fill = kLook.dim;
    dim->isHitTestable = true;
    dim->addTouchListener(swallow);

    GroupPtr panel = display::newGroup(dialog);
    // 260 wide less 16 of padding on both sides leaves 228 for text and buttons.
    double inner = kLook.width - 2 * kLook.padding;
    double y = kLook.padding;
    TextPtr title = add_text(panel, a.title, true, kLook.title_size, inner, kLook.text);
    title->y = y;
    y += title->height() + kLook.gap;
    TextPtr message = add_text(panel, a.message, false, kLook.message_size, inner, kLook.text);
    message->y = y;
    y += message->height() + 2 * kLook.gap;

    // An alert without buttons still reserves the height of one, which keeps the sum for y below
    // from going negative.
    size_t n = std::max<size_t>(a.buttons.size(), 1);
    bool side_by_side = a.buttons.size() == 2;
    double button_w = side_by_side ? (inner - kLook.gap) / 2 : inner;
    // Copied for the button listeners, which outlive this call: show_alert moves the alert that
    // `a` refers to into the list afterwards.
    int id = a.id;
    for (size_t i = 0; i < a.buttons.size(); ++i) {
        // The panel's x = 0 is its middle. With two buttons each is (228 - 8) / 2 = 110 wide, so
        // their centres fall at -114 + 55 = -59 and at -59 + 118 = 59.
        double bx = side_by_side ? -inner / 2 + button_w / 2 + i * (button_w + kLook.gap) : 0;
        double by = y + kLook.button_height / 2 + (side_by_side ? 0 : i * (kLook.button_height + kLook.gap));
        RectPtr button = display::newRoundedRect(panel, bx, by, button_w, kLook.button_height, 6);
        button->fill = kLook.button;
        // Answers count buttons from 1, as answer_alert does.
        int index = static_cast<int>(i) + 1;
        button->addTouchListener([id, index](const TouchEvent& ev) {
            // Only the end of a touch answers; the other phases are taken without effect.
            if (ev.phase == "ended") finish(id, false, index);
            return true;
        });
        TextPtr label = add_text(panel, a.buttons[i], true, kLook.button_size, button_w, kLook.label);
        label->x = bx;
        // The button is placed by its centre but the label by its top, hence half the label's
        // height is taken off.
        label->y = by - label->height() / 2;
    }
    // Three stacked buttons take 3 * (40 + 8) - 8 = 136: the gap after the last one is not
    // counted.
    y += side_by_side ? kLook.button_height : n * (kLook.button_height + kLook.gap) - kLook.gap;
    double height = y + kLook.padding;
    // Made last because its height is known only once the text and buttons are laid out; toBack
    // then puts it beneath them. Its listener takes touches that land between the buttons.
    RectPtr back = display::newRoundedRect(panel, 0, height / 2, kLook.width, height, 10);
    back->fill = kLook.panel;
    back->addTouchListener(swallow);
    back->toBack();
    panel->x = m.screenOriginX + m.viewableContentWidth / 2;
    panel->y = m.screenOriginY + (m.viewableContentHeight - height) / 2;
    return dialog;
}

}  // namespace

// Open dialogs stay above whatever was put on the stage since, the newest on top.
void keep_dialogs_on_top() {
    // The list runs oldest first, so the last call to toFront is for the newest alert.
    for (auto& a : alerts().open)
        if (a.dialog) a.dialog->toFront();
}

// Drops the open alerts without calling their listeners or recording an answer, and starts ids at
// 1 again.
void reset_alerts() {
    for (auto& a : alerts().open)
        if (a.dialog) a.dialog->removeSelf();
    alerts().open.clear();
    alerts().drawn.reset();
    alerts().next_id = 1;
}

int show_alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
               AlertListener listener) {
    Alert alert{OpenAlert{alerts().next_id++, title, message, buttons}, std::move(listener), nullptr};
    trace().record("alert",
                   {{"id", alert.info.id}, {"title", title}, {"message", message}, {"buttons", buttons}});
    // Decided once per alert: a later set_alert_dialogs neither draws nor removes the dialogs of
    // alerts already open.
    if (dialogs_drawn()) alert.dialog = build_dialog(alert.info);
    alerts().open.push_back(std::move(alert));
    // Read back from the list, since `alert` has been moved from.
    return alerts().open.back().info.id;
}

bool cancel_alert(int id) {
    return finish(id, true, 0);
}

// Answers the oldest open alert. With two buttons 1 and 2 are accepted and 0 or 3 returns false;
// an alert without buttons can only be cancelled.
bool answer_alert(int index) {
    auto& open = alerts().open;
    if (open.empty() || index < 1 || index > static_cast<int>(open.front().info.buttons.size())) return false;
    return finish(open.front().info.id, false, index);
}

bool cancel_alert() {
    return !alerts().open.empty() && finish(alerts().open.front().info.id, true, 0);
}

bool alert_open() {
    return !alerts().open.empty();
}

std::vector<OpenAlert> open_alerts() {
    std::vector<OpenAlert> out;
    for (auto& a : alerts().open) out.push_back(a.info);
    return out;
}

void set_alert_dialogs(bool drawn) {
    alerts().drawn = drawn;
}

// ---- outside the app ------------------------------------------------------------------------------------

namespace {

// Schemes the desktop's opener may receive: the web and the app stores.
constexpr const char* kOutsideSchemes[] = {"http",        "https",           "market",     "amzn",
                                           "itms",        "itms-apps",       "itms-appss", "zune",
                                           "samsungapps", "ms-windows-store"};

std::string scheme_of(const std::string& url) {
    size_t colon = url.find(':');
    // Tested in this order so that an empty url, which has no colon, returns before url[0] is
    // read.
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
    // Compared as unsigned, so bytes of 0x80 and above, as in UTF-8 text, are not mistaken for
    // control characters.
    if (std::any_of(url.begin(), url.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return false;
    std::string scheme = scheme_of(url);
    // An empty scheme from scheme_of matches no entry, so text without a scheme is refused here
    // too.
    if (std::find(std::begin(kOutsideSchemes), std::end(kOutsideSchemes), scheme) ==
        std::end(kOutsideSchemes))
        return false;
    if (scheme == "http" || scheme == "https")
        return url.compare(scheme.size(), 3, "://") == 0 && url.size() > scheme.size() + 3;
    return true;
}

std::vector<pid_t>& openers() {
    static std::vector<pid_t> pids;
    return pids;
}

struct PermissionState {
    std::vector<std::string> granted;
};

PermissionState& permissions() {
    static PermissionState s;
    return s;
}

}  // namespace

// Reaps finished openers so none is left a zombie.
void reap_openers() {
    // With WNOHANG, waitpid gives 0 while the process still runs, and that pid stays listed. A
    // finished one gives its pid and an error gives -1; both are dropped.
    std::erase_if(openers(), [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void reset_permissions() {
    permissions() = PermissionState{};
}

bool open_url(const std::string& url) {
    trace().record("open_url", {{"url", url}});
    if (!may_go_out(url)) {
        log("refused to open \"" + url + "\" outside the app: not a web or store address");
        return false;
    }
    // Comes after the check and the trace, so a headless run refuses and records the same
    // addresses but starts no process.
    if (runtime().config().headless) return true;
    // The opener gets the URL as its one argument, with no shell in between.
    std::string program = "xdg-open";
    // The argument list must end in a null pointer.
    std::vector<char*> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // Returns the error number itself rather than setting errno. Success means that the process
    // was started, not that the address was opened.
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
    // A repeated request adds no second entry, yet its listener is still answered.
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
