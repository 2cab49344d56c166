/*
 * Builds the catalogue of everything the player can pick, with art file names and sizes, and
 * answers lookups on it. catalogue() assembles it once from the make_ functions; the menu then
 * asks for selectors and listed items, and the image functions walk the same data to list the art
 * files. Each step list holds its categories first and then any items, and an entry is identified
 * by its 1-based position there, so inserting or reordering entries changes what a stored position
 * means. The cutter table drives steps 3 and 6 as well as the cookie and shadow sizes.
 */
#include "workshop/items.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace items {
namespace {

// ---- The art tables' sizes -----------------------------------------------------------------

constexpr int kDoughs = 6;
constexpr int kIcon = 60;        // category icons on the bar
constexpr int kItemIcon = 120;   // item icons in the popup
constexpr int kCutterWall = 10;  // the cutter's rim: the cookie is the cutter less its rim on each side

// One cutter: its category and its size (the outer size of the cutter art).
struct CutterSpec {
    const char* category;
    int w, h;
};

// The four cutter categories in bar order, and the cutters in catalogue order: the cutter at
// list position p has the number p - 4.
const char* const kCutterCategories[] = {"circle", "butterfly", "car", "star"};
// Cutters of one category must stay adjacent and in the order of kCutterCategories, because
// make_step3 numbers a category each time the name changes. The order also fixes the cutter
// numbers: the first butterfly is the fifth row, so it has position 9 and number 5, and its icing,
// cookie and shadow files carry that 5.
const CutterSpec kCutters[] = {
    {"circle", 277, 278},    {"circle", 267, 267},    {"circle", 269, 269},    {"circle", 275, 231},
    {"butterfly", 225, 274}, {"butterfly", 266, 216}, {"butterfly", 239, 279}, {"butterfly", 262, 246},
    {"car", 281, 191},       {"car", 284, 201},       {"car", 279, 207},       {"car", 268, 215},
    {"star", 277, 265},      {"star", 270, 270},      {"star", 262, 262},      {"star", 272, 262},
};
constexpr int kCutterCount = static_cast<int>(sizeof kCutters / sizeof kCutters[0]);

std::string num(int n) {
    return std::to_string(n);
}

// A category is found by its name: the items under it repeat that name as their parent. It gets no
// model file, so just its icon enters the image list.
Entry selector(int step, int id, const std::string& name, const std::string& icon) {
    Entry e;
    e.id = id;
    e.name = name;
    e.step = step;
    e.type = EntryType::selector;
    e.image_file_name = icon;
    e.image_width = kIcon;
    e.image_height = kIcon;
    return e;
}

// `menu` is the number of the category and `id` the item's number within it, while `parent` is
// what listed_items compares. `parent` must therefore match a selector's name exactly, or the item
// appears in no popup.
Entry item(int step, int menu, int id, const std::string& parent, const std::string& icon,
           const std::string& model, int model_w, int model_h) {
    Entry e;
    e.id = id;
    e.parent = parent;
    e.step = step;
    e.type = EntryType::menu;
    e.menu = menu;
    e.image_file_name = icon;
    e.image_width = kItemIcon;
    e.image_height = kItemIcon;
    e.model_file_name = model;
    e.model_width = model_w;
    e.model_height = model_h;
    return e;
}

// ---- Step 3: the cutters -------------------------------------------------------------------

StepList make_step3() {
    StepList l;
    for (int c = 1; c <= 4; ++c)
        l.entries.push_back(selector(3, c, kCutterCategories[c - 1], "model_menu" + num(c) + ".png"));
    int c = 0, i = 0;
    std::string category;
    for (const CutterSpec& s : kCutters) {
        // A new category name advances c and restarts i. The empty starting name makes the first
        // cutter open category 1. The sixth row, the second butterfly, gets c = 2 and i = 2, hence
        // "model2-2.png" at 266 by 216.
        if (s.category != category) category = s.category, ++c, i = 0;
        ++i;
        const std::string tag = num(c) + "-" + num(i);
        l.entries.push_back(
            item(3, c, i, category, "model_menu" + tag + ".png", "model" + tag + ".png", s.w, s.h));
    }
    return l;
}

// ---- Step 5: plates ------------------------------------------------------------------------

StepList make_step5() {
    // The two categories take positions 1 and 2, the round plates 3 to 8 and the trays 9 to 13.
    // The default plate is referred to by position 6, so nothing may be added ahead of it without
    // changing that number.
    StepList l;
    l.entries.push_back(selector(5, 1, "plates", "plate_menu1.png"));
    l.entries.push_back(selector(5, 2, "trays", "plate_menu2.png"));
    // Six round plates (position 6, the default plate, is the fourth) and five trays.
    for (int i = 1; i <= 6; ++i)
        l.entries.push_back(
            item(5, 1, i, "plates", "plate_menu1-" + num(i) + ".png", "plate1-" + num(i) + ".png", 310, 300));
    for (int i = 1; i <= 5; ++i)
        l.entries.push_back(
            item(5, 2, i, "trays", "plate_menu2-" + num(i) + ".png", "plate2-" + num(i) + ".png", 312, 296));
    return l;
}

// ---- Step 6: icings, two categories for every cutter ---------------------------------------

constexpr int kGlazes = 6;    // plain glazes of six colours
constexpr int kPatterns = 3;  // glazes with a drizzle, dots or stripes

StepList make_step6() {
    StepList l;
    int id = 0;
    // Each cutter gets two categories, so the ids run from 1 to 32 and cutter m owns 2m - 1 and
    // 2m. The items' menu numbers below are computed from the same rule.
    for (int m = 1; m <= kCutterCount; ++m) {
        Entry glaze = selector(6, ++id, "glaze" + num(m), "icing_menu1.png");
        // The shape is what selectors_for_shape looks for, so that the bar shows two of these 32
        // categories, the ones of the chosen cutter.
        glaze.shape = m;
        Entry pattern = selector(6, ++id, "pattern" + num(m), "icing_menu2.png");
        pattern.shape = m;
        l.entries.push_back(glaze);
        l.entries.push_back(pattern);
    }
    // An icing covers the cookie less a margin all round, in the cookie's outline.
    for (int m = 1; m <= kCutterCount; ++m) {
        const CutterSpec& s = kCutters[m - 1];
        // The rim comes off both sides first, then a margin of 12 on each side. The first circle,
        // 277 by 278, gives a cookie of 257 by 258 and an icing of 233 by 234.
        const int iw = s.w - 2 * kCutterWall - 24, ih = s.h - 2 * kCutterWall - 24;
        const int glaze_menu = 2 * m - 1, pattern_menu = 2 * m;
        for (int k = 1; k <= kGlazes + kPatterns; ++k) {
            const bool plain = k <= kGlazes;
            const std::string tag = num(m) + "-" + num(k);
            // The file tag counts k straight through from 1 to 9, but the id restarts for the
            // patterns. Cutter 2 with k = 7 becomes item 1 of "pattern2" in menu 4, with the file
            // "icing2-7.png".
            Entry e = item(6, plain ? glaze_menu : pattern_menu, plain ? k : k - kGlazes,
                           (plain ? "glaze" : "pattern") + num(m), "icing_menu" + tag + ".png",
                           "icing" + tag + ".png", iw, ih);
            e.shape = m;
            l.entries.push_back(e);
        }
    }
    return l;
}

// ---- Step 7: sprinkles ---------------------------------------------------------------------

StepList make_step7() {
    StepList l;
    struct Group {
        const char* name;
        int count, w, h;
        bool fixed;
    };
    // Rod sprinkles (nine colours, three pages), sugar pearls, hearts and stars.
    const Group groups[] = {{"sprinkles", 9, 56, 56, false},
                            {"pearls", 6, 52, 52, false},
                            {"hearts", 5, 40, 38, false},
                            {"stars", 4, 42, 42, false}};
    int c = 0;
    for (const Group& g : groups) {
        ++c;
        l.entries.push_back(selector(7, c, g.name, "sprinkle_menu" + num(c) + ".png"));
    }
    // The counter restarts so that the second pass gives each group the same number its category
    // got in the first. Two passes are needed to keep the categories ahead of the items: they take
    // positions 1 to 4, and the 24 items follow from 5 to 28.
    c = 0;
    for (const Group& g : groups) {
        ++c;
        for (int i = 1; i <= g.count; ++i) {
            const std::string tag = num(c) + "-" + num(i);
            Entry e =
                item(7, c, i, g.name, "sprinkle_menu" + tag + ".png", "sprinkle" + tag + ".png", g.w, g.h);
            // record() copies this flag into the ItemRecord, which is how it reaches the step's
            // item handler.
            e.rotation_fixed = g.fixed;
            l.entries.push_back(e);
        }
    }
    return l;
}

// ---- Step 8: candies and toys --------------------------------------------------------------

StepList make_step8() {
    StepList l;
    l.entries.push_back(selector(8, 1, "toys", "candy_menu1.png"));
    l.entries.push_back(selector(8, 2, "candies", "candy_menu2.png"));
    l.entries.push_back(selector(8, 3, "fruits", "candy_menu3.png"));
    l.entries.push_back(selector(8, 4, "chocolates", "candy_menu4.png"));
    // The eight toys, by toy number: the still toy that waits on the table for step 10. Their
    // sizes match the moving copies of step 10 (ladybug frame, xylophone with its stick, ...).
    struct Toy {
        int w, h;
        bool fixed;
    };
    const Toy toys[8] = {{48, 42, false}, {113, 51, false}, {64, 64, false}, {90, 90, true},
                         {49, 89, false}, {84, 74, false},  {36, 94, false}, {30, 148, false}};
    // The four categories come first, so toy t stands at position t + 4. The toy flag goes into
    // the ItemRecord and tells the handler a toy from a sweet.
    for (int t = 1; t <= 8; ++t) {
        Entry e = item(8, 1, t, "toys", "toy_menu" + num(t) + ".png", "toy" + num(t) + ".png", toys[t - 1].w,
                       toys[t - 1].h);
        e.toy = true;
        e.rotation_fixed = toys[t - 1].fixed;
        l.entries.push_back(e);
    }
    struct Group {
        const char* name;
        int menu, count, w, h;
    };
    // Sweets (nine, three pages), fruit pieces and chocolates.
    const Group groups[] = {
        {"candies", 2, 9, 50, 50}, {"fruits", 3, 6, 52, 52}, {"chocolates", 4, 4, 48, 48}};
    // The menu number is written out in each group because the toys already hold 1. The positions
    // run on from the toys: candies 13 to 21, fruits 22 to 27, chocolates 28 to 31.
    for (const Group& g : groups)
        for (int i = 1; i <= g.count; ++i) {
            const std::string tag = num(g.menu) + "-" + num(i);
            l.entries.push_back(
                item(8, g.menu, i, g.name, "candy_menu" + tag + ".png", "candy" + tag + ".png", g.w, g.h));
        }
    return l;
}

// ---- Step 9: tablecloth colours ------------------------------------------------------------

StepList make_step9() {
    StepList l;
    const char* const colours[] = {"green", "pink", "blue", "yellow"};
    for (int i = 1; i <= 4; ++i) {
        Entry e = selector(9, i, colours[i - 1], "cloth_menu" + num(i) + ".png");
        // This step has categories and no items. The mark makes the bar pass the entry's name on
        // as the tablecloth colour instead of opening a popup, so the names must be colours the
        // tablecloth setter knows.
        e.exception = "cloth";
        l.entries.push_back(e);
    }
    return l;
}

// ---- Bowls, doughs, table tops, cookies and shadows ----------------------------------------

std::vector<BowlAssets> make_bowls() {
    std::vector<BowlAssets> v;
    for (int n = 1; n <= kDoughs; ++n) {
        BowlAssets b;
        b.dish = "bowl" + num(n) + "_dish.png";
        b.dish_w = 88;
        b.dish_h = 74;
        b.front = "bowl" + num(n) + "_front.png";
        b.front_w = 88;
        b.front_h = 46;
        b.front_img_x = 0;
        b.front_img_y = 24;  // the front's bottom on the dish's bottom
        b.front_rotation = 0;
        b.sign = "bowl" + num(n) + "_sign.png";
        b.sign_w = 30;
        b.sign_h = 40;
        // Position and tilt take their sign from the same odd-even test, so neighbouring bowls
        // mirror each other: bowl 1 gets -22 and -8, bowl 2 gets 22 and 8.
        b.sign_x = (n % 2 ? -22 : 22);
        b.sign_y = 8;  // the label's stick stands in the dough, behind the front
        b.sign_rotation = (n % 2 ? -8 : 8);
        b.shadow_position = {8, -6};
        v.push_back(b);
    }
    return v;
}

}  // namespace

