// On POSIX systems the standard streams already carry bytes as they are, and the terminal's
// character set is the front end's business: only a stream the game was started without
// needs a stand-in.
#include "platform/console_setup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/posix/gathered_output.h"
#include "platform/posix/standard_streams.h"

namespace {

// Standard input's bytes as they came, a read at a time, so that the game can tell whether
// one is at hand before it waits.
unsigned char input[1 << 16];
std::size_t input_taken = 0, input_read = 0;

// The game's lines gathered for a host that asked for it, written together at most this many
// bytes at a time; lost once a write of them failed.
constexpr std::size_t most_gathered = 1 << 16;
bool gathering = false;
std::string gathered;
bool gathered_lost = false;

}  // namespace

void gather_standard_output() { gathering = true; }

bool flush_standard_output() {
    if (!gathered.empty()) {
        gathered_lost = std::fwrite(gathered.data(), 1, gathered.size(), stdout) != gathered.size() || gathered_lost;
        gathered.clear();
    }
    return !gathered_lost;
}

void set_up_console() { open_closed_standard_streams(); }

int read_standard_input() {
    if (input_taken == input_read) {
        // What the game showed is written before it waits for more: a failure shows at the
        // next write.
        flush_standard_output();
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
    if (!gathering) return std::fwrite(bytes, 1, size, stdout);
    if (gathered_lost) return 0;
    gathered.append(bytes, size);
    return gathered.size() < most_gathered || flush_standard_output() ? size : 0;
}
