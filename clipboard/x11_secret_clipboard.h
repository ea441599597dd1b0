#pragma once

#include "secret_clipboard.h"
#include "x11_exact_string_targets.h"

#include <xcb/xcb.h>

namespace tovrelin {

// X11: STRING and TEXT answered exactly while the window is open; at the close our copy goes to
// the keeper, which Qt would otherwise offer to a clipboard manager, to keep for good.
class X11SecretClipboard : public SecretClipboard
{
public:
    explicit X11SecretClipboard(xcb_connection_t* connection);
    ~X11SecretClipboard() override;

    [[nodiscard]] bool hand_over() override;

protected:
    // Before the end: the selection is emptied if it holds a copy of ours, or if a password
    // is about at all.
    void let_go_of_selection(bool password_about);

private:
    X11ExactStringTargets exact_string_targets;
};

} // namespace tovrelin
