#include "clipboard_handover.h"

namespace tovrelin {

// On macOS the clipboard outlives the program by itself; on Wayland it is the compositor's.
bool hand_over_clipboard()
{
    return true;
}

} // namespace tovrelin
