/*
 * Drives the app frame by frame and supplies what the frames use: the clock, timers, named events,
 * error reports, the trace and file paths. Runtime::start takes the configuration, and each
 * run_frame then advances the frame count, polls the backend and runs the phases in order. Input,
 * pumps, timers and event listeners are called through guarded, which turns an exception into a
 * report, and the app quits unless an error listener handles it. Timers, listeners and the trace
 * live in shared static state that Runtime::reset clears.
 */
#include "platform/core.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <sstream>

#include "platform/internal/pumps.hpp"

namespace platform {

// ---- device facts ---------------------------------------------------------------------------------------

namespace {

// Accepts the text only if the whole of it is one number: for "12px" the conversion uses 2 of 4
// characters, so it fails. Text without digits or too large for long long makes stoll throw, which
// also gives false.
bool parse_int(const std::string& text, long long& out) {
    if (text.empty()) return false;
    size_t used = 0;
    try {
        out = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

}  // namespace

// Returns an empty string on success and otherwise a message for the user. Each value is checked
// before it is stored, so a refused pair leaves the device as it was. The split is at the first
// '=', so a value may contain more of them.
std::string apply_device_fact(Device& device, const std::string& pair) {
    auto eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) return "expected KEY=VALUE, got \"" + pair + "\"";
    std::string key = pair.substr(0, eq), value = pair.substr(eq + 1);
    long long n = 0;
    if (key == "platform") {
        device.platform = value;
    } else if (key == "environment") {
        device.environment = value;
    } else if (key == "model") {
        device.model = value;
    } else if (key == "architecture") {
        device.architecture = value;
    } else if (key == "api_level") {
        if (!parse_int(value, n)) return "api_level must be a whole number, got \"" + value + "\"";
        device.api_level = static_cast<int>(n);
    } else if (key == "epoch") {
        if (!parse_int(value, n) || n < 0) return "epoch must be whole seconds, got \"" + value + "\"";
        device.epoch = n;
    } else if (key == "screen") {
        // "1080x1920" gives 1080 and 1920. "1080x1920x2" is refused, since "1920x2" after the
        // first x is not a whole number.
        auto x = value.find('x');
        long long w = 0, h = 0;
        if (x == std::string::npos || !parse_int(value.substr(0, x), w) ||
            !parse_int(value.substr(x + 1), h) || w <= 0 || h <= 0 || w > 16384 || h > 16384)
            return "screen must be WxH in pixels, got \"" + value + "\"";
        device.screen_w = static_cast<int>(w);
        device.screen_h = static_cast<int>(h);
    } else {
        return "unknown device fact \"" + key + "\"";
    }
    return {};
}

const char* dir_name(Dir dir) {
    switch (dir) {
        case Dir::Resource:
            return "resource";
        case Dir::Documents:
            return "documents";
        case Dir::Temporary:
            return "temporary";
    }
    return "resource";
}

// Returns the path under the chosen directory, or an empty string for a refused name, so callers
// must check for empty before they open anything.
std::string path_for(const std::string& name, Dir dir) {
    bool escapes = name.empty() || name.front() == '/';
    for (size_t start = 0; !escapes && start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        // Only a whole segment of ".." counts: "a/../b" is refused, while "a..b" passes. The loop
        // runs up to and including the name's length, so a last segment such as in "a/.." is
        // looked at too.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) escapes = true;
        start = end + 1;
    }
    if (escapes) {
        log("refused the file name \"" + name + "\": it would leave the " + dir_name(dir) + " directory");
        return {};
    }
    const Config& c = runtime().config();
    const std::string& base = dir == Dir::Resource    ? c.resources_dir
                              : dir == Dir::Documents ? c.documents_dir
                                                      : c.temporary_dir;
    // With no base directory configured the name stays relative to the working directory.
    return base.empty() ? name : base + "/" + name;
}

// ---- trace and log -------------------------------------------------------------------------------------

Trace& trace() {
    static Trace t;
    return t;
}

void Trace::open(const std::string& path) {
    // Any earlier file is replaced, and "w" empties an existing one. An empty path means no trace
    // file.
    file_.reset(path.empty() ? nullptr : std::fopen(path.c_str(), "w"));
    if (!path.empty() && !file_) std::cerr << "cannot write the trace file " << path << "\n";
}

void Trace::close() {
    file_.reset();
}

void Trace::record(const std::string& ev, Json fields) {
    Json line = Json::object();
    line["t"] = runtime().now_ms();
    line["ev"] = ev;
    // Copied after "t" and "ev", so a field with one of those names would overwrite the standard
    // value.
    for (auto& [k, v] : fields.items()) line[k] = v;
    if (file_) {
        // Invalid UTF-8 is replaced, because the default error handling would throw from inside
        // the trace.
        std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
        std::fputs(text.c_str(), file_.get());
        std::fputc('\n', file_.get());
        // Flushed line by line, so what was recorded remains in the file if the process dies.
        std::fflush(file_.get());
    }
    if (keep_) events_.push_back(std::move(line));
}

void log(const std::string& text) {
    std::cout << text << std::endl;
    trace().record("log", {{"text", text}});
}

// ---- random ---------------------------------------------------------------------------------------------

int Random::range(int a, int b) {
    // Both ends are included, and the bounds may come in either order; the distribution itself
    // requires a <= b.
    if (b < a) std::swap(a, b);
    return std::uniform_int_distribution<int>(a, b)(engine_);
}

double Random::unit() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine_);
}

