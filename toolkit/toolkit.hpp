// The toolkit's set-up: the two build choices its pieces act on, given by start-up once the settings are
// built, so the toolkit reads nothing of the app. They hold for a run; a reset puts the defaults back.
#pragma once

namespace toolkit {

struct Flags {
    bool debug = false;          // the effects write their debug lines
    bool parental_gate = false;  // the adult check asks before the app leaves itself
};

void set_up(const Flags& flags);
const Flags& flags();
void reset();

}  // namespace toolkit
