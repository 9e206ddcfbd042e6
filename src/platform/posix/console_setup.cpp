// On POSIX systems the standard streams already carry bytes as they are, and the terminal's
// character set is the front end's business: only a stream the game was started without
// needs a stand-in.
#include "platform/console_setup.h"

#include <cstdio>

#include "platform/posix/standard_streams.h"

void set_up_console() { open_closed_standard_streams(); }

int read_standard_input() { return std::getc(stdin); }

std::size_t write_standard_output(const char* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, stdout);
}
