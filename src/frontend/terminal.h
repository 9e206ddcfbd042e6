// What the front end changes about the terminal and the process while the game runs, and
// puts back in one place on every way out.
#pragma once

#include <signal.h>
#include <termios.h>

struct terminal_state {
    bool changed = false;        // IUTF8 was turned on and must be put back
    termios saved{};
};

// On a UTF-8 terminal, line editing by character: one Backspace removes one character.
void edit_lines_by_character(terminal_state& terminal);

// Puts the terminal back exactly as it was; harmless when nothing was changed.
void restore_terminal(const terminal_state& terminal);

// The signals that end a game (SIGINT, SIGQUIT, SIGTERM, SIGHUP) are passed on to the game,
// which ends by them; the front end then ends by the same one. Ignored ones stay ignored.
void pass_signals_to(pid_t game);

// True once after the process was continued (fg after Ctrl-Z): the shell may have reset the
// terminal meanwhile.
bool continued_since_last_asked();
