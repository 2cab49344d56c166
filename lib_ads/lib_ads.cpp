/*
 * Keeps the installed library in one shared pointer that install replaces and the other calls
 * read; recording comes before the null check, so calls made without a library still leave their
 * trace entries.
 */
#include "lib_ads/lib_ads.hpp"

#include "platform/core.hpp"

namespace lib_ads {

namespace {
std::shared_ptr<Library>& installed() {
    static std::shared_ptr<Library> library;
    return library;
}
}  // namespace

void install(std::shared_ptr<Library> library) {
    installed() = std::move(library);
}

Library* library() {
    // Only borrowed: a later install can destroy the library behind this pointer.
    return installed().get();
}

void show_interstitial(const std::string& hook) {
    platform::trace().record("hook", {{"name", hook}});
    if (installed()) installed()->show_interstitial(hook);
}

void show_banner() {
    platform::trace().record("banner", {{"action", "show"}});
    if (installed()) installed()->show_banner();
}

void hide_banner() {
    platform::trace().record("banner", {{"action", "hide"}});
    if (installed()) installed()->hide_banner();
}

}  // namespace lib_ads
