// The host platform's core: the frame loop, the clock, timers, app-wide events, the shared random
// generator, the log sink, the trace recorder and the unhandled-error path. Everything runs on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace platform {

using Json = nlohmann::ordered_json;

// ---- device facts and run configuration ------------------------------------------------------------

struct Device {
    std::string platform = "Android";
    std::string environment = "device";
    std::string model = "Desktop";
    int api_level = 30;
    std::string architecture = "x86_64";
    int screen_w = 640;
    int screen_h = 960;
    std::optional<int64_t> epoch;  // epoch seconds at the run's start; unset means the real time
};

struct Config {
    bool headless = false;
    std::string documents_dir;
    std::string resources_dir;
    std::string temporary_dir;
    std::string trace_file;
    std::optional<uint64_t> seed;
    Device device;
    // Sanitizer runs keep the video subsystem loaded at exit: Mesa's driver leaks when it is unloaded.
    bool keep_video_loaded = false;
    // The run made its own temporary directory ($TMPDIR/tavrello-PID) and removes it when it stops.
    bool owns_temporary_dir = false;
};

// Parses "KEY=VALUE" into the device facts; returns an error text, empty on success.
std::string apply_device_fact(Device& device, const std::string& pair);

// The three directories files live in.
enum class Dir { Resource, Documents, Temporary };
const char* dir_name(Dir dir);  // "resource", "documents", "temporary"
// The full path of a relative name (folders allowed) in a directory; empty, with a log line, when the name
// would leave its directory (an absolute path, a ".." part).
std::string path_for(const std::string& name, Dir dir);

// ---- trace and log ------------------------------------------------------------------------------------

// Records every observable event as one JSON object per line, with `t` (run ms) and `ev`.
class Trace {
  public:
    void open(const std::string& path);
    void close();
    void record(const std::string& ev, Json fields = Json::object());
    const std::vector<Json>& events() const { return events_; }
    void clear() { events_.clear(); }
    // Listeners see every event as it is recorded (tests, stand-ins).
    void set_keep_in_memory(bool keep) { keep_ = keep; }

  private:
    std::vector<Json> events_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
    bool keep_ = true;
};

Trace& trace();

// Every log line goes to standard output and to the trace, exactly as printed.
void log(const std::string& text);

// ---- random ----------------------------------------------------------------------------------------------

// The one shared pseudo-random generator of the app.
class Random {
  public:
    void seed(uint64_t s) { engine_.seed(s); }
    int range(int a, int b);  // uniform whole number in [a, b]
    int upto(int n) { return range(1, n); }
    double unit();  // uniform in [0, 1)

  private:
    std::mt19937_64 engine_{5489u};
};

Random& random();

// ---- time
// ------------------------------------------------------------------------------------------------------

double now_ms();          // milliseconds since start, with fraction (virtual when headless)
int64_t epoch_seconds();  // whole UTC seconds; follows the virtual clock when headless
// A stored time read back: a number that is a whole count of seconds within what a double holds exactly
// (2^53); anything else (text, fraction, 1e300, NaN) is none, so arithmetic on it cannot overflow.
std::optional<int64_t> whole_seconds(const Json& value);
int utc_offset_seconds();  // the local offset from UTC
constexpr double frame_ms = 1000.0 / 60.0;

// ---- timers
// ------------------------------------------------------------------------------------------------

struct TimerEvent {
    int count = 0;  // how many times this timer has fired, this call included
    double time = 0;
};

class TimerRecord;

// A handle that can cancel, pause and resume a timer; harmless on a fired or cancelled timer.
class TimerHandle {
  public:
    TimerHandle() = default;
    explicit TimerHandle(std::weak_ptr<TimerRecord> r) : record_(std::move(r)) {}
    void cancel() const;
    void pause() const;
    void resume() const;
    bool active() const;  // scheduled and not yet finished or cancelled
    bool paused() const;
    explicit operator bool() const { return !record_.expired(); }

  private:
    std::weak_ptr<TimerRecord> record_;
};

// Fires after `delay_ms` (fractions allowed; 0 means the next frame), `iterations` times (0 or -1: no end).
TimerHandle timer_after(double delay_ms, std::function<void(const TimerEvent&)> fn, int iterations = 1,
                        std::string label = {});
// A textual dump of the running timers, one line each.
std::vector<std::string> list_timers();
void cancel_all_timers();

// ---- app-wide events ----------------------------------------------------------------------------------

using ListenerId = uint64_t;
// A listener returns true when it handled the event (key events stop there).
using EventListener = std::function<bool(const Json&)>;

