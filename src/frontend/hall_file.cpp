#include "frontend/hall_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// No hall of two hundred games is nearly as large.
constexpr std::size_t longest_hall_bytes = 1 << 20;

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

hall_of_fame read_hall_file(const journal_folder& folder, std::string& said) {
    hall_of_fame hall;
    if (folder.fd < 0) return hall;
    const int fd = openat(folder.fd, hall_file_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) said = folder.path + "/" + hall_file_name + ": " + std::strerror(errno);
        return hall;
    }
    std::string text, problem;
    const bool read = read_until_end(fd, text, longest_hall_bytes);
    close(fd);
    if (read && read_hall(text, hall, problem)) return hall;
    if (!read) problem = "it cannot be read whole";
    renameat(folder.fd, hall_file_name, folder.fd, damaged_hall_file_name);
    said = folder.path + "/" + hall_file_name + ": " + problem + "; set aside as " + damaged_hall_file_name +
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
    done = done && renameat(folder.fd, temporary.c_str(), folder.fd, hall_file_name) == 0 && fsync(folder.fd) == 0;
    if (!done) {
        problem = std::strerror(errno);
        if (fd >= 0) unlinkat(folder.fd, temporary.c_str(), 0);
    }
    return done;
}
