// Save files on POSIX systems. The new content goes to a file of its own in the target's
// folder and is renamed over the target, so that a failure, an interruption or the machine
// losing power leaves either the old file or the new one, never half of one. Where the system
// can, that file has no name until it is whole; it is named and renamed with every signal
// that can be held held, so only SIGKILL (or the machine stopping) in that moment can leave a
// .marutebo-save-* file behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/posix/file_names.h"
#include "platform/posix/system_calls.h"
#include "platform/file_system.h"

#ifdef MARUTEBO_SYSTEM_CALL_HOOK
system_calls::hook_type system_calls::hook = nullptr;
#endif

namespace {

// A folder held open, so the file is made, named and renamed where the target was found,
// whatever the path's folders do meanwhile, and however long the path.
#ifdef O_PATH
constexpr int folder_only = O_PATH;
#else
constexpr int folder_only = O_RDONLY;
#endif

struct save_target {
    int folder = -1;          // the folder the file is in, or is to be made in
    std::string name;         // the file's name in that folder
    bool existed = false;
    struct stat replaced {};  // the file that is replaced, when it existed
};

bool failed(std::string& reason) {
    reason = system_reason(errno);
    return false;
}

bool refused(std::string& reason, const char* why) {
    reason = why;
    return false;
}

// Opens the folder part of path and keeps the last part as the name in it.
bool open_folder_of(const std::string& path, save_target& target, std::string& reason) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    target.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (target.name.empty() || target.name == "." || target.name == "..") {
        return refused(reason, system_reason(EISDIR).c_str());
    }
    target.folder = system_calls::open(folder.c_str(), folder_only | O_DIRECTORY | O_CLOEXEC);
    return target.folder >= 0 || failed(reason);
}

// The kernel's rule for links in shared folders (Linux's protected_symlinks), kept whatever
// the system's setting: a link in a sticky folder that everyone may write is followed only
// when the player or the folder's owner made it, so no other user's link can send a save
// onto a file of the player's.
bool link_may_be_followed(const std::string& path, std::string& reason) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat shared {};
    if (::stat(folder.c_str(), &shared) != 0) return true;  // opening it will say why
    const bool sticky_and_shared = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
    if (!sticky_and_shared || link.st_uid == ::geteuid() || link.st_uid == shared.st_uid) return true;
    return refused(reason, system_reason(EACCES).c_str());
}

// Finds the file to replace, deciding on what the system lets the player open: the name is
// opened for writing as any program would open it, so a link is followed only where the
// system would follow it (not one that another user planted in a sticky folder, nor one that
// loops). The file's own folder is then opened and checked to hold that very file.
bool find_target(const std::string& path, save_target& target, std::string& reason) {
    if (!link_may_be_followed(path, reason)) return false;
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0) {
        if (errno != ENOENT) return failed(reason);
        // A missing file is made in the folder named; a link to nothing is not followed.
        if (!open_folder_of(path, target, reason)) return false;
        const bool free = ::fstatat(target.folder, target.name.c_str(), &seen,
                                    AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
        return free || refused(reason, "a link to a file that does not exist");
    }
    // Devices, FIFOs and folders are never opened: opening some of them does things.
    if (!S_ISREG(seen.st_mode)) return refused(reason, "not a plain file");
    const int file =
        system_calls::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return failed(reason);
    const bool plain = ::fstat(file, &target.replaced) == 0 && S_ISREG(target.replaced.st_mode);
    system_calls::close(file);
    if (!plain) return refused(reason, "not a plain file");
    target.existed = true;

    // A link's file is replaced where it is, and the link goes on naming it.
    std::string where = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) return failed(reason);
        where = resolved;
    }
    if (!open_folder_of(where, target, reason)) return false;
    const bool same = ::fstatat(target.folder, target.name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
                      seen.st_dev == target.replaced.st_dev && seen.st_ino == target.replaced.st_ino;
    return same || refused(reason, "the file changed while it was being saved");
}

bool write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = system_calls::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file gets the permissions a plain open would give it under the user's umask. A
// replaced one keeps its owner where the process may set it (only root may give a file away;
// anyone may keep a group they belong to; where neither is allowed the saver's own stay: the
// save matters more), and its permission bits, never set-user-ID, set-group-ID or sticky.
// Owner first: changing the owner may clear bits that fchmod then sets again.
bool keep_owner_and_mode(int fd, const save_target& target) {
    const struct stat& old = target.replaced;
    if (target.existed && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        static_cast<void>(group_kept);
    }
    // A file system that keeps no modes (some FUSE, CIFS and NTFS mounts) refuses: the save
    // goes on with the mode it gives, as cp does.
    const mode_t mode = target.existed ? old.st_mode & 0777 : default_file_mode();
    const bool set = system_calls::fchmod(fd, mode) == 0;
    return set || errno == EPERM || errno == ENOTSUP;
}

bool write_contents(int fd, std::string_view contents, const save_target& target) {
    return write_all(fd, contents) && keep_owner_and_mode(fd, target) &&
           system_calls::fsync(fd) == 0;
}

