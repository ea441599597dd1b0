#pragma once

#include <cstddef>
#include <string>

namespace tovrelin {

// Makes descriptors 0, 1 and 2 safe to use before anything else opens a file or socket: a
// closed one is opened on /dev/null, so that the X connection can never become "standard
// output". Writes to a reader that has gone away fail with EPIPE instead of killing us.
void ensure_standard_streams();

// Writes all of data to fd, going on after a signal and waiting while a non-blocking
// descriptor is full; false once a write fails.
bool write_all(int fd, const char* data, std::size_t size);

// One write of at most size bytes, as write_all makes them: the bytes written, or -1 once the
// descriptor fails.
std::ptrdiff_t write_some(int fd, const char* data, std::size_t size);

// Standard input to its end as bytes, up to limit; nothing past it is read, and the buffer it
// read through is wiped.
std::string read_standard_input(std::size_t limit);

} // namespace tovrelin
