#pragma once

#include <cstddef>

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

// One read of standard input into `into`, at most size bytes, going on after a signal: the
// bytes read, 0 at its end, or -1 once it fails.
std::ptrdiff_t read_standard_input(char* into, std::size_t size);

// Exactly size bytes of standard input into `into`, read in place; false if it ends first.
bool read_standard_input_exactly(char* into, std::size_t size);

} // namespace tovrelin
