/*
 * Maps a language word to a translation setting; the English catalog is parsed on the first call
 * that needs it, and every later translation points to that one copy.
 */
#include "frontend/language.h"

#include <cstddef>

extern const unsigned char english_catalog[];
extern const std::size_t english_catalog_size;

namespace {

const dialogue_catalog* english() {
    static const dialogue_catalog catalog = [] {
        dialogue_catalog read;
        read_catalog(std::string_view(reinterpret_cast<const char*>(english_catalog), english_catalog_size), read);
        return read;
    }();
    return &catalog;
}

}  // namespace

bool choose_dialogue_language(std::string_view value, dialogue_translation& translation) {
    // Reset first, so a refused value leaves no language or catalog from an earlier call.
    translation = {};
    if (value == "ja") return true;
    if (value != "en" && value != "both") return false;
    translation.language = value == "en" ? dialogue_language::english : dialogue_language::both;
    translation.catalog = english();
    return true;
}
