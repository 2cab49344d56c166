/*
 * Turns entries of the item catalogue into display images for icings and stamped decorations, and
 * registers the table-top background under the "fillings" key of the step tables. Both image
 * makers take file and size from the entry through one shared helper. A decoration also gets tags
 * stored on the image itself, which addon_tags reads back later, so no list of decorations is kept
 * here.
 */
#include "step_helpers/fillings.hpp"

#include "app/settings.hpp"
#include "app/utils.hpp"
#include "workshop/items.hpp"

namespace fillings {

namespace {

using platform::ImagePtr;

ImagePtr model_image(const items::Entry& entry, const platform::GroupPtr& parent) {
    return platform::display::newImageRect(parent, settings::img_folder + entry.model_file_name,
                                           entry.model_width, entry.model_height);
}

}  // namespace

ImagePtr generate_topping(int n, const platform::GroupPtr& parent) {
    return model_image(items::catalogue().step6.at(n), parent);
}

std::pair<double, double> topping_offset(int n) {
    const items::Entry& e = items::catalogue().step6.at(n);
    return {e.offset_x, e.offset_y};
}

ImagePtr generate_addon(int n, int step, const platform::GroupPtr& parent) {
    const items::Entry& e = items::catalogue().step(step)->at(n);
    ImagePtr image = model_image(e, parent);
    // The list position `n` is kept beside the entry's own id because the two can differ.
    image->userData<AddonTags>() = {e.parent, e.id, n};
    return image;
}

AddonTags* addon_tags(platform::DisplayObject* decoration) {
    return decoration->findUserData<AddonTags>();
}

platform::ObjectPtr background_helper(game::CookieState& cookie) {
    // Until a dough is chosen, dough 1 is used for both the size and the file,
    // "background2_1.png".
    int dough = cookie.dough.value_or(1);
    const items::BackgroundItem& art = items::catalogue().background_item(dough);
    ImagePtr image = platform::display::newImageRect(
        nullptr, settings::img_folder + "background2_" + std::to_string(dough) + ".png", art.width,
        art.height);
    image->x = platform::display::metrics().contentCenterX;
    image->y = utils::calcYBottom(0);
    return image;
}

void install() {
    game::set_step_builder("fillings", {[] {}, background_helper});
}

}  // namespace fillings
