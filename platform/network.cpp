/*
 * Runs HTTP requests and file downloads on libcurl's multi interface without blocking the frame. A
 * request becomes a heap-held Transfer, which start() prepares, adds to the shared multi handle
 * and files by id. Each pump() lets curl work, moves ended transfers to a finished list, then
 * takes them out one by one and runs their listeners, so a listener never runs inside the call
 * that made the request. One State holds the library, the multi handle, the transfers and the
 * settings. It has no lock, so calls belong on one thread; just the library load may run on a
 * helper.
 */
#include "platform/network.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/internal/curl_library.hpp"
#include "platform/internal/pumps.hpp"

namespace platform::network {

namespace {

// One request from start to delivery. Curl keeps raw pointers to this object, its error buffer and
// its POST body, so it has to stay at one heap address until release_curl() has run.
struct Transfer {
    uint64_t id = 0;
    Listener listener;
    Response response;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;  // the multi handle it was added to
    curl_slist* request_headers = nullptr;
    curl_slist* connect_to = nullptr;
    curl_slist* resolve = nullptr;
    std::string post_body;
    char errbuf[CURL_ERROR_SIZE] = {};
    // Copied from the settings when the transfer is prepared, so a later change of settings
    // affects neither the limit nor the error text of this one.
    size_t max_bytes = 0;
    size_t received = 0;
    bool too_large = false;
    bool write_failed = false;
    // Set once the outcome is known, though the transfer stays in the map until pump() delivers it
    // or it is cancelled.
    bool finished = false;
    // A download: the body goes to `temp_path` and is renamed to `path` when complete.
    bool to_file = false;
    std::string name;
    Dir dir = Dir::Documents;
    std::string path, temp_path;
    // The content type prefix a download must have to be kept; an empty one accepts any type.
    std::string keep_type;
    std::FILE* file = nullptr;

    ~Transfer();
    void release_curl();
};

// What the functions here share. The library outlives a reset; the multi handle and the settings
// do not.
struct State {
    std::optional<CurlLibrary> curl;  // loaded for the first transfer
    bool curl_tried = false;
    std::future<LoadedCurl> preloading;  // the helper loading it, until the first transfer takes it
    CURLM* multi = nullptr;              // made with the first transfer
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers;
    std::vector<uint64_t> finished;  // in the order they finished, waiting for the next frame
    // Starts at 1, since 0 marks a handle without a transfer. A reset does not rewind it, so an
    // old handle cannot match a newer transfer.
    uint64_t next_id = 1;
    Settings settings;

