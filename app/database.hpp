// The rate prompt's state in "options.data": the choice (1 may show, 2 never again) and the date from which
// the waiting time counts.
#pragma once

#include <cstdint>

namespace database {

inline constexpr const char* kFile = "options.data";

struct RateState {
    int64_t choice = 1;
    int64_t date = 0;
};

// Writes a new record (choice 1, now) when the file is missing or its values are not numbers.
bool new_();
bool setRateDialog(int64_t choice, int64_t date);
RateState getRateDialog();

}  // namespace database
