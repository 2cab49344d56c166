#include "app/database.hpp"

#include <optional>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "platform/storage.hpp"

namespace database {

namespace {

// What the file holds of the rate choice: the choice when it reads, the date when it reads.
struct StoredState {
    std::optional<int64_t> choice;
    std::optional<int64_t> date;
};

StoredState read_stored() {
    auto t = load_save::Load(kFile);
    if (!t || !t->is_object()) return {};
    return {platform::whole_seconds(t->value("rate_dialog_choice", platform::Json())),
            platform::whole_seconds(t->value("rate_dialog_first_show_date", platform::Json()))};
}

std::optional<RateState> read_state() {
    StoredState stored = read_stored();
    if (!stored.choice || !stored.date) return std::nullopt;
    return RateState{*stored.choice, *stored.date};
}

}  // namespace

// A readable choice is kept even when its date is cut off or damaged: only the date becomes now, so a
// player who rated is not asked again.
bool new_() {
    bool present = platform::storage::exists(kFile, platform::Dir::Documents);
    StoredState stored = present ? read_stored() : StoredState{};
    if (stored.choice && stored.date) return true;
    if (present) settings::debug_line("DATABASE", "options.data is damaged; a new record is written");
    return setRateDialog(stored.choice.value_or(1), platform::epoch_seconds());
}

bool setRateDialog(int64_t choice, int64_t date) {
    platform::Json t = platform::storage::exists(kFile, platform::Dir::Documents)
                           ? load_save::Load(kFile).value_or(platform::Json::object())
                           : platform::Json::object();
    if (!t.is_object()) t = platform::Json::object();
    t["rate_dialog_choice"] = choice;
    t["rate_dialog_first_show_date"] = date;
    load_save::Save(t, kFile);
    return true;
}

RateState getRateDialog() {
    return read_state().value_or(RateState{1, platform::epoch_seconds()});
}

}  // namespace database
