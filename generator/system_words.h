#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovrelin {

// 32-bit words from the operating system's secure generator, read in bulk. Every word is
// wiped as it is handed out, so the buffer holds only words still to come.
class SystemWords
{
public:
    SystemWords() = default;
    ~SystemWords();
    SystemWords(const SystemWords&) = delete;
    SystemWords& operator=(const SystemWords&) = delete;

    std::uint32_t next()
    {
        if (left == 0) [[unlikely]] {
            refill();
        }
        std::uint32_t& word = words[--left];
        const std::uint32_t value = word;
        word = 0;
        return value;
    }

private:
    void refill();

    // 16 KiB a read: the kernel's rate no longer grows with larger reads, and a short request
    // costs one read in many hundred.
    std::array<std::uint32_t, 4096> words{};
    std::size_t left = 0;
};

// Fills bytes from the operating system's secure generator. Without it there is nothing to make
// a password from, and nothing weaker may stand in for it: the process ends with a message.
void fill_from_system(void* data, std::size_t size);

} // namespace tovrelin
