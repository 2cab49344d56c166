/*
 * Resolves a name against one of three configured directories and reads, replaces, lists or
 * deletes what it finds there. Calls that change files by name go through `writable_path`, which
 * answers a resource name with an empty path, while readers use `full_path` directly. The JSON
 * functions are thin layers over `read`, `write` and the depth check. The clean-up functions take
 * process ids out of entry names, so the temporary name built in `write` and the parser
 * `writer_of` must change together.
 */
#include "platform/storage.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform::storage {

namespace fs = std::filesystem;

namespace {

const std::string& base_dir(Dir dir) {
    const Config& c = runtime().config();
    return dir == Dir::Resource ? c.resources_dir : dir == Dir::Documents ? c.documents_dir : c.temporary_dir;
}

// `stat` follows symbolic links, so a link to a regular file counts as one.
bool is_regular(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty result means refused, so callers must test for it before touching the disk.
std::string writable_path(const std::string& name, Dir dir) {
    if (dir == Dir::Resource) {
        log("refused to write \"" + name + "\": the resource directory is read-only");
        return {};
    }
    return full_path(name, dir);
}

// Writes all of `data` to a new file and flushes it to disk.
bool write_new_file(const std::string& path, const std::string& data) {
    // O_EXCL makes the open fail when the name already exists, so another writer's temporary file
    // is not written into.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    // `write` may take fewer bytes than offered, so `done` advances by what was taken and the rest
    // is offered again. An interrupted call is retried, and a result of 0 counts as failure, which
    // keeps the loop from spinning. Empty data skips the loop and leaves an empty file.
    while (ok && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The flush has to succeed before the caller renames the file, or a crash could leave the
    // final name on data that never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // `close` stands first in the expression so that the descriptor is released even when an
    // earlier step failed.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

// Drops a comma after the last member of an object or array (right before its closing bracket), outside
// strings.
std::string drop_trailing_commas(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            out += c;
            // The character after a backslash is copied along with it, so an escaped quote does
            // not end the string.
            if (c == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') in_string = true;
        if (c == ',') {
            // Only a comma that follows a member: "{,}" and "[1,,]" stay as wrong as they are.
            size_t next = text.find_first_not_of(" \t\r\n", i + 1);
            // For "[1, ]" the comma has '1' before it and ']' after it, so it is dropped and "[1
            // ]" remains.
            size_t prev = out.find_last_not_of(" \t\r\n");
            bool after_member =
                prev != std::string::npos && out[prev] != '{' && out[prev] != '[' && out[prev] != ',';
            if (after_member && next != std::string::npos && (text[next] == '}' || text[next] == ']'))
                continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string full_path(const std::string& name, Dir dir) {
    // With no directory configured, the empty name means the current directory.
    if (name.empty()) return base_dir(dir).empty() ? "." : base_dir(dir);
    return path_for(name, dir);
}

bool exists(const std::string& name, Dir dir) {
    std::string path = full_path(name, dir);
    return is_regular(path) && ::access(path.c_str(), R_OK) == 0;
}

bool is_directory(const std::string& name, Dir dir) {
    std::string path = full_path(name, dir);
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> read(const std::string& name, Dir dir) {
    std::string path = full_path(name, dir);
    if (!is_regular(path)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    // An empty file sets the fail flag on `data`, not on `in`, so it still reads as an empty
    // string rather than nothing.
    data << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return data.str();
}

bool write(const std::string& name, Dir dir, const std::string& data) {
    std::string path = writable_path(name, dir);
    // A directory is turned away before a temporary file is made. Missing parent folders are not
    // created here: the open then fails and the result is false.
    if (path.empty() || fs::is_directory(path)) return false;
    static std::atomic<unsigned> counter{0};
    fs::path target(path);
    // The temporary file sits in the target's own folder because `rename` cannot cross file
    // systems. The process id separates processes and the counter separates calls: "save.json"
    // written first by process 41 becomes ".save.json.tmp41-0".
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".tmp" +
                                                std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                           .string();
    if (!write_new_file(temp, data) || ::rename(temp.c_str(), path.c_str()) != 0) {
        // Logged before the unlink, which could overwrite `errno`.
        log("could not write \"" + name + "\" in the " + dir_name(dir) +
            " directory: " + std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    trace().record("file_write", {{"name", name}, {"dir", dir_name(dir)}});
    return true;
}

bool remove(const std::string& name, Dir dir) {
    std::string path = writable_path(name, dir);
    return !path.empty() && is_regular(path) && ::unlink(path.c_str()) == 0;
}

bool make_directory(const std::string& name, Dir dir) {
    std::string path = writable_path(name, dir);
    if (path.empty()) return false;
    std::error_code ec;
    // The outcome of this call is not used: the check below decides, so a directory that was
    // already there counts as success.
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

std::optional<std::vector<std::string>> list(const std::string& name, Dir dir) {
    std::string path = full_path(name, dir);
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec)) return std::nullopt;
    std::vector<std::string> names;
    // An error while opening or advancing ends the loop with `ec` set, and the partial list is
    // then discarded.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

bool nested_within(const std::string& text, int max_depth) {
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // Skips the escaped character, so a quote or bracket after a backslash is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // With `max_depth` 1, "[[1]]" fails at the second bracket, where the depth reaches 2.
            // Bracket kinds are not matched up here; that is left to the parser in `decode`.
            if (++depth > max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

namespace {

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether process `digits` has ended; our own process and ones we may not signal count as running.
bool process_gone(const std::string& digits) {
    // Nine digits at most fit both `long` and a 32-bit process id, so `stol` cannot throw.
    if (!all_digits(digits) || digits.size() > 9) return false;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    // Signal 0 delivers nothing and only tests for the process. Id 0 is excluded because `kill`
    // would take it as the caller's own process group. If a dead writer's id has been reused, its
    // leftovers stay until that process ends too.
    return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The writing process of a temporary name as `write` makes it: "." NAME ".tmp" PID "-" N.
std::optional<std::string> writer_of(const std::string& file) {
    // The last ".tmp" is the one `write` added, so ".a.tmp.tmp41-0" yields "41". The id itself is
    // not checked here; `process_gone` rejects anything but digits.
    const size_t tmp = file.rfind(".tmp");
    if (file.size() < 2 || file[0] != '.' || tmp == std::string::npos || tmp == 0) return std::nullopt;
    const std::string rest = file.substr(tmp + 4);
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || !all_digits(rest.substr(dash + 1))) return std::nullopt;
    return rest.substr(0, dash);
}

}  // namespace

int remove_leftover_temporaries(Dir dir) {
    const std::string path = base_dir(dir);
    int removed = 0;
    std::error_code ec;
    // `base_dir` is used instead of `full_path` so that an unset directory ends here and the
    // current directory is not scanned.
    if (path.empty()) return 0;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const auto writer = writer_of(it->path().filename().string());
        if (writer && it->is_regular_file(ec) && process_gone(*writer) && fs::remove(it->path(), ec))
            ++removed;
    }
    return removed;
}

int remove_stale_run_directories(const std::string& parent) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The prefix is 9 characters long, so "tavrello-41" gives "41", while "tavrello-41-old"
        // gives "41-old", which is not a number and is kept.
        if (name.rfind("tavrello-", 0) != 0 || !process_gone(name.substr(9))) continue;
        std::error_code remove_ec;
        if (it->is_directory(remove_ec) && fs::remove_all(it->path(), remove_ec) > 0) ++removed;
    }
    return removed;
}

std::optional<Json> decode(const std::string& text) {
    // Depth is checked on the raw text, before any value is built from it.
    if (!nested_within(text)) return std::nullopt;
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<Json> decode_lenient(const std::string& text) {
    return decode(drop_trailing_commas(text));
}

std::string encode(const Json& value, int indent) {
    // The `false` keeps non-ASCII text as UTF-8 instead of escaping it.
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> read_json(const std::string& name, Dir dir) {
    auto text = read(name, dir);
    // Uses the strict decoder, so a file with a trailing comma gives nothing.
    return text ? decode(*text) : std::nullopt;
}

bool write_json(const std::string& name, Dir dir, const Json& value) {
    return write(name, dir, encode(value));
}

}  // namespace platform::storage
