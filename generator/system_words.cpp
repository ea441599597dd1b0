/*
 * Fills the SystemWords buffer from the operating system, through the one read_system that the
 * platform selects at compile time. A true from read_system means the whole request was filled;
 * fill_from_system ends the process on false, so callers need no error path of their own.
 */
#include "system_words.h"

#include "process/secure_wipe.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>

#include <bcrypt.h> // after windows.h, which it needs
#elif defined(__linux__)
#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#else
#include <stdlib.h> // arc4random_buf: macOS and the BSDs
#endif

namespace tovrelin {

namespace {

#if defined(_WIN32)

// ProcessPrng (Windows 10 and later) is what BCryptGenRandom itself calls, without its checks.
using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);

bool read_system(unsigned char* bytes, std::size_t size)
{
    // Static, so the library is loaded and the function looked up on the first call alone; a null
    // result sends each read to BCryptGenRandom below.
    static const auto process_prng = [] {
        HMODULE module =
            LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? reinterpret_cast<ProcessPrngFunction>(
                            reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")))
                      : nullptr;
    }();
    if (process_prng != nullptr) {
        return process_prng(bytes, size) != FALSE;
    }
    while (size > 0) {
        // BCryptGenRandom takes a 32-bit length, so a larger request goes in pieces of at most 256
        // MiB.
        const ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(
                BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            return false;
        }
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

#elif defined(__linux__)

bool read_all(unsigned char* bytes, std::size_t size, auto read_some)
{
    while (size > 0) {
        // One call may deliver less than asked: 1000 bytes of 16384 leave 15384 to read at bytes +
        // 1000. An interrupted call (EINTR) is simply repeated.
        const ssize_t got = read_some(bytes, size);
        if (got > 0) {
            bytes += got;
            size -= static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool read_system(unsigned char* bytes, std::size_t size)
{
    if (read_all(bytes, size,
                 [](unsigned char* to, std::size_t n) { return getrandom(to, n, 0); })) {
        return true;
    }
    // Only where the call itself is missing (before Linux 3.17) or forbidden by a sandbox.
    if (errno != ENOSYS && errno != EPERM) {
        return false;
    }
    const int device = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (device < 0) {
        return false;
    }
    // Starts again at the first byte, since read_all advanced only its own copies of bytes and
    // size.
    const bool done = read_all(
        bytes, size, [device](unsigned char* to, std::size_t n) { return read(device, to, n); });
    close(device);
    return done;
}

#else

bool read_system(unsigned char* bytes, std::size_t size)
{
    arc4random_buf(bytes, size); // cannot fail
    return true;
}

#endif

} // namespace

void fill_from_system(void* data, std::size_t size)
{
    if (!read_system(static_cast<unsigned char*>(data), size)) {
        std::fputs("tovrelin: the system's secure random generator cannot be read\n", stderr);
        std::abort();
    }
}

SystemWords::~SystemWords()
{
    // Clears the words not yet handed out; next() has already zeroed the others.
    secure_wipe(words);
}

void SystemWords::refill()
{
    fill_from_system(words.data(), sizeof(words));
    // next() counts down from here, so words[4095] goes out first and 0 brings the next refill.
    left = words.size();
}

} // namespace tovrelin
