// The item catalogue: the static data of the workshop. For each step that offers choices an
// ordered list of entries (category buttons of the selector bar and the items of the popup,
// mixed, order matters), and the art tables of bowls, doughs, table tops, cookies and cookie
// shadows. Made once, never changed. Every image file it names lies in the image folder
// `img_folder` ("img/"), given here without the folder.
//
// Numbering: positions in a step list, dough numbers, bowl numbers and cutter numbers all
// count from 1, as the steps use them; use the accessors below rather than indexing the
// vectors (entry n of a vector is element n - 1).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace items {

enum class EntryType { selector, menu };

// One row of a step list: a category ("selector") or an item of a category ("menu").
struct Entry {
    int id = 0;          // number within its step (categories) or within its category (items);
                         // the toy number 1 to 8 for the items of the category "toys"
    std::string name;    // selector: the category's name (step 9: the tablecloth colour)
    std::string parent;  // menu: `name` of its category
    int step = 0;        // the step number
    EntryType type = EntryType::menu;
    int menu = 0;                 // menu: its category's `id`
    std::string image_file_name;  // icon: 60 x 60 on the bar, 120 x 120 in the popup
    int image_width = 0, image_height = 0;
    std::string model_file_name;            // menu: the art it puts on the table (cutter, plate, icing,
    int model_width = 0, model_height = 0;  // sprinkle, candy or toy)
    std::optional<int> shape;               // step 6 categories: the cutter whose icings they offer;
                                            // items: offered only for that cutter
    std::string exception;                  // "cloth" for the colour categories of step 9, else empty
    bool toy = false;                       // step 8: a toy, stamped into the toys layer
    bool rotation_fixed = false;            // stamped upright, without the random turn
    double offset_x = 0, offset_y = 0;      // steps 3 and 6: where the art goes from the cookie

    bool is_selector() const { return type == EntryType::selector; }
    bool is_menu() const { return type == EntryType::menu; }
};

// One step's list. Position p (from 1) is entries[p - 1].
struct StepList {
    std::vector<Entry> entries;

    int size() const { return static_cast<int>(entries.size()); }
    const Entry& at(int position) const;  // throws std::out_of_range outside 1..size()
};

struct Point {
    double x = 0, y = 0;
};

// The parts of one dough bowl of step 1.
struct BowlAssets {
    std::string dish;  // the bowl itself; its bounds are the bowl's touch area
    int dish_w = 0, dish_h = 0;
    std::string front;  // the front rim drawn over the dough
    int front_w = 0, front_h = 0;
    double front_img_x = 0, front_img_y = 0, front_rotation = 0;
    std::string sign;  // the little label that swings when the bowl is chosen
    int sign_w = 0, sign_h = 0;
    double sign_x = 0, sign_y = 0, sign_rotation = 0;
    Point shadow_position;  // where "shadow_w.png" stands in the bowl group
};

struct Dough {
    std::string small_dough;  // the dough ball, 145 x 138
    std::string large_dough;  // the rolled sheet, 293 x 280, also the source of the cut piece
};

// The table top under the dough in steps 2 and 3.
struct BackgroundItem {
    std::string img;
    int width = 0, height = 0;
};

struct Cookie {
    std::string img;        // raw
    std::string img_baked;  // baked
    int image_width = 0, image_height = 0;
};

struct CookieShadow {
    std::string img;
    int image_width = 0, image_height = 0;
};

struct Catalogue {
    StepList step3, step5, step6, step7, step8, step9;
    std::vector<BowlAssets> bowl_assets;           // bowls 1 to 6
    std::vector<Dough> dough;                      // doughs 1 to 6
    std::vector<BackgroundItem> background_items;  // by dough, 1 to 6
    // "dough1" .. "dough6", each by cutter number (cutter m is element m - 1).
    std::map<std::string, std::vector<Cookie>> cookies;
    std::vector<CookieShadow> cookie_shadow;  // by cutter number (cutter m is element m - 1)

    // The list of step n (3, 5, 6, 7, 8 or 9), or nullptr for a step without choices.
    const StepList* step(int n) const;

    int cutter_count() const;             // the menu entries of step3; cutter m is step3.at(m + 4)
    const BowlAssets& bowl(int n) const;  // 1..6, throws std::out_of_range
    const Dough& dough_of(int d) const;   // 1..6
    const BackgroundItem& background_item(int d) const;  // 1..6
    const Cookie& cookie(int d, int model) const;        // cookies["dough" + d][model]
    const CookieShadow& shadow(int model) const;         // cookie_shadow[model]
};

// The catalogue, made on first use.
const Catalogue& catalogue();

// What the popup hands to a step's selection handler.
struct ItemRecord {
    int index = 0;  // position of the chosen entry in the step's list, categories counted
    bool rotation_fixed = false;
    bool toy = false;
};

// The record of the entry at `position` of `list`.
ItemRecord record(const StepList& list, int position);

// The listed items of a category: the positions of the entries of type "menu" whose `parent`
// is `category` and whose `shape` is `model` or absent, in list order. With no model (no
// cutter chosen yet) only the items without a `shape` are listed.
std::vector<int> listed_items(const StepList& list, const std::string& category, std::optional<int> model);

// The positions of the categories of a list in order; with a model, only those whose `shape`
// is that model, at most four (the bar of step 6).
std::vector<int> selectors(const StepList& list);
std::vector<int> selectors_for_shape(const StepList& list, int model);

// Every image file the catalogue names (without the folder), each once, in table order.
std::vector<std::string> image_files(const Catalogue& catalogue);

// The fixed sizes of the dough art: the ball of step 2 and the rolled sheet of steps 2 and 3.
inline constexpr int small_dough_width = 145, small_dough_height = 138;
inline constexpr int large_dough_width = 293, large_dough_height = 280;

// One image file the catalogue names, with the content size the game draws it at. The cut masks
// ("mask_model" + cutter + ".png") are drawn at their own size, which covers the rolled sheet.
struct ImageFile {
    std::string file;
    int width = 0, height = 0;
};
std::vector<ImageFile> sized_image_files(const Catalogue& catalogue);

}  // namespace items
