// Save files on POSIX systems. The new content goes to a file of its own in the target's
// folder and is renamed over the target, so that a failure, an interruption or the machine
// losing power leaves either the old file or the new one, never half of one. Where the system
// can, that file has no name until it is whole; it is named and renamed with every signal
// that can be held held, so only SIGKILL (or the machine stopping) in that moment can leave a
// .marutebo-save-* file behind.
//
// A name is looked up once, part by part (find_name.h): its folder is held, the name is held
// in it without following a link, and every decision (is it a link another user planted, a
// plain file, the file to replace or to read) is made on what those opens gave: nobody can
// swap the name between a check and its use.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/file_names.h"
#include "platform/posix/find_name.h"
#include "platform/posix/reasons.h"
#include "platform/posix/system_calls.h"
#include "platform/file_system.h"

#ifdef MARUTEBO_SYSTEM_CALL_HOOK
system_calls::hook_type system_calls::hook = nullptr;
#endif

namespace {

// The reason a look-up gives when its name came to name another file between two of its
// steps (another save renamed its file over it): the look-up is made again from the start.
constexpr const char* file_changed = "the file changed while it was being opened";

// How many times a look-up is made again when its name keeps changing under it: a file that
// other games save over and over is still found, and a name that never holds still is
// refused with the reason that says so.
constexpr int most_look_ups = 32;

// The file held in found, opened for reading or writing: through the descriptor that holds
// it, so it is that very file; where that cannot be done (no /proc in a chroot or some
// containers; some FUSE file systems, once the held file has been replaced), by its name, never
// through a link, and only if the name still gives the same file.
bool open_found_file(const found_name& found, int flags, descriptor& opened,
                     std::string& reason) {
#ifdef O_PATH
    const std::string self = "/proc/self/fd/" + std::to_string(found.file.fd);
    opened = descriptor(system_calls::open(self.c_str(), flags | O_CLOEXEC));
    if (opened.fd >= 0) return true;
    if (errno != ENOENT) return failed(reason);
#endif
    opened = descriptor(system_calls::openat(found.folder.fd, found.name.c_str(),
                                             flags | O_NOFOLLOW | O_CLOEXEC));
    // The name held a moment ago is gone: it is being replaced, on a file system whose rename
    // is not one step.
    if (opened.fd < 0 && errno == ENOENT) return refused(reason, file_changed);
    if (opened.fd < 0) return failed(reason);
    struct stat now {};
    if (system_calls::fstat(opened.fd, &now) != 0) return failed(reason);
    const bool same = now.st_dev == found.status.st_dev && now.st_ino == found.status.st_ino;
    return same || refused(reason, file_changed);
}

// A look-up made again while its name changes under it, a bounded number of times.
template <typename look_up>
bool looked_up_while_changing(look_up attempt, std::string& reason) {
    for (int made = 1;; ++made) {
        reason.clear();
        if (attempt()) return true;
        if (reason != file_changed || made == most_look_ups) return false;
    }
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
    if (target.existed && system_calls::fchown(fd, old.st_uid, old.st_gid) != 0) {
        const int group_kept = system_calls::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        static_cast<void>(group_kept);
    }
    const mode_t mode = target.existed ? old.st_mode & 0777 : default_file_mode();
    return system_calls::fchmod(fd, mode) == 0 || keeps_no_modes(errno);
}

bool write_contents(int fd, std::string_view contents, const save_target& target) {
    return write_all_through_signals(fd, contents) && keep_owner_and_mode(fd, target) &&
           system_calls::fsync(fd) == 0;
}

// What a save killed in the instant between naming its file and renaming it leaves: one of the
// player's own temporary files, older than a save can take (a younger one may be another
// game's save in flight). Each is judged in the held folder without following a link, and
// removed there.
constexpr const char temporary_prefix[] = ".marutebo-save-";
constexpr time_t stale_after_seconds = 60 * 60;

std::string temporary_name() {
    static std::random_device entropy;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = temporary_prefix;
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

void remove_stale_temporary(int folder, const char* name, time_t now) {
    struct stat status {};
    if (system_calls::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        status.st_mtime < now - stale_after_seconds) {
        system_calls::unlinkat(folder, name, 0);
    }
}

// Reads the folder (opened to read, so the descriptor becomes the listing's own) and removes
// the stale temporary files in it. Nothing here can fail the save, which is made already.
void remove_stale_temporaries(int folder, int opened_to_read) {
    DIR* listing = system_calls::fdopendir(opened_to_read);
    if (listing == nullptr) {
        system_calls::close(opened_to_read);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, temporary_prefix, sizeof temporary_prefix - 1) == 0) {
            remove_stale_temporary(folder, entry->d_name, now);
        }
    }
    ::closedir(listing);
}

// A folder is read for stale temporaries at the first save into it in a program run, not at
// every save: the listing costs as much as the folder holds (a folder of ten thousand files
// made each save six times as slow), and a stale file is left only by a save killed in an
// instant. The folders of a run are few; past the first 64, each save reads its folder again.
bool swept_already(int folder) {
    static std::vector<std::pair<dev_t, ino_t>> swept;
    struct stat status {};
    if (system_calls::fstat(folder, &status) != 0) return false;
    const std::pair<dev_t, ino_t> which{status.st_dev, status.st_ino};
    if (std::find(swept.begin(), swept.end(), which) != swept.end()) return true;
    if (swept.size() < 64) swept.push_back(which);
    return false;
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
        if (swept_already(folder)) {
            system_calls::close(folder);
        } else {
            remove_stale_temporaries(target.found.folder.fd, folder);
        }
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
    bool replaced = looked_up_while_changing(
        [&] {
            target = save_target{};
            return find_target(path, target, reason);
        },
        reason);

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

namespace {

bool open_plain_file(const std::string& path, file_to_read& file, std::string& reason) {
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
    if (system_calls::fstat(opened.fd, &status) != 0) return failed(reason);
    if (!S_ISREG(status.st_mode)) return refused(reason, not_a_plain_file);
    file.size = static_cast<std::uint64_t>(status.st_size);
    file.handle = opened.fd;
    opened.fd = -1;  // the file's own now, until close_file_to_read
    return true;
}

}  // namespace

bool open_file_to_read(const std::string& typed_name, file_to_read& file, std::string& reason) {
    reason.clear();
    std::string path;
    if (!system_file_name(typed_name, path, reason)) return false;
    return looked_up_while_changing([&] { return open_plain_file(path, file, reason); }, reason);
}

std::ptrdiff_t read_file_part(file_to_read& file, char* bytes, std::size_t size,
                              std::string& reason) {
    for (;;) {
        const ssize_t got = system_calls::read(static_cast<int>(file.handle), bytes, size);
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
