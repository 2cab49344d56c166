/*
 * Checks how the selector bar of a step and its pop-up of items offer choices and hand the chosen
 * one on. The fixture enters the workshop by Play and walks to a step, whose entry fills the bar;
 * a category then opens a pop-up of up to four items a page, and a chosen item or cloth colour
 * goes to a handler registered by the test. The tests open pop-ups by a tap or by calling
 * `open_item_menu()`, then read the icons and arrows from `w()->menu`, the state shared by the bar
 * and the pop-up.
 */
#include <gtest/gtest.h>

#include "app/startup.hpp"
#include "platform/composer.hpp"
#include "platform/internal/driver.hpp"
#include "support/harness.hpp"
#include "workshop/game.hpp"
#include "workshop/item_menu.hpp"
#include "workshop/items.hpp"

namespace {

using harness::app;

// The workshop entered by Play, moved on to a step with a selector bar.
class ItemMenu : public testing::Test {
  protected:
    void SetUp() override {
        h.wait(500);
        h.tap_image("menu/button_start.png");
        h.wait(500);
        ASSERT_EQ(platform::composer::getSceneName(), "game");
    }

    void walk_to(int step) {
        while (w()->step < step) game::next_step();
        // The bar's icons start at a scale of 0.01, so they need time to grow before a test taps
        // one.
        h.wait(400);
    }

    std::shared_ptr<game::Workshop> w() { return game::workshop(); }

    // The image files of the icons on the current page.
    std::vector<std::string> page() {
        std::vector<std::string> out;
        // The cast is unchecked, so it holds only while each entry of `item_icons` is an `Image`.
        for (auto& icon : w()->menu.item_icons) out.push_back(static_cast<platform::Image&>(*icon).source);
        return out;
    }

    harness::Harness h{app()};
};

// Both ends are included: `sprinkles(3, 5, 5)` gives the single name "img/sprinkle_menu3-5.png".
std::vector<std::string> sprinkles(int category, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i)
        out.push_back("img/sprinkle_menu" + std::to_string(category) + "-" + std::to_string(i) + ".png");
    return out;
}

