#include "clipboard_handover.h"

namespace tovrelin {

// Elsewhere the clipboard outlives the program by itself (Windows, macOS) or is the compositor's.
void hand_over_clipboard() {}

} // namespace tovrelin
