// The replay: the game run on the journal with nothing else to read, its output gathered,
// then shown line by line.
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

extern char** environ;

namespace {

void say_refused(const converters& c, const std::string& path, const std::string& problem) {
    std::string shown;
    show_front_end_text(c, "marutebo: " + path + ": " + problem + "\n", shown);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

// Runs the game on the journal (descriptor 3), standard input empty; its output and its
// errors gathered; its exit status, or -1 when it could not be run.
int play_journal(const std::string& game, int journal_fd, std::string& output, std::string& errors) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, err[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&files, journal_fd, 3);
    const char* arguments[] = {game.c_str(), "--replay", "3", nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, game.c_str(), &files, nullptr,
                                   const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&files);
    close(out[1]);
    close(err[1]);
    if (failed == 0) {
        read_until_end(out[0], output);  // the game writes its errors only once its output is done
        read_until_end(err[0], errors);
    }
    close(out[0]);
    close(err[0]);
    if (failed != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

bool game_plays_journal(const std::string& game, const std::string& text, std::string& output,
                        std::string& problem) {
    // The game reads the bytes checked here, from memory, not a file that may change meanwhile.
    const int journal = memfd_create("journal", MFD_CLOEXEC);
    if (journal < 0 || write(journal, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        lseek(journal, 0, SEEK_SET) != 0) {
        problem = std::strerror(errno);
        if (journal >= 0) close(journal);
        return false;
    }
    std::string errors;
    const int status = play_journal(game, journal, output, errors);
    close(journal);
    if (status == 0) return true;
    if (!errors.empty() && errors.back() == '\n') errors.pop_back();
    problem = status == 2 && !errors.empty() ? errors : "the game could not play it";
    return false;
}

int replay_journal(const std::string& game, const std::string& path, converters& c) {
    std::string text, problem, output;
    if (!read_journal_at(path, text, problem) || !game_plays_journal(game, text, output, problem)) {
        say_refused(c, path, problem);
        return 2;
    }
    text_session session;
    std::string shown;
    show_game_dialogue(c, session, output, true, shown);
    const bool written = isatty(STDOUT_FILENO) != 0 ? show_at_pace(shown)
                                                    : write_all_unless_ending(STDOUT_FILENO, shown);
    if (ending_signal() != 0) return 128 + ending_signal();
    return written ? 0 : 1;
}
