#pragma once

namespace tovrelin {

// The mark KDE's password tools put beside a password on the clipboard; Klipper and CopyQ leave
// text that carries it out of their histories. The window and the keeper offer the same one.
inline constexpr char secret_mark_type[] = "x-kde-passwordManagerHint";
inline constexpr char secret_mark_value[] = "secret";

} // namespace tovrelin
