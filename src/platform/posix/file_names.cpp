// File names between the player's CP932 and the locale's character set, through the C
// library's iconv. The locale is read from the environment once and never made the process's
// own: nothing else in the game depends on it.
#include "platform/posix/file_names.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace {

struct locale_names {
    locale_t locale;      // the environment's character set and message language
    std::string set;      // the character set as iconv names it
    bool speaks_cp932;    // names go to the system as typed
};

const locale_names& user_locale() {
    static const locale_names names = [] {
        const int categories = LC_CTYPE_MASK | LC_MESSAGES_MASK;
        // A locale that is named but not installed counts as unset, as setlocale would have it.
        locale_t locale = newlocale(categories, "", static_cast<locale_t>(0));
        if (locale == static_cast<locale_t>(0)) locale = newlocale(categories, "C", locale);
        std::string set = nl_langinfo_l(CODESET, locale);
        // Plain ASCII is taken as UTF-8, as the front end does: such a system is a UTF-8 one.
        if (set == "ANSI_X3.4-1968" || set == "ASCII") set = "UTF-8";
        bool speaks_cp932 = false;
        for (const char* cp932 : {"CP932", "SHIFT_JIS", "SHIFT-JIS", "SJIS", "WINDOWS-31J"}) {
            speaks_cp932 = speaks_cp932 || strcasecmp(set.c_str(), cp932) == 0;
        }
        return locale_names{locale, set, speaks_cp932};
    }();
    return names;
}

// Converts the whole of text from CP932 to the set, or gives false at the first byte that
// does not convert. With replacement, such a character becomes '?' instead and the
// conversion goes on.
bool convert_from_cp932(const std::string& set, std::string_view text, std::string& converted,
                        bool replacement) {
    converted.clear();
    const iconv_t converter = iconv_open(set.c_str(), "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    bool whole = true;
    char block[256];
    while (in_left > 0) {
        char* out = block;
        std::size_t out_left = sizeof block;
        const std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
        converted.append(block, static_cast<std::size_t>(out - block));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        whole = false;
        if (!replacement) break;
        // A lead byte takes its second byte with it, so the rest is read in step.
        const auto lead = static_cast<unsigned char>(*in);
        const bool pair = in_left > 1 && ((lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0);
        const std::size_t skipped = pair ? 2 : 1;
        converted += '?';
        in += skipped;
        in_left -= skipped;
    }
    char* out = block;  // a set with shift states ends in its initial state
    std::size_t out_left = sizeof block;
    if (iconv(converter, nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1)) {
        converted.append(block, static_cast<std::size_t>(out - block));
    }
    iconv_close(converter);
    return whole;
}

}  // namespace

bool system_file_name(const std::string& typed, std::string& name, std::string& reason) {
    // ASCII is the same in every set a locale may have: most names need no converter.
    const bool ascii = std::all_of(typed.begin(), typed.end(),
                                   [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
    if (ascii) {
        name = typed;
        return true;
    }
    const locale_names& locale = user_locale();
    // Even where names are CP932 already, bytes that are no CP932 text name no file.
    const std::string set = locale.speaks_cp932 ? std::string("UTF-8") : locale.set;
    if (!convert_from_cp932(set, typed, name, false)) {
        reason = "the name has a character that " + locale.set + " lacks, or is not CP932 text";
        return false;
    }
    if (locale.speaks_cp932) name = typed;
    return true;
}

std::string system_reason(int error_number) {
    return strerror_l(error_number, user_locale().locale);
}

void report_file_problem(const std::string& typed, std::string_view reason) {
    // Control bytes would act on the terminal rather than show: they show as '?'.
    std::string shown_bytes = typed;
    for (char& byte : shown_bytes) {
        if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
    }
    std::string shown;
    const locale_names& locale = user_locale();
    if (locale.speaks_cp932) {
        shown = shown_bytes;
    } else {
        convert_from_cp932(locale.set, shown_bytes, shown, true);
    }
    std::string line = "marutebo: " + shown + ": ";
    line.append(reason);
    line += '\n';
    // One write, so the line arrives whole; nothing is left to do when standard error fails.
    const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
    static_cast<void>(written);
}
