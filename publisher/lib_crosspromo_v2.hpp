// The cross-promotion banner (second version). Until the banner is built its operations do nothing; the
// title scene already reaches it through this interface.
#pragma once

#include <functional>
#include <string>

#include "platform/display.hpp"

namespace lib_crosspromo_v2 {

inline const std::string lib_version = "v2";

struct InitParams {
    double size_x = 0, size_y = 0;  // not read by this version
    platform::GroupPtr parent_group;
    double start_x = 0;  // not read by this version
    // Receives the tapped game's store address.
    std::function<void(const platform::Json&)> item_callback;
};

void init(const InitParams& params);
void openDownloadURL(const platform::Json& store_address);
// Safe without `init`.
void destroy();

}  // namespace lib_crosspromo_v2
