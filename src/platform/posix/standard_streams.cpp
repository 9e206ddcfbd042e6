/*
 * Fills closed descriptors among 0, 1 and 2 in ascending order, and tells whether output and
 * errors share one file by comparing device and inode numbers.
 */
#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

void open_closed_standard_streams() {
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken, and the ones below are open by now.
        int opened = stream == STDIN_FILENO ? open("/dev/null", O_RDONLY) : open("/dev/full", O_WRONLY);
        // Where /dev/full cannot be opened, /dev/null takes its place, and writes then succeed
        // with their bytes dropped.
        if (opened < 0) opened = open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != stream) close(opened);
    }
}

bool errors_go_with_output() {
    struct stat output {}, errors {};
    return fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &errors) == 0 &&
           output.st_dev == errors.st_dev && output.st_ino == errors.st_ino;
}
