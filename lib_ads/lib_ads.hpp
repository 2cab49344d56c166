// The ad library as the game reaches it: the global `lib_ads`. Each call is recorded in the trace (`hook`
// with the hook name, `banner` with "show" or "hide") and then handed to the library installed, if any. The
// library installed lives for a run: start-up installs it, the composition root's reset drops it.
#pragma once

#include <memory>
#include <string>

namespace lib_ads {

class Library {
  public:
    virtual ~Library() = default;
    virtual void show_interstitial(const std::string& hook) = 0;
    virtual void show_banner() = 0;
    virtual void hide_banner() = 0;
};

// Start-up loads the ad library here; null leaves the calls recorded and doing nothing else.
void install(std::shared_ptr<Library> library);
// The library installed, null when none (tests and tools).
Library* library();

void show_interstitial(const std::string& hook);
void show_banner();
void hide_banner();

}  // namespace lib_ads
