// The adult check before the app leaves itself on a child's tap: a sum question in a native alert. With the
// toolkit's `parental_gate` flag off (the build setting of that name), every call passes straight through.
#pragma once

#include <functional>

namespace parental_gate {

struct Options {
    std::function<void()> success_callback;
    std::function<void()> fail_callback;
};

void show_dialog(const Options& options = {});

}  // namespace parental_gate