// Positions start at 1. Zero, a negative number or anything past the end throws instead of reading
// outside the vector.
const Entry& StepList::at(int position) const {
    if (position < 1 || position > size())
        throw std::out_of_range("no entry at position " + std::to_string(position));
    return entries[static_cast<size_t>(position - 1)];
}

// Null means the step offers nothing to pick. The pointer refers into the catalogue itself and is
// valid as long as that object is.
const StepList* Catalogue::step(int n) const {
    switch (n) {
        case 3:
            return &step3;
        case 5:
            return &step5;
        case 6:
            return &step6;
        case 7:
            return &step7;
        case 8:
            return &step8;
        case 9:
            return &step9;
        default:
            return nullptr;
    }
}

// Counts the items of step 3 and leaves out its four categories, which gives 16, the same as
// kCutterCount.
int Catalogue::cutter_count() const {
    return static_cast<int>(std::count_if(step3.entries.begin(), step3.entries.end(),
                                          [](const Entry& e) { return e.is_menu(); }));
}

namespace {
// The 1-based lookup shared by the accessors below; `what` goes into the exception text to tell
// which table was asked.
template <class T>
const T& nth(const std::vector<T>& v, int n, const char* what) {
    if (n < 1 || n > static_cast<int>(v.size()))
        throw std::out_of_range(std::string("no ") + what + " " + std::to_string(n));
    return v[static_cast<size_t>(n - 1)];
}
}  // namespace

