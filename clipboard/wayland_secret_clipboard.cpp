/*
 * Keeps the clipboard copy on a Wayland data-control connection that a thread of its own serves,
 * and falls back on the X11 base class for the selection and for refused offers. Callers never
 * touch the connection while that thread runs: they leave a job in a single slot, wake the thread
 * through an eventfd and block until the slot is empty again. The mutex guards the slot and the
 * stop flag.
 */
#include "wayland_secret_clipboard.h"

#include "keeper_start.h"
#include "wayland_data_control.h"

#include "process/secure_wipe.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tovrelin {

WaylandSecretClipboard::WaylandSecretClipboard(xcb_connection_t* connection,
                                               std::unique_ptr<WaylandDataControl> control)
    : X11SecretClipboard(connection), data_control(std::move(control)),
      wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Started in the body, when the descriptor, mutex and connection it uses are all initialised.
    connection_thread = std::thread([this] { serve_connection(); });
}

WaylandSecretClipboard::~WaylandSecretClipboard()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    const std::uint64_t one = 1;
    (void)!write(wake_fd, &one, sizeof one);
    // Only after the join may this thread use the connection and close the descriptor, which the
    // other thread polls until it ends.
    connection_thread.join();
    // Our offer ends with the connection: the compositor empties the clipboard if it is still
    // ours.
    data_control.reset();
    close(wake_fd);
}

void WaylandSecretClipboard::serve_connection()
{
    bool lost = false;
    for (;;) {
        pollfd wake{wake_fd, POLLIN, 0};
        // On a lost connection serve() would return at once each time and the loop would spin, so
        // from then on only the eventfd is waited for. Jobs still run and see the loss themselves.
        if (lost) {
            poll(&wake, 1, -1);
        } else {
            lost = data_control->serve(std::chrono::minutes(1), {&wake, 1}) ==
                   WaylandDataControl::Woken::Lost;
        }
        // Reading resets the counter, or the next wait would end immediately. The descriptor is
        // non-blocking because serve() also returns without a wake, for instance after its minute.
        std::uint64_t wakes = 0;
        (void)!read(wake_fd, &wakes, sizeof wakes);
        const std::lock_guard lock(mutex);
        if (job != nullptr) {
            (*job)(*data_control);
            job = nullptr;
            job_done.notify_all();
        }
        if (stopping) {
            return;
        }
    }
}

void WaylandSecretClipboard::on_connection_thread(
    const std::function<void(WaylandDataControl&)>& work) const
{
    std::unique_lock lock(mutex);
    // A pointer to the caller's function is enough, as the caller does not return before the slot
    // is null. There is room for one job, so calls must not overlap.
    job = &work;
    // A wake sent while the thread is between two waits is not lost: the counter stays readable
    // until it is read.
    const std::uint64_t one = 1;
    (void)!write(wake_fd, &one, sizeof one);
    job_done.wait(lock, [this] { return job == nullptr; });
}

void WaylandSecretClipboard::put(const QString& text, QClipboard::Mode mode)
{
    if (mode != QClipboard::Clipboard) {
        X11SecretClipboard::put(text, mode);
        return;
    }
    QByteArray utf8 = text.toUtf8();
    bool offered = false;
    on_connection_thread([&](WaylandDataControl& control) {
        offered = control.offer({utf8.constData(), static_cast<std::size_t>(utf8.size())});
    });
    secure_wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    // A compositor that has gone or refuses leaves XWayland's bridge, as without data control.
    if (!offered) {
        X11SecretClipboard::put(text, mode);
    }
}

bool WaylandSecretClipboard::holds_our_copy(QClipboard::Mode mode) const
{
    bool offered = false;
    if (mode == QClipboard::Clipboard) {
        on_connection_thread([&](WaylandDataControl& control) { offered = control.holds_offer(); });
    }
    return offered || X11SecretClipboard::holds_our_copy(mode);
}

bool WaylandSecretClipboard::hand_over()
{
    std::string text;
    on_connection_thread([&](WaylandDataControl& control) {
        if (control.holds_offer()) {
            text = control.offered_text();
        }
    });
    if (text.empty()) {
        return X11SecretClipboard::hand_over();
    }
    let_go_of_selection(true);
    QString password = QString::fromStdString(text);
    secure_wipe(text);
    // Kept or not, our offer goes: after the keeper's it changes nothing, and otherwise the
    // compositor empties the clipboard with it.
    start_keeper(password);
    // The size counts UTF-16 units of two bytes, so 12 units mean 24 bytes to wipe.
    secure_wipe(password.data(), static_cast<std::size_t>(password.size()) * sizeof(QChar));
    on_connection_thread([](WaylandDataControl& control) { control.withdraw(); });
    return true;
}

} // namespace tovrelin