Random& random() {
    static Random r;
    return r;
}

// ---- time
// ----------------------------------------------------------------------------------------------------

namespace {
double wall_ms() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set. Its starting point is arbitrary,
    // so only differences between two readings mean anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

double now_ms() {
    return runtime().now_ms();
}
int64_t epoch_seconds() {
    return runtime().epoch_seconds();
}

// Gives a value only for a whole number within 2^53 either way, the range in which a double holds
// every integer exactly. So 3 and 3.0 both give 3, while 3.5, text and null give nothing.
std::optional<int64_t> whole_seconds(const Json& value) {
    if (value.is_number_integer()) {
        constexpr int64_t kLimit = int64_t{1} << 53;
        // Unsigned values are compared before the cast; a huge one cast first could turn negative
        // and pass the limit.
        if (value.is_number_unsigned()) {
            uint64_t u = value.get<uint64_t>();
            if (u > static_cast<uint64_t>(kLimit)) return std::nullopt;
            return static_cast<int64_t>(u);
        }
        int64_t i = value.get<int64_t>();
        if (i > kLimit || i < -kLimit) return std::nullopt;
        return i;
    }
    if (!value.is_number_float()) return std::nullopt;
    double d = value.get<double>();
    constexpr double kLimit = 9007199254740992.0;  // 2^53
    // Tested before the cast, because converting a NaN or an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(d) || std::trunc(d) != d || d > kLimit || d < -kLimit) return std::nullopt;
    return static_cast<int64_t>(d);
}

// Seconds east of UTC at this moment, daylight saving included: 3600 for a zone one hour ahead. It
// reads the system clock, not the runtime's configured epoch.
int utc_offset_seconds() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return static_cast<int>(local.tm_gmtoff);
}

// ---- timers
// -------------------------------------------------------------------------------------------------

class TimerRecord {
  public:
    uint64_t order = 0;  // scheduling order, so timers due together fire first-in first-out
    double delay = 0;
    double due = 0;
    // Milliseconds that were left when the timer was paused; meaningful only while paused is set.
    double paused_left = 0;
    // The timer may fire only in a later frame than this one. Creation, resuming and a repeated
    // firing all set it.
    uint64_t made_in_frame = 0;
    // Zero means endless.
    int iterations = 1;
    int count = 0;
    bool paused = false;
    bool done = false;
    std::string label;
    std::function<void(const TimerEvent&)> fn;
};

namespace {

struct TimerState {
    std::vector<std::shared_ptr<TimerRecord>> timers;
    uint64_t next_order = 0;
};

TimerState& timer_state() {
    static TimerState s;
    return s;
}

}  // namespace

// Fires what is due in order of due time, all against one reading of the clock. The list is
// searched afresh after each callback, so callbacks may add, pause or cancel timers freely.
void fire_due_timers() {
    auto& st = timer_state();
    double now = runtime().now_ms();
    uint64_t frame = runtime().frame_count();
    // Each pass fires the earliest due timer; a timer made during this frame waits for the next one.
    for (;;) {
        // This shared pointer keeps the record alive even if its callback clears the whole list.
        std::shared_ptr<TimerRecord> next;
        for (auto& t : st.timers) {
            // The small tolerance lets a timer fire on the frame that reaches its due time despite
            // floating-point rounding.
            if (t->done || t->paused || t->made_in_frame >= frame || t->due > now + 1e-6) continue;
            if (!next || t->due < next->due - 1e-9 ||
                (std::abs(t->due - next->due) <= 1e-9 && t->order < next->order))
                next = t;
        }
        if (!next) break;
        next->count++;
        bool last = next->iterations > 0 && next->count >= next->iterations;
        if (last) {
            // Set before the callback runs, so a handle already reports the timer as inactive
            // during its last firing.
            next->done = true;
        } else {
            // A repeating timer fires at most once a frame, however short its delay.
            next->due += next->delay;
            // The due time moved on from the old due time, not from now, so lateness does not add
            // up: with a delay of 100, a timer due at 100 but fired at 112 is next due at 200.
            next->made_in_frame = frame;
        }
        TimerEvent ev{next->count, now};
        auto fn = next->fn;
        guarded("timer", [&] { fn(ev); });
    }
    // Finished and cancelled records are removed only here, once no callback is running from this
    // loop.
    std::erase_if(st.timers, [](auto& t) { return t->done; });
}

