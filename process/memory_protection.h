#pragma once

#include <string>

namespace tovrelin {

// Keeps the process's memory, where passwords live, from other processes of the same user and
// from core files: no core dumps, and on Linux not dumpable, so that ptrace (gdb, gcore) and
// /proc/PID/mem are refused; on macOS no debugger may attach; on Windows the process's access
// list lets nobody else read its memory. Call first, before any secret exists. Returns what
// could not be done, one line; empty when everything held.
std::string protect_process_memory();

} // namespace tovrelin
