// Prints one password of the given length, all four classes and the window's starting special
// text, through the library: the generator as a whole process, for comparison with other
// command-line generators (benchmarks/password_process).
#include "generator/password_generator.h"
#include "generator/system_random_source.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// UTF-8 straight from UTF-32 (through QString it would convert twice), written a block at a
// time so that a long password is not held twice.
bool write_utf8(std::u32string_view text)
{
    std::array<char, 65536> block;
    std::size_t used = 0;
    bool written = true;
    const auto put = [&](char32_t c) {
        if (c < 0x80) {
            block[used++] = static_cast<char>(c);
        } else if (c < 0x800) {
            block[used++] = static_cast<char>(0xC0 | (c >> 6));
            block[used++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            block[used++] = static_cast<char>(0xE0 | (c >> 12));
            block[used++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            block[used++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            block[used++] = static_cast<char>(0xF0 | (c >> 18));
            block[used++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            block[used++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            block[used++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    const auto flush = [&] {
        written = written && std::fwrite(block.data(), 1, used, stdout) == used;
        used = 0;
    };
    // Runs of ASCII, the usual case, are narrowed in bulk, which vectorises.
    constexpr std::size_t run = 4096;
    for (std::size_t start = 0; start < text.size(); start += run) {
        const std::u32string_view part = text.substr(start, run);
        if (used > block.size() - 4 * run) {
            flush();
        }
        char32_t all = 0;
        for (const char32_t c : part) {
            all |= c;
        }
        if (all < 0x80) {
            for (const char32_t c : part) {
                block[used++] = static_cast<char>(c);
            }
        } else {
            for (const char32_t c : part) {
                put(c);
            }
        }
    }
    put(U'\n');
    flush();
    return written;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string length = argc > 1 ? argv[1] : "8";
    tovrelin::SystemRandomSource source;
    tovrelin::PasswordGenerator generator(source);
    const tovrelin::GenerationResult result =
        generator.generate({{true, true, true, true},
                            std::u32string(tovrelin::initial_special_text),
                            std::u32string(length.begin(), length.end())});
    if (result.kind != tovrelin::ResultKind::Password) {
        std::fputs("no password for that length\n", stderr);
        return 1;
    }
    return write_utf8(result.text) ? 0 : 1;
}
