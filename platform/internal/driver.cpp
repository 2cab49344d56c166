/*
 * Turns script lines into what a player would do. A line is split into words, its numbers are
 * checked against ranges, and the matching verb injects touches, keys or system events, then
 * usually runs frames so that the app reacts before the next line. An empty string means success
 * at each level; other text is the reason, passed up until run_script adds the path and line
 * number. run_script sends its lines through handle_line twice, first to check their form and then
 * to do them.
 */
#include "platform/internal/driver.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/composer.hpp"
#include "platform/input.hpp"

namespace platform::driver {

// The hooks are empty until another layer fills them in, so the verbs test each one before calling
// it: calling an empty std::function throws.
Hooks& hooks() {
    static Hooks h;
    return h;
}

std::string wait(double ms) {
    // NaN fails each comparison, so `!(ms >= 0)` refuses it along with negative times; `ms < 0`
    // would let it through.
    if (!(ms >= 0) || !std::isfinite(ms)) return "wait needs a time in ms, not " + std::to_string(ms);
    if (hooks().before_time_moves) hooks().before_time_moves();
    // At least one frame, so a 0 ms wait still lets the next frame's work run.
    runtime().advance(std::max(ms, frame_ms));
    return {};
}

// The frame between the phases lets the app see the press before the release; the second frame
// lets it act on the release before the next verb.
std::string tap(double x, double y) {
    input::inject_touch("began", x, y, 0);
    runtime().run_frame();
    input::inject_touch("ended", x, y, 0);
    runtime().run_frame();
    return {};
}

namespace {

// Removes "-hd" only directly before the last dot: in "ui/play-hd.png" the dot is at 10, the three
// characters from 7 match, and "ui/play.png" remains. The `dot >= 3` test keeps the unsigned
// subtraction from wrapping.
std::string strip_hd(const std::string& name) {
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot >= 3 && name.compare(dot - 3, 3, "-hd") == 0)
        return name.substr(0, dot - 3) + name.substr(dot);
    return name;
}

std::string base_name(const std::string& name) {
    auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool on_screen(const DisplayObject& o) {
    return !o.removed() && o.visible_in_tree() && o.alpha > 0 && o.kind != DisplayObject::Kind::Group;
}

}  // namespace

// One pass collects two candidates: a match on the whole path, and, when `file` has no slash, a
// match on the base name. The whole path wins even where the base name is ambiguous.
ObjectPtr find_image(const std::string& file, std::string* why) {
    std::string wanted = strip_hd(file);
    bool bare = wanted.find('/') == std::string::npos;
    auto images = display::find_all(display::stage(), [](const DisplayObject& o) {
        return (o.kind == DisplayObject::Kind::Image || o.kind == DisplayObject::Kind::Sprite) &&
               on_screen(o);
    });
    ObjectPtr exact, by_base;
    std::string base_source;
    int base_sources = 0;
    // Draw order: the last match is the topmost.
    for (auto& o : images) {
        // This cast depends on the filter above, which passes on only images and sprites.
        auto& img = static_cast<Image&>(*o);
        std::string source = strip_hd(img.source);
        if (source == wanted) exact = o;
        if (bare && base_name(source) == wanted) {
            // Counts changes of source, not distinct ones: "ui/ok.png" twice gives 1, while
            // "ui/ok.png", "shop/ok.png", "ui/ok.png" gives 3. That is enough, as only a count of
            // exactly 1 is accepted.
            if (base_sources == 0 || source != base_source) base_sources++;
            base_source = source;
            by_base = o;
        }
    }
    if (exact) return exact;
    if (by_base && base_sources == 1) return by_base;
    if (why) {
        *why = by_base ? "more than one image on screen is named \"" + file + "\""
                       : "no image \"" + file + "\" on screen";
    }
    return nullptr;
}

std::string tap_image(const std::string& file) {
    std::string why;
    ObjectPtr o = find_image(file, &why);
    if (!o) return why;
    // The tap is hit-tested like any other, so an object lying over the centre may receive it
    // instead of the image.
    Bounds b = o->contentBounds();
    return tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

std::string drag(double x1, double y1, double x2, double y2, double ms) {
    if (!(ms >= 0)) return "drag needs a time in ms";
    input::inject_touch("began", x1, y1, 0);
    runtime().run_frame();
    // Rounds up to whole frames: a time of 2.5 frames takes 3 steps, and 0 ms still takes one, so
    // there is a move before the release.
    int steps = std::max(1, static_cast<int>(std::ceil(ms / frame_ms)));
    for (int i = 1; i <= steps; ++i) {
        // Worked out from `i` rather than added up, so rounding does not build and the last step
        // has f = 1. From x 0 to 90 in 3 steps the moves go to 30, 60 and 90.
        double f = static_cast<double>(i) / steps;
        input::inject_touch("moved", x1 + (x2 - x1) * f, y1 + (y2 - y1) * f, 0);
        runtime().run_frame();
    }
    input::inject_touch("ended", x2, y2, 0);
    runtime().run_frame();
    return {};
}

std::string key(const std::string& name, const std::string& phase) {
    if (!phase.empty() && phase != "down" && phase != "up")
        return "a key phase is down or up, not \"" + phase + "\"";
    // With an empty phase both events are dispatched before the single frame below runs.
    if (phase.empty() || phase == "down") dispatch_key(name, "down");
    if (phase.empty() || phase == "up") dispatch_key(name, "up");
    runtime().run_frame();
    return {};
}

std::string alert(int index) {
    // An unfilled hook counts as a refusal, so it gives the same message as having no such alert
    // open.
    bool ok = index == 0 ? (hooks().cancel_alert && hooks().cancel_alert())
                         : (hooks().answer_alert && hooks().answer_alert(index));
    if (!ok)
        return index == 0 ? "no alert is open to cancel"
                          : "no open alert has a button " + std::to_string(index);
    runtime().run_frame();
    return {};
}

std::string suspend() {
    dispatch_system_event("applicationSuspend");
    return {};
}

std::string resume(double seconds_away) {
    if (!(seconds_away >= 0)) return "resume needs the seconds away";
    // The epoch moves before the event is sent, so resume listeners run after the skip. The cast
    // drops fractions: 90.7 seconds skips 90.
    runtime().skip_epoch(static_cast<int64_t>(seconds_away));
    dispatch_system_event("applicationResume");
    runtime().run_frame();
    return {};
}

std::string screenshot(const std::string& path) {
    // The size test comes first because `size() - 4` would wrap on a shorter string; it also
    // refuses a bare ".png".
    if (path.size() < 5 || path.substr(path.size() - 4) != ".png") return "a screenshot is a .png file";
    if (!display::save_screen(path)) return "could not write the screenshot " + path;
    return {};
}

std::string expect_scene(const std::string& name) {
    std::string now = composer::getSceneName();
    if (now != name) return "expected the scene \"" + name + "\", the current scene is \"" + now + "\"";
    return {};
}

namespace {

// The whole word must be used up: "1e3" gives 1000, "12px" is refused. strtod also reads "inf" and
// "nan", which isfinite turns away. An empty word needs its own test, as it would otherwise pass
// as 0.
bool number(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// What a script's numbers may be: times in ms (a virtual year at most), seconds away (a millennium),
// coordinates (far beyond any screen, yet finite). Out of range is a refused line, not an overflow later.
struct Range {
    double lo, hi;
};
// The same figure is about 370 days in milliseconds and about 1,014 years in seconds.
constexpr Range kTime{0, 3.2e10}, kSecondsAway{0, 3.2e10}, kCoordinate{-1e6, 1e6};

std::string with_numbers(const std::vector<std::string>& w, const std::vector<Range>& ranges,
                         std::vector<double>& out) {
    // The verb is w[0], so "tap 10 20" has 3 words for 2 ranges, and word i goes with range i - 1.
    // On success `out` has gained one value per range, which is why callers may index it without a
    // check.
    if (w.size() != ranges.size() + 1) return w[0] + " takes " + std::to_string(ranges.size()) + " values";
    for (size_t i = 1; i < w.size(); ++i) {
        double v;
        if (!number(w[i], v)) return "\"" + w[i] + "\" is not a number";
        const Range& r = ranges[i - 1];
        if (v < r.lo || v > r.hi)
            return "\"" + w[i] + "\" is out of range (" + std::to_string(static_cast<int64_t>(r.lo)) +
                   " to " + std::to_string(static_cast<int64_t>(r.hi)) + ")";
        out.push_back(v);
    }
    return {};
}

}  // namespace

namespace {

// Checks a line's form and, when `execute`, does it.
std::string handle_line(const std::string& raw, bool execute) {
    std::istringstream in(raw);
    std::vector<std::string> w;
    for (std::string word; in >> word;) w.push_back(word);
    // Blank lines and comments succeed in both passes. A '#' counts only at the start of a line's
    // first word; after "tap 1 2" it would be one more value and the line is refused.
    if (w.empty() || w[0][0] == '#') return {};
    const std::string& verb = w[0];
    std::vector<double> n;
    std::string err;
    if (verb == "wait") {
        if (!(err = with_numbers(w, {kTime}, n)).empty()) return err;
        return execute ? wait(n[0]) : std::string();
    }
    if (verb == "tap") {
        if (!(err = with_numbers(w, {kCoordinate, kCoordinate}, n)).empty()) return err;
        return execute ? tap(n[0], n[1]) : std::string();
    }
    if (verb == "drag") {
        if (!(err = with_numbers(w, {kCoordinate, kCoordinate, kCoordinate, kCoordinate, kTime}, n)).empty())
            return err;
        return execute ? drag(n[0], n[1], n[2], n[3], n[4]) : std::string();
    }
    if (verb == "resume") {
        if (!(err = with_numbers(w, {kSecondsAway}, n)).empty()) return err;
        return execute ? resume(n[0]) : std::string();
    }
    if (verb == "tap_image" || verb == "screenshot" || verb == "expect_scene") {
        if (w.size() != 2) return verb + " takes one name";
        if (verb == "tap_image") return execute ? tap_image(w[1]) : std::string();
        if (verb == "screenshot") return execute ? screenshot(w[1]) : std::string();
        return execute ? expect_scene(w[1]) : std::string();
    }
    if (verb == "key") {
        if (w.size() < 2 || w.size() > 3) return "key takes a name and an optional down or up";
        return execute ? key(w[1], w.size() == 3 ? w[2] : "") : std::string();
    }
    if (verb == "alert") {
        if (w.size() != 2) return "alert takes a button number or cancel";
        if (w[1] == "cancel") return execute ? alert(0) : std::string();
        double v;
        // "alert 0" is refused, so only the word cancel reaches alert(0). The upper limit keeps
        // the cast to int in range, and the floor test refuses 1.5.
        if (!number(w[1], v) || v < 1 || v > 1e6 || v != std::floor(v))
            return "\"" + w[1] + "\" is not a button number";
        return execute ? alert(static_cast<int>(v)) : std::string();
    }
    // The word count is part of the condition, so "suspend now" falls through to the unknown-line
    // message.
    if (verb == "suspend" && w.size() == 1) return execute ? suspend() : std::string();
    if (verb == "quit" && w.size() == 1) {
        if (execute) runtime().request_quit(0);
        return {};
    }
    return "unknown script line \"" + raw + "\"";
}

}  // namespace

std::string run_line(const std::string& raw) {
    return handle_line(raw, true);
}

std::string check_line(const std::string& raw) {
    return handle_line(raw, false);
}

std::string run_script(const std::string& path, ScriptError* failure) {
    auto fail = [&](int line, const std::string& message) {
        if (failure) *failure = {line, message};
        return line == 0 ? message : path + ": line " + std::to_string(line) + ": " + message;
    };
    std::ifstream in(path);
    if (!in) return fail(0, "cannot read the script " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A malformed line fails the run before anything happens, not after minutes of virtual time.
    for (bool execute : {false, true}) {
        for (size_t i = 0; i < lines.size(); ++i) {
            // A quit ends the second pass as a success, yet the lines after it had to pass the
            // form check in the first.
            if (execute && runtime().quitting()) break;
            std::string err = handle_line(lines[i], execute);
            if (!err.empty()) return fail(static_cast<int>(i + 1), err);
        }
    }
    return {};
}

}  // namespace platform::driver
