// Terminal modes and signals for the front end. Signal handlers only note what came and
// write a byte to a pipe that the poll loop watches; the loop does the rest.
#include "frontend/terminal.h"

#include "text/text_rules.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <initializer_list>

namespace {

volatile sig_atomic_t game_pid = 0;
volatile sig_atomic_t ending = 0;
volatile sig_atomic_t stop_asked = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
int wakeup[2] = {-1, -1};

void wake_loop() {
    const int saved_errno = errno;
    const char byte = 0;
    const ssize_t written = write(wakeup[1], &byte, 1);  // a full pipe has woken it already
    static_cast<void>(written);
    errno = saved_errno;
}

void on_ending(int signal_number) {
    if (game_pid > 0) kill(static_cast<pid_t>(game_pid), signal_number);
    if (ending == 0) ending = signal_number;
    wake_loop();
    // A write that began just after the loop last looked would wait for ever on an output
    // nobody reads: the alarm interrupts it, and the loop then sees the signal.
    alarm(1);
}

void on_alarm(int) {
    if (ending != 0) alarm(1);
}

void on_stop(int) {
    stop_asked = 1;
    wake_loop();
}

void on_resize(int) {
    resized = 1;
    wake_loop();
}

void on_continue(int) {
    continued = 1;
    wake_loop();
}

// No SA_RESTART: a write blocked on a full pipe or a stuck terminal returns, so the signal
// is acted on at once.
void handle(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

bool take(volatile sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

void write_all(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, text, size);
        if (written <= 0) return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Waits, up to a second, until the terminal takes output; false when it does not.
bool terminal_takes_output() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long deadline = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + 1000;
    for (;;) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = deadline - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
        if (left <= 0) return false;
        const int ready = poll(&out, 1, static_cast<int>(left));
        if (ready > 0) return (out.revents & POLLOUT) != 0;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// What puts the terminal back is written even when its output is blocked (a terminal that
// has stopped reading): after a second, the output queued for it and not yet sent, which
// nobody would see, is dropped, and the terminal's output is started again if it was stopped.
void write_restoring(const char* text, std::size_t size) {
    if (!terminal_takes_output()) {
        tcflush(STDOUT_FILENO, TCOFLUSH);
        tcflow(STDOUT_FILENO, TCOON);
    }
    write_all(text, size);
}

}  // namespace

bool in_foreground() {
    // A terminal that is not this session's controlling terminal has no background.
    const pid_t owner = tcgetpgrp(STDIN_FILENO);
    return owner < 0 || owner == getpgrp();
}

bool enter_raw_mode(terminal_state& terminal) {
    if (terminal.raw) return true;
    if (tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return false;
    termios raw = terminal.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_lflag |= ISIG;
    // Enter comes as CR and a pasted line end as it was: the editor tells them apart. Ctrl-S
    // would stop the output, and the screen with it, until a Ctrl-Q that nothing mentions:
    // output flow control is off while the line is edited (IXOFF, for input, stays as it was).
    raw.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR | ICRNL | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return false;
    terminal.raw = true;
    write_all("\x1b[?2004h", 8);
    return true;
}

void leave_raw_mode(terminal_state& terminal) {
    if (!terminal.raw) return;
    write_restoring("\x1b[?2004l", 8);
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    terminal.raw = false;
}

int terminal_columns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return default_columns;
}

void catch_signals(pid_t game) {
    game_pid = game;
    if (pipe2(wakeup, O_CLOEXEC | O_NONBLOCK) != 0) wakeup[0] = wakeup[1] = -1;
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler != SIG_IGN) handle(signal_number, on_ending);
    }
    struct sigaction stop {};
    sigaction(SIGTSTP, nullptr, &stop);
    if (stop.sa_handler != SIG_IGN) handle(SIGTSTP, on_stop);
    handle(SIGCONT, on_continue);
    handle(SIGALRM, on_alarm);
    handle(SIGWINCH, on_resize);
}

int signal_wakeup() { return wakeup[0]; }

int ending_signal() { return ending; }
bool stop_requested() { return take(stop_asked); }
bool window_resized() { return take(resized); }

void take_default_action(int signal_number) {
    signal(signal_number, SIG_DFL);
    sigset_t just_that;
    sigemptyset(&just_that);
    sigaddset(&just_that, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_that, nullptr);
    raise(signal_number);
}

bool stop_now() {
    // Stopped by the default action of SIGTSTP, as the shell expects of a job; the handler
    // comes back once the process is continued. Where no shell can stop it (a terminal
    // opened for the program alone, whose process group is orphaned) the kernel lets the
    // signal go, and SIGCONT never comes.
    take(continued);
    take_default_action(SIGTSTP);
    handle(SIGTSTP, on_stop);
    return take(continued);
}

bool write_all_unless_ending(int fd, std::string_view bytes) {
    while (!bytes.empty() && ending_signal() == 0) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return bytes.empty();
}
