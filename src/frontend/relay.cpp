// The filter: set up, one poll loop that moves bytes each way through the converters (and,
// on a terminal, through the line editor), then restore the terminal and end the way the
// game did.
#include "frontend/relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "frontend/journal_folder.h"
#include "frontend/locale_characters.h"
#include "frontend/replay.h"
#include "frontend/terminal.h"
#include "platform/posix/standard_streams.h"
#include "text/text_session.h"

extern char** environ;

namespace {

// Typed bytes waiting for the game are read no further ahead than this, so memory stays
// small however much input waits.
constexpr std::size_t most_waiting_for_game = 1 << 16;

// How often a job in the background looks whether it is in the foreground again.
constexpr int background_look_ms = 100;

// How long the game's lines are let gather before they are passed on where nobody watches
// them come (see take_game_output).
constexpr long gathering_ns = 1'000'000;

// Starts the game on pipes: game_in is what the front end writes to, game_out and
// game_errors what it reads from (the game's standard output and standard error; -1 when
// both go into game_out, and the game then writes its reason lines in CP932 there). The
// front end's ends never block it.
// The game's arguments: its output read through a pipe, and those that hand it its journal
// on descriptor 3.
std::vector<const char*> game_arguments(const std::string& game, const game_journal_handoff& journal,
                                        bool typed_at_keyboard, bool resumed_shown) {
    // Each line a write of its own would cost the game a system call a line, and the front end
    // a read: the game writes what it has whenever it would wait for its input.
    std::vector<const char*> arguments{game.c_str(), "--gather-output"};
    if (journal.fd >= 0) {
        arguments.insert(arguments.end(), {"--journal", "3"});
        if (journal.resume) arguments.push_back("--resume");
        if (resumed_shown) arguments.push_back("--resumed-shown");
        if (!journal.daily_first_second.empty()) {
            arguments.insert(arguments.end(), {"--daily", journal.daily_first_second.c_str()});
        }
        // A player's answers are each on the disk before the game acts on them; a script's
        // would only be slowed down by it.
        if (typed_at_keyboard) arguments.push_back("--sync");
    }
    arguments.push_back(nullptr);
    return arguments;
}

pid_t start_game(const std::vector<const char*>& arguments, int journal_fd,
                 const sigset_t& original_mask, int& game_in, int& game_out, int& game_errors) {
    // Where the front end's output and errors go to one place (a terminal, 2>&1), the game's
    // reason lines are best in the game's own stream, where they stay between the lines the
    // game wrote before and after them.
    const bool separate_errors = !errors_go_with_output();
    const int wanted = separate_errors ? 3 : 2;
    int pipes[3][2];
    int made = 0;
    while (made < wanted && pipe2(pipes[made], O_CLOEXEC) == 0) ++made;
    if (made < wanted) {
        const int failed = errno;
        for (int i = 0; i < made; ++i) {
            close(pipes[i][0]);
            close(pipes[i][1]);
        }
        errno = failed;
        return -1;
    }
    int (&to_game)[2] = pipes[0];
    int (&from_game)[2] = pipes[1];
    int (&errors_from_game)[2] = separate_errors ? pipes[2] : pipes[1];
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, to_game[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, from_game[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, errors_from_game[1], STDERR_FILENO);
    if (journal_fd >= 0) posix_spawn_file_actions_adddup2(&files, journal_fd, 3);
    // The game starts before the front end changes any signal's handling, and with the mask
    // the front end was given.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &original_mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, arguments[0], &files, &attributes,
                                   const_cast<char* const*>(arguments.data()), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    close(to_game[0]);
    close(from_game[1]);
    if (separate_errors) close(errors_from_game[1]);
    if (failed != 0) {
        close(to_game[1]);
        close(from_game[0]);
        if (separate_errors) close(errors_from_game[0]);
        errno = failed;
        return -1;
    }
    game_in = to_game[1];
    game_out = from_game[0];
    game_errors = separate_errors ? errors_from_game[0] : -1;
    for (int fd : {game_in, game_out, game_errors}) {
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return pid;
}

// The front end edits the line itself only where it can draw it: input and output both on a
// terminal that takes escape sequences. Elsewhere (output to a file or a pipe, TERM=dumb) a
// terminal is read as the system's line discipline gives it, echoed by the terminal itself,
// and nothing drawn goes into the output.
bool may_edit_lines() {
    const char* term = std::getenv("TERM");
    const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
    return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0 && !dumb;
}

// Everything the loop moves and remembers.
struct relay {
    converters& c;
    int game_in = -1;
    int game_out = -1;
    int game_errors = -1;        // -1 once the game has closed its standard error
    bool typing = true;          // the player's input has not ended
    std::string for_game{};      // converted, waiting for the game to take it
    bool editing = false;        // standard input is a terminal: the front end edits lines
    bool gathering = false;      // standard output is no terminal: the game's lines gather
    terminal_state terminal{};
    text_session session{};      // the game's bytes shown and the line typed, by the text rules
    line_editor& editor = session.editor;
    int output_column = 0;       // where the game's output left the cursor
    int output_error = 0;        // why the front end's standard output could not be written
    bool player_ended_input = false;  // the input of a pipe or a file ended (not the front end's)
};

// The front end's standard output; why a write failed (not one a signal cut short) is
// remembered, since the front end then ends as the game does when its output fails.
bool write_output(relay& r, std::string_view bytes) {
    if (write_all_unless_ending(STDOUT_FILENO, bytes)) return true;
    if (ending_signal() == 0) r.output_error = errno != 0 ? errno : EIO;
    return false;
}

// Whole lines on standard error, said where the line being typed was: it is drawn again below
// them. On the terminal they leave the cursor at the start of a row.
void say_on_standard_error(relay& r, std::string_view lines) {
    if (r.terminal.raw) write_all_unless_ending(STDOUT_FILENO, hide_line(r.editor));
    write_all_unless_ending(STDERR_FILENO, lines);
    if (isatty(STDERR_FILENO)) r.output_column = 0;
    if (r.terminal.raw) write_all_unless_ending(STDOUT_FILENO, show_line(r.editor, r.output_column));
}

// Typed bytes for the game, converted; the notices of characters CP932 lacks go to standard
// error.
void send_to_game(relay& r, std::string_view typed, bool at_end) {
    std::string notices;
    send_typed_bytes(r.c, typed, at_end, r.for_game, notices);
    write_all_unless_ending(STDERR_FILENO, notices);
}

// Keeps the terminal's modes and the line in step with where the job is: raw and drawn in the
// foreground, the modes put back and nothing read in the background or while stopped.
void follow_the_job(relay& r) {
    if (stop_requested()) {
        const bool was_raw = r.terminal.raw;
        leave_raw_mode(r.terminal);
        if (stop_now()) {
            r.editor.shown = false;  // the shell wrote below it; it is drawn anew on return
            r.output_column = 0;
        } else if (was_raw && !enter_raw_mode(r.terminal)) {
            r.editing = false;  // not stopped: the line stays as drawn, the modes go back
        }
    }
    if (!r.editing) return;
    const bool foreground = in_foreground();
    if (foreground && !r.terminal.raw) {
        // A terminal that refuses the modes is read as it is, as a pipe would be.
        r.editing = enter_raw_mode(r.terminal);
        if (!r.editing) return;
        resize_line(r.editor, terminal_columns());
        write_all_unless_ending(STDOUT_FILENO, show_line(r.editor, r.output_column));
    } else if (!foreground && r.terminal.raw) {
        leave_raw_mode(r.terminal);
        r.editor.shown = false;
    }
    if (window_resized() && r.terminal.raw) {
        resize_line(r.editor, terminal_columns());
        std::string screen = hide_line(r.editor);
        screen += show_line(r.editor, r.output_column);
        write_all_unless_ending(STDOUT_FILENO, screen);
    }
}

// The game's bytes, converted (after what is shown already: a resumed part's screen); on a
// terminal the line being typed is moved below them.
bool show_game_output(relay& r, std::string_view bytes, bool ended, std::string shown = "") {
    show_game_dialogue(r.c, r.session, bytes, ended, shown);
    if (!r.editing) return write_output(r, shown);
    r.output_column = column_after(r.editor.set, r.output_column, shown, r.editor.columns);
    if (!r.terminal.raw) return write_output(r, shown);
    std::string screen = hide_line(r.editor);
    screen += shown;
    if (!ended) screen += show_line(r.editor, r.output_column);
    return write_output(r, screen);
}

void take_typed_bytes(relay& r, std::string_view bytes) {
    const bool at_end = bytes.empty();
    if (!r.editing) {
        r.typing = !at_end;
        r.player_ended_input = at_end;
        send_to_game(r, bytes, at_end);
        return;
    }
    std::string screen, notices, shown_notices;
    std::vector<std::string> lines;
    take_keys(r.session, bytes, screen, lines, notices);
    write_all_unless_ending(STDOUT_FILENO, screen);
    if (!notices.empty()) {
        show_front_end_text(r.c, notices, shown_notices);
        say_on_standard_error(r, shown_notices);
    }
    for (const std::string& line : lines) {
        r.for_game += line;
        r.output_column = 0;
    }
    // On a terminal the end of the input ends the game but leaves it to be continued: a
    // window closed behind script comes as the very Ctrl-D a player types, and a game is
    // never lost to a hangup. A player who is done quits with 0, or sets it aside later.
    r.typing = !at_end && !r.editor.input_ended;
}

// Reads what the game wrote on its standard output and shows it; false once that output has
// ended or can no longer be shown.
//
// The game writes each line as it is made. Where the output goes to a pipe or a file, nobody
// watches it come: the front end lets the game's lines gather for a millisecond first, then
// reads and writes them together. A long game then costs the front end a few system calls
// for many lines instead of three for each (it took more than the game's own CPU time).
bool take_game_output(relay& r, char* buffer, std::size_t size) {
    if (r.gathering) {
        const timespec moment{0, gathering_ns};
        nanosleep(&moment, nullptr);  // a signal cuts it short: the bytes go on at once
    }
    const ssize_t got = read(r.game_out, buffer, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    const bool ended = got <= 0;
    const std::string_view bytes(buffer, ended ? 0 : static_cast<std::size_t>(got));
    return show_game_output(r, bytes, ended) && !ended;
}

// The game's reason lines, as they are (the game writes them in the locale's set), after
// everything it wrote before on its standard output: what that pipe holds now was written
// first, so it is shown first. Gives false once the game's output has ended meanwhile.
bool take_game_errors(relay& r, char* buffer, std::size_t size) {
    int written_before = 0;
    if (ioctl(r.game_out, FIONREAD, &written_before) != 0) written_before = 0;
    bool output_goes_on = true;
    while (written_before > 0 && output_goes_on) {
        const std::size_t part = std::min(size, static_cast<std::size_t>(written_before));
        const ssize_t got = read(r.game_out, buffer, part);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the loop reads the end of the output itself
        written_before -= static_cast<int>(got);
        output_goes_on = show_game_output(r, std::string_view(buffer, static_cast<std::size_t>(got)), false);
    }
    const ssize_t got = read(r.game_errors, buffer, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return output_goes_on;
    if (got <= 0) {
        close(r.game_errors);
        r.game_errors = -1;
        return output_goes_on;
    }
    say_on_standard_error(r, std::string_view(buffer, static_cast<std::size_t>(got)));
    return output_goes_on;
}

// A resumed game's part as its player saw it on the terminal, the typed lines among the
// dialogue, in the session the game goes on in: false (and nothing) where the journal is
// refused, which the game then says itself.
bool resumed_screen(relay& r, int journal_fd, std::string& shown) {
    std::string text, problem;
    if (!read_journal_file(journal_fd, text) || !screen_of_journal(r.c, r.session, text, shown, problem)) {
        r.session = {};
        return false;
    }
    return true;
}

// Moves bytes until the game closes its output or a signal ends the front end.
void move_bytes(relay& r) {
    char buffer[1 << 16];
    while (ending_signal() == 0) {
        follow_the_job(r);
        if (!r.typing && r.for_game.empty() && r.game_in >= 0) {
            close(r.game_in);  // the game sees the end of its input
            r.game_in = -1;
        }
        // The terminal is read only by a job in the foreground, which may change its modes.
        const bool may_read = r.typing && r.for_game.size() < most_waiting_for_game &&
                              (!r.editing || r.terminal.raw);
        // What the loop waits for, one slot each; -1 leaves a slot out.
        enum slot { game_output, keyboard, game_input, signals, game_errors, slots };
        pollfd watched[slots] = {};
        watched[game_output] = {r.game_out, POLLIN, 0};
        watched[keyboard] = {may_read ? STDIN_FILENO : -1, POLLIN, 0};
        watched[game_input] = {!r.for_game.empty() ? r.game_in : -1, POLLOUT, 0};
        watched[signals] = {signal_wakeup(), POLLIN, 0};
        watched[game_errors] = {r.game_errors, POLLIN, 0};
        int timeout = -1;
        if (r.editing && key_pending(r.editor)) timeout = escape_wait_ms;
        if (r.editing && !r.terminal.raw && r.typing) timeout = background_look_ms;
        const int ready = poll(watched, slots, timeout);
        if (ready < 0 && errno != EINTR) return;
        if (ready == 0 && key_pending(r.editor)) drop_pending_key(r.editor);
        if (ready <= 0) continue;
        if (watched[signals].revents != 0) {
            while (read(signal_wakeup(), buffer, sizeof buffer) > 0) {
            }
        }
        // The reason lines first: they wait for what the game wrote before them.
        if (watched[game_errors].revents != 0 && !take_game_errors(r, buffer, sizeof buffer)) return;
        if (watched[game_output].revents != 0 && !take_game_output(r, buffer, sizeof buffer)) return;
        if (watched[keyboard].revents != 0) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // In raw mode a read waits for a key, and Ctrl-D is a key: a read of nothing, or
            // an error, is the terminal hanging up (a window closed behind script or su,
            // whose SIGHUP may come later or never). It ends the game as a SIGHUP does,
            // unfinished, never as the player's end of input.
            if (got <= 0 && r.terminal.raw) {
                raise(SIGHUP);
                continue;
            }
            // Elsewhere a read error ends the input as its end does.
            take_typed_bytes(r, std::string_view(buffer, got > 0 ? static_cast<std::size_t>(got) : 0));
        }
        if (watched[game_input].revents != 0) {
            const ssize_t written = write(r.game_in, r.for_game.data(), r.for_game.size());
            if (written > 0) {
                r.for_game.erase(0, static_cast<std::size_t>(written));
            } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                r.for_game.clear();  // the game reads no more: what it did not take is dropped
                r.typing = false;
            }
        }
    }
}

// What the game wrote on its standard error last, once its output has ended: it can only
// have been written after that output, and is passed on as it is.
void pass_last_errors(relay& r) {
    char buffer[4096];
    ssize_t got = 0;
    while (r.game_errors >= 0 && ending_signal() == 0 &&
           (got = read(r.game_errors, buffer, sizeof buffer)) > 0) {
        write_all_unless_ending(STDERR_FILENO, std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

// Ends the front end by the signal it was asked to end by, once the game has ended by it
// too. A core of the front end would say nothing of the game: none is made (Ctrl-\).
int end_by_signal(int signal_number) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    take_default_action(signal_number);
    return 128 + signal_number;  // a signal that cannot end a process (SIGSTOP cannot be here)
}

// The game ended by a signal that the front end did not pass on (it crashed, or it alone was
// killed): one line says so, and the front end ends with the status a shell gives such an
// end, without taking the signal itself.
int end_as_the_game_did(converters& c, int signal_number) {
    const char* name = sigabbrev_np(signal_number);
    const std::string signal_name = name != nullptr ? std::string("SIG") + name
                                                    : std::to_string(signal_number);
    std::string shown;
    show_front_end_text(c, "marutebo: ゲームはシグナル " + signal_name + " で終わりました (the game ended by " +
                               signal_name + ")\n", shown);
    write_all_unless_ending(STDERR_FILENO, shown);
    return 128 + signal_number;
}

}  // namespace

int relay_game(const std::string& game, converters& c, const game_journal_handoff& journal,
               bool& player_ended_input) {
    // The signals wait until the game's number is known, so that every one is passed on.
    sigset_t ending, original_mask;
    sigemptyset(&ending);
    for (int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) {
        sigaddset(&ending, signal_number);
    }
    sigprocmask(SIG_BLOCK, &ending, &original_mask);
    relay r{c};
    r.editing = may_edit_lines();
    // On a terminal the resumed part is shown here, with the answers the screen showed; the
    // game plays it again without writing it. Elsewhere the game writes its dialogue alone.
    std::string resumed;
    const bool resumed_shown = journal.resume && isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0 &&
                               resumed_screen(r, journal.fd, resumed);
    const pid_t pid = start_game(game_arguments(game, journal, r.editing, resumed_shown), journal.fd,
                                 original_mask, r.game_in, r.game_out, r.game_errors);
    if (pid < 0) {
        std::fprintf(stderr, "%s: %s を起動できません (cannot start it): %s\n",
                     program_invocation_short_name, game.c_str(), std::strerror(errno));
        return 127;
    }
    signal(SIGPIPE, SIG_IGN);  // a game gone is seen as a failed write, not a death
    catch_signals(pid);
    sigprocmask(SIG_SETMASK, &original_mask, nullptr);

    r.gathering = isatty(STDOUT_FILENO) == 0;
    r.editor.set = locale_characters();
    r.editor.words = r.c.words;
    if (resumed_shown) show_game_output(r, "", false, resumed);
    move_bytes(r);
    // What was typed and never sent leaves the screen with the front end: the screen shows
    // what the game got.
    if (r.terminal.raw) write_all_unless_ending(STDOUT_FILENO, hide_line(r.editor));
    leave_raw_mode(r.terminal);
    close(r.game_out);  // a game still writing ends by SIGPIPE, as it would in any pipeline
    if (r.game_in >= 0) close(r.game_in);
    pass_last_errors(r);
    if (r.game_errors >= 0) close(r.game_errors);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    player_ended_input = r.player_ended_input && ending_signal() == 0 && WIFEXITED(status);
    // Asked to end (Ctrl-C, say), the front end ends by that signal as the game did, so a
    // shell shows 130 after Ctrl-C.
    if (ending_signal() != 0) return end_by_signal(ending_signal());
    // Output that cannot be written ends the front end as it ends the game (which, its output
    // closed, may have ended by SIGPIPE meanwhile): by SIGPIPE when the reader of its pipe has
    // gone, as every program in a pipeline does, and with 1 otherwise (a full disk, >&-).
    if (r.output_error == EPIPE) return end_by_signal(SIGPIPE);
    if (r.output_error != 0) return 1;
    if (WIFSIGNALED(status)) return end_as_the_game_did(c, WTERMSIG(status));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
