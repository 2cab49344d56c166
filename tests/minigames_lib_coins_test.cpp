// The coin wallet: its bounds, its file and the damaged files it meets, and its star particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/settings.hpp"
#include "minigames/lib_coins.hpp"
#include "platform/display.hpp"
#include "platform/particles.hpp"
#include "platform/storage.hpp"
#include "support/harness.hpp"

namespace {

using platform::Dir;
using platform::Json;

// The balance and the flight flag live in lib_coins itself and not in an object, so the fixture
// resets them before and after each test. The harness is a member and therefore exists before
// SetUp runs.
class Wallet : public testing::Test {
  protected:
    void SetUp() override {
        settings::install(settings::build({}, {}));
        lib_coins::reset();
    }
    void TearDown() override { lib_coins::reset(); }
    // Reads the stored record past the wallet, so the tests compare what was saved and not what
    // lib_coins remembers.
    std::optional<Json> file() const { return platform::storage::read_json("credits.dat", Dir::Documents); }
    void write(const std::string& text) const {
        // A failed assertion here leaves only this helper; the calling test records the failure
        // and goes on.
        ASSERT_TRUE(platform::storage::write("credits.dat", Dir::Documents, text));
    }
    harness::Harness h;
};

TEST_F(Wallet, AMissingFileStartsAtZeroAndIsWrittenAtOnce) {
    lib_coins::init({true});
    EXPECT_EQ(lib_coins::get_coins(), 0);
    EXPECT_EQ(file(), (Json{{"credits", 0}}));
    // The one write comes from init itself, as no coins have been given or taken yet.
    EXPECT_EQ(h.events("file_write").size(), 1u);
}

TEST_F(Wallet, GivingAndTakingStopAtTheirBoundsAndSaveEachTime) {
    write(R"({"credits": 999998})");
    // Counted after the test's own write, so the difference at the end holds only what the wallet
    // wrote.
    const size_t before = h.events("file_write").size();
    lib_coins::init({true});
    // 999998 + 5 would be 1000003 and is cut to 999999.
    EXPECT_EQ(lib_coins::give_coins(5), 999999);
    EXPECT_EQ(file(), (Json{{"credits", 999999}}));
    // Without an argument one coin is given. The balance is already at the top and does not
    // change, but the file is still written.
    EXPECT_EQ(lib_coins::give_coins(), 999999);
    EXPECT_EQ(lib_coins::set_coins(3), 3);
    // 3 - 5 stops at 0 instead of going negative.
    EXPECT_EQ(lib_coins::take_coins(5), 0);
    EXPECT_EQ(file(), (Json{{"credits", 0}}));
    EXPECT_EQ(lib_coins::give_coins(), 1);
    EXPECT_EQ(lib_coins::take_coins(), 0);
    EXPECT_EQ(lib_coins::get_coins(), 0);
    // Six changes, six writes: three gives, one set and two takes. Loading a sound file adds none.
    EXPECT_EQ(h.events("file_write").size() - before, 6u);
}

TEST_F(Wallet, SettingStoresWhateverItIsGiven) {
    lib_coins::init({true});
    // Unlike giving, setting does not apply the upper bound, so callers must pass a value they
    // mean to keep.
    EXPECT_EQ(lib_coins::set_coins(2000000), 2000000);
    EXPECT_EQ(file(), (Json{{"credits", 2000000}}));
    EXPECT_EQ(lib_coins::set_coins(), 0);
}

// One file content and the balance it must read as; the name becomes part of the test's name.
struct Damaged {
    const char* name;
    std::string text;
    int balance;
};

// GoogleTest finds this by its name and argument type and prints the case by name instead of
// dumping its bytes.
void PrintTo(const Damaged& d, std::ostream* os) {
    *os << d.name;
}

// Wallet already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DamagedWallet : public Wallet, public testing::WithParamInterface<Damaged> {};

// A damaged file reads as settled and stays as it is until the wallet's next change, which writes the
// record whole in its usual form.
TEST_P(DamagedWallet, ReadsAsSettledAndIsRewrittenWholeOnTheNextChange) {
    const Damaged& d = GetParam();
    write(d.text);
    // Taken after the damaged text is in place, so that any write by init would show.
    const size_t before = h.events("file_write").size();
    lib_coins::init({true});
    EXPECT_EQ(lib_coins::get_coins(), d.balance);
    EXPECT_EQ(platform::storage::read("credits.dat", Dir::Documents), d.text);
    EXPECT_EQ(h.events("file_write").size(), before);
    // The sum starts from the settled balance: 12.9 reads as 12 and becomes 14, while a balance
    // already at 999999 stays there.
    const int after = std::min(d.balance + 2, lib_coins::kMaxCoins);
    EXPECT_EQ(lib_coins::give_coins(2), after);
    // Equality covers the whole record, so the extra field of the Plain case must be gone after
    // the change.
    EXPECT_EQ(file(), (Json{{"credits", after}}));
}

// Text that does not parse, a value that is not an object, and a field that is missing or not a
// number all give 0. Numbers lose their fraction and are then held between 0 and 999999. 1e300
// does not fit an int, so it has to be bounded before it is converted. Binary passes its length
// because its text starts with a null byte, which would otherwise end the string at once.
INSTANTIATE_TEST_SUITE_P(Files, DamagedWallet,
                         testing::Values(Damaged{"Binary", std::string("\x00\xff\x13\x80", 4), 0},
                                         Damaged{"CutShort", R"({"credits": 4)", 0}, Damaged{"Empty", "", 0},
                                         Damaged{"AnArray", "[1, 2, 3]", 0}, Damaged{"ANumber", "17", 0},
                                         Damaged{"FieldMissing", R"({"coins": 5})", 0},
                                         Damaged{"AText", R"({"credits": "12"})", 0},
                                         Damaged{"ANull", R"({"credits": null})", 0},
                                         Damaged{"ABoolean", R"({"credits": true})", 0},
                                         Damaged{"AFraction", R"({"credits": 12.9})", 12},
                                         Damaged{"ANegativeFraction", R"({"credits": -0.5})", 0},
                                         Damaged{"Negative", R"({"credits": -40})", 0},
                                         Damaged{"AboveTheTop", R"({"credits": 1000005})", 999999},
                                         Damaged{"Huge", R"({"credits": 1e300})", 999999},
                                         Damaged{"Plain", R"({"credits": 250, "other": 1})", 250}),
                         [](const testing::TestParamInfo<Damaged>& info) {
                             // Becomes the last part of the test's name, so each case needs a
                             // different name made of letters and digits.
                             return std::string(info.param.name);
                         });

TEST(WalletTable, BalanceOfATable) {
    // The largest balance passes unchanged and one more is cut back to it, which fixes the bound
    // from both sides.
    EXPECT_EQ(lib_coins::balance_of(Json{{"credits", 999999}}), 999999);
    EXPECT_EQ(lib_coins::balance_of(Json{{"credits", 1000000}}), 999999);
    EXPECT_EQ(lib_coins::balance_of(Json{{"credits", 7.99}}), 7);
    EXPECT_EQ(lib_coins::balance_of(Json::array()), 0);
    EXPECT_EQ(lib_coins::balance_of(Json()), 0);
}

TEST_F(Wallet, InitClearsTheFlightFlag) {
    lib_coins::init({true});
    // Set by hand, with no coin on its way, to show that init alone clears the flag.
    lib_coins::set_coin_flying(true);
    EXPECT_TRUE(lib_coins::coin_flying());
    lib_coins::init({true});
    EXPECT_FALSE(lib_coins::coin_flying());
}

TEST(WalletStars, InitDefinesTheStarsAndDeletingDropsThem) {
    // This test runs without the Wallet fixture, so it makes its own harness and has to reset the
    // wallet itself at the end.
    harness::Harness h(harness::app());
    auto& particles = platform::particles();
    lib_coins::init();
    EXPECT_TRUE(particles.ParticleTypeExists("LC_P_Star"));
    EXPECT_TRUE(particles.ParticleTypeExists("LC_P_Star_take"));
    // Asserted and not just expected, because the next line dereferences the emitter.
    ASSERT_TRUE(particles.EmitterExists("LC_E_Stars"));
    EXPECT_TRUE(particles.GetEmitter("LC_E_Stars")->loop);
    ASSERT_TRUE(particles.EmitterExists("LC_E_Stars_take"));
    EXPECT_FALSE(particles.GetEmitter("LC_E_Stars_take")->loop);
    EXPECT_DOUBLE_EQ(particles.GetEmitter("LC_E_Stars_take")->rotation, 90);
    lib_coins::delete_particles();
    EXPECT_FALSE(particles.ParticleTypeExists("LC_P_Star"));
    EXPECT_FALSE(particles.ParticleTypeExists("LC_P_Star_take"));
    EXPECT_FALSE(particles.EmitterExists("LC_E_Stars"));
    EXPECT_FALSE(particles.EmitterExists("LC_E_Stars_take"));
    lib_coins::reset();
}

}  // namespace

