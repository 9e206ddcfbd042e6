// The state folder and its journals.
#include "frontend/journal_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/find_name.h"
#include "platform/posix/system_calls.h"

namespace {

constexpr const char* journal_suffix = ".journal";

// $XDG_STATE_HOME when it is an absolute path (a relative one is to be ignored), otherwise
// ~/.local/state; empty when neither can be told.
std::string state_home() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    return std::string(home) + "/.local/state";
}

// The folder at path opened (for reading its names and files), each missing folder on the
// way made 0700 as the XDG rules ask of the state home. Each part is looked up as a save's
// name is (find_name): a link on the way that another user could have planted is not followed
// (for root, one another user made; anyone's, in a sticky folder others may write). -1, with
// why in problem, when a part may not be followed, is no folder, or cannot be made.
int open_state_folder(const std::string& path, std::string& problem) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        found_name found;
        if (!find_name(part, found, problem)) return -1;
        if (found.file.fd < 0 && system_calls::mkdirat(found.folder.fd, found.name.c_str(), 0700) != 0 &&
            errno != EEXIST) {
            problem = part + ": " + std::strerror(errno);
            return -1;
        }
        if (found.file.fd >= 0 && !S_ISDIR(found.status.st_mode)) {
            problem = part + ": not a folder";
            return -1;
        }
        if (at != path.size()) continue;
        if (found.file.fd < 0 && !find_name(part, found, problem)) return -1;  // made just now
        const int opened = system_calls::openat(found.file.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (opened < 0) problem = part + ": " + std::strerror(errno);
        return opened;
    }
    problem = "no folder";
    return -1;
}

bool is_journal_name(const std::string& name) {
    return name.size() > std::strlen(journal_suffix) && name[0] != '.' &&
           name.ends_with(journal_suffix);
}