const BowlAssets& Catalogue::bowl(int n) const {
    return nth(bowl_assets, n, "bowl");
}
const Dough& Catalogue::dough_of(int d) const {
    return nth(dough, d, "dough");
}
const BackgroundItem& Catalogue::background_item(int d) const {
    return nth(background_items, d, "table top");
}
const CookieShadow& Catalogue::shadow(int model) const {
    return nth(cookie_shadow, model, "cookie shadow");
}
const Cookie& Catalogue::cookie(int d, int model) const {
    // find leaves the map unchanged for an unknown dough, so a bad number ends in an exception,
    // not in an empty list. The key must be spelled as catalogue() spells it.
    const auto it = cookies.find("dough" + std::to_string(d));
    if (it == cookies.end()) throw std::out_of_range("no dough " + std::to_string(d));
    return nth(it->second, model, "cookie");
}

const Catalogue& catalogue() {
    // The static is built on the first call and lives until the program ends, so references and
    // pointers into it may be kept. The language guarantees a single construction even if threads
    // make the first call together.
    static const Catalogue c = [] {
        Catalogue k;
        k.step3 = make_step3();
        k.step5 = make_step5();
        k.step6 = make_step6();
        k.step7 = make_step7();
        k.step8 = make_step8();
        k.step9 = make_step9();
        k.bowl_assets = make_bowls();
        for (int d = 1; d <= kDoughs; ++d) {
            k.dough.push_back({"dough" + num(d) + "_small.png", "dough" + num(d) + "_large.png"});
            k.background_items.push_back({"table_top" + num(d) + ".png", 360, 200});
            std::vector<Cookie>& list = k.cookies["dough" + num(d)];
            // Every dough gets a cookie for every cutter, in cutter order, because cookie() uses
            // the cutter number as the index into this list.
            for (int m = 1; m <= kCutterCount; ++m) {
                const CutterSpec& s = kCutters[m - 1];
                const std::string tag = num(d) + "-" + num(m);
                list.push_back({"cookie" + tag + ".png", "cookie" + tag + "_baked.png", s.w - 2 * kCutterWall,
                                s.h - 2 * kCutterWall});
            }
        }
        // The shadow is the cookie's outline, a little wider, blurred.
        for (int m = 1; m <= kCutterCount; ++m) {
            // The shadow takes the cutter's full size, which is 10 units more than the cookie on
            // each side.
            const CutterSpec& s = kCutters[m - 1];
            k.cookie_shadow.push_back({"cookie_shadow" + num(m) + ".png", s.w, s.h});
        }
        return k;
    }();
    return c;
}

