// Replacing a save file so that a failure, or the machine losing power, leaves either the
// old file or the new one, never half of one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "savegame/save_file.h"

namespace {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The permissions a new file gets from the user's umask, as a plain open would give it.
mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where to write: a link to a save is followed, so the linked file is the one replaced.
// Gives false for an existing target that is not a plain file or may not be written.
bool resolve_target(const std::string& path, std::string& target, mode_t& mode) {
    struct stat status {};
    target = path;
    mode = default_file_mode();
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT && !path.empty();
    if (S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) return false;
        target = resolved;
        if (::stat(target.c_str(), &status) != 0) return false;
    }
    if (!S_ISREG(status.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    mode = status.st_mode & 07777;
    return true;
}

void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);  // not every file system can sync a folder; the rename has been made
    ::close(fd);
}

}  // namespace

bool replace_file_whole(const std::string& path, std::string_view contents) {
    std::string target;
    mode_t mode = 0;
    if (!resolve_target(path, target, mode)) return false;

    const std::string folder = folder_of(target);
    std::string temporary = folder + ".marutebo-save-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool written = write_all(fd, contents) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    sync_folder(folder);
    return true;
}
