// On POSIX systems the standard streams already carry bytes as they are, and the terminal's
// character set is the front end's business: nothing to set up.
#include "platform/console_setup.h"

#include <cstdio>

void set_up_console() {}

int read_standard_input() { return std::getc(stdin); }

std::size_t write_standard_output(const char* bytes, std::size_t size) {
    return std::fwrite(bytes, 1, size, stdout);
}