    // Marks the load as tried even when it failed, so later requests fail quickly instead of
    // loading again.
    void take(LoadedCurl loaded) {
        curl_tried = true;
        if (!loaded.error.empty()) log(loaded.error);
        curl = loaded.library;
    }
    ~State() {
        // Loaded and never used: still cleaned up.
        if (preloading.valid()) curl = preloading.get().library;
        // Transfers go first because their destructors still call the library and the multi
        // handle; then the multi handle, and the library's global state last.
        transfers.clear();
        if (!curl) return;
        if (multi) curl->multi_cleanup(multi);
        curl->global_cleanup();
    }
};

State& state() {
    static State s;
    return s;
}

// The loaded library; only called once a transfer holds curl handles, so the library is loaded.
const CurlLibrary& curl() {
    return *state().curl;
}

// The multi handle, loading the library first; null when it cannot be loaded.
CURLM* multi_handle() {
    State& st = state();
    // Taking the result waits for a helper that is still loading, and leaves the future invalid so
    // that it is not read twice.
    if (!st.curl_tried) st.take(st.preloading.valid() ? st.preloading.get() : load_curl_library());
    if (st.curl && !st.multi) st.multi = st.curl->multi_init();
    return st.multi;
}

// Can be called again at no cost, as each handle is nulled once released. The easy handle leaves
// the multi handle before its cleanup, and the header and address lists are freed only after the
// easy handle that refers to them.
void Transfer::release_curl() {
    if (easy) {
        if (multi) curl().multi_remove_handle(multi, easy);
        curl().easy_cleanup(easy);
        easy = nullptr;
        multi = nullptr;
    }
    for (curl_slist** list : {&request_headers, &connect_to, &resolve}) {
        if (*list) curl().slist_free_all(*list);
        *list = nullptr;
    }
    if (file) {
        // Buffered bytes may reach the disk only at the close, so a full disk can show up here
        // after every fwrite succeeded.
        if (std::fclose(file) != 0) write_failed = true;
        file = nullptr;
    }
}

Transfer::~Transfer() {
    release_curl();
    // Covers a failed, refused, unwanted or cancelled download; settle_download() empties the path
    // once the file has been renamed.
    if (!temp_path.empty()) std::remove(temp_path.c_str());
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t length = size * count;
    // Checked before anything is stored: with a limit of 1000 and 900 received, a chunk of 200 is
    // refused and 900 bytes remain, while a chunk of 100 still fits.
    if (t.received + length > t.max_bytes) {
        t.too_large = true;
        return 0;  // anything but `length` aborts the transfer
    }
    t.received += length;
    if (!t.file) {
        t.response.body.append(data, length);
    } else if (std::fwrite(data, 1, length, t.file) != length) {
        t.write_failed = true;
        return 0;
    }
    return length;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t length = size * count;
    std::string line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Each answer (a redirect, a "100 Continue", the final one) starts with its status line.
    if (line.rfind("HTTP/", 0) == 0) {
        // Drops the headers of the previous answer, so after a redirect the listener sees those of
        // the last answer alone.
        t.response.headers.clear();
        return length;
    }
    auto colon = line.find(':');
    // A line without a name, such as the blank one ending the headers, is skipped but still
    // reported as consumed, because any other count would abort the transfer.
    if (colon == std::string::npos || colon == 0) return length;
    auto value_start = line.find_first_not_of(" \t", colon + 1);
    t.response.headers.emplace_back(line.substr(0, colon),
                                    value_start == std::string::npos ? "" : line.substr(value_start));
    return length;
}

// Gives null for no items, which is why prepare() tests the optional lists before setting them.
// Curl copies each text, so the items need not outlive the call.
curl_slist* make_list(const std::vector<std::string>& items) {
    curl_slist* list = nullptr;
    for (auto& item : items) list = curl().slist_append(list, item.c_str());
    return list;
}

bool has_line_break(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// Sets the transfer up; returns what is wrong with the request, empty when it can start.
std::string prepare(Transfer& t, const RequestParams& params) {
    const Settings& s = state().settings;
    if (params.method != "GET" && params.method != "POST")
        return "unsupported method \"" + params.method + "\"";
    std::vector<std::string> header_lines;
    for (auto& [name, value] : params.headers) {
        // A line break would end the header early and send the rest as another one, and a colon in
        // the name would move the split between name and value.
        if (name.empty() || has_line_break(name) || has_line_break(value) ||
            name.find(':') != std::string::npos)
            return "refused the request header \"" + name + "\"";
        header_lines.push_back(name + ": " + value);
    }
    // No "100 Continue" round trip before a POST body.
    header_lines.push_back("Expect:");
    if (t.to_file) {
        if (t.dir == Dir::Resource) return "the resource directory is read-only";
        t.path = path_for(t.name, t.dir);
        if (t.path.empty()) return "refused the file name \"" + t.name + "\"";
        // The id keeps two downloads of one name apart: transfer 7 saving "a.png" writes to
        // "a.png.7.part" beside the final path. So the id must be set before prepare() runs.
        std::string temp = t.path + "." + std::to_string(t.id) + ".part";
        t.file = std::fopen(temp.c_str(), "wb");
        if (!t.file) return "cannot write the file \"" + t.name + "\"";
        // Stored only after the file has opened, so the destructor does not remove a file this
        // transfer did not create.
        t.temp_path = temp;
    }
    // Comes after the checks that need no curl, so a refused request does not load the library.
    // The curl() calls below rely on it having succeeded.
    if (!multi_handle()) return "cannot load libcurl";
    t.easy = curl().easy_init();
    if (!t.easy) return "cannot start a transfer";
    t.max_bytes = s.max_answer_bytes;
    t.request_headers = make_list(header_lines);
    t.connect_to = make_list(s.connect_to);
    t.resolve = make_list(s.resolve);

    CURL* e = t.easy;
    curl().easy_setopt(e, CURLOPT_URL, t.response.url.c_str());
    // Lets collect() get from a finished easy handle back to its Transfer.
    curl().easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    // Keeps curl from using signals for its timeouts, which would not suit a process with several
    // threads. The options are variadic, so number values need the long type, hence 1L.
    curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
    curl().easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl().easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
    curl().easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so an answer cannot send the transfer on to a
    // local file or another protocol.
    curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(e, CURLOPT_MAXREDIRS, s.max_redirects);
    curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, s.connect_timeout_ms);
    curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, s.timeout_ms);
    // Lets curl refuse an answer whose announced length is over the limit; on_body() counts the
    // bytes for answers that announce none.
    curl().easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.max_answer_bytes));
    curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.ca_file.empty()) curl().easy_setopt(e, CURLOPT_CAINFO, s.ca_file.c_str());
    if (t.connect_to) curl().easy_setopt(e, CURLOPT_CONNECT_TO, t.connect_to);
    if (t.resolve) curl().easy_setopt(e, CURLOPT_RESOLVE, t.resolve);
    curl().easy_setopt(e, CURLOPT_USERAGENT, s.user_agent.c_str());
    curl().easy_setopt(e, CURLOPT_HTTPHEADER, t.request_headers);
    if (params.method == "POST") {
        // Curl does not copy what CURLOPT_POSTFIELDS points to, so the body is kept in the
        // transfer. The explicit size lets it contain zero bytes.
        t.post_body = params.body;
        curl().easy_setopt(e, CURLOPT_POST, 1L);
        curl().easy_setopt(e, CURLOPT_POSTFIELDS, t.post_body.data());
        curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.post_body.size()));
    }
    return {};
}

