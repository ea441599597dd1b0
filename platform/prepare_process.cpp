/*
 * Runs the start-up steps in a fixed order; a failed hardening step is reported on stderr and the
 * later steps still run.
 */
#include "prepare_process.h"

#include "library_search.h"
#include "process/large_blocks.h"
#include "process/memory_protection.h"
#include "process/standard_streams.h"
#include "session_bus.h"
#include "wayland_session.h"

#include <cstdio>
#include <string>

namespace tovrelin {

void prepare_process()
{
    // The result is kept until the streams are ensured, since descriptor 2 may still be closed
    // here.
    const std::string unprotected = protect_process_memory();
    ensure_standard_streams();
    if (!unprotected.empty()) {
        std::fprintf(stderr, "tovrelin: the memory is not closed to other processes (%s)\n",
                     unprotected.c_str());
    }
    if (!restrict_library_search()) {
        std::fputs("tovrelin: libraries may still be loaded from other folders\n", stderr);
    }
    keep_large_blocks_mapped();
    avoid_bus_autolaunch();
    prefer_xwayland();
}

} // namespace tovrelin