namespace {

class CoinCounter : public Wallet {
  protected:
    lib_coins::CounterPtr make(bool effects) {
        // The wallet is loaded first, from a missing file, so each counter starts at 0 coins.
        lib_coins::init({true});
        return lib_coins::new_coins_display({100, 20, effects, effects}, platform::display::stage());
    }
};

TEST_F(CoinCounter, AnAnimatedCoinLandsAfterEightHundredMsAndACoinDuringItsFlightIsCreditedAtOnce) {
    auto counter = make(false);
    // The returned 1300 equals the 800 ms flight plus the 500 passed in.
    EXPECT_DOUBLE_EQ(counter->add_coins(1, {true, nullptr, 500, 160, 300}), 1300);
    EXPECT_TRUE(lib_coins::coin_flying());
    // Only one coin flies at a time. While the flag is set, a further amount skips the animation,
    // is credited at once and returns 0; the balance is then 2 with the first coin still in the
    // air.
    EXPECT_DOUBLE_EQ(counter->add_coins(2, {true, nullptr, 500, 160, 300}), 0);
    EXPECT_EQ(lib_coins::get_coins(), 2);
    // 780 ms lies just before the landing and 840 ms just after it, so the two checks enclose the
    // 800 ms.
    h.wait(780);
    EXPECT_EQ(lib_coins::get_coins(), 2);
    h.wait(60);
    EXPECT_EQ(lib_coins::get_coins(), 3);
    EXPECT_FALSE(lib_coins::coin_flying());
    EXPECT_EQ(file(), (Json{{"credits", 3}}));
    EXPECT_TRUE(counter->object->items.find("star") == counter->object->items.end());
}

TEST_F(CoinCounter, DestroyedMidFlightTheCoinIsNeverCredited) {
    auto counter = make(false);
    counter->add_coins(1, {true, nullptr, 500, 160, 300});
    h.wait(400);
    counter->object->destroy();
    // Well past the landing time, so a timer that had outlived the counter would have credited the
    // coin by now.
    h.wait(1000);
    EXPECT_EQ(lib_coins::get_coins(), 0);
    EXPECT_TRUE(lib_coins::coin_flying());  // until the next init
    auto next = lib_coins::new_coins_display({}, platform::display::stage());
    lib_coins::AddOptions flight;
    flight.animation = true;
    // The flag outlived the destroyed counter, so the new counter credits this coin at once
    // although it asked for an animation.
    EXPECT_DOUBLE_EQ(next->add_coins(1, flight), 0);
    EXPECT_EQ(lib_coins::get_coins(), 1);
}

TEST_F(CoinCounter, UpdateBouncesUnlessToldNot) {
    auto counter = make(false);
    counter->update(false);
    h.wait(50);
    EXPECT_DOUBLE_EQ(counter->object->xScale, 1);
    counter->update();
    h.wait(50);
    // Looked at in the middle of the bounce, which stretches the width only; 400 ms later it is
    // back at 1.
    EXPECT_GT(counter->object->xScale, 1);
    EXPECT_DOUBLE_EQ(counter->object->yScale, 1);
    h.wait(400);
    EXPECT_DOUBLE_EQ(counter->object->xScale, 1);
}

TEST_F(CoinCounter, TheIconKeepsItsPlaceAsTheNumberGrows) {
    auto counter = make(false);
    // Taken while the number has one digit, to compare with the place once it has six.
    const double x = counter->collect_x;
    EXPECT_DOUBLE_EQ(x, 100 + 13);
    EXPECT_DOUBLE_EQ(counter->collect_y, 20 + 21);
    lib_coins::set_coins(123456);
    // Setting coins changes the wallet only; the counter shows the new balance after an update.
    counter->update(false);
    EXPECT_DOUBLE_EQ(counter->collect_x, x);
    // The key must match the counter's spelling exactly, and the cast is unchecked, so the item
    // stored there has to be a text.
    auto text = std::static_pointer_cast<platform::Text>(counter->object->items["coin_ammount"]);
    EXPECT_EQ(text->text(), "123456");
}

}  // namespace
