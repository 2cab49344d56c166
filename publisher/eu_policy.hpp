// The EU policy notice: a one-time native alert telling the player how device identifiers are used, with a
// link to the publisher's EU policy page behind the adult check. "eu_policy.data" remembers that it was
// dismissed; nothing of it lives in memory.
#pragma once

namespace eu_policy {

inline constexpr const char* kFile = "eu_policy.data";

// The stored `is_first_run`: 0 once the notice was dismissed, else 1 (also for a missing file or value).
int load_eu_privacy();
// Shows the notice while it has not been dismissed.
void show();

}  // namespace eu_policy
