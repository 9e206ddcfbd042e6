// How a save's or a load's name is looked up on POSIX systems: part by part, each folder held
// open while the next part is opened in it without following a link, so that every link on the
// way (in a folder part as much as the last name) is judged on what was opened before it is
// followed, and nothing is looked up twice.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>

#include "platform/posix/system_calls.h"

// A descriptor closed with the object that holds it. AT_FDCWD stands for the current folder,
// which the process holds already and which is never closed.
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

// What a name turned out to be, once the links on its way were followed.
struct found_name {
    descriptor folder;        // the folder the name is in, held (AT_FDCWD: the current one)
    std::string name;         // the last part of the name, in that folder
    descriptor file;          // the name itself, held; no descriptor when nothing has that name
    struct stat status {};    // of file
    bool through_link = false;  // the last part was a link
};

// Looks path up from the current folder, following only the links that may be followed:
// - in a sticky folder that everyone may write, a link only when the player or the folder's
//   owner made it (the kernel's protected_symlinks rule, kept whatever the system's setting);
// - for a game run as root, a link that another user made, or that lies in a folder another
//   user owns, only to a file or folder of that user's (root is never sent onto its own files
//   by a link somebody else could plant).
// A name that is free gives no file; its folder is still held. False, with why in reason, when
// a part is missing, is no folder, or is a link that may not be followed.
bool find_name(const std::string& path, found_name& found, std::string& reason);

// The status of a held folder (AT_FDCWD included).
bool folder_status(int folder, struct stat& status);
