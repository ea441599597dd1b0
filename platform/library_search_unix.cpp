/*
 * Has nothing to restrict on this platform, so it reports success.
 */
#include "library_search.h"

namespace tovrelin {

bool restrict_library_search()
{
    return true;
}

} // namespace tovrelin
