// The storage-permission check on each kind of device, its request and the answer's event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame.hpp"
#include "app/lib_permissions.hpp"
#include "app/settings.hpp"
#include "platform/native_alerts.hpp"
#include "support/harness.hpp"

namespace {

using platform::Json;
namespace native = platform::native;

// One device with what it was granted beforehand, and which of the two outcomes the check must
// have on it.
struct Case {
    const char* what;
    const char* platform;
    const char* environment;
    int api_level;
    const char* granted;  // granted before the check; empty for none
    bool allowed;         // true at once; otherwise a request and nothing returned
};

class CheckStorage : public testing::TestWithParam<Case> {};

harness::Options device(const Case& c) {
    harness::Options o;
    o.device.platform = c.platform;
    o.device.environment = c.environment;
    o.device.api_level = c.api_level;
    return o;
}

// Counts only the events whose call is "request", because the same event kind can carry other
// calls.
int requests(const harness::Harness& h) {
    int n = 0;
    for (const Json& e : h.events("permission")) n += e["call"] == "request";
    return n;
}

// Each case first brings the device into its state, then checks once. An allowed device must
// answer true and ask for nothing. On the others the check must return no value and send exactly
// one request, and a second check after the grant must then answer true.
TEST_P(CheckStorage, TrueOrARequest) {
    const Case& c = GetParam();
    harness::Harness h(device(c));
    frame::reset();
    settings::install(settings::build({}, {{"debug", true}}));
    if (*c.granted) {
        // The earlier grant goes through the same native request that the game uses, with no
        // listener for the answer. The wait gives that answer time to arrive before the check
        // under test.
        native::request_permission({c.granted, "Normal", "", "", "", ""}, nullptr);
        h.wait(50);
    }
    // Counted after the preparation, so a request made there is not taken for one made by the
    // check.
    int before = requests(h);
    std::optional<bool> result = lib_permissions::check_storage();
    if (c.allowed) {
        EXPECT_EQ(result, std::optional<bool>(true));
        EXPECT_EQ(requests(h), before);
        return;
    }
    // No value is not the same as false here: it says the answer is still to come.
    EXPECT_FALSE(result.has_value());
    std::vector<Json> calls = h.events("permission");
    ASSERT_EQ(requests(h), before + 1);
    EXPECT_EQ(calls.back()["permission"], "android.permission.WRITE_EXTERNAL_STORAGE");
    EXPECT_EQ(calls.back()["urgency"], "Critical");
    bool tagged = false;
    for (const std::string& line : h.logs()) tagged |= line.rfind("LIB_PERMISSIONS (", 0) == 0;
    EXPECT_TRUE(tagged);
    // The stand-in grants what was asked: the next check needs no request.
    h.wait(50);
    EXPECT_EQ(lib_permissions::check_storage(), std::optional<bool>(true));
    EXPECT_EQ(requests(h), before + 1);
}

// The API levels 22 and 23 sit on either side of Android 6, where dangerous permissions began to
// be granted at run time instead of at installation. The simulator is allowed although it reports
// level 30, and the iPhone has no such permission to ask for. A grant counts under the full
// permission name or under the group name "Storage", while a grant for the camera does not help.
INSTANTIATE_TEST_SUITE_P(Devices, CheckStorage,
                         testing::Values(Case{"simulator", "Android", "simulator", 30, "", true},
                                         Case{"iPhone", "iPhone OS", "device", 0, "", true},
                                         Case{"Android 5", "Android", "device", 22, "", true},
                                         Case{"Android 6", "Android", "device", 23, "", false},
                                         Case{"Android 11", "Android", "device", 30, "", false},
                                         Case{"written before", "Android", "device", 30,
                                              "android.permission.WRITE_EXTERNAL_STORAGE", true},
                                         Case{"storage group", "Android", "device", 30, "Storage", true},
                                         Case{"another", "Android", "device", 30, "android.permission.CAMERA",
                                              false}),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.what;
                             // Test names may hold only letters, digits and underscores, so
                             // "Android 5" becomes Android_5. The cast matters because isalnum is
                             // undefined for a negative char.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(StorageRequest, AsksCriticallyWithTheSystemsTexts) {
    native::PermissionRequest r = lib_permissions::storage_request();
    EXPECT_EQ(r.permission, "android.permission.WRITE_EXTERNAL_STORAGE");
    EXPECT_EQ(r.urgency, "Critical");
    EXPECT_EQ(r.rationale_title, "Write external storage required");
    EXPECT_EQ(r.rationale_text,
              "This app needs to access your external storage to save image! Re-request now?");
    EXPECT_EQ(r.settings_title, "Alert");
    EXPECT_EQ(
        r.settings_text,
        "Without the ability to access external storage, this app can't function properly. Please grant "
        "write external storage within Settings.");
}

// The answer is matched by the group name "Storage", not by the full permission name that was
// requested, so the second case dispatches nothing.
TEST(StorageAnswer, AnAnswerListingStorageDispatchesTheApproval) {
    harness::Harness h;
    std::vector<Json> heard;
    platform::add_listener(lib_permissions::kStoragePermissionEvent, [&](const Json& e) {
        heard.push_back(e);
        return false;
    });
    struct Case {
        std::vector<std::string> granted;
        size_t events;
    };
    // The second field is a running total, as the list of heard events is not cleared between
    // cases: the third answer brings it to 1 and the fourth to 2.
    for (const Case& c : {Case{{}, 0}, Case{{"android.permission.WRITE_EXTERNAL_STORAGE"}, 0},
                          Case{{"Camera", "Storage"}, 1}, Case{{"Storage"}, 2}}) {
        lib_permissions::on_storage_answer(c.granted);
        EXPECT_EQ(heard.size(), c.events);
    }
    EXPECT_EQ(heard.back(), (Json{{"name", "gotStoragePermissionEvent"}, {"status", "approved"}}));
}

}  // namespace
