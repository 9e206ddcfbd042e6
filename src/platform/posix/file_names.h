// File names on POSIX systems. The player types a name as CP932 text, like everything else the
// game reads; the system names files in the character set of the user's locale, so the name is
// converted before it reaches a system call, and converted names are what messages show.
#pragma once

#include <string>
#include <string_view>

// The typed name as the system spells it: in the locale's character set (LC_CTYPE from the
// environment; UTF-8 when that is plain ASCII or unset), unchanged in a CP932 or Shift_JIS
// locale. False, with why in reason, when the name is not CP932 text or has a character that
// the locale's set lacks: such a name names no file.
bool system_file_name(const std::string& typed, std::string& name, std::string& reason);

// The C library's message for an error number, in the locale's language and character set.
std::string system_reason(int error_number);
