// On Windows the C library would turn LF into CR LF on the way out and CR LF into LF on the
// way in; the game's bytes must pass as they are, as on every system. A console shows the
// game's text in CP932 whatever its own code pages, which are put back on every way out.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console_setup.h"

namespace {

UINT input_code_page = 0;
UINT output_code_page = 0;

void restore_code_pages() {
    SetConsoleOutputCP(output_code_page);
    SetConsoleCP(input_code_page);
}

// Ctrl-C, Ctrl-Break or the console closing: put the code pages back, then let the default
// handler end the program.
BOOL WINAPI restore_on_interrupt(DWORD) {
    restore_code_pages();
    return FALSE;
}

}  // namespace

void set_up_console() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    DWORD mode = 0;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;  // a pipe or a file
    input_code_page = GetConsoleCP();
    output_code_page = GetConsoleOutputCP();
    SetConsoleOutputCP(932);
    SetConsoleCP(932);
    std::atexit(restore_code_pages);  // the end of input, menu 0, the game over
    SetConsoleCtrlHandler(restore_on_interrupt, TRUE);
}