void TimerHandle::cancel() const {
    // Only marks the record; the next fire_due_timers takes it out. A handle whose timer is
    // already gone does nothing.
    if (auto r = record_.lock()) r->done = true;
}

void TimerHandle::pause() const {
    auto r = record_.lock();
    if (!r || r->done || r->paused) return;
    r->paused = true;
    // A timer due at 500 and paused at 300 keeps 200; resumed at 1000, it is due at 1200. An
    // overdue timer keeps 0, not a negative rest.
    r->paused_left = std::max(0.0, r->due - runtime().now_ms());
}

void TimerHandle::resume() const {
    auto r = record_.lock();
    if (!r || r->done || !r->paused) return;
    r->paused = false;
    r->due = runtime().now_ms() + r->paused_left;
    // Counts as made in this frame, so even a timer with nothing left waits for the next one.
    r->made_in_frame = runtime().frame_count();
}

bool TimerHandle::active() const {
    auto r = record_.lock();
    return r && !r->done;
}

bool TimerHandle::paused() const {
    auto r = record_.lock();
    return r && !r->done && r->paused;
}

TimerHandle timer_after(double delay_ms, std::function<void(const TimerEvent&)> fn, int iterations,
                        std::string label) {
    auto& st = timer_state();
    auto r = std::make_shared<TimerRecord>();
    r->order = st.next_order++;
    // A negative delay becomes 0, which still means the next frame at the earliest.
    r->delay = std::max(0.0, delay_ms);
    r->due = runtime().now_ms() + r->delay;
    r->made_in_frame = runtime().frame_count();
    // Any negative count is stored as 0, the endless case.
    r->iterations = iterations < 0 ? 0 : iterations;
    r->label = std::move(label);
    r->fn = std::move(fn);
    // The list owns the record, while handles refer to it weakly, so dropping a handle does not
    // stop its timer.
    st.timers.push_back(r);
    return TimerHandle(r);
}

std::vector<std::string> list_timers() {
    std::vector<std::string> out;
    double now = runtime().now_ms();
    for (auto& t : timer_state().timers) {
        if (t->done) continue;
        std::ostringstream line;
        line << (t->label.empty() ? "timer" : t->label) << " #" << t->order << " delay " << t->delay
             << " ms, " << (t->paused ? "paused" : "due in " + std::to_string(t->due - now) + " ms")
             << ", fired " << t->count
             << (t->iterations == 0 ? " of endless" : " of " + std::to_string(t->iterations));
        out.push_back(line.str());
    }
    return out;
}

void cancel_all_timers() {
    // Marked as well as cleared, because a record may outlive the list while its own callback
    // runs, and its handle should then report it inactive.
    for (auto& t : timer_state().timers) t->done = true;
    timer_state().timers.clear();
}

// ---- app-wide events --------------------------------------------------------------------------------

namespace {

struct Subscription {
    ListenerId id;
    // Shared, so the snapshot taken during delivery copies a pointer and any state inside the
    // callable stays common to all deliveries.
    std::shared_ptr<EventListener> fn;
};

struct EventState {
    std::map<std::string, std::vector<Subscription>> listeners;
    std::vector<std::pair<ListenerId, ErrorListener>> error_listeners;
    // One counter serves named listeners and error listeners alike.
    ListenerId next_id = 1;
};

EventState& event_state() {
    static EventState s;
    return s;
}

}  // namespace

ListenerId add_listener(const std::string& name, EventListener fn) {
    auto& st = event_state();
    ListenerId id = st.next_id++;
    st.listeners[name].push_back({id, std::make_shared<EventListener>(std::move(fn))});
    return id;
}

void remove_listener(const std::string& name, ListenerId id) {
    auto it = event_state().listeners.find(name);
    if (it == event_state().listeners.end()) return;
    std::erase_if(it->second, [id](const Subscription& s) { return s.id == id; });
}

