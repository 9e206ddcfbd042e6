// In a browser the console is the page's terminal. The game's bytes go to the page as they
// are (the page shows CP932 as the terminal front end does), and a read waits for the next
// line the player sends: emscripten's Asyncify suspends the game there and hands the page
// back to the browser, so the page never blocks.
#include "platform/console_setup.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

namespace {

// The page's side is the object the page passes in as Module.marutebo.
EM_JS(void, show_on_page, (const char* bytes, std::size_t size), {
    Module.marutebo.output(HEAPU8.slice(bytes, bytes + size));
});

// The length of the next line the player sent (its LF included), or -1 once the input ended.
EM_ASYNC_JS(int, wait_for_line_from_page, (), {
    return await Module.marutebo.waitForLine();
});

// How many lines the player has sent that the game has not taken yet (a paste's).
EM_JS(int, lines_waiting_on_page, (), {
    return Module.marutebo.linesWaiting();
});

EM_JS(void, take_line_from_page, (char* buffer), {
    HEAPU8.set(Module.marutebo.takeLine(), buffer);
});

std::string line_sent;
std::size_t next_byte = 0;

}  // namespace

void set_up_console() {}

int read_standard_input() {
    if (next_byte == line_sent.size()) {
        const int length = wait_for_line_from_page();
        if (length < 0) return EOF;
        line_sent.assign(static_cast<std::size_t>(length), '\0');
        take_line_from_page(line_sent.data());
        next_byte = 0;
        if (line_sent.empty()) return EOF;
    }
    return static_cast<unsigned char>(line_sent[next_byte++]);
}

std::size_t write_standard_output(const char* bytes, std::size_t size) {
    show_on_page(bytes, size);
    return size;
}

bool standard_input_waiting() { return next_byte == line_sent.size() && lines_waiting_on_page() == 0; }

bool flush_standard_output() { return true; }  // each write goes at once
