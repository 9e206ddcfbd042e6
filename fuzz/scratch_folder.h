// A folder of its own for a fuzz target's save files, made once per process.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Makes a fresh folder under $TMPDIR (or /tmp) and works in it. With drop_root, a target
// started as root then runs as nobody: the game saves to whatever names the input holds, and
// those must not reach the machine's own files.
inline void enter_scratch_folder(bool drop_root) {
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base != nullptr ? base : "/tmp") + "/marutebo-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr || chmod(folder.c_str(), 0777) != 0 ||
        chdir(folder.c_str()) != 0) {
        std::perror("scratch folder");
        abort();
    }
    if (drop_root && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        std::perror("dropping root");
        abort();
    }
}
