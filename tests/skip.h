#pragma once

// A test that cannot run on this machine ends before Qt needs a display, with CTest's skip
// status (each test's SKIP_RETURN_CODE) and the reason on standard output. Called from a test
// class's initMain(), which Qt Test runs before it makes the application.
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace skip {

inline constexpr int status = 77;

inline void unless(bool present, const char* reason)
{
    if (!present) {
        std::printf("SKIP: %s\n", reason);
        std::fflush(stdout);
        std::exit(status);
    }
}

inline bool variable_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

inline bool installed(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// The X server with a window manager that scripts/test starts and DISPLAY names.
inline void unless_display()
{
    unless(variable_set("DISPLAY"),
           "no X server: DISPLAY is not set (scripts/test starts one with a window manager)");
}

} // namespace skip