ListenerId add_listener(const std::string& name, EventListener fn);
void remove_listener(const std::string& name, ListenerId id);
bool has_listener(const std::string& name, ListenerId id);
// Delivers synchronously to every listener of event["name"] in order of subscription, stopping at the
// first that reports it handled when `until_handled`. Listeners may be added or removed meanwhile.
bool dispatch(const Json& event, bool until_handled = false);
// The same to the listeners of `name`, whatever the event's own `name` field holds (the native stand-ins
// send scripted events as written, under their network's event name).
bool dispatch_as(const std::string& name, const Json& event, bool until_handled = false);

// Names of the platform's own events.
inline constexpr const char* kSystemEvent = "system";          // {type: applicationStart|Suspend|Resume|Exit}
inline constexpr const char* kEnterFrameEvent = "enterFrame";  // {time, dt}
inline constexpr const char* kKeyEvent = "key";                // {keyName, phase: down|up}

// Dispatches a key; returns whether a listener consumed it. An unconsumed "back" down on a store device runs
// the platform's default back action (the app leaves), which the trace records.
bool dispatch_key(const std::string& key_name, const std::string& phase);
// Traces `system` {type} and dispatches the system event of that type ("applicationStart" ...).
void dispatch_system_event(const std::string& type);

// ---- the unhandled-error path -----------------------------------------------------------------------

struct ErrorEvent {
    std::string message;
    std::string stack;  // where it was caught, innermost first
};
using ErrorListener = std::function<bool(const ErrorEvent&)>;
ListenerId add_error_listener(ErrorListener fn);
void remove_error_listener(ListenerId id);

// Runs `fn`; an exception that escapes it goes to the error listeners. When none handles it the run ends
// with a message and a non-zero exit status. `where` names the handler for the stack text.
void guarded(const char* where, const std::function<void()>& fn);
void report_error(const std::string& message, const std::string& where);

// ---- the loop ---------------------------------------------------------------------------------------------

// The order of work inside one frame.
enum class Phase { Input, System, EnterFrame, Timers, Tweens, Http, Sound, Draw, Count };

// What the loop runs in each phase of a frame, and what a reset runs, in order.
struct FrameWork {
    std::vector<std::function<void()>> phases[static_cast<int>(Phase::Count)];
    std::vector<std::function<void()>> reset_hooks;
};

// Work of others than the platform (whose own pumps are listed at start): each runs after the platform's own
// in its phase or reset, and stays for the process, so add it once.
void add_frame_phase(Phase phase, std::function<void()> fn);
void add_reset_hook(std::function<void()> fn);

// What a backend supplies: events in, pictures out.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual bool headless() const = 0;
    // Feed pending input and system events into the platform (touch, key, quit).
    virtual void poll() = 0;
    // Draws the stage now when the frame must be shown (the window) or is needed (a screenshot).
    virtual void present() = 0;
    virtual bool save_png(const std::string& path) = 0;
};

class Runtime {
  public:
    static Runtime& get();

    void start(const Config& config);  // the clock, seed, trace; the backend is set separately
    void set_backend(std::unique_ptr<Backend> b) { backend_ = std::move(b); }
    Backend* backend() { return backend_.get(); }
    const Config& config() const { return config_; }
    Config& mutable_config() { return config_; }

    void run_frame();         // one frame at the next clock time
    void advance(double ms);  // headless: run frames until `ms` of virtual time have passed
    void run_until_quit();    // the window: frames at real time until quit

    void request_quit(int status = 0);
    bool quitting() const { return quit_; }
    int exit_status() const { return exit_status_; }

    double now_ms() const;
    int64_t epoch_seconds() const;
    bool virtual_clock() const { return virtual_clock_; }
    uint64_t frame_count() const { return frames_; }
    // The app was away (suspended) for `seconds`: epoch seconds jump, the run's clock does not.
    void skip_epoch(int64_t seconds) { epoch_skip_ += seconds; }

    // Tear everything down (tests start a fresh runtime each time).
    void reset();

  private:
    friend void add_frame_phase(Phase phase, std::function<void()> fn);
    friend void add_reset_hook(std::function<void()> fn);

    FrameWork own_;    // the platform's own pumps and resets, listed afresh by each start
    FrameWork added_;  // added through add_frame_phase and add_reset_hook
    Config config_;
    std::unique_ptr<Backend> backend_;
    bool quit_ = false;
    int exit_status_ = 0;
    bool virtual_clock_ = true;
    double virtual_ms_ = 0;
    double wall_start_ = 0;
    int64_t epoch_start_ = 0;
    int64_t epoch_skip_ = 0;
    uint64_t frames_ = 0;
};

inline Runtime& runtime() {
    return Runtime::get();
}

}  // namespace platform
