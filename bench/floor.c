/* The floor for a scripted game: read the same input the game reads, read each save file the
 * script loads ("9 NAME" lines) as the game does, once per load, and write the game's recorded
 * output of the same run with one write(2) per line, as the game alone flushes each line.
 * Nothing else: no parsing of the game's own, no clock.
 *
 * Usage: floor RECORDED_OUTPUT < INPUT > OUTPUT */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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
    /* The script, whole, then its loads: each file opened, read to its end and closed. */
    size_t typed = 0, room = chunk;
    char* script = malloc(room);
    ssize_t got;
    while (script != NULL && (got = read(0, script + typed, room - typed)) > 0) {
        typed += (size_t)got;
        if (typed == room) script = realloc(script, room *= 2);
    }
    if (script == NULL) return 1;
    for (size_t line = 0; line < typed;) {
        char* end = memchr(script + line, '\n', typed - line);
        size_t length = end != NULL ? (size_t)(end - (script + line)) : typed - line;
        if (length > 2 && script[line] == '9' && script[line + 1] == ' ') {
            char name[256];
            snprintf(name, sizeof name, "%.*s", (int)(length - 2), script + line + 2);
            int save = open(name, O_RDONLY);
            if (save < 0) return perror(name), 1;
            while (read(save, input, sizeof input) > 0) {
            }
            close(save);
        }
        line += length + 1;
    }
    free(script);
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return perror(argv[1]), 1;
    size_t held = 0;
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