bool has_listener(const std::string& name, ListenerId id) {
    auto it = event_state().listeners.find(name);
    if (it == event_state().listeners.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(), [id](auto& s) { return s.id == id; });
}

bool dispatch(const Json& event, bool until_handled) {
    // An event without a text "name" reaches nobody and counts as unhandled.
    if (!event.is_object() || !event.contains("name") || !event["name"].is_string()) return false;
    return dispatch_as(event["name"].get<std::string>(), event, until_handled);
}

bool dispatch_as(const std::string& name, const Json& event, bool until_handled) {
    auto it = event_state().listeners.find(name);
    if (it == event_state().listeners.end()) return false;
    // A copy, so listeners may subscribe or unsubscribe while the event is delivered; a listener removed
    // before its turn is skipped.
    std::vector<Subscription> snapshot = it->second;
    bool handled = false;
    for (auto& sub : snapshot) {
        if (!has_listener(name, sub.id)) continue;
        // Stays false if the listener throws, so a failed listener does not count as having
        // handled the event and the next one is still called.
        bool result = false;
        guarded(name.c_str(), [&] { result = (*sub.fn)(event); });
        if (result) {
            handled = true;
            if (until_handled) break;
        }
    }
    return handled;
}

void dispatch_system_event(const std::string& type) {
    // Traced before delivery, so records made by the listeners follow it.
    trace().record("system", {{"type", type}});
    dispatch({{"name", kSystemEvent}, {"type", type}});
}

bool dispatch_key(const std::string& key_name, const std::string& phase) {
    Json ev = {{"name", kKeyEvent}, {"keyName", key_name}, {"phase", phase}};
    // Delivery stops at the first listener that returns true.
    bool consumed = dispatch(ev, true);
    const auto& device = runtime().config().device;
    bool back_key = key_name == "back" && (device.platform == "Android" || device.platform == "WinPhone");
    trace().record("key", {{"keyName", key_name}, {"phase", phase}, {"consumed", consumed}});
    // Only the press triggers the default; an unconsumed release does nothing further.
    if (!consumed && back_key && phase == "down") {
        // The platform's default back action: the app leaves.
        trace().record("default_back", {{"action", "exit"}});
        log("The back key was not consumed: the app leaves.");
        runtime().request_quit(0);
    }
    return consumed;
}

// ---- unhandled errors -------------------------------------------------------------------------------

ListenerId add_error_listener(ErrorListener fn) {
    auto& st = event_state();
    ListenerId id = st.next_id++;
    st.error_listeners.emplace_back(id, std::move(fn));
    return id;
}

void remove_error_listener(ListenerId id) {
    std::erase_if(event_state().error_listeners, [id](auto& p) { return p.first == id; });
}

namespace {
// Names of the guards now open on this thread, outermost first. The pointers are borrowed, so each
// name must live until its guarded call returns.
thread_local std::vector<const char*> guard_stack;
bool in_error_listener = false;
}  // namespace

// Asks the error listeners in order until one returns true. If none does, the error is printed and
// the app quits with status 1.
void report_error(const std::string& message, const std::string& where) {
    trace().record("error", {{"message", message}, {"where", where}});
    bool handled = false;
    // An error reported while a listener is already running skips the listeners, which prevents
    // endless recursion, and counts as unhandled.
    if (!in_error_listener) {
        in_error_listener = true;
        auto listeners = event_state().error_listeners;
        ErrorEvent ev{message, where};
        for (auto& [id, fn] : listeners) {
            try {
                if (fn(ev)) {
                    handled = true;
                    break;
                }
            } catch (const std::exception& e) {
                std::cerr << "error inside the unhandled-error listener: " << e.what() << "\n";
            }
        }
        in_error_listener = false;
    }
    if (!handled) {
        std::cerr << "Runtime error: " << message << "\nstack traceback:\n" << where << std::endl;
        runtime().request_quit(1);
    }
}

// Runs fn and returns normally whether or not it threw, so one failing callback does not stop the
// others in a frame or event.
void guarded(const char* where, const std::function<void()>& fn) {
    guard_stack.push_back(where);
    std::string stack;
    std::string message;
    bool failed = false;
    try {
        fn();
    } catch (const std::exception& e) {
        failed = true;
        message = e.what();
    } catch (...) {
        failed = true;
        message = "unknown exception";
    }
    if (failed) {
        // Innermost first: a scene's "hide" handler that throws inside a timer gives "in scene
        // hide", then "in timer". It must be read before the pop below removes this guard's own
        // name.
        for (auto it = guard_stack.rbegin(); it != guard_stack.rend(); ++it)
            stack += std::string("\tin ") + *it + "\n";
    }
    guard_stack.pop_back();
    // An inner guard reports the error once; outer guards see a normal return.
    if (failed) report_error(message, stack);
}

