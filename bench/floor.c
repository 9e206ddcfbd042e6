/* The floor for a scripted game: read the same input the game reads, and write the game's
 * recorded output of the same run with one write(2) per line, as the game flushes each line.
 * Nothing else: no parsing, no files, no clock.
 *
 * Usage: floor RECORDED_OUTPUT < INPUT > OUTPUT */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { chunk = 1 << 16 };

static int write_all(const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(1, bytes, size);
        if (written <= 0) return -1;
        bytes += written;
        size -= (size_t)written;
    }
    return 0;
}

int main(int argc, char** argv) {
    static char input[chunk];
    static char recorded[2 * chunk];
    if (argc != 2) {
        fputs("usage: floor RECORDED_OUTPUT < INPUT\n", stderr);
        return 2;
    }
    while (read(0, input, sizeof input) > 0) {
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return perror(argv[1]), 1;
    size_t held = 0;
    ssize_t got;
    while ((got = read(fd, recorded + held, sizeof recorded - held)) > 0) {
        held += (size_t)got;
        size_t start = 0;
        for (char* end; (end = memchr(recorded + start, '\n', held - start)) != NULL;) {
            size_t line = (size_t)(end - (recorded + start)) + 1;
            if (write_all(recorded + start, line) != 0) return 1;
            start += line;
        }
        memmove(recorded, recorded + start, held - start);
        held -= start;
    }
    close(fd);
    return held > 0 ? write_all(recorded, held) : 0;
}
