/*
 * Puts the image folder before a file name and makes the sized image from it.
 */
#include "step_helpers/step_common.hpp"

#include "app/settings.hpp"

namespace step_common {

platform::ImagePtr image(const platform::GroupPtr& parent, const std::string& file, double w, double h) {
    return platform::display::newImageRect(parent, settings::img_folder + file, w, h);
}

}  // namespace step_common
