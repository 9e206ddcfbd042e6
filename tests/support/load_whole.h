// A whole file read through the platform's seam as a load reads it (opened, read in blocks
// until its end, closed), for the tests that fail the load's calls one by one.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_system.h"

// The file's bytes in bytes; false, with why in reason, when opening or a read failed.
inline bool load_whole(const std::string& name, std::string& bytes, std::string& reason) {
    file_to_read file;
    if (!open_file_to_read(name, file, reason)) return false;
    char block[64];
    std::ptrdiff_t got = 0;
    while ((got = read_file_part(file, block, sizeof block, reason)) > 0) {
        bytes.append(block, static_cast<std::size_t>(got));
    }
    close_file_to_read(file);
    return got == 0;
}
