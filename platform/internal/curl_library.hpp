// libcurl, loaded by name rather than linked: it brings some thirty libraries (TLS, Kerberos, LDAP, SSH...)
// whose loading and symbol lookups would delay every start. Start-up loads it on a helper thread (the title
// scene makes its first requests); a run that did not still loads it with its first transfer. Only
// platform/network.cpp uses it.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

namespace platform::network {

// The functions the network uses, from the loaded library.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_global_cleanup) global_cleanup;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

struct LoadedCurl {
    std::optional<CurlLibrary> library;
    std::string error;  // why it did not load, for the loop to log; empty when it did
};

// Loads and initialises libcurl (it stays loaded for the process). Logs nothing, so that a helper thread
// may run it while no other thread uses curl.
LoadedCurl load_curl_library();

}  // namespace platform::network
