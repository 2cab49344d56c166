/*
 * Checks how one table of settings is derived from a device and a set of overrides. The target
 * platform decides most values: the store link, whether ads are shown, and the switches that
 * follow from ads. Overrides take part in the derivation, so a changed target or host also changes
 * the values that depend on it, and an override of null leaves its key unset. Most tests look at
 * the built table directly; the last one installs it and reads it through the accessors that the
 * game uses.
 */
#include <gtest/gtest.h>

#include "app/settings.hpp"

namespace {

using platform::Json;

// Puts the overrides first, since most tests vary only those and take the default device.
Json table_for(settings::Overrides overrides, platform::Device device = {}) {
    return settings::build(device, overrides);
}

// Only the listed keys are compared, so a case names what its target changes and says nothing
// about the rest of the table.
struct TargetCase {
    settings::Overrides overrides;
    Json expected;  // keys and values; null means the key is unset
};

class SettingsPerTarget : public testing::TestWithParam<TargetCase> {};

TEST_P(SettingsPerTarget, DerivesTheTableOfTheChosenBuild) {
    Json t = table_for(GetParam().overrides);
    // A null asks for the key to be absent, which is stricter than holding a null value. For the
    // other keys a missing entry is read as null, so it shows up as a failed comparison instead of
    // an exception.
    for (auto& [key, value] : GetParam().expected.items()) {
        if (value.is_null())
            EXPECT_FALSE(t.contains(key)) << key;
        else
            EXPECT_EQ(t.value(key, Json()), value) << key;
    }
}

// Without overrides the build is for "play". Windows leaves showAds unset, and that alone makes
// the build free of ads, just as overriding showAds with null does. On itunes, turning ads off
// also switches on the parental gate, clears the offset of 50 and raises the wait before the
// rating prompt from 600 to 3600 seconds. In the last case a target that is no string still gives
// a build with ads, and an unset host leaves only the scheme in appURL.
INSTANTIATE_TEST_SUITE_P(
    Targets, SettingsPerTarget,
    testing::Values(TargetCase{{},
                               {{"targetPlatform", "play"},
                                {"showAds", true},
                                {"ads_free", false},
                                {"dff_interstitials", true},
                                {"ads_test_mode", false},
                                {"google_analytics", false},
                                {"google_firebase", true},
                                {"ads_provider_mode", "config"},
                                {"ads_offset", 0},
                                {"banners_disabled", true},
                                {"crosspromo_version", "v2"},
                                {"parental_gate", nullptr},
                                {"rate_after_first_run", 600},
                                {"network_mode", "https://"},
                                {"app_version", "1.24"}}},
                    TargetCase{{{"targetPlatform", "windows"}},
                               {{"showAds", nullptr},
                                {"ads_free", true},
                                {"ads_offset", 0},
                                {"google_analytics", false},
                                {"google_firebase", nullptr},
                                {"ads_provider_mode", nullptr},
                                {"gaId", ""},
                                {"dff_interstitials", false}}},
                    TargetCase{{{"targetPlatform", "itunes"}},
                               {{"showAds", true},
                                {"ads_offset", 50},
                                {"banners_disabled", false},
                                {"parental_gate", nullptr},
                                {"google_analytics", true},
                                {"rate_after_first_run", 600}}},
                    TargetCase{{{"targetPlatform", "itunes"}, {"showAds", false}},
                               {{"ads_free", true},
                                {"parental_gate", true},
                                {"rate_after_first_run", 3600},
                                {"ads_provider_mode", nullptr},
                                {"ads_offset", 0},
                                {"google_analytics", false}}},
                    TargetCase{{{"targetPlatform", "amazon"}},
                               {{"showAds", true},
                                {"ads_offset", 0},
                                {"banners_disabled", true},
                                {"crosspromo_version", nullptr},
                                {"google_analytics", true}}},
                    TargetCase{{{"debug", true}},
                               {{"ads_test_mode", true}, {"ads_black_bar", false}, {"simulateAds", false}}},
                    TargetCase{{{"app_version", "1.30"}}, {{"app_version", "1.30"}}},
                    TargetCase{{{"showAds", nullptr}}, {{"showAds", nullptr}, {"ads_free", true}}},
                    TargetCase{{{"network_mode", "http://"}, {"ads_offset", 12}},
                               {{"network_mode", "http://"}, {"ads_offset", 12}, {"targetPlatform", "play"}}},
                    TargetCase{{{"crosspromo_version", nullptr}}, {{"crosspromo_version", nullptr}}},
                    TargetCase{{{"targetPlatform", 5}, {"website_host", nullptr}},
                               {{"showAds", true}, {"appURL", "https://"}}}));

// The review link is compared with the store entry of the same table, so the rule holds whatever
// the addresses are. Windows has a separate review entry, while the other targets reuse their
// store link. Only the Android address is pinned as text.
TEST(Settings, ReviewLinkFollowsTheTarget) {
    Json play = table_for({});
    Json windows = table_for({{"targetPlatform", "windows"}});
    Json itunes = table_for({{"targetPlatform", "itunes"}});
    Json amazon = table_for({{"targetPlatform", "amazon"}});
    EXPECT_EQ(play["ReviewURL"], play["AndroidURL"]);
    EXPECT_EQ(windows["ReviewURL"], windows["WindowsReviewURL"]);
    EXPECT_EQ(itunes["ReviewURL"], itunes["IOSURL"]);
    EXPECT_EQ(amazon["ReviewURL"], amazon["AmazonURL"]);
    EXPECT_EQ(play["AndroidURL"], "https://play.google.com/store/apps/details?id=com.zorbil.tavrello");
}

// The itunes store has two editions, so the link must change with showAds, and the review link
// must follow it to the same edition.
TEST(Settings, AnAdFreeItunesBuildLinksTheAdFreeEdition) {
    Json with_ads = table_for({{"targetPlatform", "itunes"}});
    Json ad_free = table_for({{"targetPlatform", "itunes"}, {"showAds", false}});
    EXPECT_NE(with_ads["IOSURL"], ad_free["IOSURL"]);
    EXPECT_EQ(ad_free["ReviewURL"], ad_free["IOSURL"]);
}

TEST(Settings, NetworkModeIsPlainHttpOnlyOnAndroidApiLevel19) {
    // The levels on both sides of 19 show that the exception is for that one level and not for
    // everything below or above it.
    for (auto [level, scheme] : {std::pair{18, "https://"}, {19, "http://"}, {20, "https://"}}) {
        platform::Device d;
        d.api_level = level;
        EXPECT_EQ(table_for({}, d)["network_mode"], scheme) << level;
    }
    // The same level on another system must not trigger the exception, so the platform is checked
    // along with the number.
    platform::Device ios;
    ios.platform = "iPhone OS";
    ios.api_level = 19;
    EXPECT_EQ(table_for({}, ios)["network_mode"], "https://");
}

// The scheme is put in front of the host when an address is built, so a host that carried its own
// would end up with two.
TEST(Settings, DeploymentHostsHaveNoSchemeAndTheWebsiteIsTheAppUrl) {
    Json t = table_for({});
    for (const char* key :
         {"ads_settings_host", "house_ads_host", "games_host", "consent_host", "website_host"}) {
        // Must stop the test here, because get<std::string> throws on a value that is not a
        // string.
        ASSERT_TRUE(t[key].is_string()) << key;
        EXPECT_EQ(t[key].get<std::string>().find("://"), std::string::npos) << key;
    }
    EXPECT_EQ(t["appURL"], "https://" + t["website_host"].get<std::string>());
    // The port is part of the host and is carried over unchanged.
    Json moved = table_for({{"website_host", "127.0.0.1:8080"}});
    EXPECT_EQ(moved["appURL"], "https://127.0.0.1:8080");
}

// The expected text takes its links from the same table, so the test fixes the wording, the order
// and the blank lines, with no line end after the last link.
TEST(Settings, ShareMessageListsTheThreeStoreLinks) {
    Json t = table_for({});
    std::string expected = "iPad and iPhone game download URL:\n" + t["IOSURL"].get<std::string>() +
                           "\n\nAndroid game download URL:\n" + t["AndroidURL"].get<std::string>() +
                           "\n\nAmazon Kindle Fire game download URL:\n" + t["AmazonURL"].get<std::string>();
    EXPECT_EQ(t["email_message"], expected);
    EXPECT_EQ(t["session_data_file"], "session.dat");
}

TEST(Settings, ReadersApplyTheirOwnDefaultForUnsetKeys) {
    settings::install(table_for({}));
    EXPECT_EQ(settings::number("design_game_width", 360), 360);
    // A stored 0 is a value like any other, so the default of 50 must not replace it; the line
    // above shows the default used for a key that is unset.
    EXPECT_EQ(settings::number("ads_offset", 50), 0);
    EXPECT_FALSE(settings::is_true("parental_gate"));
    EXPECT_TRUE(settings::is_true("showAds"));
    EXPECT_EQ(settings::text("crosspromo_version"), "v2");
}

}  // namespace
