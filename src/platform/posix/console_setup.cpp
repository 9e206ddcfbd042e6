// On POSIX systems the standard streams already carry bytes as they are, and the terminal's
// character set is the front end's business: only a stream the game was started without
// needs a stand-in.
#include "platform/console_setup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/standard_streams.h"

namespace {

// Standard input's bytes as they came, a read at a time, so that the game can tell whether
// one is at hand before it waits.
unsigned char input[1 << 16];
std::size_t input_taken = 0, input_read = 0;

}  // namespace

void set_up_console() { open_closed_standard_streams(); }

int read_standard_input() {
    if (input_taken == input_read) {
        ssize_t got = 0;
        do {
            got = read(STDIN_FILENO, input, sizeof input);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return EOF;
        input_taken = 0;
        input_read = static_cast<std::size_t>(got);
    }
    return input[input_taken++];
}

bool standard_input_waiting() { return input_taken == input_read; }

std::size_t write_standard_output(const char* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, stdout);
}
