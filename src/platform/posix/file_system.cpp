// Save files on POSIX systems. The new content goes to a file of its own in the target's
// folder and is renamed over the target, so that a failure, an interruption or the machine
// losing power leaves either the old file or the new one, never half of one. Where the system
// can, that file has no name until it is whole; it is named and renamed with every signal
// that can be held held, so only SIGKILL (or the machine stopping) in that moment can leave a
// .marutebo-save-* file behind.
//
// A name is looked up once. Its folder is opened and held, the name is opened in it without
// following a link, and every decision (is it a link another user planted, a plain file, the
// file to replace or to read) is made on what those opens gave: nobody can swap the name
// between a check and its use.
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

// A folder or a name held without acting on it: opening a FIFO or a device does things, and
// a link opened this way is the link itself. Where the system cannot hold a name unopened,
// it is opened for reading without waiting, and a link is then refused (ELOOP): its owner
// could not be checked on what was opened.
#ifdef O_PATH
constexpr int name_only = O_PATH;
#else
constexpr int name_only = O_RDONLY | O_NONBLOCK | O_NOCTTY;
#endif

// The kernel's own limit on links followed in one look-up.
constexpr int most_links_followed = 40;

// A descriptor closed with the object that holds it.
struct descriptor {
    int fd = -1;
    descriptor() = default;
    explicit descriptor(int opened) : fd(opened) {}
    descriptor(const descriptor&) = delete;
    descriptor& operator=(descriptor&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~descriptor() {
        if (fd >= 0) system_calls::close(fd);
    }
};

// What a name turned out to be, once its links were followed.
struct found_name {
    descriptor folder;        // the folder the name is in, held open
    std::string name;         // the last part of the name, in that folder
    descriptor file;          // the name itself, held; no descriptor when nothing has that name
    struct stat status {};    // of file
    bool through_link = false;
};

bool failed(std::string& reason) {
    reason = system_reason(errno);
    return false;
}

bool refused(std::string& reason, const char* why) {
    reason = why;
    return false;
}

bool refused(std::string& reason, int error_number) {
    reason = system_reason(error_number);
    return false;
}

// Opens the folder part of path (against base, when path is relative) and keeps the last
// part as the name in it.
bool open_folder_of(int base, const std::string& path, found_name& found, std::string& reason) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    found.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (found.name.empty() || found.name == "." || found.name == "..") {
        return refused(reason, EISDIR);
    }
    descriptor opened(::openat(base, folder.c_str(), name_only | O_DIRECTORY | O_CLOEXEC));
    if (opened.fd < 0) return failed(reason);
    found.folder = std::move(opened);
    return true;
}

// The kernel's rule for links in shared folders (Linux's protected_symlinks), kept whatever
// the system's setting: a link in a sticky folder that everyone may write is followed only
// when the player or the folder's owner made it, so no other user's link can send a save
// onto a file of the player's. Decided on the link and the folder held open.
bool link_may_be_followed(const found_name& found) {
    struct stat shared {};
    if (::fstat(found.folder.fd, &shared) != 0) return false;
    const bool sticky_and_shared = (shared.st_mode & S_ISVTX) != 0 && (shared.st_mode & S_IWOTH) != 0;
    return !sticky_and_shared || found.status.st_uid == ::geteuid() ||
           found.status.st_uid == shared.st_uid;
}

// Where the link held in found points, read from the link itself.
bool read_link(const found_name& found, std::string& target, std::string& reason) {
    char bytes[PATH_MAX];
    const ssize_t length = ::readlinkat(found.file.fd, "", bytes, sizeof bytes);
    if (length < 0) return failed(reason);
    if (static_cast<std::size_t>(length) == sizeof bytes) return refused(reason, ENAMETOOLONG);
    target.assign(bytes, static_cast<std::size_t>(length));
    return true;
}

// Opens the folder of path and the name in it, following a link that may be followed (each
// link's target read from the link that was checked, and looked up from that link's folder).
// A name that is free gives no file; its folder is still held.
bool find_name(const std::string& path, found_name& found, std::string& reason) {
    std::string next = path;
    for (int links = 0;; ++links) {
        const int base = found.folder.fd >= 0 ? found.folder.fd : AT_FDCWD;
        found_name here;
        if (!open_folder_of(base, next, here, reason)) return false;
        here.through_link = links > 0;
        here.file = descriptor(
            ::openat(here.folder.fd, here.name.c_str(), name_only | O_NOFOLLOW | O_CLOEXEC));
        if (here.file.fd < 0 && errno != ENOENT) return failed(reason);
        if (here.file.fd >= 0 && ::fstat(here.file.fd, &here.status) != 0) return failed(reason);
        found = std::move(here);
        if (found.file.fd < 0 || !S_ISLNK(found.status.st_mode)) return true;
        if (!link_may_be_followed(found)) return refused(reason, EACCES);
        if (links == most_links_followed) return refused(reason, ELOOP);
        if (!read_link(found, next, reason)) return false;
    }
}

