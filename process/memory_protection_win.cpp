#include "memory_protection.h"

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

namespace tovrelin {

namespace {

std::string failed(const char* call, DWORD error)
{
    return std::string(call) + ": error " + std::to_string(error);
}

} // namespace

// The process may be opened by SYSTEM and the administrators for what the system needs, and by
// its own user only to synchronise with it, query it and end it; reading or writing its
// memory, and attaching a debugger through its handle, are for nobody.
std::string protect_process_memory()
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // SY, BA: full access. OW (the owner's rights, which replace the owner's implicit ones):
    // SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION and PROCESS_TERMINATE only.
    const wchar_t* const sddl = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x101001;;;OW)";
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return failed("ConvertStringSecurityDescriptorToSecurityDescriptor", GetLastError());
    }
    std::string outcome;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present) {
        outcome = failed("GetSecurityDescriptorDacl", GetLastError());
    } else if (const DWORD error =
                   SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                   nullptr, nullptr, dacl, nullptr);
               error != ERROR_SUCCESS) {
        outcome = failed("SetSecurityInfo", error);
    }
    LocalFree(descriptor);
    return outcome;
}

} // namespace tovrelin