// ---- the loop ---------------------------------------------------------------------------------------------

Runtime& Runtime::get() {
    static Runtime r;
    return r;
}

void add_frame_phase(Phase phase, std::function<void()> fn) {
    // Kept in added_, which neither start nor reset empties, so a pump needs adding once per
    // process; adding it again would run it twice a frame.
    runtime().added_.phases[static_cast<int>(phase)].push_back(std::move(fn));
}

void add_reset_hook(std::function<void()> fn) {
    runtime().added_.reset_hooks.push_back(std::move(fn));
}

void Runtime::start(const Config& config) {
    config_ = config;
    quit_ = false;
    exit_status_ = 0;
    frames_ = 0;
    // Headless runs count time in frames, so their clock does not depend on how fast the machine
    // is.
    virtual_clock_ = config.headless;
    virtual_ms_ = 0;
    epoch_skip_ = 0;
    wall_start_ = wall_ms();
    epoch_start_ = config.device.epoch ? *config.device.epoch : static_cast<int64_t>(std::time(nullptr));
    // Without a seed the generator goes on from its present state.
    if (config.seed) random().seed(*config.seed);
    trace().open(config.trace_file);
    // Replaced, not added to: a start after a reset (or another start) lists every pump once.
    own_ = platform_pumps();
}

double Runtime::now_ms() const {
    return virtual_clock_ ? virtual_ms_ : wall_ms() - wall_start_;
}

int64_t Runtime::epoch_seconds() const {
    // With a start of 1000, no skip and 2500 ms on the clock this gives 1002, as the fraction is
    // cut off.
    if (virtual_clock_) return epoch_start_ + epoch_skip_ + static_cast<int64_t>(virtual_ms_ / 1000.0);
    if (config_.device.epoch)
        return epoch_start_ + epoch_skip_ + static_cast<int64_t>((wall_ms() - wall_start_) / 1000.0);
    // With no configured epoch the system time is read on each call, so changes to the system
    // clock show through.
    return static_cast<int64_t>(std::time(nullptr)) + epoch_skip_;
}

void Runtime::run_frame() {
    frames_++;
    // Computed from the frame count instead of summed, so rounding errors do not pile up over a
    // long run. The first frame already stands at one frame_ms, not at 0.
    if (virtual_clock_) virtual_ms_ = static_cast<double>(frames_) * frame_ms;
    if (backend_) guarded("input", [&] { backend_->poll(); });
    for (int p = 0; p < static_cast<int>(Phase::Count); ++p) {
        // EnterFrame listeners run ahead of that phase's pumps, and the event is not built when
        // nobody has ever subscribed.
        if (p == static_cast<int>(Phase::EnterFrame) && event_state().listeners.count(kEnterFrameEvent)) {
            Json ev = {{"name", kEnterFrameEvent}, {"time", now_ms()}, {"dt", frame_ms}};
            dispatch(ev);
        }
        // The platform's own pumps come before the added ones within each phase.
        for (FrameWork* work : {&own_, &added_}) {
            auto fns = work->phases[p];  // a copy: a pump may add another
            for (auto& fn : fns) guarded("frame", fn);
        }
    }
}

// Runs whole frames until the time is reached, so it may overshoot: with a virtual clock and
// frames of 20 ms, 50 ms would take three frames and end at 60. A quit request ends it early.
void Runtime::advance(double ms) {
    double end = now_ms() + ms;
    while (!quit_ && now_ms() + 1e-6 < end) run_frame();
}

void Runtime::run_until_quit() {
    while (!quit_) run_frame();
}

void Runtime::request_quit(int status) {
    quit_ = true;
    // A later plain quit does not erase an earlier failure: status 1 followed by 0 still exits
    // with 1.
    if (status != 0) exit_status_ = status;
}

void Runtime::reset() {
    // Hooks run first, while timers, listeners and the backend still exist for them to use. The
    // hook lists themselves are kept for the next reset.
    for (FrameWork* work : {&own_, &added_})
        for (auto& hook : work->reset_hooks) hook();
    cancel_all_timers();
    event_state().listeners.clear();
    event_state().error_listeners.clear();
    trace().close();
    trace().clear();
    backend_.reset();
    quit_ = false;
    exit_status_ = 0;
    frames_ = 0;
    virtual_ms_ = 0;
}

}  // namespace platform
