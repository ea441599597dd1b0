#pragma once

#include "x11_secret_clipboard.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tovrelin {

class WaylandDataControl;

// A Wayland session whose compositor offers data control (KWin, sway): the window runs on
// XWayland, but its copy is put on the seat's clipboard through the compositor itself, so that
// native apps can paste it whichever window has the focus and see the secret mark, which
// XWayland's bridge does not always pass on; at the close the keeper holds it there the same
// way. The selection stays on X11. The connection is served by a thread of its own: Qt waits
// for a paste from XWayland without serving anything else, and a paste into our own window
// goes through the compositor to us.
class WaylandSecretClipboard final : public X11SecretClipboard
{
public:
    WaylandSecretClipboard(xcb_connection_t* connection,
                           std::unique_ptr<WaylandDataControl> data_control);
    ~WaylandSecretClipboard() override;

    void put(const QString& text, QClipboard::Mode mode = QClipboard::Clipboard) override;
    bool holds_our_copy(QClipboard::Mode mode = QClipboard::Clipboard) const override;
    [[nodiscard]] bool hand_over() override;

private:
    // Runs the job on the connection's thread, and waits until it has.
    void on_connection_thread(const std::function<void(WaylandDataControl&)>& job) const;
    void serve_connection();

    std::unique_ptr<WaylandDataControl> data_control;
    int wake_fd = -1;
    mutable std::mutex mutex;
    mutable std::condition_variable job_done;
    mutable const std::function<void(WaylandDataControl&)>* job = nullptr;
    bool stopping = false;
    std::thread connection_thread;
};

} // namespace tovrelin
