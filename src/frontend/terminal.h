// What the front end changes about the terminal and the process while the game runs, and
// puts back in one place on every way out and around every stop.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string>
#include <string_view>

struct terminal_state {
    bool raw = false;   // keys come one by one, unechoed, and pastes are bracketed
    termios saved{};    // the modes to put back, read afresh each time raw mode is entered
};

// True when this process's group owns the terminal on standard input: only then may it read
// the terminal or change its modes (in the background either would stop it).
bool in_foreground();

// Keys one by one, not echoed, signals from the keyboard kept (Ctrl-C, Ctrl-\, Ctrl-Z), no
// output flow control (Ctrl-S is a key that does nothing), and bracketed paste on. False when
// the terminal refuses.
bool enter_raw_mode(terminal_state& terminal);

// Puts the modes back exactly as they were when raw mode was entered, and paste off;
// harmless when raw mode is not on.
void leave_raw_mode(terminal_state& terminal);

// The terminal's width in columns (default_columns when it does not say).
int terminal_columns();

// The signals that end a game (SIGINT, SIGQUIT, SIGTERM, SIGHUP) are passed on to the game,
// which ends by them; the front end then ends by the same one. Ignored ones stay ignored.
// Those signals, Ctrl-Z (SIGTSTP), SIGCONT and a change of the window's size each make the
// descriptor that signal_wakeup gives readable, so the poll loop wakes for them.
void catch_signals(pid_t game);
int signal_wakeup();

// What the signals asked for since last asked: each is then forgotten, but the ending signal.
int ending_signal();          // 0 while none came
bool stop_requested();        // Ctrl-Z
bool window_resized();

// Stops the front end as Ctrl-Z would have, and returns once it is continued: true, or false
// where nothing could stop it (no shell with job control), so that nothing happened.
bool stop_now();

// Writes everything, unless a signal that ends the front end comes meanwhile: a blocked
// output never keeps it from ending. (A save's writes, by contrast, go on through signals.)
bool write_all_unless_ending(int fd, std::string_view bytes);

// The signal's default action, now: it ends (or stops) the process.
void take_default_action(int signal_number);
