// File names between the player's CP932 and the locale's character set: CP932 through the
// text rules' tables, then, where the locale is not UTF-8, the C library's iconv. The locale is
// read from the environment once and never made the process's own: nothing else in the game
// depends on it.
#include "platform/posix/file_names.h"

#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console_setup.h"
#include "platform/file_system.h"
#include "platform/posix/environment_locale.h"
#include "platform/posix/iconv_text.h"
#include "platform/posix/standard_streams.h"
#include "text/character_sets.h"
#include "text/game_text.h"
#include "text/text_rules.h"


bool system_file_name(const std::string& typed, std::string& name, std::string& reason) {
    // ASCII is the same in every set a locale may have: most names need no converter.
    const bool ascii = std::all_of(typed.begin(), typed.end(),
                                   [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
    if (ascii) {
        name = typed;
        return true;
    }
    const environment_locale& locale = the_environment_locale();
    const bool speaks_cp932 = is_cp932(locale.set);
    // Even where names are CP932 already, bytes that are no CP932 text name no file.
    std::string utf8;
    if (!cp932_to_utf8(typed, utf8)) {
        reason = not_cp932_text;
        return false;
    }
    if (!speaks_cp932 && !convert_whole(locale.set, "UTF-8", utf8, name)) {
        reason = "the name has a character that " + locale.set + " lacks";
        return false;
    }
    if (speaks_cp932) name = typed;
    return true;
}

std::string system_reason(int error_number) {
    return strerror_l(error_number, the_environment_locale().locale);
}

void report_file_problem(const std::string& typed, std::string_view reason) {
    // Bytes that are no character, and control bytes, which would act on the terminal rather
    // than show, show as '?'.
    const std::string name = cp932_name_for_message(typed);
    const std::string& set = the_environment_locale().set;
    std::string line;
    // Into the pipe or file the game's output goes to (the terminal front end's one pipe, or
    // 2>&1), the line is CP932 like the game's lines around it, since whoever reads one reads
    // the other; a terminal of its own reads the locale's set.
    if (errors_go_with_output() && isatty(STDOUT_FILENO) == 0) {
        std::string reason_utf8, notices;
        convert_whole("UTF-8", set, reason, reason_utf8);
        typed_text_to_cp932("marutebo: " + name + ": " + reason_utf8 + "\n", true, line, notices);
    } else {
        convert_whole(set, "UTF-8", name, line);
        line = "marutebo: " + line + ": ";
        line.append(reason);
        line += '\n';
    }
    // After what the game showed before it; one write, so the line arrives whole; nothing is
    // left to do when standard error fails.
    flush_standard_output();
    const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
}
