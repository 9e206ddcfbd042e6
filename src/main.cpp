// Wires the console and the system clock to the game.
#include <cstdio>
#include <ctime>
#include <iostream>
#include <streambuf>

#include "game/entry.h"

namespace {

// Standard output straight through C stdio, unbuffered. The game puts each line together,
// writes it whole and flushes it at once, so any buffer on the way would only copy it: here
// each line is one write(2).
class stdout_lines : public std::streambuf {
protected:
    std::streamsize xsputn(const char* bytes, std::streamsize size) override {
        return static_cast<std::streamsize>(
            std::fwrite(bytes, 1, static_cast<std::size_t>(size), stdout));
    }
    int_type overflow(int_type byte) override {
        if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
        return std::fputc(byte, stdout) == EOF ? traits_type::eof() : byte;
    }
    int sync() override { return 0; }  // stdout is unbuffered: nothing is held back
};

}  // namespace

int main() {
    // Unsynced from C stdio, std::cin reads its input in blocks rather than byte by byte.
    std::ios::sync_with_stdio(false);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    stdout_lines standard_output;
    std::ostream out(&standard_output);
    return play_marutebo(std::cin, out, [] { return std::int64_t{std::time(nullptr)}; });
}
