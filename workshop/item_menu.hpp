// The selector bar of categories at the top of the workshop and the item popup with its pages of four.
// Both live in the top-menu layer of the current visit; the step machine fills the bar when it builds a
// step and clears it when it leaves one.
#pragma once

#include <optional>
#include <string>

#include "workshop/items.hpp"

namespace item_menu {

// The bar and its arrows, made hidden when the scene is created.
void create_bar();
// Fills and shows the bar for the current step; the shape-filtered form takes only the categories of the
// cookie's cutter, at most four.
void show_selectors(bool shape_filtered);
// Removes every category button and icon; hiding also hides the top-menu layer.
void clear_selectors();
void hide_selectors();

void selector_touch(const std::string& category);
void open_item_menu(const std::string& category);
// `direction` "back" or "next" turns the page; none shows the current page.
void show_item_page(const std::string& category, int count, const std::optional<std::string>& direction = {});
// Closes the popup; safe when none is open.
void destroy_menu();
void choose_item(const items::ItemRecord& record);

}  // namespace item_menu
