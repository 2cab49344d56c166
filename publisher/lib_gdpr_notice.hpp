// The consent notice. Loading it starts the notice on its first load in a run; until the notice is built,
// loading does nothing.
#pragma once

namespace lib_gdpr_notice {

void load();

}  // namespace lib_gdpr_notice
