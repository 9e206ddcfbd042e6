// Save files on POSIX systems. Replacing a file goes through a temporary file and a rename,
// so that a failure, an interruption or the machine losing power leaves either the old file or
// the new one, never half of one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "savegame/file_system.h"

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

// What the replaced file had, for the new one to keep: a new file gets the permissions a plain
// open would give it under the user's umask, and the saver as its owner.
struct file_keeps {
    mode_t mode = 0;
    bool existed = false;
    uid_t owner = 0;
    gid_t group = 0;
};

mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where to write: a link to a save is followed, so the linked file is the one replaced.
// Gives false for an existing target that is not a plain file or may not be written.
bool resolve_target(const std::string& path, std::string& target, file_keeps& keeps) {
    struct stat status {};
    target = path;
    keeps.mode = default_file_mode();
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT && !path.empty();
    if (S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) return false;
        target = resolved;
        if (::stat(target.c_str(), &status) != 0) return false;
    }
    if (!S_ISREG(status.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
    keeps = {static_cast<mode_t>(status.st_mode & 07777), true, status.st_uid, status.st_gid};
    return true;
}

// Owner first: changing the owner may clear permission bits that fchmod then sets again.
// Only root may give a file away; anyone may keep a group they belong to. Where neither is
// allowed the saver's own stay: the save itself matters more.
bool keep_owner_and_mode(int fd, const file_keeps& keeps) {
    if (keeps.existed && ::fchown(fd, keeps.owner, keeps.group) != 0) {
        const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), keeps.group);
        static_cast<void>(group_kept);
    }
    return ::fchmod(fd, keeps.mode) == 0;
}

void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);  // not every file system can sync a folder; the rename has been made
    ::close(fd);
}

bool write_and_rename(const std::string& target, std::string_view contents,
                      const file_keeps& keeps) {
    const std::string folder = folder_of(target);
    std::string temporary = folder + ".marutebo-save-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool written =
        write_all(fd, contents) && keep_owner_and_mode(fd, keeps) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    sync_folder(folder);
    return true;
}

}  // namespace

bool replace_file_whole(const std::string& path, std::string_view contents) {
    std::string target;
    file_keeps keeps;
    if (!resolve_target(path, target, keeps)) return false;

    // The signals that end a game from the keyboard or the system wait while the temporary file
    // exists; one that came meanwhile ends the program as usual once the mask is lifted.
    sigset_t held, before;
    sigemptyset(&held);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &before);
    const bool replaced = write_and_rename(target, contents, keeps);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return replaced;
}

bool read_file_blocks(const std::string& path,
                      const std::function<bool(std::string_view block)>& take) {
    // Without blocking: a FIFO with no writer must not hang the game at the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    // A plain file says how long it is; a file of the process table says 0 and is refused
    // with the devices, FIFOs and folders. No more than that length is read.
    struct stat status {};
    bool read_well = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    off_t left = read_well ? status.st_size : 0;
    char block[4096];
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(left, sizeof block));
        const ssize_t got = ::read(fd, block, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            read_well = got == 0;  // a file cut short while read ends where it ends
            break;
        }
        left -= got;
        if (!take(std::string_view(block, static_cast<std::size_t>(got)))) break;
    }
    ::close(fd);
    return read_well;
}
