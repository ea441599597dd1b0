#pragma once

#include "secret_clipboard.h"
#include "x11_exact_string_targets.h"

#include <xcb/xcb.h>

namespace tovrelin {

// X11: STRING and TEXT answered exactly while the window is open; at the close our copy goes to
// the keeper, which Qt would otherwise offer to a clipboard manager, to keep for good.
class X11SecretClipboard final : public SecretClipboard
{
public:
    explicit X11SecretClipboard(xcb_connection_t* connection);
    ~X11SecretClipboard() override;

    [[nodiscard]] bool hand_over() override;

private:
    X11ExactStringTargets exact_string_targets;
};

} // namespace tovrelin
