/*
 * Opens libcurl at run time and fills a table with the addresses of its functions. The caller gets
 * the table when each lookup and curl's own global set-up succeeded, else no table and a message
 * to log.
 */
#include "platform/internal/curl_library.hpp"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "platform/internal/library_symbols.hpp"

namespace platform::network {

LoadedCurl load_curl_library() {
    // Local: its symbols stay out of the lookups of libraries loaded after it.
    void* library = dlopen(TAVRELLO_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // dlerror() describes the latest dl failure, so it is read before another dl call can replace
    // it.
    if (!library) return {std::nullopt, std::string("cannot load libcurl: ") + dlerror()};
    CurlLibrary c{};
    // The chain stops at the first missing name. A field added to CurlLibrary needs a lookup here
    // too, or it stays null while `ok` is true.
    bool ok = find_symbol(library, "curl_global_init", c.global_init) &&
              find_symbol(library, "curl_global_cleanup", c.global_cleanup) &&
              find_symbol(library, "curl_easy_init", c.easy_init) &&
              find_symbol(library, "curl_easy_cleanup", c.easy_cleanup) &&
              find_symbol(library, "curl_easy_setopt", c.easy_setopt) &&
              find_symbol(library, "curl_easy_getinfo", c.easy_getinfo) &&
              find_symbol(library, "curl_easy_strerror", c.easy_strerror) &&
              find_symbol(library, "curl_multi_init", c.multi_init) &&
              find_symbol(library, "curl_multi_cleanup", c.multi_cleanup) &&
              find_symbol(library, "curl_multi_add_handle", c.multi_add_handle) &&
              find_symbol(library, "curl_multi_remove_handle", c.multi_remove_handle) &&
              find_symbol(library, "curl_multi_perform", c.multi_perform) &&
              find_symbol(library, "curl_multi_info_read", c.multi_info_read) &&
              find_symbol(library, "curl_multi_poll", c.multi_poll) &&
              find_symbol(library, "curl_slist_append", c.slist_append) &&
              find_symbol(library, "curl_slist_free_all", c.slist_free_all);
    // The order matters: global_init may be null unless `ok` holds.
    if (!ok || c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        dlclose(library);
        return {std::nullopt, "cannot load libcurl: " TAVRELLO_CURL_LIBRARY " lacks what the network needs"};
    }
    // The handle is let go without dlclose, which keeps the pointers in `c` valid.
    return {c, {}};
}

}  // namespace platform::network
