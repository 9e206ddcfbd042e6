// Wires the console and the system clock to the game.
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <iostream>
#include <streambuf>

#include "game/entry.h"

namespace {

// Standard output with no buffer of its own. The game puts each line together and flushes
// it at once, so a buffer in between would only copy it: here every line is one write(2).
class unbuffered_output : public std::streambuf {
protected:
    std::streamsize xsputn(const char* bytes, std::streamsize size) override {
        std::streamsize written = 0;
        while (written < size) {
            const ssize_t step = ::write(STDOUT_FILENO, bytes + written,
                                         static_cast<std::size_t>(size - written));
            if (step < 0 && errno == EINTR) continue;
            if (step <= 0) break;
            written += step;
        }
        return written;
    }
    int_type overflow(int_type byte) override {
        if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
        const char single = traits_type::to_char_type(byte);
        return xsputn(&single, 1) == 1 ? byte : traits_type::eof();
    }
};

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    unbuffered_output standard_output;
    std::ostream out(&standard_output);
    return play_marutebo(std::cin, out, [] { return std::int64_t{std::time(nullptr)}; });
}
