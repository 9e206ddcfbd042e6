// The filter: set up, one poll loop that moves bytes each way through the converters, then
// restore the terminal and end the way the game did.
#include "frontend/relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "frontend/terminal.h"

extern char** environ;

namespace {

int cannot_start(const std::string& game) {
    std::fprintf(stderr, "marutebo-play: %s を起動できません (cannot start it): %s\n",
                 game.c_str(), std::strerror(errno));
    return 127;
}

// Typed bytes waiting for the game are read no further ahead than this, so memory stays
// small however much input waits.
constexpr std::size_t most_waiting_for_game = 1 << 16;

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Starts the game on two pipes: game_in is what the front end writes to, game_out what it
// reads from.
pid_t start_game(const std::string& game, const sigset_t& original_mask, int& game_in,
                 int& game_out) {
    int to_game[2], from_game[2];
    if (pipe2(to_game, O_CLOEXEC) != 0) return -1;
    if (pipe2(from_game, O_CLOEXEC) != 0) {
        close(to_game[0]);
        close(to_game[1]);
        return -1;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, to_game[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, from_game[1], STDOUT_FILENO);
    // The game starts before the front end changes any signal's handling, and with the mask
    // the front end was given.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &original_mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    char* arguments[] = {const_cast<char*>(game.c_str()), nullptr};
    const int failed = posix_spawn(&pid, game.c_str(), &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    close(to_game[0]);
    close(from_game[1]);
    if (failed != 0) {
        close(to_game[1]);
        close(from_game[0]);
        errno = failed;
        return -1;
    }
    game_in = to_game[1];
    game_out = from_game[0];
    fcntl(game_in, F_SETFL, fcntl(game_in, F_GETFL) | O_NONBLOCK);  // never wait on the game
    return pid;
}

// Moves bytes until the game closes its output. Typed bytes are converted and queued for the
// game as they come; the game's bytes are converted and shown as they come.
void move_bytes(converters& c, terminal_state& terminal, int& game_in, int game_out) {
    std::string for_game, shown, notices;
    bool typing = true;  // the player's input has not ended
    char buffer[1 << 16];
    for (;;) {
        if (continued_since_last_asked() && terminal.changed) edit_lines_by_character(terminal);
        if (!typing && for_game.empty() && game_in >= 0) {
            close(game_in);  // the game sees the end of its input
            game_in = -1;
        }
        pollfd watched[3] = {{game_out, POLLIN, 0},
                             {typing && for_game.size() < most_waiting_for_game ? STDIN_FILENO
                                                                                  : -1,
                              POLLIN, 0},
                             {!for_game.empty() ? game_in : -1, POLLOUT, 0}};
        if (poll(watched, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[0].revents != 0) {
            const ssize_t got = read(game_out, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            const bool ended = got <= 0;
            shown.clear();
            show_game_bytes(c, std::string_view(buffer, ended ? 0 : static_cast<std::size_t>(got)),
                            ended, shown);
            if (!write_all(STDOUT_FILENO, shown) || ended) return;
        }
        if (watched[1].revents != 0) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            typing = got > 0;  // a read error ends the input as its end does
            notices.clear();
            send_typed_bytes(c, std::string_view(buffer, typing ? static_cast<std::size_t>(got) : 0),
                             !typing, for_game, notices);
            write_all(STDERR_FILENO, notices);
        }
        if (watched[2].revents != 0) {
            const ssize_t written = write(game_in, for_game.data(), for_game.size());
            if (written > 0) {
                for_game.erase(0, static_cast<std::size_t>(written));
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                for_game.clear();  // the game reads no more: what it did not take is dropped
                typing = false;
            }
        }
    }
}

}  // namespace

int relay_game(const std::string& game, bool terminal_is_utf8, converters& c) {
    // The signals wait until the game's number is known, so that every one is passed on.
    sigset_t ending, original_mask;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&ending, signal_number);
    sigprocmask(SIG_BLOCK, &ending, &original_mask);
    int game_in = -1, game_out = -1;
    const pid_t pid = start_game(game, original_mask, game_in, game_out);
    if (pid < 0) return cannot_start(game);
    signal(SIGPIPE, SIG_IGN);  // a game gone is seen as a failed write, not a death
    pass_signals_to(pid);
    sigprocmask(SIG_SETMASK, &original_mask, nullptr);

    terminal_state terminal;
    if (terminal_is_utf8 && isatty(STDIN_FILENO)) edit_lines_by_character(terminal);
    move_bytes(c, terminal, game_in, game_out);
    close(game_out);  // a game still writing ends by SIGPIPE, as it would in any pipeline
    if (game_in >= 0) close(game_in);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    restore_terminal(terminal);
    if (WIFSIGNALED(status)) {  // end as the game ended, so a shell shows 130 after Ctrl-C
        const int signal_number = WTERMSIG(status);
        signal(signal_number, SIG_DFL);
        sigset_t just_that;
        sigemptyset(&just_that);
        sigaddset(&just_that, signal_number);
        sigprocmask(SIG_UNBLOCK, &just_that, nullptr);
        raise(signal_number);
        return 128 + signal_number;  // a signal that cannot end a process (SIGSTOP cannot be here)
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int play_directly(const std::string& game) {
    execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
    return cannot_start(game);
}
