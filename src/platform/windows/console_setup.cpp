// On Windows the C library would turn LF into CR LF on the way out and CR LF into LF on the
// way in; the game's bytes must pass as they are, as on every system. Standard input and
// standard output are each set up on their own: the one that is a console takes code page 932
// (and output shows control bytes as characters rather than obeying them as terminal
// commands), and gets its own settings back on every way out.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/console_setup.h"
#include "platform/windows/console_control.h"

namespace {

struct console_settings {
    bool changed = false;
    UINT code_page = 0;
    DWORD mode = 0;
};

console_settings input_settings, output_settings;

// One thread at a time writes a line, ends the program or changes whether a save is running.
CRITICAL_SECTION console_lock;
bool saving = false;
bool interrupted = false;

void restore_console() {
    if (output_settings.changed) {
        SetConsoleOutputCP(output_settings.code_page);
        SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), output_settings.mode);
    }
    if (input_settings.changed) SetConsoleCP(input_settings.code_page);
}

// Called with the lock held: nothing is written after this.
[[noreturn]] void end_interrupted() {
    restore_console();
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

BOOL WINAPI on_console_control(DWORD) {
    take_console_control();
    return TRUE;
}

void set_up_input(HANDLE input) {
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) return;  // a pipe or a file
    input_settings = {true, GetConsoleCP(), mode};
    SetConsoleCP(932);
}

void set_up_output(HANDLE output) {
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) return;
    output_settings = {true, GetConsoleOutputCP(), mode};
    SetConsoleOutputCP(932);
    // A store name may hold ESC: it shows as a character, never as a command.
    SetConsoleMode(output, mode & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
}

}  // namespace

void set_up_console() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    InitializeCriticalSection(&console_lock);
    set_up_input(GetStdHandle(STD_INPUT_HANDLE));
    set_up_output(GetStdHandle(STD_OUTPUT_HANDLE));
    std::atexit(restore_console);  // the end of input, menu 0, the game over
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

// Standard input through a buffer of its own, so that the journal knows whether a byte is at
// hand or the game would wait for the player. A console gives a line a read; its size is
// kept within what every console takes at once.
namespace {
char input[16384];
DWORD input_taken = 0, input_read = 0;
}  // namespace

int read_standard_input() {
    if (input_taken == input_read) {
        DWORD got = 0;
        if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), input, sizeof input, &got, nullptr) || got == 0) return EOF;
        input_taken = 0;
        input_read = got;
    }
    return static_cast<unsigned char>(input[input_taken++]);
}

std::size_t write_standard_output(const char* bytes, std::size_t size) {
    EnterCriticalSection(&console_lock);
    const std::size_t written = std::fwrite(bytes, 1, size, stdout);
    LeaveCriticalSection(&console_lock);
    return written;
}

void begin_uninterrupted() {
    EnterCriticalSection(&console_lock);
    saving = true;
    LeaveCriticalSection(&console_lock);
}

void end_uninterrupted() {
    EnterCriticalSection(&console_lock);
    saving = false;
    if (interrupted) end_interrupted();
    LeaveCriticalSection(&console_lock);
}

void take_console_control() {
    EnterCriticalSection(&console_lock);
    if (!saving) end_interrupted();
    interrupted = true;  // the save ends the program once the file is in place
    LeaveCriticalSection(&console_lock);
}

bool interruption_waiting() {
    EnterCriticalSection(&console_lock);
    const bool waiting = interrupted;
    LeaveCriticalSection(&console_lock);
    return waiting;
}

bool standard_input_waiting() { return input_taken == input_read; }

bool flush_standard_output() { return true; }  // each write goes at once
