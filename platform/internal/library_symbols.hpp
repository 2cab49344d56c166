// Functions looked up in a library the platform loads by name rather than links.
#pragma once

#include <dlfcn.h>

namespace platform {

// Sets `fn` to the library's function `name`; false when the library has none.
template <class Fn>
bool find_symbol(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
}

}  // namespace platform