// Copies the values out, so the record does not depend on the list or on the button that asked for
// it. A bad position throws from at().
ItemRecord record(const StepList& list, int position) {
    const Entry& e = list.at(position);
    return ItemRecord{position, e.rotation_fixed, e.toy};
}

std::vector<int> listed_items(const StepList& list, const std::string& category, std::optional<int> model) {
    std::vector<int> out;
    for (int p = 1; p <= list.size(); ++p) {
        const Entry& e = list.at(p);
        if (!e.is_menu() || e.parent != category) continue;
        // An entry without a shape suits any cutter. One with a shape needs an equal model, and an
        // unset model equals none. "glaze2" with model 2 yields positions 42 to 47; with any other
        // model it yields nothing.
        if (e.shape && e.shape != model) continue;
        out.push_back(p);
    }
    return out;
}

// Sets no limit on the number of results. The other steps have at most four categories, but step 6
// has 32 and needs the shape-filtered form to fit the bar.
std::vector<int> selectors(const StepList& list) {
    std::vector<int> out;
    for (int p = 1; p <= list.size(); ++p)
        if (list.at(p).is_selector()) out.push_back(p);
    return out;
}

std::vector<int> selectors_for_shape(const StepList& list, int model) {
    std::vector<int> out;
    // Stops at four matches, the number of places on the bar. For step 6 and model 5 the result is
    // positions 9 and 10.
    for (int p = 1; p <= list.size() && out.size() < 4; ++p) {
        const Entry& e = list.at(p);
        if (e.is_selector() && e.shape == model) out.push_back(p);
    }
    return out;
}