std::string temporary_name() {
    static std::random_device entropy;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".marutebo-save-";
    for (int i = 0; i < 8; ++i) name += letters[entropy() % (sizeof letters - 1)];
    return name;
}

// Gives the unnamed file a temporary name in the target's folder: through /proc/self/fd, or,
// where there is no /proc (a chroot, some containers), as a process that may link any open
// file can. False when neither can.
#ifdef O_TMPFILE
bool name_unnamed_file(int unnamed, const save_target& target, std::string& temporary) {
    const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name();
        if (system_calls::linkat(AT_FDCWD, self.c_str(), target.folder, temporary.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != ENOENT) return false;
        if (system_calls::linkat(unnamed, "", target.folder, temporary.c_str(),
                                 AT_EMPTY_PATH) == 0) {
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}
#endif

// The content, whole and on the disk, under a temporary name in the target's folder. An
// unnamed file (Linux's O_TMPFILE) gets its name only once it is whole; where it cannot be
// named, or the system has none, a named one is made.
bool write_temporary(std::string_view contents, const save_target& target,
                     std::string& temporary, std::string& reason) {
#ifdef O_TMPFILE
    const int unnamed =
        system_calls::openat(target.folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        if (!write_contents(unnamed, contents, target)) {
            failed(reason);
            system_calls::close(unnamed);
            return false;
        }
        const bool named = name_unnamed_file(unnamed, target, temporary);
        system_calls::close(unnamed);
        if (named) return true;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name();
        const int fd = system_calls::openat(target.folder, temporary.c_str(),
                                O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return failed(reason);
        bool written = write_contents(fd, contents, target) || failed(reason);
        written = (system_calls::close(fd) == 0 || failed(reason)) && written;
        if (written) return true;
        system_calls::unlinkat(target.folder, temporary.c_str(), 0);
        return false;
    }
    return refused(reason, "no free name for a temporary file");
}

bool write_and_rename(std::string_view contents, const save_target& target,
                      std::string& reason) {
    std::string temporary;
    if (!write_temporary(contents, target, temporary, reason)) return false;
    if (system_calls::renameat(target.folder, temporary.c_str(), target.folder,
                               target.name.c_str()) != 0) {
        failed(reason);
        system_calls::unlinkat(target.folder, temporary.c_str(), 0);
        return false;
    }
    // Not every file system can sync a folder; the rename has been made either way.
    const int folder = system_calls::openat(target.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        system_calls::fsync(folder);
        system_calls::close(folder);
    }
    return true;
}

}  // namespace

bool replace_file_whole(const std::string& typed_name, std::string_view contents,
                        std::string& reason) {
    reason.clear();
    std::string path;
    if (!system_file_name(typed_name, path, reason)) return false;
    save_target target;
    bool replaced = find_target(path, target, reason);

    // Every signal that can be held waits while the new file is being written, named and
    // renamed; one that came meanwhile acts as usual once the mask is lifted. Not the ones
    // the program's own faults raise, and not SIGXFSZ: a file-size limit is ignored meanwhile,
    // so that it makes the write fail rather than kill the game.
    sigset_t held, before;
    sigfillset(&held);
    for (int own : {SIGXFSZ, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&held, own);
    struct sigaction ignore_size_limit {}, size_limit_before {};
    ignore_size_limit.sa_handler = SIG_IGN;
    if (replaced) {
        sigprocmask(SIG_BLOCK, &held, &before);
        sigaction(SIGXFSZ, &ignore_size_limit, &size_limit_before);
        replaced = write_and_rename(contents, target, reason);
        sigaction(SIGXFSZ, &size_limit_before, nullptr);
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    if (target.folder >= 0) system_calls::close(target.folder);
    return replaced;
}

bool read_file_blocks(const std::string& typed_name,
                      const std::function<bool(std::string_view block)>& take,
                      std::string& reason) {
    reason.clear();
    std::string path;
    if (!system_file_name(typed_name, path, reason)) return false;
    // Devices, FIFOs and folders are refused before they are opened: opening some of them
    // does things (a FIFO's writer goes on, a serial line is dialled). What is opened is
    // checked again below, in case the name changed meanwhile.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return failed(reason);
    if (!S_ISREG(named.st_mode)) return refused(reason, "not a plain file");
    // Without blocking: a FIFO put there meanwhile, with no writer, must not hang the game.
    const int fd = system_calls::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(reason);
    // A plain file says how long it is; a file of the process table says 0 and is refused
    // with the devices, FIFOs and folders. No more than that length is read.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        failed(reason);
    } else if (!S_ISREG(status.st_mode)) {
        reason = "not a plain file";
    } else if (status.st_size == 0) {
        reason = "an empty file";
    }
    off_t left = reason.empty() ? status.st_size : 0;
    char block[4096];
    while (left > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<off_t>(left, sizeof block));
        const ssize_t got = ::read(fd, block, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed(reason);
        if (got <= 0) break;  // a file cut short while read ends where it ends
        left -= got;
        if (!take(std::string_view(block, static_cast<std::size_t>(got)))) break;
    }
    system_calls::close(fd);
    return reason.empty();
}