// Only queues the id; the listener waits for pump(). An empty error means the exchange itself
// worked, whatever the HTTP status: a 404 arrives with status 404 and no error.
void mark_finished(Transfer& t, const std::string& error) {
    t.finished = true;
    if (!error.empty()) {
        t.response.isError = true;
        t.response.error = error;
    }
    state().finished.push_back(t.id);
}

std::string describe(const Transfer& t, CURLcode code) {
    // The flags set by the callbacks are tested first, because curl would report such an abort
    // merely as a failed write.
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return "the answer is larger than " + std::to_string(t.max_bytes) + " bytes";
    if (t.write_failed) return "cannot write the file \"" + t.name + "\"";
    std::string text = curl().easy_strerror(code);
    if (t.errbuf[0]) text += ": " + std::string(t.errbuf);
    return text;
}

// Moves every transfer curl has finished to the finished list; runs no listener.
void collect() {
    State& st = state();
    if (!st.multi) return;
    int running = 0;
    curl().multi_perform(st.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl().multi_info_read(st.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        // Read before release_curl(), since the message is no longer valid once its easy handle
        // has left the multi handle.
        CURLcode code = msg->data.result;
        Transfer* t = nullptr;
        curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        curl().easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &t->response.status);
        t->release_curl();  // also closes a download's file, which may report a write error
        mark_finished(*t, code == CURLE_OK && !t->write_failed ? "" : describe(*t, code));
    }
}

// A finished download becomes its file only when complete with status 200 and of the type asked for.
void settle_download(Transfer& t) {
    Response& r = t.response;
    // Another status, or a type not asked for, is no error: the listener gets the response with no
    // saved file set here.
    if (r.isError || r.status != 200) return;  // the destructor removes the temporary file
    if (r.content_type().rfind(t.keep_type, 0) != 0) return;
    // The final name appears only with a complete body behind it, so a broken download leaves an
    // earlier file of that name untouched.
    if (std::rename(t.temp_path.c_str(), t.path.c_str()) != 0) {
        r.isError = true;
        r.error = "cannot save the file \"" + t.name + "\"";
        return;
    }
    t.temp_path.clear();
    r.file = t.path;
    trace().record("file_write", {{"name", t.name}, {"dir", dir_name(t.dir)}});
}

