// The --natives file: which native components are present in a run and how their stand-ins answer. One JSON
// object; a key names a component as the game requires it, its value is false (absent this run) or an
// object of plans by operation (null: not offered this run). A plan is an object of "return", "reply" and
// "events" ([{"after": MS, "event": {...}}, ...]; "after" 0 when left out), or a non-empty list of them used
// one a call, the last one repeating. See platform/native_stand_ins.hpp for the keys and the answers.
#pragma once

#include <string>

namespace platform::native {

// Reads, checks and installs the file for this run (before start-up; the runtime's reset drops it). The
// file is strict: nothing is installed, and an error text naming the fault comes back, when it cannot be
// read, is not JSON or not an object, names an unknown component or operation, or holds a plan of another
// shape. Empty when installed.
std::string load_natives_file(const std::string& path);

}  // namespace platform::native
