#include "clipboard_handover.h"

namespace tovrelin {

// On macOS the clipboard outlives the program by itself; on Wayland it is the compositor's.
void hand_over_clipboard() {}

} // namespace tovrelin
