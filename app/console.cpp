/*
 * Keeps a debug log on screen as a group of text objects, with its state held in the app's frame.
 * start opens an empty group; print adds a line under the last one and shifts the group so that
 * the newest line ends at the bottom of the visible area. Lines that rise above the console's
 * height are then dropped. While the console is not enabled, print and info do nothing.
 */
#include "app/console.hpp"

#include "app/frame.hpp"
#include "platform/native_device.hpp"

namespace console {

namespace {

State& state() {
    return frame::state().console;
}

double visible_bottom() {
    auto& m = platform::display::metrics();
    return m.screenOriginY + m.viewableContentHeight;
}

void remove_old_lines() {
    State& s = state();
    double limit = visible_bottom() - s.console_height;
    // texts and lines run in parallel, so both lose the same index, and i stays put after an erase
    // because the next line has moved into its place. With a visible bottom of 480 and a height of
    // 100 the limit is 380: a line whose top is at 370 goes, one at 380 stays.
    for (size_t i = 0; i < s.texts.size();) {
        if (s.texts[i]->contentBounds().yMin < limit) {
            s.texts[i]->removeSelf();
            s.texts.erase(s.texts.begin() + static_cast<long>(i));
            s.lines.erase(s.lines.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace

void load() {
    State& s = state();
    if (s.group) s.group->removeSelf();
    s = State{};
    s.loaded = true;
    s.console_height = platform::display::metrics().viewableContentHeight;
}

bool loaded() {
    return state().loaded;
}

// Options left out keep their values from the last start or load, since stop clears only the
// group, the lines and the enabled flag.
void start(const Options& options) {
    stop();
    State& s = state();
    if (options.height) s.console_height = *options.height;
    if (options.font_color) s.font_color = *options.font_color;
    if (options.font_size) s.font_size = *options.font_size;
    if (options.terminal) s.terminal = *options.terminal;
    s.group = platform::display::newGroup();
    s.group->anchorChildren = false;
    s.enabled = true;
}

void stop() {
    State& s = state();
    s.enabled = false;
    if (s.group) s.group->removeSelf();
    s.group = nullptr;
    s.texts.clear();
    s.lines.clear();
}

void print(const std::string& text, std::optional<platform::Color> colour) {
    State& s = state();
    if (!s.enabled) return;
    if (s.terminal) platform::log("> (" + std::to_string(platform::epoch_seconds()) + "): " + text);
    auto& m = platform::display::metrics();
    double top = s.texts.empty() ? 0 : s.texts.back()->y + s.texts.back()->height();
    platform::display::TextOptions o;
    o.text = "> " + text;
    o.width = m.viewableContentWidth;
    o.font = platform::kSystemFontBold;
    o.fontSize = s.font_size;
    auto line = platform::display::newText(s.group, o);
    line->anchorX = 0;
    line->anchorY = 0;
    line->x = 0;
    line->y = top;
    line->fill = colour.value_or(s.font_color);
    s.texts.push_back(line);
    s.lines.push_back(text);
    s.group->toFront();
    // The group's bottom-left corner sits on the visible area's bottom-left corner.
    s.group->x = m.screenOriginX;
    // With the new line at y 200 and 10 high, and the bottom at 480, the group goes to 270. The
    // move comes before the removal, which compares on-screen bounds.
    s.group->y = visible_bottom() - (line->y + line->height());
    remove_old_lines();
}

void info() {
    if (!state().enabled) return;
    print("-- SYS INFO ---------------------------------------------");
    for (auto& [name, value] : platform::native::info_values())
        print(name + ": " + (value.is_string() ? value.get<std::string>() : value.dump()));
    print("---------------------------------------------------------");
}

bool enabled() {
    return state().enabled;
}
double font_size() {
    return state().font_size;
}
const std::vector<std::string>& lines() {
    return state().lines;
}
platform::GroupPtr group() {
    return state().group;
}

}  // namespace console