void deliver(std::unique_ptr<Transfer> t) {
    if (t->to_file) settle_download(*t);
    Json done = {{"id", t->id}, {"status", t->response.status}, {"error", t->response.isError}};
    if (t->response.isError) done["reason"] = t->response.error;
    trace().record("http_done", done);
    Listener listener = std::move(t->listener);
    Response response = std::move(t->response);
    // The transfer is destroyed before the listener runs, so curl's handles and any leftover
    // temporary file are gone by then, and the listener works on its own copy of the response.
    t.reset();
    if (listener) guarded("http", [&] { listener(response); });
}

// A request that cannot start still gets a handle and an entry in the map; its listener hears of
// the problem at a later pump(), like any other failure.
Handle start(std::unique_ptr<Transfer> t, const RequestParams& params) {
    State& st = state();
    t->id = st.next_id++;
    Json line = {{"url", t->response.url}, {"id", t->id}};
    if (t->to_file) {
        line["file"] = t->name;
        line["dir"] = dir_name(t->dir);
    }
    trace().record("http", line);
    t->response.id = t->id;
    Handle handle(t->id);
    std::string problem = prepare(*t, params);
    if (problem.empty()) {
        if (curl().multi_add_handle(st.multi, t->easy) == CURLM_OK)
            t->multi = st.multi;
        else
            problem = "cannot start a transfer";
    }
    if (!problem.empty()) {
        log("HTTP request " + std::to_string(t->id) + " failed: " + problem);
        t->release_curl();
        mark_finished(*t, problem);
    }
    st.transfers[t->id] = std::move(t);
    return handle;
}

// A steady clock, so a change of the system time cannot stretch or cut short a wait.
double wall_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void pump() {
    collect();
    State& st = state();
    std::vector<uint64_t> ready;
    // Works on a swapped-out list, because a listener may start a request that fails at once and
    // appends to the shared one; that failure is delivered by the next pump().
    ready.swap(st.finished);
    for (uint64_t id : ready) {
        // A listener earlier in this frame may have cancelled it.
        auto it = st.transfers.find(id);
        if (it == st.transfers.end()) continue;
        std::unique_ptr<Transfer> t = std::move(it->second);
        // Removed before delivery, so inside its own listener a transfer is no longer active or
        // pending, and the listener may freely change the map.
        st.transfers.erase(it);
        deliver(std::move(t));
    }
}

// Changes apply to transfers started afterwards; prepare() reads the settings once for each.
Settings& settings() {
    return state().settings;
}

void preload_library() {
    State& st = state();
    if (st.curl_tried || st.preloading.valid()) return;
    try {
        st.preloading = std::async(std::launch::async, load_curl_library);
    } catch (const std::system_error&) {
        // No thread to be had: the first transfer loads it.
    }
}