std::vector<ImageFile> sized_image_files(const Catalogue& c) {
    std::vector<ImageFile> out;
    std::set<std::string> seen;
    auto add = [&](const std::string& f, int w, int h) {
        // Empty names are the unset model files of categories. A name met again is dropped and
        // keeps its first size; "icing_menu1.png", shared by 16 categories, is listed once. The
        // set just tests for repeats, while `out` keeps the order of first sight.
        if (!f.empty() && seen.insert(f).second) out.push_back({f, w, h});
    };
    // The result of step() is dereferenced unchecked, so this list may name just the steps for
    // which it returns a list. A step that gains one has to be added here for its art to be
    // included.
    for (int s : {3, 5, 6, 7, 8, 9})
        for (const Entry& e : c.step(s)->entries) {
            add(e.image_file_name, e.image_width, e.image_height);
            add(e.model_file_name, e.model_width, e.model_height);
        }
    // The masks stand in no table of the catalogue, so their names are made here, one per cutter,
    // each at the size of the large dough.
    for (int n = 1; n <= c.cutter_count(); ++n)
        add("mask_model" + std::to_string(n) + ".png", large_dough_width, large_dough_height);
    for (const BowlAssets& b : c.bowl_assets) {
        add(b.dish, b.dish_w, b.dish_h);
        add(b.front, b.front_w, b.front_h);
        add(b.sign, b.sign_w, b.sign_h);
    }
    for (const Dough& d : c.dough) {
        add(d.small_dough, small_dough_width, small_dough_height);
        add(d.large_dough, large_dough_width, large_dough_height);
    }
    for (const BackgroundItem& b : c.background_items) add(b.img, b.width, b.height);
    for (const auto& [key, list] : c.cookies)
        for (const Cookie& k : list) {
            add(k.img, k.image_width, k.image_height);
            add(k.img_baked, k.image_width, k.image_height);
        }
    for (const CookieShadow& s : c.cookie_shadow) add(s.img, s.image_width, s.image_height);
    return out;
}

// Gives the names in the same order, and likewise without repeats, for callers that do not need
// the sizes.
std::vector<std::string> image_files(const Catalogue& c) {
    std::vector<std::string> out;
    for (const ImageFile& f : sized_image_files(c)) out.push_back(f.file);
    return out;
}

}  // namespace items
