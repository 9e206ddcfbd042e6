/*
 * Keeps the hall of fame as one text file, reached through the state folder's descriptor. Reading
 * copies a damaged file aside before anything replaces or removes it; writing fills a temporary
 * file and renames it into place. Neither takes the lock, so a caller that reads, changes and
 * writes must hold lock_hall around all three steps.
 */
#include "frontend/hall_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool write_all(int fd, std::string_view bytes) {
    // write may take only part of the bytes, so the rest is offered again. A result of zero counts
    // as failure, or the loop could spin for ever.
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A copy of the hall's text under the first free name of scores.damaged, scores.damaged.2,
// and so on; the name, or empty when none could be written.
std::string keep_damaged_copy(const journal_folder& folder, std::string_view text) {
    for (int number = 1; number < 1000; ++number) {
        std::string name = damaged_hall_file_name;
        if (number > 1) name.append(".").append(std::to_string(number));
        // O_EXCL claims the name in the same step that finds it free. Number 1 gives
        // scores.damaged and number 2 scores.damaged.2; a taken name moves on to the next, another
        // error gives up.
        const int fd = openat(folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return "";
        const bool written = write_all(fd, text) && fsync(fd) == 0;
        // An error in writing may show only at close. A partial copy is removed, so a name
        // returned stands for a whole one.
        if (close(fd) != 0 || !written) {
            unlinkat(folder.fd, name.c_str(), 0);
            return "";
        }
        return name;
    }
    return "";
}

}  // namespace

bool lock_hall(const journal_folder& folder) {
    if (folder.fd < 0) return false;
    while (flock(folder.fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void unlock_hall(const journal_folder& folder) {
    if (folder.fd >= 0) flock(folder.fd, LOCK_UN);
}

hall_of_fame read_hall_file(const journal_folder& folder, std::string& said) {
    hall_of_fame hall;
    if (folder.fd < 0) return hall;
    const int fd = openat(folder.fd, hall_file_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No file yet is the ordinary first run: an empty hall, and nothing said.
        if (errno != ENOENT) said = folder.path + "/" + hall_file_name + ": " + std::strerror(errno);
        return hall;
    }
    // The front end writes this file itself, two hundred lines at the most: it is read whole,
    // whatever its size, so that no size wipes it.
    std::string text, problem;
    std::vector<std::size_t> damaged_lines;
    const bool read = read_until_end(fd, text);
    close(fd);
    // read_hall can succeed and still list damaged lines, so both are checked before the early
    // return.
    if (read && read_hall(text, hall, problem, damaged_lines) && damaged_lines.empty()) return hall;
    if (!read) problem = "it cannot be read whole";
    // What cannot be read is kept as it was, beside the hall, never over an earlier copy.
    const std::string kept = keep_damaged_copy(folder, text);
    if (!damaged_lines.empty()) {
        said = folder.path + "/" + hall_file_name + ": " + std::to_string(damaged_lines.size()) +
               " damaged line(s) passed over, the first at line " + std::to_string(damaged_lines.front()) +
               "; the file as it was is kept as " + kept;
        // The lines that could be read are written back at once, so the next reading does not meet
        // the same damage and make another copy.
        std::string written;
        if (!write_hall_file(folder, hall, written)) said += "; " + written;
        return hall;
    }
    // The copy must exist before the original is unlinked.
    if (kept.empty() || unlinkat(folder.fd, hall_file_name, 0) != 0) {
        said = folder.path + "/" + hall_file_name + ": " + problem + "; it is left as it is";
        return {};
    }
    said = folder.path + "/" + hall_file_name + ": " + problem + "; set aside as " + kept +
           ", and a new hall of fame begins";
    return {};
}

bool write_hall_file(const journal_folder& folder, const hall_of_fame& hall, std::string& problem) {
    if (folder.fd < 0) {
        problem = folder.problem;
        return false;
    }
    const std::string temporary = std::string(".") + hall_file_name + "-" + std::to_string(getpid());
    const int fd = openat(folder.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool done = fd >= 0 && write_all(fd, hall_text(hall)) && fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) done = false;
    // The order matters: the bytes are on the disk before the rename gives them the hall's name,
    // and syncing the folder then makes the rename itself last.
    done = done && renameat(folder.fd, temporary.c_str(), folder.fd, hall_file_name) == 0 && fsync(folder.fd) == 0;
    if (!done) {
        problem = std::strerror(errno);
        if (fd >= 0) unlinkat(folder.fd, temporary.c_str(), 0);
    }
    return done;
}
