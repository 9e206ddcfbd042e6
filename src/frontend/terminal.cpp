// Terminal modes and signals for the front end.
#include "frontend/terminal.h"

#include <unistd.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t game_pid = 0;
volatile sig_atomic_t continued = 0;

void pass_on(int signal_number) {
    if (game_pid > 0) kill(static_cast<pid_t>(game_pid), signal_number);
}

void note_continued(int) { continued = 1; }

}  // namespace

void edit_lines_by_character(terminal_state& terminal) {
    if (!terminal.changed && tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return;
    termios by_character = terminal.saved;
    by_character.c_iflag |= IUTF8;
    terminal.changed = tcsetattr(STDIN_FILENO, TCSANOW, &by_character) == 0;
}

void restore_terminal(const terminal_state& terminal) {
    if (terminal.changed) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
}

void pass_signals_to(pid_t game) {
    game_pid = game;
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) continue;
        struct sigaction passing {};
        passing.sa_handler = pass_on;
        sigemptyset(&passing.sa_mask);
        sigaction(signal_number, &passing, nullptr);
    }
    struct sigaction on_continue {};
    on_continue.sa_handler = note_continued;
    sigemptyset(&on_continue.sa_mask);
    sigaction(SIGCONT, &on_continue, nullptr);
}

bool continued_since_last_asked() {
    if (!continued) return false;
    continued = 0;
    return true;
}
