/*
 * Checks when the game asks the player for a rating and what it remembers of the answer. The tests
 * call the dialog function as the title scene would, let time pass by suspending and resuming the
 * app, and answer the alert by its button number. Two stores work together: the session holds the
 * first-launch stamp, and the options file holds the choice and the date the waiting starts from.
 * In that file a choice of 1 means the player may be asked again and 2 ends the asking.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/database.hpp"
#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "app/startup.hpp"
#include "app/utils.hpp"
#include "platform/composer.hpp"
#include "platform/storage.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;

class RatePrompt : public testing::Test {
  protected:
    static harness::Options app() { return harness::app(); }
    // The title scene asks on each entry; from the second visit on it has been left once.
    bool return_to_title() {
        // The flag has to be set before the call, as it marks the title scene as entered again and
        // not for the first time.
        utils::set_show_rate_dialog(true);
        return utils::rateDialog();
    }
    // The time away moves the platform's clock as well, so epoch_seconds and the stored dates can
    // be compared exactly after it.
    void away(double seconds) {
        h.suspend();
        h.resume(seconds);
    }
    // Reads the file afresh on each call, so a test sees what is stored and not a copy in memory.
    // A file that does not load gives a null value.
    Json options() { return load_save::Load(database::kFile).value_or(Json()); }
    harness::Harness h{app()};
};

TEST_F(RatePrompt, TheFirstEntryCreatesTheFileAndShowsNothing) {
    EXPECT_FALSE(utils::rateDialog());
    Json o = options();
    EXPECT_EQ(o["rate_dialog_choice"], 1);
    EXPECT_EQ(o["rate_dialog_first_show_date"], platform::epoch_seconds());
    EXPECT_TRUE(h.events("alert").empty());
}

// The first return comes after 300 seconds, short of the limit of 600, and the second after 660.
TEST_F(RatePrompt, ShowsOnAReturnMoreThanTenMinutesAfterTheFirstLaunch) {
    utils::rateDialog();
    away(5 * 60);
    EXPECT_FALSE(return_to_title());
    away(6 * 60);
    EXPECT_TRUE(return_to_title());
    auto alerts = h.events("alert");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["title"], "Rate Tavrello");
    EXPECT_EQ(alerts[0]["message"], settings::text("rate_dialog_message"));
    EXPECT_EQ(alerts[0]["buttons"], Json({"Rate", "Remind me later"}));
    std::ifstream in(h.documents() / "session.dat");
    EXPECT_EQ(Json::parse(in)["first_day_rate"], 1);
}

// The second button keeps the choice at 1 and moves the date to now. The wait is then exactly
// 86400 seconds: one second less shows nothing, and the last second is enough.
TEST_F(RatePrompt, RemindMeLaterWaitsADay) {
    utils::rateDialog();
    away(11 * 60);
    ASSERT_TRUE(return_to_title());
    h.alert(2);
    EXPECT_EQ(options()["rate_dialog_choice"], 1);
    EXPECT_EQ(options()["rate_dialog_first_show_date"], platform::epoch_seconds());
    away(86399);
    EXPECT_FALSE(return_to_title());
    away(1);
    EXPECT_TRUE(return_to_title());
}

TEST_F(RatePrompt, RateOpensTheReviewPageAndNeverAsksAgain) {
    utils::rateDialog();
    away(11 * 60);
    ASSERT_TRUE(return_to_title());
    h.alert(1);
    auto opened = h.events("open_url");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], settings::text("ReviewURL"));
    EXPECT_EQ(options()["rate_dialog_choice"], 2);
    away(10 * 86400);
    EXPECT_FALSE(return_to_title());
}

TEST_F(RatePrompt, ClosingTheAlertStoresNothing) {
    utils::rateDialog();
    away(11 * 60);
    ASSERT_TRUE(return_to_title());
    // Counted just before the alert is closed, because the steps up to here write files of their
    // own.
    size_t writes = h.events("file_write").size();
    h.alert(0);
    EXPECT_EQ(h.events("file_write").size(), writes);
}

// The alert outlives the scene that raised it, so its answer must not depend on the title scene
// still being there.
TEST_F(RatePrompt, AnAnswerAfterTheTitleSceneWasLeftIsStillStored) {
    utils::rateDialog();
    away(11 * 60);
    ASSERT_TRUE(return_to_title());
    platform::composer::register_scene("elsewhere",
                                       [] { return std::make_shared<platform::composer::Scene>(); });
    platform::composer::gotoScene("elsewhere");
    h.alert(1);
    EXPECT_EQ(options()["rate_dialog_choice"], 2);
}

struct DamagedCase {
    std::string text;
    int64_t choice;  // what the record holds afterwards
};

class RatePromptWithDamagedFile : public RatePrompt, public testing::WithParamInterface<DamagedCase> {};

// A record that does not read whole is written anew, keeping a choice that still reads: a player who
// rated is never asked again because the date was cut off.
TEST_P(RatePromptWithDamagedFile, WritesANewRecordKeepingAReadableChoice) {
    ASSERT_TRUE(platform::storage::write(database::kFile, platform::Dir::Documents, GetParam().text));
    // The app is already running when the damaged file is put in place, so this call is what finds
    // and replaces it.
    utils::rateDialog();
    Json o = options();
    EXPECT_EQ(o["rate_dialog_choice"], GetParam().choice);
    EXPECT_EQ(o["rate_dialog_first_show_date"], platform::epoch_seconds());
    // Thirty days exceed both the ten minutes and the one-day wait, so from here on only the kept
    // choice decides whether the prompt appears.
    away(30 * 86400);
    EXPECT_EQ(return_to_title(), GetParam().choice == 1);
}

// A choice of 2 survives whether the date is missing, cut off, text or a number far too large. A
// choice that is absent or not a number falls back to 1, which allows asking again.
INSTANTIATE_TEST_SUITE_P(
    Files, RatePromptWithDamagedFile,
    testing::Values(DamagedCase{"", 1}, DamagedCase{"rate_dialog_choice<=>1~", 1},
                    DamagedCase{"rate_dialog_choice<=>x~rate_dialog_first_show_date<=>y~", 1},
                    DamagedCase{"rate_dialog_first_show_date<=>12", 1},
                    DamagedCase{"rate_dialog_choice<=>2~", 2},
                    DamagedCase{"rate_dialog_choice<=>2~rate_dialog_fi", 2},
                    DamagedCase{"rate_dialog_choice<=>2~rate_dialog_first_show_date<=>1e300~", 2},
                    DamagedCase{"rate_dialog_choice<=>2~rate_dialog_first_show_date<=>soon~", 2}));

// A first-launch stamp that is no whole number of seconds counts as none: no overflow, no prompt.
TEST_F(RatePrompt, AFirstRunStampOutOfRangeCountsAsNow) {
    utils::rateDialog();
    // Taken at face value, -1e300 and 1.5 would lie far in the past and bring up the prompt at
    // once, and 1e300 does not fit an integer. As each stamp counts as now, nothing shows, though
    // the four rounds add up to 44 minutes.
    for (Json stamp : {Json(1e300), Json(-1e300), Json(1.5), Json("12")}) {
        utils::set_session_value("first_run", stamp);
        away(11 * 60);
        EXPECT_FALSE(return_to_title()) << stamp.dump();
    }
}

}  // namespace
