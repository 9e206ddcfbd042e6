/*
 * Builds one locale object from the environment on first use, in steps: characters first, then
 * messages, then UTF-8 in place of plain ASCII. A later step that fails leaves the result so far
 * in use.
 */
#include "platform/posix/environment_locale.h"

#include <langinfo.h>

#include <cstdlib>

#include "text/character_sets.h"

namespace {

// The name of the locale a category takes from the environment, as setlocale looks for it.
std::string locale_named_for(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty value counts as unset: with LC_ALL="" and LANG=ja_JP.UTF-8, the result is
        // ja_JP.UTF-8.
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

environment_locale read_environment_locale() {
    environment_locale read{static_cast<locale_t>(0), "", ""};
    read.locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (read.locale == static_cast<locale_t>(0)) {
        read.missing_ctype = locale_named_for("LC_CTYPE");
        read.locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }
    // On success newlocale takes over its base, so the old handle must not be used or freed; on
    // failure the base stays valid.
    const locale_t with_messages = newlocale(LC_MESSAGES_MASK, "", read.locale);
    if (with_messages != static_cast<locale_t>(0)) read.locale = with_messages;
    const std::string codeset = nl_langinfo_l(CODESET, read.locale);
    read.set = usable_character_set(codeset);
    if (read.set != codeset && is_utf8(read.set)) {
        const locale_t as_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", read.locale);
        if (as_utf8 != static_cast<locale_t>(0)) read.locale = as_utf8;
    }
    return read;
}

}  // namespace

const environment_locale& the_environment_locale() {
    // Later changes to the environment go unseen.
    static const environment_locale read = read_environment_locale();
    return read;
}
