#include "large_blocks.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovrelin {

void keep_large_blocks_mapped()
{
#if defined(__GLIBC__)
    if (std::getenv("MALLOC_MMAP_THRESHOLD_") != nullptr) {
        return;
    }
    // glibc's own starting value; setting it at all switches the raising off.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace tovrelin