// Ignores ASCII case, so "content-type" finds "Content-Type". The first match wins, and a missing
// header reads the same as an empty one.
std::string Response::header(const std::string& name) const {
    auto same = [&](const std::string& other) {
        return other.size() == name.size() &&
               std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (auto& [key, value] : headers)
        if (same(key)) return value;
    return {};
}

void Handle::cancel() const {
    network::cancel(*this);
}

bool Handle::active() const {
    return id_ != 0 && state().transfers.count(id_) > 0;
}

Handle request(const std::string& url, Listener listener, const RequestParams& params) {
    auto t = std::make_unique<Transfer>();
    t->response.url = url;
    t->listener = std::move(listener);
    return start(std::move(t), params);
}

Handle download(const std::string& url, const std::string& filename, Dir dir, Listener listener,
                const RequestParams& params) {
    auto t = std::make_unique<Transfer>();
    t->response.url = url;
    t->listener = std::move(listener);
    // Switches the path taken: prepare() opens the temporary file, on_body() writes to it and
    // leaves the body empty, and deliver() settles it.
    t->to_file = true;
    t->name = filename;
    t->dir = dir;
    t->keep_type = params.keep_type;
    return start(std::move(t), params);
}

// The listener is dropped without being called. An id already on the finished list may stay there,
// since pump() skips ids it cannot find; an unknown or delivered handle does nothing and is not
// traced.
void cancel(const Handle& handle) {
    auto& transfers = state().transfers;
    auto it = transfers.find(handle.id());
    if (it == transfers.end()) return;
    transfers.erase(it);  // the transfer's destructor stops curl and removes a temporary file
    trace().record("http_cancel", {{"id", handle.id()}});
}

// Includes finished transfers whose listeners have not run yet.
int pending() {
    return static_cast<int>(state().transfers.size());
}

// Drives curl without running listeners: true means every answer is in and awaits pump(). Curl
// gets one turn before the deadline is checked, so even a guard of 0 makes some progress.
bool wait_for_answers(double wall_ms_guard) {
    State& st = state();
    double deadline = wall_ms() + wall_ms_guard;
    for (;;) {
        collect();
        bool in_flight = std::any_of(st.transfers.begin(), st.transfers.end(),
                                     [](const auto& entry) { return !entry.second->finished; });
        if (!in_flight) return true;
        double left = deadline - wall_ms();
        if (left <= 0) return false;
        // Sleeps until there is network activity, for 1 to 100 ms: with 3000 ms left it waits at
        // most 100, with 0.4 left it waits 1 rather than spinning.
        curl().multi_poll(st.multi, nullptr, 0, static_cast<int>(std::clamp(left, 1.0, 100.0)), nullptr);
    }
}

std::string url_encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Unsigned, so bytes above 127 index the hex table correctly: byte 0xC3 gives 12 and 3,
        // hence "%C3". A space becomes "%20", not "+".
        auto byte = static_cast<unsigned char>(c);
        // Plain ASCII ranges: the locale must not widen what stays unencoded.
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        }
    }
    return out;
}

// Turns "shop=local:8080" into "shop::local:8080", curl's connect-to form, where the empty second
// field matches any port. Returns an error text and leaves `entry` alone when the mapping is
// malformed.
std::string connect_to_entry(const std::string& mapping, std::string& entry) {
    std::string expected = "expects HOST=ADDR:PORT, got \"" + mapping + "\"";
    auto eq = mapping.find('=');
    // The last colon starts the port, so a bracketed IPv6 address keeps its own colons.
    auto colon = mapping.rfind(':');
    if (eq == std::string::npos || eq == 0 || colon == std::string::npos || colon < eq) return expected;
    std::string host = mapping.substr(0, eq);
    std::string address = mapping.substr(eq + 1, colon - eq - 1);
    std::string port = mapping.substr(colon + 1);
    bool bracketed = address.size() > 2 && address.front() == '[' && address.back() == ']';
    if (address.empty() || (address.find(':') != std::string::npos && !bracketed)) return expected;
    for (const std::string* part : {&host, &address})
        if (part->find_first_of(" \t\r\n") != std::string::npos) return expected;
    if (host.find(':') != std::string::npos) return expected;
    // At most five digits and nothing else, checked first, so stoi can neither throw nor overflow;
    // "70000" gets that far and fails the range.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535)
        return "the port of \"" + mapping + "\" is a number from 1 to 65535";
    entry = host + "::" + address + ":" + port;
    return {};
}

// Unlike cancel(), leaves no trace lines; no listener is called here either.
void cancel_all() {
    State& st = state();
    st.transfers.clear();
    st.finished.clear();
}

void reset() {
    // Must precede the multi handle's cleanup, because each transfer removes itself from that
    // handle as it is destroyed.
    cancel_all();
    State& st = state();
    // A fresh multi handle, made with the next transfer, also closes the connections kept open for reuse.
    if (st.multi) curl().multi_cleanup(st.multi);
    st.multi = nullptr;
    st.settings = Settings{};
}

}  // namespace platform::network