struct PageCase {
    std::string name;
    std::string category;
    std::vector<std::string> turns;  // "next" or "back", tapped on the arrows
    std::vector<std::string> shown;
    // Whether each arrow is expected to be visible after the last turn.
    bool next_arrow, back_arrow;
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class Paging : public ItemMenu, public testing::WithParamInterface<PageCase> {};

// Step 7's categories hold 9 ("sprinkles"), 5 ("hearts") and 4 ("stars") items.
TEST_P(Paging, ShowsFourItemsAPageWithTheArrowsThatLeadOn) {
    const PageCase& c = GetParam();
    walk_to(7);
    item_menu::open_item_menu(c.category);
    for (auto& turn : c.turns) {
        h.tap_image(turn == "next" ? "menu_next_11.png" : "menu_back_11.png");
        // Lets one page change settle before the next arrow is tapped.
        h.wait(600);
    }
    EXPECT_EQ(page(), c.shown);
    EXPECT_EQ(w()->menu.page_next->isVisible, c.next_arrow);
    EXPECT_EQ(w()->menu.page_back->isVisible, c.back_arrow);
}

// Nine items fill pages 1-4, 5-8 and 9, so two turns reach a page with one item and no way on.
// Five items need a second page for the last one, while exactly four need no arrows at all.
INSTANTIATE_TEST_SUITE_P(
    Step7, Paging,
    testing::Values(PageCase{"FourItemsOnePageNoArrows", "stars", {}, sprinkles(4, 1, 4), false, false},
                    PageCase{"FiveItemsFirstPage", "hearts", {}, sprinkles(3, 1, 4), true, false},
                    PageCase{"FiveItemsSecondPage", "hearts", {"next"}, sprinkles(3, 5, 5), false, true},
                    PageCase{
                        "NineItemsThirdPage", "sprinkles", {"next", "next"}, sprinkles(1, 9, 9), false, true},
                    PageCase{"NineItemsBackToTheMiddle",
                             "sprinkles",
                             {"next", "next", "back"},
                             sprinkles(1, 5, 8),
                             true,
                             true}),
    [](const testing::TestParamInfo<PageCase>& info) { return info.param.name; });

TEST_F(ItemMenu, ReopeningStartsAtTheFirstPage) {
    walk_to(7);
    item_menu::open_item_menu("sprinkles");
    h.tap_image("menu_next_11.png");
    h.tap_image("menu_close_11.png");
    // No wait after the taps: closing takes effect at once, and the window's image is already gone
    // from the stage. The page reached before closing must not be remembered.
    EXPECT_FALSE(w()->menu.popup_open);
    EXPECT_FALSE(platform::driver::find_image("menu_bg.png"));
    item_menu::open_item_menu("sprinkles");
    EXPECT_EQ(page(), sprinkles(1, 1, 4));
}

TEST_F(ItemMenu, TappingACategoryOnTheBarOpensItsPopup) {
    walk_to(7);
    EXPECT_EQ(w()->menu.selector_buttons.size(), 4u);
    h.tap_image("img/sprinkle_menu3.png");
    EXPECT_TRUE(w()->menu.popup_open);
    EXPECT_EQ(page(), sprinkles(3, 1, 4));
}

// Leaves category 1 on its second page before switching. `page_start` is the number of the first
// item shown, so keeping 5 would give an empty page for category 4, which has four items.
TEST_F(ItemMenu, ASecondCategoryReplacesTheOpenPopup) {
    walk_to(7);
    h.tap_image("img/sprinkle_menu1.png");
    h.tap_image("menu_next_11.png");
    h.tap_image("img/sprinkle_menu4.png");
    EXPECT_EQ(page(), sprinkles(4, 1, 4));
    EXPECT_EQ(w()->menu.page_start, 1);
    auto windows =
        platform::display::find_all(platform::display::stage(), [](const platform::DisplayObject& o) {
            // The kind is tested first, because the cast on the next line is valid only for
            // images. Searching the whole stage would also find an old window left below the new
            // one.
            return o.kind == platform::DisplayObject::Kind::Image &&
                   static_cast<const platform::Image&>(o).source == "menu_bg.png";
        });
    EXPECT_EQ(windows.size(), 1u);
}

TEST_F(ItemMenu, AChosenItemClosesThePopupAndGoesToTheStepsHandler) {
    walk_to(8);
    std::vector<items::ItemRecord> chosen;
    // The handler is registered for "step8" and is called with the record of the tapped item. Here
    // the item is a toy offered in the candy category's pop-up.
    game::on_item_chosen("step8", [&](const items::ItemRecord& r) { chosen.push_back(r); });
    h.tap_image("img/candy_menu1.png");
    h.tap_image("img/toy_menu2.png");
    EXPECT_FALSE(w()->menu.popup_open);
    ASSERT_EQ(chosen.size(), 1u);
    const items::StepList& list = items::catalogue().step8;
    // The record's index leads back to the same entry of the step's list, so a handler can look up
    // the item's other data with it.
    EXPECT_EQ(list.at(chosen[0].index).image_file_name, "toy_menu2.png");
    EXPECT_TRUE(chosen[0].toy);
}

TEST_F(ItemMenu, StepSixOffersOnlyTheIcingsOfTheCookiesCutter) {
    walk_to(5);
    // Set before step 6 is entered, because the bar is filled on entry; a later change would not
    // be seen by this check.
    w()->cookie_state.model = 3;
    game::next_step();
    const items::StepList& list = items::catalogue().step6;
    auto expected = items::selectors_for_shape(list, 3);
    // An empty list would let the comparisons below pass without testing anything. The check on
    // `page()` further down guards its loop in the same way.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(w()->menu.selector_buttons.size(), expected.size());
    EXPECT_LE(expected.size(), 4u);
    for (auto& icon : w()->menu.selector_icons) {
        EXPECT_EQ(icon->width(), 60);
        EXPECT_EQ(icon->height(), 60);
    }
    item_menu::open_item_menu(list.at(expected[0]).name);
    ASSERT_FALSE(page().empty());
    // `rfind` with position 0 can match only at the start, so this asks whether the name begins
    // with the prefix for cutter 3.
    for (auto& file : page()) EXPECT_EQ(file.rfind("img/icing_menu3-", 0), 0u) << file;
}

TEST_F(ItemMenu, AClothColourSetsTheTableclothWithoutAPopup) {
    walk_to(9);
    std::vector<std::string> colours;
    game::on_set_tablecloth([&](const std::string& c) { colours.push_back(c); });
    h.tap_image("img/cloth_menu2.png");
    // Comparing the whole list also shows that one tap calls the handler once.
    EXPECT_EQ(colours, std::vector<std::string>{"pink"});
    EXPECT_FALSE(w()->menu.popup_open);
}

TEST_F(ItemMenu, IconsPopInTogether) {
    // Steps on directly, since `walk_to()` waits 400 ms and the start of the animation would be
    // missed.
    game::next_step();
    game::next_step();
    ASSERT_EQ(w()->step, 3);
    for (auto& icon : w()->menu.selector_icons) EXPECT_DOUBLE_EQ(icon->xScale, 0.01);
    h.wait(170);
    // At 170 ms the icons have grown past full size, and by 470 ms they have settled at exactly 1.
    // Checking all of them at the same moments shows that they move together and not one after
    // another.
    for (auto& icon : w()->menu.selector_icons) EXPECT_GT(icon->xScale, 1);
    h.wait(300);
    for (auto& icon : w()->menu.selector_icons) EXPECT_DOUBLE_EQ(icon->xScale, 1);
}

TEST_F(ItemMenu, LeavingTheStepClearsTheBar) {
    walk_to(3);
    // A copy, because leaving the step empties the menu's own list and the removed buttons could
    // not be examined otherwise.
    auto buttons = w()->menu.selector_buttons;
    ASSERT_EQ(buttons.size(), 4u);
    game::next_step();
    for (auto& b : buttons) EXPECT_TRUE(b->removed());
    EXPECT_TRUE(w()->menu.selector_buttons.empty());
    EXPECT_FALSE(w()->layers.topmenu_group->isVisible);
}

TEST_F(ItemMenu, ClosingWithNoPopupOpenIsHarmless) {
    walk_to(5);
    item_menu::destroy_menu();
    EXPECT_FALSE(w()->menu.popup_open);
    // An unknown category is not an error: the pop-up has no items, and neither arrow is shown.
    item_menu::open_item_menu("no such category");
    EXPECT_TRUE(page().empty());
    EXPECT_FALSE(w()->menu.page_next->isVisible);
    EXPECT_FALSE(w()->menu.page_back->isVisible);
}

}  // namespace
