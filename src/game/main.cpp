// Wires the console and the system clock to the game.
#include <cstdio>
#include <ctime>
#include <istream>
#include <ostream>
#include <streambuf>

#include "platform/console_setup.h"
#include "game/entry.h"

namespace {

// Standard input byte by byte from the platform's console (C stdio's buffer, or the page in a
// browser). A read error (standard input a folder, closed, or a terminal that hung up) ends
// the input just as its end does; the standard library's own file buffer would throw instead.
class stdin_bytes : public std::streambuf {
    char byte_ = 0;

protected:
    int_type underflow() override {
        const int got = read_standard_input();
        if (got == EOF) return traits_type::eof();
        byte_ = static_cast<char>(got);
        setg(&byte_, &byte_, &byte_ + 1);
        return traits_type::to_int_type(byte_);
    }
};

// Standard output straight through C stdio, unbuffered. The game puts each line together,
// writes it whole and flushes it at once, so any buffer on the way would only copy it: here
// each line is one write(2), and a write that fails is seen at once.
class stdout_lines : public std::streambuf {
protected:
    std::streamsize xsputn(const char* bytes, std::streamsize size) override {
        return static_cast<std::streamsize>(
            write_standard_output(bytes, static_cast<std::size_t>(size)));
    }
    int_type overflow(int_type byte) override {
        if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
        const char one = traits_type::to_char_type(byte);
        return write_standard_output(&one, 1) == 1 ? byte : traits_type::eof();
    }
    int sync() override { return 0; }  // stdout is unbuffered: nothing is held back
};

}  // namespace

int main() {
    set_up_console();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    stdin_bytes standard_input;
    stdout_lines standard_output;
    std::istream in(&standard_input);
    std::ostream out(&standard_output);
    return play_marutebo(in, out, [] { return std::int64_t{std::time(nullptr)}; });
}
