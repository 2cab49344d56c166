/*
 * Drives the running platform with script lines, given or randomly generated, and looks for
 * failures. run feeds each line to the driver, then reads the trace events it added, counting
 * scenes and hooks and stopping at the first refused line or error event. Generator makes the
 * lines one at a time and remembers only whether the app is suspended, besides its random state
 * and the screen size. check_documents judges the files left on disk, shrink cuts a failing list
 * of lines down, and script_prefix takes opening lines from a script.
 */
#include "support/monkey.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/load_save.hpp"
#include "platform/core.hpp"
#include "platform/display.hpp"
#include "platform/internal/driver.hpp"
#include "platform/native_alerts.hpp"
#include "platform/storage.hpp"

namespace monkey {

namespace {

std::string number(double v) {
    std::ostringstream out;
    out << std::round(v * 10) / 10;
    return out.str();
}

// The time away of a resume: mostly short, sometimes around the ad library's limits, sometimes days.
double seconds_away(std::mt19937_64& rng) {
    static constexpr double kEdges[] = {0, 599, 600, 601, 3599, 3600, 3601, 86399, 86400, 86401};
    std::uniform_int_distribution<int> pick(0, 9);
    // Three times in ten an edge is taken. The same 0 to 9 range serves as the index, so it must
    // match the ten entries of kEdges.
    if (pick(rng) < 3) return kEdges[pick(rng)];
    // The exponent is drawn evenly, not the time, so each power of ten is equally likely: 2.5
    // gives 316 seconds, and half the draws stay below 10000.
    std::uniform_real_distribution<double> exponent(0, 8);
    return std::floor(std::pow(10.0, exponent(rng)));
}

int open_alert_buttons() {
    auto open = platform::native::open_alerts();
    return open.empty() ? 0 : static_cast<int>(open.front().buttons.size());
}

}  // namespace

Generator::Generator(uint64_t seed, double width, double height) : rng_(seed), w_(width), h_(height) {}

double Generator::uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

// Reaches a tenth of the width past either edge, so a width of 320 gives -32 to 352 and some
// touches land off the screen.
double Generator::x() {
    return uniform(-0.1 * w_, 1.1 * w_);
}

double Generator::y() {
    return uniform(-0.1 * h_, 1.1 * h_);
}

std::string Generator::next(int alert_buttons) {
    // Nothing but a resume may follow a suspend, so this comes before any draw of another action.
    if (suspended_) {
        suspended_ = false;
        return "resume " + number(seconds_away(rng_));
    }
    // One roll picks the action by bands: without an alert 50% taps, 15% drags, 23% waits, 8% back
    // keys and 4% suspends. An open alert takes the first 30 points from the taps.
    double roll = uniform(0, 100);
    if (alert_buttons > 0 && roll < 30) {
        int b = std::uniform_int_distribution<int>(0, alert_buttons)(rng_);
        return b == 0 ? "alert cancel" : "alert " + std::to_string(b);
    }
    if (roll < 50) return "tap " + number(x()) + " " + number(y());
    if (roll < 65)
        return "drag " + number(x()) + " " + number(y()) + " " + number(x()) + " " + number(y()) + " " +
               number(uniform(30, 1500));
    if (roll < 88) return "wait " + number(roll < 85 ? uniform(0, 600) : uniform(600, 8000));
    if (roll < 96) return "key back";
    suspended_ = true;
    return "suspend";
}

Outcome run(const std::vector<std::string>& lines, long events, uint64_t seed,
            const std::function<void(const std::string&)>& record) {
    Outcome out;
    const auto& m = platform::display::metrics();
    Generator gen(seed, m.contentWidth, m.contentHeight);
    // Starts at the present end of the trace, so events from before this run are not counted.
    size_t seen = platform::trace().events().size();
    auto take = [&](const std::string& line) {
        // The line is handed over before it runs, so one that ends the process has already been
        // recorded.
        if (record) record(line);
        std::string err = platform::driver::run_line(line);
        ++out.lines_run;
        // The run stops at the first failure, so this ends up true only when the last line itself
        // was refused, not when it led to an error event.
        out.refused = !err.empty();
        if (!err.empty()) out.failure = "line " + std::to_string(out.lines_run) + " \"" + line + "\": " + err;
        const auto& trace = platform::trace().events();
        for (; seen < trace.size(); ++seen) {
            const platform::Json& e = trace[seen];
            std::string ev = e.value("ev", "");
            if (ev == "scene") ++out.scenes[e.value("name", "")];
            if (ev == "hook") ++out.hooks[e.value("name", "")];
            if (ev == "error" && out.failure.empty())
                out.failure =
                    "error after line " + std::to_string(out.lines_run) + " \"" + line + "\": " + e.dump();
        }
        // Quitting also ends the run, but leaves the failure text empty.
        return out.failure.empty() && !platform::Runtime::get().quitting();
    };
    for (const std::string& line : lines)
        if (!take(line)) return out;
    for (long i = 0; i < events; ++i)
        if (!take(gen.next(open_alert_buttons()))) return out;
    return out;
}

std::string check_documents(const std::filesystem::path& documents) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(documents, ec)) return {};
    for (auto it = fs::recursive_directory_iterator(documents, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string name = it->path().filename().string();
        // The readers below take a path relative to the documents directory, so `documents` must
        // be the one the running platform uses.
        std::string relative = fs::relative(it->path(), documents).generic_string();
        if (name.size() > 1 && name[0] == '.' && name.find(".tmp") != std::string::npos)
            return relative + " is a temporary file left behind";
        std::string ext = it->path().extension().string();
        if (ext == ".json" || ext == ".dat") {
            if (!platform::storage::read_json(relative, platform::Dir::Documents))
                return relative + " does not decode as JSON";
        } else if (ext == ".data" || ext == ".txt") {
            if (!load_save::Load(relative)) return relative + " does not read as key-value text";
        }
    }
    if (ec) return "cannot walk " + documents.string() + ": " + ec.message();
    return {};
}

