// The locale the environment names, as both programs take it: the character set is LC_CTYPE's
// alone (LC_ALL, then LC_CTYPE, then LANG), whatever the other categories name, and the
// messages' language LC_MESSAGES's. A locale that is named but not installed counts as
// unset, as setlocale has it for that category alone.
#pragma once

#include <locale.h>

#include <string>

struct environment_locale {
    locale_t locale;            // LC_CTYPE's, with LC_MESSAGES's where that one is installed
    std::string set;            // the character set, as usable_character_set names it
    std::string missing_ctype;  // the LC_CTYPE locale named but not installed; empty if none
};

// Read once from the environment; never made the process's own. Plain ASCII (the C locale,
// a missing locale) is taken as UTF-8, and the locale's characters are then read as UTF-8.
const environment_locale& the_environment_locale();
