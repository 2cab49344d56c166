// The item catalogue: the rows and facts the steps rely on, and that every image it names is in
// the shared asset list at the size the game draws it, so the data and the art cannot drift apart.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "workshop/items.hpp"

namespace {

using items::Entry;
using items::EntryType;

const items::Catalogue& cat() {
    return items::catalogue();
}

// The result keeps the order of `positions`, so comparing it with a literal list checks the order
// too. Positions count from 1, and one outside the list makes at() throw.
std::vector<std::string> names(const items::StepList& l, const std::vector<int>& positions) {
    std::vector<std::string> out;
    for (int p : positions) out.push_back(l.at(p).name);
    return out;
}

// Pins the first 11 positions exactly: the four categories, the four circle cutters and the first
// three butterfly cutters. Later rows are only checked by rule in the other tests.
TEST(ItemCatalogue, CutterListStartsWithTheGivenRows) {
    struct Row {
        EntryType type;
        int id;
        const char* name;  // name of a category, parent of an item
        int menu;
        const char* icon;
        const char* model;
        int w, h;
    };
    // A category opens a popup and has no model of its own, hence the empty model name and the
    // size 0 by 0.
    const Row rows[] = {
        {EntryType::selector, 1, "circle", 0, "model_menu1.png", "", 0, 0},
        {EntryType::selector, 2, "butterfly", 0, "model_menu2.png", "", 0, 0},
        {EntryType::selector, 3, "car", 0, "model_menu3.png", "", 0, 0},
        {EntryType::selector, 4, "star", 0, "model_menu4.png", "", 0, 0},
        {EntryType::menu, 1, "circle", 1, "model_menu1-1.png", "model1-1.png", 277, 278},
        {EntryType::menu, 2, "circle", 1, "model_menu1-2.png", "model1-2.png", 267, 267},
        {EntryType::menu, 3, "circle", 1, "model_menu1-3.png", "model1-3.png", 269, 269},
        {EntryType::menu, 4, "circle", 1, "model_menu1-4.png", "model1-4.png", 275, 231},
        {EntryType::menu, 1, "butterfly", 2, "model_menu2-1.png", "model2-1.png", 225, 274},
        {EntryType::menu, 2, "butterfly", 2, "model_menu2-2.png", "model2-2.png", 266, 216},
        {EntryType::menu, 3, "butterfly", 2, "model_menu2-3.png", "model2-3.png", 239, 279},
    };
    // Positions start at 1 and the array at 0: position 5 is rows[4], the first circle cutter,
    // with a model of 277 by 278.
    for (int p = 1; p <= 11; ++p) {
        const Row& r = rows[p - 1];
        const Entry& e = cat().step3.at(p);
        SCOPED_TRACE("position " + std::to_string(p));
        EXPECT_EQ(e.type, r.type);
        EXPECT_EQ(e.id, r.id);
        EXPECT_EQ(e.step, 3);
        // A category keeps its name in `name`, an item keeps its category's name in `parent`, so
        // one column of the table serves both.
        EXPECT_EQ(e.is_selector() ? e.name : e.parent, r.name);
        EXPECT_EQ(e.image_file_name, r.icon);
        EXPECT_EQ(e.model_file_name, r.model);
        EXPECT_EQ(e.model_width, r.w);
        EXPECT_EQ(e.model_height, r.h);
        EXPECT_EQ(e.image_width, e.is_selector() ? 60 : 120);
        EXPECT_EQ(e.image_height, e.image_width);
        // The menu number is compared for items only; the 0 in the category rows is a filler.
        if (e.is_menu()) {
            EXPECT_EQ(e.menu, r.menu);
            EXPECT_FALSE(e.shape) << "a cutter is listed before any cutter is chosen";
        }
    }
}

// After the four categories come only cutters, at least 16, each numbered by its position - 4;
// every cookie table and mask is looked up by that number.
TEST(ItemCatalogue, CuttersFollowTheirCategoriesAndEveryCutterHasCookiesAndAShadow) {
    const items::StepList& l = cat().step3;
    EXPECT_EQ(names(l, items::selectors(l)),
              (std::vector<std::string>{"circle", "butterfly", "car", "star"}));
    const int n = cat().cutter_count();
    // An assertion, because the position arithmetic and the loops below all build on this count.
    ASSERT_GE(n, 16);
    EXPECT_EQ(l.size(), n + 4);
    std::map<std::string, int> per_category;
    // Cutter m stands at position m + 4: cutter 1 at position 5, cutter 5, the first butterfly, at
    // position 9.
    for (int m = 1; m <= n; ++m) {
        const Entry& e = l.at(m + 4);
        ASSERT_TRUE(e.is_menu()) << "position " << m + 4;
        ++per_category[e.parent];
        // The count was raised just before, so the first item of a category must have id 1.
        // Position 9 therefore starts again at 1 after circle's 4.
        EXPECT_EQ(e.id, per_category[e.parent]) << "items count from 1 within their category";
        EXPECT_EQ(e.offset_x, 0);
        EXPECT_EQ(e.offset_y, 0);
    }
    // Checked before the lookups below, because operator[] would add a missing category and hide
    // that it had no cutters.
    EXPECT_EQ(per_category.size(), 4u);
    EXPECT_EQ(per_category["circle"], 4);
    EXPECT_GE(per_category["butterfly"], 3);
    // No cutter number is passed as a filter, since a cutter entry carries no shape.
    EXPECT_EQ(items::listed_items(l, "circle", std::nullopt), (std::vector<int>{5, 6, 7, 8}));

    ASSERT_EQ(cat().cookies.size(), 6u);
    // The doughs are keyed dough1 to dough6, and each must have exactly one cookie per cutter.
    for (int d = 1; d <= 6; ++d) {
        EXPECT_EQ(cat().cookies.at("dough" + std::to_string(d)).size(), static_cast<size_t>(n));
        for (int m = 1; m <= n; ++m) {
            const items::Cookie& k = cat().cookie(d, m);
            EXPECT_NE(k.img, k.img_baked);
            // The cookie is the cut piece: inside its cutter and inside the rolled sheet.
            EXPECT_LT(k.image_width, l.at(m + 4).model_width);
            EXPECT_LT(k.image_height, l.at(m + 4).model_height);
            EXPECT_LE(k.image_width, items::large_dough_width);
            EXPECT_LE(k.image_height, items::large_dough_height);
        }
    }
    EXPECT_EQ(cat().cookie_shadow.size(), static_cast<size_t>(n));
    EXPECT_EQ(cat().bowl_assets.size(), 6u);
    EXPECT_EQ(cat().dough.size(), 6u);
    EXPECT_EQ(cat().background_items.size(), 6u);
    // Dough 7 is the first number past the six, and must throw rather than give some other cookie.
    EXPECT_THROW(cat().cookie(7, 1), std::out_of_range);
    // The last entry is at n + 4. With 16 cutters that is position 20, so 21 must throw.
    EXPECT_THROW(l.at(n + 5), std::out_of_range);
}

// Step 6 shows the icing categories of the cookie's cutter: every cutter has one to four, and each
// lists icings of that cutter only.
TEST(ItemCatalogue, EveryCutterHasItsOwnIcings) {
    const items::StepList& l = cat().step6;
    std::set<int> shapes;
    for (int m = 1; m <= cat().cutter_count(); ++m) {
        const std::vector<int> bar = items::selectors_for_shape(l, m);
        // Stops the test at a cutter without icings.
        ASSERT_GE(bar.size(), 1u) << "cutter " << m << " has no icings";
        EXPECT_LE(bar.size(), 4u);
        // Each category is asked twice: for its own cutter it must list icings, for the next one
        // none. The next is m % count + 1, so with 16 cutters 15 is paired with 16, and 16 wraps
        // round to 1.
        for (int p : bar) {
            const std::vector<int> icings = items::listed_items(l, l.at(p).name, m);
            EXPECT_FALSE(icings.empty()) << l.at(p).name;
            for (int q : icings) EXPECT_EQ(l.at(q).shape, m) << "position " << q;
            // Another cutter's cookie is offered none of them.
            EXPECT_TRUE(items::listed_items(l, l.at(p).name, m % cat().cutter_count() + 1).empty());
        }
    }
    // The loop above sees only what is found by a cutter number from 1 to the count. This one
    // walks the raw entries, so an entry with no shape or a number outside that range shows up as
    // well.
    for (const Entry& e : l.entries) {
        // Must be an assertion, as the next line dereferences the optional shape.
        ASSERT_TRUE(e.shape) << (e.is_selector() ? e.name : e.parent) << " has no cutter";
        shapes.insert(*e.shape);
    }
    EXPECT_EQ(static_cast<int>(shapes.size()), cat().cutter_count());
    // The set is ordered, so its last element is the largest cutter number used.
    EXPECT_EQ(*shapes.rbegin(), cat().cutter_count());
}

TEST(ItemCatalogue, TheDefaultPlateIsAtPositionSix) {
    const items::StepList& l = cat().step5;
    const Entry& e = l.at(6);
    EXPECT_TRUE(e.is_menu());
    EXPECT_FALSE(e.model_file_name.empty());
    EXPECT_GT(e.model_width, 0);
    int plates = 0;
    // A bool adds as 0 or 1, so this counts the items and skips the categories.
    for (const Entry& p : l.entries) plates += p.is_menu();
    EXPECT_GE(plates, 6);
}

TEST(ItemCatalogue, TheToysAreTheEightToysAndNothingElseIsOne) {
    const items::StepList& l = cat().step8;
    const std::vector<std::string> categories = names(l, items::selectors(l));
    ASSERT_NE(std::find(categories.begin(), categories.end(), "toys"), categories.end());
    ASSERT_GE(categories.size(), 2u) << "step 8 has candies besides the toys";
    std::vector<int> ids;
    for (int p : items::listed_items(l, "toys", std::nullopt)) {
        EXPECT_TRUE(l.at(p).toy);
        // The record made from a position must carry the toy flag too, not just the entry.
        EXPECT_EQ(items::record(l, p).toy, true);
        ids.push_back(l.at(p).id);
    }
    // Compares ids and order at once: eight toys, numbered 1 to 8 as listed.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Goes through the lists of all the other steps as well, so a toy flag on an entry outside the
    // toys category is caught wherever it stands.
    for (int s : {3, 5, 6, 7, 8, 9})
        for (const Entry& e : cat().step(s)->entries)
            if (e.toy) {
                EXPECT_EQ(e.parent, "toys");
            }
}

TEST(ItemCatalogue, TheTableclothsAreFourColourCategoriesWithoutItems) {
    const items::StepList& l = cat().step9;
    EXPECT_EQ(names(l, items::selectors(l)), (std::vector<std::string>{"green", "pink", "blue", "yellow"}));
    for (const Entry& e : l.entries) {
        EXPECT_TRUE(e.is_selector());
        EXPECT_EQ(e.exception, "cloth");
    }
    // No other step may use `exception`, because the test below lets a category that has one open
    // an empty popup.
    for (int s : {3, 5, 6, 7, 8})
        for (const Entry& e : cat().step(s)->entries) EXPECT_TRUE(e.exception.empty());
}

// Every item belongs to a category of its own step (by `parent` and `menu`), so each popup lists
// what its category names; some categories fill two or three pages of four.
TEST(ItemCatalogue, ItemsBelongToACategoryOfTheirStepAndSomeNeedSeveralPages) {
    std::set<int> pages;
    for (int s : {3, 5, 6, 7, 8, 9}) {
        const items::StepList& l = *cat().step(s);
        // Made anew for each step, so two steps may use the same category name but one step may
        // not.
        std::map<std::string, int> ids;  // category name -> id
        for (const Entry& e : l.entries) {
            EXPECT_EQ(e.step, s);
            if (e.is_selector()) {
                EXPECT_TRUE(ids.emplace(e.name, e.id).second) << "two categories named " << e.name;
                // The map has just grown by this category, so its size is the category's rank: the
                // third one listed must have id 3.
                EXPECT_EQ(e.id, static_cast<int>(ids.size())) << e.name;
            }
        }
        // A second pass, so the check does not depend on a category being listed before its items.
        for (const Entry& e : l.entries) {
            if (!e.is_menu()) continue;
            // Must stop here on an unknown parent, as ids[e.parent] below would add it with id 0.
            ASSERT_TRUE(ids.count(e.parent)) << "step " << s << ": no category " << e.parent;
            EXPECT_EQ(e.menu, ids[e.parent]) << e.parent;
            EXPECT_EQ(e.image_width, 120);
            EXPECT_FALSE(e.model_file_name.empty()) << e.parent << " " << e.id;
        }
        for (int p : items::selectors(l)) {
            const Entry& c = l.at(p);
            // Passing the category's own shape counts only the icings of its cutter in step 6.
            const int count = static_cast<int>(items::listed_items(l, c.name, c.shape).size());
            if (c.exception.empty()) {
                EXPECT_GT(count, 0) << c.name << " opens an empty popup";
            }
            // Rounds up to whole pages of four: 4 items give 1, 5 give 2 and 9 give 3.
            pages.insert((count + 3) / 4);
        }
    }
    EXPECT_TRUE(pages.count(2));
    EXPECT_TRUE(pages.count(3));
}

// The generator draws what the shared asset list names; the catalogue's files must all be there,
// in the image folder, at the size the game draws them.
TEST(ItemCatalogue, EveryImageItNamesIsInTheSharedAssetListAtItsSize) {
    std::ifstream in(std::string(TAVRELLO_SOURCE_DIR) + "/assets/asset_list.json");
    ASSERT_TRUE(in);
    const nlohmann::json list = nlohmann::json::parse(in);
    std::map<std::string, std::pair<int, int>> listed;
    for (const auto& i : list.at("images")) listed[i.at("file")] = {i.at("size").at(0), i.at("size").at(1)};
    const std::vector<items::ImageFile> files = items::sized_image_files(cat());
    // Without a lower bound, an empty or much shortened list would pass the loop below.
    ASSERT_GT(files.size(), 400u);
    for (const items::ImageFile& f : files) {
        // The catalogue names files without their folder, while the asset list includes it.
        const auto it = listed.find("img/" + f.file);
        // Has to stop the test, because the next line reads through the iterator.
        ASSERT_NE(it, listed.end()) << f.file << " is not in the asset list";
        EXPECT_EQ(it->second, std::make_pair(f.width, f.height)) << f.file;
    }
    // A file that only image_files() reports would never reach the loop; the equal counts expose
    // it.
    EXPECT_EQ(items::image_files(cat()).size(), files.size());
}

}  // namespace