// Expects `lines` to fail already, and keeps a cut only if the rest still fails. With a, b, c, d
// where c alone matters, chunks of 2 drop a and b, then chunks of 1 drop d, leaving c. When
// max_tries runs out the result still fails but may hold lines that could go.
std::vector<std::string> shrink(std::vector<std::string> lines,
                                const std::function<bool(const std::vector<std::string>&)>& fails,
                                int max_tries) {
    int tries = 0;
    for (size_t chunk = std::max<size_t>(lines.size() / 2, 1); chunk >= 1 && tries < max_tries;) {
        bool removed = false;
        for (size_t start = 0; start < lines.size() && tries < max_tries;) {
            std::vector<std::string> candidate(lines.begin(), lines.begin() + start);
            candidate.insert(candidate.end(), lines.begin() + std::min(start + chunk, lines.size()),
                             lines.end());
            ++tries;
            // An empty list is never tried, though it uses up a try. After a successful cut start
            // stays put, because the following lines have moved into its place.
            if (!candidate.empty() && fails(candidate)) {
                lines = std::move(candidate);
                removed = true;
            } else {
                start += chunk;
            }
        }
        // The size is halved only after a pass that removed nothing, and the search ends when
        // single lines can no longer go.
        if (chunk == 1 && !removed) break;
        if (!removed) chunk /= 2;
    }
    return lines;
}

std::vector<std::string> script_prefix(const std::filesystem::path& script, size_t count) {
    std::ifstream in(script);
    std::vector<std::string> lines;
    // Skipped lines do not count towards `count`, and a script that cannot be opened gives an
    // empty list.
    for (std::string line; lines.size() < count && std::getline(in, line);) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb.empty() || verb[0] == '#' || verb == "screenshot" || verb == "quit") continue;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace monkey
