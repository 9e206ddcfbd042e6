// The save's and the load's way of giving up: false, with why in reason, in the C library's
// words for the error (in the locale's language) or in a few words of the game's own.
#pragma once

#include <cerrno>
#include <string>

#include "platform/posix/file_names.h"

inline bool failed(std::string& reason) {
    reason = system_reason(errno);
    return false;
}

inline bool refused(std::string& reason, const char* why) {
    reason = why;
    return false;
}

inline bool refused(std::string& reason, int error_number) {
    reason = system_reason(error_number);
    return false;
}
