// The drawings of every named image, by file name.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/asset_list.hpp"

namespace images {

// Draws the image into a context already scaled to content units; w and h are the content size.
using Draw = std::function<void(cairo_t* cr, double w, double h)>;

// Every fixed image of the game, keyed by its file name relative to the resource root.
const std::map<std::string, Draw>& recipes();

// Adds the drawing of every image the item catalogue names (keyed "img/" + file name). Some of
// them are put together from the toy art already in the table.
void add_catalogue(std::map<std::string, Draw>& table);

// The asset-list entries of every image the catalogue names, as they must stand in the list: the
// catalogue's size, and for the cut masks their outline window.
std::vector<assets::ImageEntry> catalogue_images();

// How far cutter `cutter`'s outline is moved up or down on its cut mask, in content units.
double mask_offset_y(int cutter);

// The cross-promotion pictures of one invented game: the wide banner and the tall icon card.
void draw_game_banner(cairo_t* cr, double w, double h, const assets::Game& game);
void draw_game_card(cairo_t* cr, double w, double h, const assets::Game& game);

}  // namespace images
