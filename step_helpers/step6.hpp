// The step builder that the keys "step6" to "step10" name; its pieces are made by `fillings`.
#pragma once

namespace step6 {

void install();

}  // namespace step6
