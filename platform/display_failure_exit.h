#pragma once

#include <QtGlobal>

namespace tovrelin {

// Wraps the construction of the application object. Qt aborts when it cannot open a display
// or load its platform plugin, which means SIGABRT and several lines of its own. While this
// lives, such a failure instead prints one line that names the real cause (the display, or the
// plugin) and exits with status 1; every other message is held back and passed on, unchanged,
// once this is destroyed.
class DisplayFailureExit
{
public:
    DisplayFailureExit();
    ~DisplayFailureExit();
    DisplayFailureExit(const DisplayFailureExit&) = delete;
    DisplayFailureExit& operator=(const DisplayFailureExit&) = delete;

private:
    QtMessageHandler previous;
};

} // namespace tovrelin
