// The cross-promotion icon strip (first version). Until the strip is built its operations do nothing;
// the title scene already reaches it through this interface.
#pragma once

#include <functional>
#include <string>

#include "platform/display.hpp"

namespace crosspromo {

inline const std::string lib_version = "v1";

struct InitParams {
    double size_x = 0, size_y = 0;
    platform::GroupPtr parent_group;
    double start_x = 0;
    // Receives the tapped game's position in the strip's list.
    std::function<void(const platform::Json&)> item_callback;
};

void init(const InitParams& params);
void openDownloadURL(const platform::Json& game);
// Safe without `init`.
void destroy();

}  // namespace crosspromo
