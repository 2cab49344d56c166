// Kept so existing includes compile; it will be removed once every caller names the header it needs.
#pragma once

#include "platform/native_alerts.hpp"
#include "platform/native_analytics.hpp"
#include "platform/native_components.hpp"
#include "platform/native_device.hpp"