std::vector<std::string> journal_names(const journal_folder& folder) {
    std::vector<std::string> names;
    const int listed = dup(folder.fd);
    DIR* entries = listed >= 0 ? fdopendir(listed) : nullptr;
    if (entries == nullptr) {
        if (listed >= 0) close(listed);
        return names;
    }
    rewinddir(entries);
    while (const dirent* entry = readdir(entries)) {
        if (is_journal_name(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

// A plain file of the folder, never through a link.
int open_in_folder(const journal_folder& folder, const std::string& name, int flags) {
    const int fd = openat(folder.fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat status {};
    if (fd >= 0 && (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// The last record of a journal, for whether it is finished.
bool file_is_finished(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return false;
    const off_t tail = std::min<off_t>(status.st_size, 512);
    std::string last(static_cast<std::size_t>(tail), '\0');
    const ssize_t got = pread(fd, last.data(), last.size(), status.st_size - tail);
    if (got != tail) return false;
    return journal_is_finished(last);
}

}  // namespace

journal_folder open_journal_folder() {
    journal_folder folder;
    const std::string home = state_home();
    if (home.empty()) {
        folder.problem = "neither XDG_STATE_HOME nor HOME names a folder";
        return folder;
    }
    folder.path = home + "/marutebo";
    folder.fd = open_state_folder(folder.path, folder.problem);
    if (folder.fd < 0) return folder;
    struct stat status {};
    if (fstat(folder.fd, &status) != 0) {
        folder.problem = std::strerror(errno);
    } else if (status.st_uid != geteuid() || (status.st_mode & 077) != 0) {
        folder.problem = "the folder belongs to another user or others may use it";
    }
    if (!folder.problem.empty() && folder.fd >= 0) {
        close(folder.fd);
        folder.fd = -1;
    }
    return folder;
}

open_journal create_journal(const journal_folder& folder, std::time_t began_at) {
    open_journal journal;
    if (folder.fd < 0) return journal;
    std::tm utc {};
    gmtime_r(&began_at, &utc);
    char began[32];
    std::strftime(began, sizeof began, "%Y%m%dT%H%M%SZ", &utc);
    const std::string named = std::string(began) + "-" + std::to_string(getpid());
    // A name taken already (the process's number used again within the second) gets a
    // number after it, as many times as there are names taken.
    for (int taken = 1; journal.fd < 0 && taken <= 100; ++taken) {
        journal.name = named + (taken > 1 ? "-" + std::to_string(taken) : "") + journal_suffix;
        journal.fd = openat(folder.fd, journal.name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (journal.fd < 0 && errno != EEXIST) break;
    }
    if (journal.fd < 0) {
        journal.problem = std::strerror(errno);
        journal.name.clear();
        return journal;
    }
    flock(journal.fd, LOCK_EX | LOCK_NB);
    return journal;
}

namespace {

// The folder's journals, the one written last first: a journal is written as its game is
// played, so that is the game played last. Names (when the games began) break ties.
std::vector<std::string> journal_names_played_last_first(const journal_folder& folder) {
    std::vector<std::pair<std::int64_t, std::string>> written;
    for (std::string& name : journal_names(folder)) {
        struct stat status {};
        const bool known = fstatat(folder.fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        const std::int64_t at = known ? std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec : 0;
        written.emplace_back(at, std::move(name));
    }
    std::sort(written.rbegin(), written.rend());
    std::vector<std::string> names;
    for (auto& [at, name] : written) names.push_back(std::move(name));
    return names;
}

// An unfinished game's journal, open: its records, false when the game is finished or the
// journal cannot be read. A last record cut off (by a power cut: the line the player was
// typing) is left out, and cut from the file too where cut_off_record says so.
bool read_unfinished_journal(int fd, bool cut_off_record, journal_contents& contents) {
    std::string text, problem;
    if (file_is_finished(fd) || !read_journal_file(fd, text)) return false;
    if (!text.empty() && text.back() != '\n') {
        const std::size_t whole = text.rfind('\n') + 1;
        if (cut_off_record && ftruncate(fd, static_cast<off_t>(whole)) != 0) return false;
        text.resize(whole);
    }
    return read_journal(text, contents, problem);
}

}  // namespace

open_journal open_unfinished_journal(const journal_folder& folder, const std::string& name) {
    open_journal journal;
    const int fd = folder.fd < 0 ? -1 : open_in_folder(folder, name, O_RDWR | O_APPEND);
    if (fd < 0) return journal;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !read_unfinished_journal(fd, true, journal.contents)) {
        close(fd);  // played elsewhere, finished or unreadable
        journal.contents = {};
        return journal;
    }
    journal.fd = fd;
    journal.name = name;
    return journal;
}

open_journal newest_unfinished_journal(const journal_folder& folder) {
    if (folder.fd < 0) return {};
    for (const std::string& name : journal_names_played_last_first(folder)) {
        open_journal journal = open_unfinished_journal(folder, name);
        if (journal.fd >= 0) return journal;
    }
    return {};
}

std::vector<unfinished_game> unfinished_games(const journal_folder& folder) {
    std::vector<unfinished_game> games;
    if (folder.fd < 0) return games;
    for (const std::string& name : journal_names_played_last_first(folder)) {
        const int fd = open_in_folder(folder, name, O_RDONLY);
        if (fd < 0) continue;
        journal_contents contents;
        struct stat status {};
        // A shared lock, taken only while it is read: a game being played holds its own.
        const bool listed = flock(fd, LOCK_SH | LOCK_NB) == 0 && fstat(fd, &status) == 0 &&
                            read_unfinished_journal(fd, false, contents);
        close(fd);
        if (!listed) continue;
        unfinished_game game{name, status.st_mtim.tv_sec, std::nullopt};
        if (!contents.months.empty()) game.last_month = std::move(contents.months.back());
        games.push_back(std::move(game));
    }
    return games;
}

std::string journal_name_of(const journal_folder& folder, const std::string& file) {
    const std::string name = file.substr(file.rfind('/') + 1);
    if (folder.fd < 0 || !is_journal_name(name)) return "";
    if (file.find('/') == std::string::npos) return name;
    struct stat named {}, kept {};
    const bool same = stat(file.c_str(), &named) == 0 &&
                      fstatat(folder.fd, name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
                      named.st_dev == kept.st_dev && named.st_ino == kept.st_ino;
    return same ? name : "";
}

std::string newest_journal_name(const journal_folder& folder) {
    if (folder.fd < 0) return "";
    const std::vector<std::string> names = journal_names(folder);
    return names.empty() ? "" : names.back();
}

void for_each_finished_journal(const journal_folder& folder,
                               const std::function<void(const std::string& name, const std::string& text)>& take) {
    if (folder.fd < 0) return;
    for (const std::string& name : journal_names(folder)) {
        const int fd = open_in_folder(folder, name, O_RDONLY);
        if (fd < 0) continue;
        std::string text;
        const bool read = file_is_finished(fd) && read_journal_file(fd, text) && text.size() <= longest_journal_bytes;
        close(fd);
        if (read) take(name, text);
    }
}

bool newest_finished_daily_journal(const journal_folder& folder, std::string& text) {
    if (folder.fd < 0) return false;
    const std::vector<std::string> names = journal_names(folder);
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const int fd = open_in_folder(folder, *name, O_RDONLY);
        if (fd < 0) continue;
        text.clear();
        const bool read = file_is_finished(fd) && read_journal_file(fd, text);
        close(fd);
        journal_contents contents;
        std::string problem;
        if (read && read_journal(text, contents, problem) && contents.daily_first_second) return true;
    }
    return false;
}

namespace {

constexpr const char* board_token_name = "board-token";

// The token file's token; false, with why, when it is there but holds none, or is no plain file.
bool read_board_token(const journal_folder& folder, std::string& token, std::string& problem) {
    const int fd = open_in_folder(folder, board_token_name, O_RDONLY);
    if (fd < 0) {
        problem = std::string(board_token_name) + " is not a plain file";
        return false;
    }
    const bool read = read_until_end(fd, token, 512);
    close(fd);
    while (!token.empty() && token.back() == '\n') token.pop_back();
    if (read && token.size() == 64 && token.find_first_not_of("0123456789abcdef") == token.npos) return true;
    problem = std::string(board_token_name) + " holds no token: remove it to have a new one made";
    return false;
}

}  // namespace

std::string board_token(const journal_folder& folder, std::string& problem) {
    if (folder.fd < 0) {
        problem = folder.problem;
        return "";
    }
    std::string token;
    struct stat status {};
    if (fstatat(folder.fd, board_token_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        return read_board_token(folder, token, problem) ? token : "";
    }
    unsigned char random[32];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        problem = std::strerror(errno);
        return "";
    }
    static constexpr char digits[] = "0123456789abcdef";
    for (const unsigned char byte : random) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    // Made whole under another name and then linked in: a token half written is never read, and
    // of two front ends making one at once, the first one's is kept and the other reads it.
    const std::string made = std::string(board_token_name) + "." + std::to_string(getpid());
    const int fd = openat(folder.fd, made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    const std::string line = token + "\n";
    const bool written = fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                         fsync(fd) == 0;
    if (fd >= 0) close(fd);
    const bool linked = written && linkat(folder.fd, made.c_str(), folder.fd, board_token_name, 0) == 0;
    const int link_error = errno;
    unlinkat(folder.fd, made.c_str(), 0);
    if (linked) return token;
    token.clear();
    if (written && link_error == EEXIST) return read_board_token(folder, token, problem) ? token : "";
    problem = std::strerror(link_error);
    return "";
}

void mark_finished(open_journal& journal, game_ending how) {
    if (journal.fd < 0 || file_is_finished(journal.fd)) return;
    const std::string record = ending_record(how, nullptr);
    if (write(journal.fd, record.data(), record.size()) == static_cast<ssize_t>(record.size())) {
        fsync(journal.fd);
    }
}

void remove_old_journals(const journal_folder& folder) {
    if (folder.fd < 0) return;
    std::vector<std::string> finished;
    for (const std::string& name : journal_names(folder)) {
        const int fd = open_in_folder(folder, name, O_RDONLY);
        if (fd < 0) continue;
        if (file_is_finished(fd)) finished.push_back(name);
        close(fd);
    }
    if (finished.size() <= finished_journals_kept) return;
    for (std::size_t i = 0; i + finished_journals_kept < finished.size(); ++i) {
        unlinkat(folder.fd, finished[i].c_str(), 0);
    }
}

bool read_journal_file(int fd, std::string& text) {
    text.clear();
    char block[65536];
    for (off_t at = 0; text.size() <= longest_journal_bytes;) {
        const ssize_t got = pread(fd, block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        text.append(block, static_cast<std::size_t>(got));
        at += got;
    }
    return true;
}

bool read_until_end(int fd, std::string& bytes, std::size_t most) {
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        bytes.append(block, static_cast<std::size_t>(got));
        if (bytes.size() > most) return false;
    }
}