// The file held in found, opened for reading or writing: through the descriptor that holds
// it, so it is that very file; where there is no /proc (a chroot, some containers), by its
// name, never through a link, and only if the name still gives the same file.
bool open_found_file(const found_name& found, int flags, descriptor& opened,
                     std::string& reason) {
#ifdef O_PATH
    const std::string self = "/proc/self/fd/" + std::to_string(found.file.fd);
    opened = descriptor(system_calls::open(self.c_str(), flags | O_CLOEXEC));
    if (opened.fd >= 0) return true;
    if (errno != ENOENT) return failed(reason);
#endif
    opened = descriptor(::openat(found.folder.fd, found.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (opened.fd < 0) return failed(reason);
    struct stat now {};
    const bool same = ::fstat(opened.fd, &now) == 0 && now.st_dev == found.status.st_dev &&
                      now.st_ino == found.status.st_ino;
    return same || refused(reason, "the file changed while it was being opened");
}
struct save_target {
    found_name found;         // the folder held open, the name in it and the file it names
    struct stat replaced {};  // the file that is replaced, when it existed
    bool existed = false;
};

// Finds the file to replace. A free name is made in its folder (but a link to nothing is not
// followed); a plain file must open for writing, as any program would open it, so a file the
// player may not write is not replaced either.
bool find_target(const std::string& path, save_target& target, std::string& reason) {
    found_name& found = target.found;
    if (!find_name(path, found, reason)) return false;
    if (found.file.fd < 0) {
        return !found.through_link || refused(reason, "a link to a file that does not exist");
    }
    // Devices, FIFOs and folders are never opened: opening some of them does things.
    if (!S_ISREG(found.status.st_mode)) return refused(reason, not_a_plain_file);
    descriptor writable;
    if (!open_found_file(found, O_WRONLY | O_NOCTTY | O_NONBLOCK, writable, reason)) return false;
    target.replaced = found.status;
    target.existed = true;
    return true;
}

// Writes everything, going on through signals that interrupt a write: a save is never cut
// short by one.
bool write_all_through_signals(int fd, std::string_view contents) {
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

// How a file system that keeps no modes (FUSE FAT, some CIFS and NTFS mounts) refuses to set
// one: the save goes on with the mode it gives, as cp does. Any other error fails the save.
bool keeps_no_modes(int error_number) {
    switch (error_number) {
        case EPERM:
        case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP:
#endif
        case ENOSYS:
        case EINVAL: return true;
        default: return false;
    }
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
    const mode_t mode = target.existed ? old.st_mode & 0777 : default_file_mode();
    return system_calls::fchmod(fd, mode) == 0 || keeps_no_modes(errno);
}

bool write_contents(int fd, std::string_view contents, const save_target& target) {
    return write_all_through_signals(fd, contents) && keep_owner_and_mode(fd, target) &&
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
        if (system_calls::linkat(AT_FDCWD, self.c_str(), target.found.folder.fd, temporary.c_str(),
                     AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != ENOENT) return false;
        if (system_calls::linkat(unnamed, "", target.found.folder.fd, temporary.c_str(),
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
        system_calls::openat(target.found.folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
        const int fd = system_calls::openat(target.found.folder.fd, temporary.c_str(),
                                O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return failed(reason);
        bool written = write_contents(fd, contents, target) || failed(reason);
        written = (system_calls::close(fd) == 0 || failed(reason)) && written;
        if (written) return true;
        system_calls::unlinkat(target.found.folder.fd, temporary.c_str(), 0);
        return false;
    }
    return refused(reason, "no free name for a temporary file");
}

bool write_and_rename(std::string_view contents, const save_target& target,
                      std::string& reason) {
    std::string temporary;
    if (!write_temporary(contents, target, temporary, reason)) return false;
    if (system_calls::renameat(target.found.folder.fd, temporary.c_str(), target.found.folder.fd,
                               target.found.name.c_str()) != 0) {
        failed(reason);
        system_calls::unlinkat(target.found.folder.fd, temporary.c_str(), 0);
        return false;
    }
    // Not every file system can sync a folder; the rename has been made either way.
    const int folder = system_calls::openat(target.found.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    return replaced;
}

bool open_file_to_read(const std::string& typed_name, file_to_read& file, std::string& reason) {
    reason.clear();
    std::string path;
    if (!system_file_name(typed_name, path, reason)) return false;
    found_name found;
    if (!find_name(path, found, reason)) return false;
    if (found.file.fd < 0) return refused(reason, ENOENT);
    // Devices, FIFOs and folders are refused before they are opened: opening some of them
    // does things (a FIFO's writer goes on, a serial line is dialled).
    if (!S_ISREG(found.status.st_mode)) return refused(reason, not_a_plain_file);
    descriptor opened;
    if (!open_found_file(found, O_RDONLY | O_NONBLOCK | O_NOCTTY, opened, reason)) return false;
    // A plain file says how long it is; a file of the process table says 0, and reads as
    // empty whatever it would give.
    struct stat status {};
    if (::fstat(opened.fd, &status) != 0) return failed(reason);
    if (!S_ISREG(status.st_mode)) return refused(reason, not_a_plain_file);
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.handle = opened.fd;
    opened.fd = -1;  // the file's own now, until close_file_to_read
    return true;
}

std::ptrdiff_t read_file_part(file_to_read& file, char* bytes, std::size_t size,
                              std::string& reason) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(file.handle), bytes, size);
        if (got >= 0) return got;
        if (errno != EINTR) {
            failed(reason);
            return -1;
        }
    }
}

void close_file_to_read(file_to_read& file) {
    if (file.handle >= 0) system_calls::close(static_cast<int>(file.handle));
    file.handle = -1;
}
