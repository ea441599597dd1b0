/*
 * Narrows the process-wide default DLL search to two places and passes on a refusal.
 */
#include "library_search.h"

#include <windows.h>

namespace tovrelin {

bool restrict_library_search()
{
    return SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                                    LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}

} // namespace tovrelin
