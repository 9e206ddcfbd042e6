// The replay. On a terminal the front end plays the journal again itself, for the screen its
// player saw (the typed lines among the dialogue), then shows it line by line at a pace; into a
// pipe or a file the game is run on the journal with nothing else to read, checked first, and
// its dialogue converted and written as it comes.
#include "frontend/replay.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/journal_folder.h"
#include "frontend/terminal.h"
#include "journal/journal_format.h"
#include "text/replay_pace.h"
#include "verdict/replayed_game.h"
#include "verdict/replayed_screen.h"

extern char** environ;

namespace {

constexpr std::size_t piece_bytes = 64 << 10;  // of the game's output, read and written at once

void say_refused(const converters& c, const std::string& path, const std::string& problem) {
    std::string shown;
    show_front_end_text(c, "marutebo: " + path + ": " + problem + "\n", shown);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

// The journal's text in a file of memory, read from its start: the game reads the bytes
// checked here, not a file that may change meanwhile. -1 when it cannot be made.
int journal_in_memory(const std::string& text, std::string& problem) {
    const int journal = memfd_create("journal", MFD_CLOEXEC);
    if (journal < 0 || write(journal, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(journal, 0, SEEK_SET) != 0) {
        problem = std::strerror(errno);
        if (journal >= 0) close(journal);
        return -1;
    }
    return journal;
}

// The game started on the journal's text (its descriptor 3), standard input empty, its output
// and its errors each to a pipe of ours (out, err); false, with why, when it could not be.
bool start_replay(const std::string& game, const std::string& text, pid_t& pid, int& out, int& err,
                  std::string& problem) {
    const int journal = journal_in_memory(text, problem);
    if (journal < 0) return false;
    int output[2], errors[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(journal);
        problem = std::strerror(errno);
        return false;
    }
    if (pipe2(errors, O_CLOEXEC) != 0) {
        problem = std::strerror(errno);
        close(journal);
        close(output[0]);
        close(output[1]);
        return false;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&files, journal, 3);
    const char* arguments[] = {game.c_str(), "--replay", "3", nullptr};
    const int failed = posix_spawn(&pid, game.c_str(), &files, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&files);
    close(journal);
    close(output[1]);
    close(errors[1]);
    if (failed != 0) {
        problem = "the game could not play it";
        close(output[0]);
        close(errors[0]);
        return false;
    }
    out = output[0];
    err = errors[0];
    return true;
}

// The started game's exit status, its errors read (it writes them only once its output is
// done) and its pipes closed. Output it has yet to write it cannot: it ends on SIGPIPE.
int end_replay(pid_t pid, int out, int err, std::string& errors) {
    close(out);
    read_until_end(err, errors);
    close(err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What one read of the pipe gives, at most most bytes, in bytes: false at its end (or on an
// error). A signal's interruption gives nothing, so that the caller looks at the signal.
bool read_some(int fd, std::string& bytes, std::size_t most) {
    bytes.resize(most);
    const ssize_t got = read(fd, bytes.data(), most);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return got > 0 || (got < 0 && errno == EINTR);
}

// Why the game refused the journal: its own line on standard error, or a phrase of ours.
std::string refusal_of(int status, std::string errors) {
    if (!errors.empty() && errors.back() == '\n') errors.pop_back();
    return status == 2 && !errors.empty() ? errors : "the game could not play it";
}

// One line at a time, a pace apart, with the keys read between them.
bool show_at_pace(std::string_view shown) {
    terminal_state terminal;
    const bool keys = isatty(STDIN_FILENO) != 0 && in_foreground() && enter_raw_mode(terminal);
    catch_signals(0);
    replay_pace pace;
    bool written = true;
    while (!shown.empty() && written && !pace.stopped && ending_signal() == 0) {
        if (!pace.at_once) {
            pollfd watched[2] = {{keys ? STDIN_FILENO : -1, POLLIN, 0}, {signal_wakeup(), POLLIN, 0}};
            if (poll(watched, 2, pace.paused ? -1 : pace.step_ms) > 0 && watched[0].revents != 0) {
                char key = 0;
                if (read(STDIN_FILENO, &key, 1) == 1) take_replay_key(pace, key);
                continue;
            }
            if (pace.paused) continue;
        }
        const std::size_t end = next_replay_piece(shown, pace);
        written = write_all_unless_ending(STDOUT_FILENO, shown.substr(0, end));
        shown.remove_prefix(end);
    }
    leave_raw_mode(terminal);
    return written;
}

}  // namespace

bool read_journal_at(const std::string& path, std::string& text, std::string& problem) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        problem = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    bool read = S_ISREG(status.st_mode);
    if (!read) problem = "not a plain file";
    if (read && static_cast<std::uint64_t>(status.st_size) > longest_journal_bytes) {
        problem = "larger than " + std::to_string(longest_journal_bytes) + " bytes";
        read = false;
    }
    if (read && !read_journal_file(fd, text)) {
        problem = std::strerror(errno);
        read = false;
    }
    close(fd);
    journal_contents contents;
    return read && read_journal(text, contents, problem);
}

bool screen_of_journal(const converters& c, text_session& session, std::string_view text,
                       std::string& shown, std::string& problem) {
    text_session typed_session;  // a typed line is shown as a name is, whatever the dialogue left open
    const screen_writer writer{
        [&](std::string_view dialogue) { show_game_dialogue(c, session, dialogue, false, shown); },
        [&](std::string_view line) {
            show_game_bytes(c, typed_session, line, true, shown);
            shown += '\n';
        }};
    shown.clear();
    if (!replay_screen(text, writer, problem)) {
        shown.clear();
        return false;
    }
    return true;
}

namespace {

// Into a pipe or a file, the game's dialogue is written as the game gives it, a piece at a
// time: none of it is held longer. The journal is checked first in this process (a check
// holds the journal's records, never its dialogue), so that a refused one writes nothing.
int stream_replay(const std::string& game, const std::string& path, const std::string& text, converters& c) {
    replayed_game checked;
    std::string problem;
    pid_t pid = -1;
    int out = -1, err = -1;
    if (!replay_game(text, checked, problem) || !start_replay(game, text, pid, out, err, problem)) {
        say_refused(c, path, problem);
        return 2;
    }
    text_session session;
    std::string piece, shown;
    bool written = true;
    for (bool more = true; more && written && ending_signal() == 0;) {
        more = read_some(out, piece, piece_bytes);
        shown.clear();
        show_game_dialogue(c, session, piece, !more, shown);
        written = write_all_unless_ending(STDOUT_FILENO, shown);
    }
    std::string errors;
    const int status = end_replay(pid, out, err, errors);
    if (ending_signal() != 0) return 128 + ending_signal();
    if (!written) return 1;
    if (status == 0) return 0;
    say_refused(c, path, refusal_of(status, errors));
    return 2;
}

}  // namespace

int replay_journal(const std::string& game, const std::string& path, converters& c) {
    std::string text, problem, output;
    if (!read_journal_at(path, text, problem)) {
        say_refused(c, path, problem);
        return 2;
    }
    if (isatty(STDOUT_FILENO) == 0) return stream_replay(game, path, text, c);
    text_session session;
    std::string shown;
    if (!screen_of_journal(c, session, text, shown, problem)) {
        say_refused(c, path, problem);
        return 2;
    }
    show_game_dialogue(c, session, "", true, shown);
    const bool written = show_at_pace(shown);
    if (ending_signal() != 0) return 128 + ending_signal();
    return written ? 0 : 1;
}
