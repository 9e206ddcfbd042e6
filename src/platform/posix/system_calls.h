// The system calls that a save and a load make (and the state folder's making), called through here. In the build of the unit tests
// (MARUTEBO_SYSTEM_CALL_HOOK defined) a test may set a hook that each call asks first: the
// hook makes the call fail with an error of its choosing, or ends the process before it, so
// that every fault of every step is a test of its own, as SQLite's table of system calls
// lets its tests do. Every other build calls the system directly.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace system_calls {

enum class call {
    open, openat, fstat, fstatat, readlinkat, read, write, fchown, fchmod, fsync, linkat,
    renameat, unlinkat, fdopendir, close, mkdirat
};

#ifdef MARUTEBO_SYSTEM_CALL_HOOK
// Asked before each call, with the flags of an open (0 for the other calls), so that a test
// knows a call by what it asks for: 0 lets it be made; an error number fails it with that
// error.
using hook_type = int (*)(call, int flags);
extern hook_type hook;

inline bool refused(call which, int flags = 0) {
    const int error = hook == nullptr ? 0 : hook(which, flags);
    if (error != 0) errno = error;
    return error != 0;
}
#else
constexpr bool refused(call, int = 0) { return false; }
#endif

inline int open(const char* path, int flags) {
    return refused(call::open, flags) ? -1 : ::open(path, flags);
}
inline int openat(int folder, const char* name, int flags, mode_t mode = 0) {
    return refused(call::openat, flags) ? -1 : ::openat(folder, name, flags, mode);
}
inline int fstat(int fd, struct stat* status) {
    return refused(call::fstat) ? -1 : ::fstat(fd, status);
}
inline int fstatat(int folder, const char* name, struct stat* status, int flags) {
    return refused(call::fstatat) ? -1 : ::fstatat(folder, name, status, flags);
}
inline ssize_t readlinkat(int folder, const char* name, char* bytes, size_t size) {
    return refused(call::readlinkat) ? -1 : ::readlinkat(folder, name, bytes, size);
}
inline ssize_t read(int fd, void* bytes, size_t size) {
    return refused(call::read) ? -1 : ::read(fd, bytes, size);
}
inline int fchown(int fd, uid_t owner, gid_t group) {
    return refused(call::fchown) ? -1 : ::fchown(fd, owner, group);
}
inline ssize_t write(int fd, const void* bytes, size_t size) {
    return refused(call::write) ? -1 : ::write(fd, bytes, size);
}
inline int fchmod(int fd, mode_t mode) {
    return refused(call::fchmod) ? -1 : ::fchmod(fd, mode);
}
inline int fsync(int fd) {
    return refused(call::fsync) ? -1 : ::fsync(fd);
}
inline int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    return refused(call::linkat) ? -1 : ::linkat(from_folder, from, to_folder, to, flags);
}
inline int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    return refused(call::renameat) ? -1 : ::renameat(from_folder, from, to_folder, to);
}
inline int mkdirat(int folder, const char* name, mode_t mode) {
    return refused(call::mkdirat) ? -1 : ::mkdirat(folder, name, mode);
}
inline int unlinkat(int folder, const char* name, int flags) {
    return refused(call::unlinkat) ? -1 : ::unlinkat(folder, name, flags);
}
inline DIR* fdopendir(int fd) {
    return refused(call::fdopendir) ? nullptr : ::fdopendir(fd);
}
// A close that fails has closed the descriptor all the same (as Linux's does).
inline int close(int fd) {
    const int closed = ::close(fd);
    return refused(call::close) ? -1 : closed;
}

}  // namespace system_calls
