// Prints one password of the given length, all four classes and the window's starting special
// text, through the library: the generator as a whole process, for comparison with other
// command-line generators (benchmarks/password_process).
#include "generator/password_generator.h"
#include "generator/random_source.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// UTF-8 straight from UTF-32: going through QString would convert twice.
std::string utf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size() + 1);
    for (const char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    out.push_back('\n');
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string length = argc > 1 ? argv[1] : "8";
    tovrelin::RandomSource source;
    tovrelin::PasswordGenerator generator(source);
    const tovrelin::GenerationResult result =
        generator.generate({1, 1, 1, 1, U"!\"#$%&()*/+,-.:;?<=>?@[\\]^_`{|}~",
                            std::u32string(length.begin(), length.end())});
    if (result.kind != tovrelin::ResultKind::Password) {
        std::fputs("no password for that length\n", stderr);
        return 1;
    }
    const std::string text = utf8(result.text);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
