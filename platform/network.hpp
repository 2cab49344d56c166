// HTTP and HTTPS requests through libcurl's multi interface, pumped by the loop (Phase::Http) and never
// blocking it. Every callback runs on the loop's thread, in the frame after its transfer finished, inside the
// unhandled-error guard. TLS certificates and host names are always verified.
//
// Trace: `http` {url, id} when a request starts (downloads add `file` and `dir`); `http_done` {id, status,
// error} when its callback runs; `http_cancel` {id} when it is cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core.hpp"

namespace platform::network {

struct Settings {
    long connect_timeout_ms = 15000;  // to set up the connection (and TLS)
    long timeout_ms = 60000;          // the whole transfer
    std::string ca_file;              // certificate authorities to trust instead of the system's (tests)
    // curl's "connect-to" entries, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" (tests point hosts at
    // loopback).
    std::vector<std::string> connect_to;
    // Fixed name resolutions, "HOST:PORT:ADDRESS".
    std::vector<std::string> resolve;
    long max_redirects = 5;                     // followed redirects; one more is a transport error
    size_t max_answer_bytes = 8 * 1024 * 1024;  // a bigger body is cut off as a transport error
    std::string user_agent = "Tavrello";
    // Headless, a scripted or harness wait first waits this long (wall clock) for the answers in flight.
    double headless_answer_guard_ms = 5000;
};
// Read when a request starts; a change applies to later requests.
Settings& settings();

// Starts loading libcurl on a helper thread (once for the process), so the first request does not wait for
// it on the loop's thread. Without it the first request loads it.
void preload_library();

using Header = std::pair<std::string, std::string>;

struct Response {
    uint64_t id = 0;
    std::string url;
    long status = 0;              // the last HTTP status received, 0 when none
    std::string body;             // empty for a download
    std::vector<Header> headers;  // of the final answer, in arrival order
    // A transport error: refused, reset, DNS, timeout, cut short, too large, TLS, too many redirects, or a
    // download that could not be written. An HTTP 404 or 500 is not one.
    bool isError = false;
    std::string error;  // what went wrong, empty without a transport error
    std::string file;   // a finished download's full path, empty otherwise

    // The value of a header, matched without regard to case; empty when absent.
    std::string header(const std::string& name) const;
    std::string content_type() const { return header("Content-Type"); }
};
using Listener = std::function<void(const Response&)>;

struct RequestParams {
    std::string method = "GET";   // "GET" or "POST"
    std::string body;             // sent with POST
    std::vector<Header> headers;  // extra request headers; a header holding a line break is refused
    // A download is kept only when the answer's Content-Type starts with this ("image/"); empty: any.
    std::string keep_type;
};

class Handle {
  public:
    Handle() = default;
    explicit Handle(uint64_t id) : id_(id) {}
    uint64_t id() const { return id_; }
    // Stops the request; its listener never runs. Harmless when finished or already cancelled.
    void cancel() const;
    // Started, not cancelled, and its listener has not run yet.
    bool active() const;
    explicit operator bool() const { return id_ != 0; }

  private:
    uint64_t id_ = 0;
};

Handle request(const std::string& url, Listener listener, const RequestParams& params = {});

// Download parameters that keep only pictures: a captive portal's page or an error text is no picture.
inline RequestParams pictures_only() {
    RequestParams params;
    params.keep_type = "image/";
    return params;
}

// Fetches `url` into the file `filename` of `dir`. The body goes to a temporary file beside it, renamed over
// the file only for a complete transfer with status 200 and, when `params.keep_type` is set, a content type
// starting with it (traced as `file_write`); otherwise no file is left and an existing file of that name is
// kept. A 206 or another 2xx is not the whole file.
Handle download(const std::string& url, const std::string& filename, Dir dir, Listener listener,
                const RequestParams& params = {});

void cancel(const Handle& handle);

// Requests whose listener has not run yet (in flight, or finished and waiting for the next frame).
int pending();

// Blocks until every request in flight has finished or `wall_ms_guard` of wall-clock time has passed; true
// when none is left in flight. Listeners still run in the loop's next frame. The headless harness calls this
// before it moves virtual time on, so answers from loopback servers arrive at a fixed frame.
bool wait_for_answers(double wall_ms_guard);

// A query value percent-encoded for a URL (RFC 3986): letters, digits and "-._~" stay, every other byte
// becomes %XX in upper-case hex ("a b&c" -> "a%20b%26c").
std::string url_encode(const std::string& text);

// The command line's "HOST=ADDR:PORT" (requests to HOST, any scheme or port, go to ADDR:PORT, and TLS still
// checks HOST) as a `connect_to` entry "HOST::ADDR:PORT" in `entry`. An IPv6 address is written in
// brackets. Returns an error text, empty on success.
std::string connect_to_entry(const std::string& mapping, std::string& entry);

// Cancels every request; no listener runs.
void cancel_all();
// Cancels everything and restores the default settings (a reset hook of the runtime, for tests).
void reset();

}  // namespace platform::network
