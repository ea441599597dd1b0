#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tovrelin {

// Wraps the construction of the application object. Qt aborts when it cannot open a display
// or load its platform plugin, which means SIGABRT and several lines of its own. While this
// lives, such a failure instead prints one line that names the real cause (the display, or the
// plugin) and exits with status 1; every other message is held back and passed on, unchanged,
// once this is destroyed. A display that takes the connection but never answers is given up
// the same way after a few seconds, instead of hanging the start for ever.
class DisplayFailureExit
{
public:
    DisplayFailureExit();
    ~DisplayFailureExit();
    DisplayFailureExit(const DisplayFailureExit&) = delete;
    DisplayFailureExit& operator=(const DisplayFailureExit&) = delete;

private:
    QtMessageHandler previous;
    std::string silence_report; // made beforehand: the watchdog only prints it
    std::mutex mutex;
    std::condition_variable constructed;
    bool done = false;
    std::thread watchdog;
};

} // namespace tovrelin
