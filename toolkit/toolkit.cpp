/*
 * Holds one process-wide set of flags, created with the defaults on first use.
 */
#include "toolkit/toolkit.hpp"

namespace toolkit {

namespace {

Flags& state() {
    static Flags flags;
    return flags;
}

}  // namespace

void set_up(const Flags& flags) {
    state() = flags;
}

const Flags& flags() {
    return state();
}

void reset() {
    state() = Flags{};
}

}  // namespace toolkit
