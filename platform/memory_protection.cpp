#include "memory_protection.h"

#if defined(_WIN32)
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>
#else
#include <sys/resource.h>
#if defined(__linux__)
#include <sys/prctl.h>
#elif defined(__APPLE__)
#include <sys/ptrace.h>
#include <sys/types.h>
#endif
#endif

namespace tovrelin {

#if defined(_WIN32)

// The process may be opened by SYSTEM and the administrators for what the system needs, and by
// its own user only to synchronise with it, query it and end it; reading or writing its
// memory, and attaching a debugger through its handle, are for nobody.
void protect_process_memory()
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // SY, BA: full access. OW (the owner's rights, which replace the owner's implicit ones):
    // SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION and PROCESS_TERMINATE only.
    const wchar_t* const sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x101001;;;OW)";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return;
    }
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present) {
        SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, dacl, nullptr);
    }
    LocalFree(descriptor);
}

#else

void protect_process_memory()
{
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
#if defined(__linux__)
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#elif defined(__APPLE__)
    ptrace(PT_DENY_ATTACH, 0, nullptr, 0);
#endif
}

#endif

} // namespace tovrelin
