#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tovrelin {

// Lines for standard output, written by a thread of their own: a reader that never reads can
// fill the pipe, and a blocking write would then stop the window for ever. Lines wait in a
// bounded queue and leave in order as soon as the reader takes them; a line that finds the queue
// full, or the output broken, is dropped. The descriptor itself is left as it is (blocking):
// other processes may share it.
class StandardOutputLines
{
public:
    static constexpr std::size_t capacity = std::size_t{1} << 20;

    // The process's standard output. Never destroyed: at exit, lines still waiting are dropped
    // without waiting for a reader that may never come.
    static StandardOutputLines& standard_output();

    explicit StandardOutputLines(int fd);
    ~StandardOutputLines();
    StandardOutputLines(const StandardOutputLines&) = delete;
    StandardOutputLines& operator=(const StandardOutputLines&) = delete;

    // Never blocks; false if the line was dropped.
    bool write(std::string_view line);

private:
    struct State;
    std::shared_ptr<State> state; // shared with the writing thread, which may outlive this
};

} // namespace tovrelin
