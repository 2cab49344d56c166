#include "publisher/lib_crosspromo_v2.hpp"

namespace lib_crosspromo_v2 {

void init(const InitParams&) {}

void openDownloadURL(const platform::Json&) {}

void destroy() {}

}  // namespace lib_crosspromo_v2
