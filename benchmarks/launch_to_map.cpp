// Launch to mapped, by the X server's own event: watches the root window's children with one X
// connection, starts the program, and waits for the MapNotify of a window that belongs to it
// (its own, or the frame a window manager put around it). Prints the milliseconds and the
// program's peak resident KiB at that moment, then ends the program.
// Usage: launch_to_map PROGRAM
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Whether window, or a window below it, carries _NET_WM_PID = pid.
bool belongs_to(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t wm_pid, pid_t pid)
{
    const Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, wm_pid, XCB_ATOM_CARDINAL, 0, 1),
            nullptr),
        &std::free);
    if (property && xcb_get_property_value_length(property.get()) == 4 &&
        *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())) ==
            static_cast<std::uint32_t>(pid)) {
        return true;
    }
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    if (!tree) {
        return false;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (belongs_to(connection, children[i], wm_pid, pid)) {
            return true;
        }
    }
    return false;
}

long peak_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: launch_to_map PROGRAM\n", stderr);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("launch_to_map: cannot open the X display\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t wm_pid = atom(connection, "_NET_WM_PID");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Its output would only be noise in the figures.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    int result = 1;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window =
            mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : XCB_NONE;
        std::free(event);
        if (mapped && belongs_to(connection, window, wm_pid, pid)) {
            const auto end = std::chrono::steady_clock::now();
            std::printf("%.1f %ld\n",
                        std::chrono::duration<double, std::milli>(end - start).count(),
                        peak_kib(pid));
            result = 0;
            break;
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(connection);
    return result;
}
