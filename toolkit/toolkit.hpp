// The toolkit's set-up: the choices its pieces act on, given by start-up once the settings and the session
// are read, so the toolkit reads nothing of the app. They hold for a run; a reset puts the defaults back.
#pragma once

namespace toolkit {

struct Flags {
    bool debug = false;          // the effects write their debug lines
    bool parental_gate = false;  // the adult check asks before the app leaves itself
    bool sound = false;          // the session's `sound`: display objects of the model play their own sounds
};

void set_up(const Flags& flags);
const Flags& flags();
void reset();

}  // namespace toolkit
