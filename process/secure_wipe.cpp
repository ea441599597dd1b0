/*
 * Clears a block with the platform's own call where one is known, and byte by byte elsewhere.
 */
#include "secure_wipe.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tovrelin {

void secure_wipe(void* data, std::size_t bytes)
{
    // The data() of an empty vector may be null, so such a wipe ends here.
    if (data == nullptr || bytes == 0) {
        return;
    }
#if defined(_WIN32)
    SecureZeroMemory(data, bytes);
#elif defined(__GLIBC__) || defined(__OpenBSD__) || defined(__FreeBSD__)
    explicit_bzero(data, bytes);
#else
    // Stores through a volatile pointer must all happen.
    auto* volatile target = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        target[i] = 0;
    }
#endif
}

} // namespace tovrelin
