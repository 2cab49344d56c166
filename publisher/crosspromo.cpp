#include "publisher/crosspromo.hpp"

namespace crosspromo {

void init(const InitParams&) {}

void openDownloadURL(const platform::Json&) {}

void destroy() {}

}  // namespace crosspromo
