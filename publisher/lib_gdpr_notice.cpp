#include "publisher/lib_gdpr_notice.hpp"

namespace lib_gdpr_notice {

void load() {}

}  // namespace lib_gdpr_notice
