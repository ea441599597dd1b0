#include "exact_string_targets.h"

namespace tovrelin {

// Only X11 has a Latin-1 text target.
void install_exact_string_targets() {}

} // namespace tovrelin
