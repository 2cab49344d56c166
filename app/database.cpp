#include "app/database.hpp"

#include <optional>

#include "app/load_save.hpp"
#include "app/settings.hpp"
#include "platform/storage.hpp"

namespace database {

namespace {

std::optional<RateState> read_state() {
    auto t = load_save::Load(kFile);
    if (!t) return std::nullopt;
    platform::Json choice = t->value("rate_dialog_choice", platform::Json());
    platform::Json date = t->value("rate_dialog_first_show_date", platform::Json());
    if (!choice.is_number() || !date.is_number()) return std::nullopt;
    return RateState{static_cast<int64_t>(choice.get<double>()), static_cast<int64_t>(date.get<double>())};
}

}  // namespace

bool new_() {
    bool present = platform::storage::exists(kFile, platform::Dir::Documents);
    if (present && read_state()) return true;
    if (present) settings::debug_line("DATABASE", "options.data is damaged; a new record is written");
    return setRateDialog(1, platform::epoch_seconds());
}

bool setRateDialog(int64_t choice, int64_t date) {
    platform::Json t = platform::storage::exists(kFile, platform::Dir::Documents)
                           ? load_save::Load(kFile).value_or(platform::Json::object())
                           : platform::Json::object();
    t["rate_dialog_choice"] = choice;
    t["rate_dialog_first_show_date"] = date;
    load_save::Save(t, kFile);
    return true;
}

RateState getRateDialog() {
    return read_state().value_or(RateState{1, platform::epoch_seconds()});
}

}  // namespace database
