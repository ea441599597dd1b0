#pragma once

namespace tovrelin {

// Keeps the process's memory, where passwords live, from other processes of the same user and
// from core files: no core dumps, and on Linux not dumpable, so that ptrace (gdb, gcore) and
// /proc/PID/mem are refused; on macOS no debugger may attach; on Windows the process's access
// list lets nobody else read its memory. Call first in main, before any secret exists.
void protect_process_memory();

} // namespace tovrelin
