// The Windows bridge: on "windows" the publisher's bridge object does not exist, and this one takes its
// place. It turns AdMob banner and interstitial commands into app-wide events for the Windows host. It
// offers no `Admob`, `Chartboost` or `Fyber` entry, so the adapters that install it do nothing through it.
// Made by the ad library for a run.
#pragma once

#include "platform/native_components.hpp"

namespace lib_zorbil_win {

// A new bridge offering `loadAdmob`, `loadAdmobInterstitial`, `loadChartboost` and `remove_banner`.
platform::native::ComponentHandle make();

}  // namespace lib_zorbil_win
