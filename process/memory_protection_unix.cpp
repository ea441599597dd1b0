/*
 * Sets the core file limit to zero, then makes the call particular to Linux or macOS; a failed
 * call is returned as text.
 */
#include "memory_protection.h"

#include <cerrno>
#include <cstring>

#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__APPLE__)
#include <sys/ptrace.h>
#include <sys/types.h>
#endif

namespace tovrelin {

namespace {

// Reads errno, so call it before another library call can change it.
std::string failed(const char* call)
{
    return std::string(call) + ": " + std::strerror(errno);
}

} // namespace

std::string protect_process_memory()
{
    // Zero as the hard limit too: an unprivileged process cannot raise it again.
    const rlimit no_core{0, 0};
    if (setrlimit(RLIMIT_CORE, &no_core) != 0) {
        return failed("setrlimit(RLIMIT_CORE)");
    }
#if defined(__linux__)
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        return failed("prctl(PR_SET_DUMPABLE)");
    }
#elif defined(__APPLE__)
    if (ptrace(PT_DENY_ATTACH, 0, nullptr, 0) != 0) {
        return failed("ptrace(PT_DENY_ATTACH)");
    }
#endif
    return {};
}

} // namespace tovrelin
