// The language the game's dialogue is shown in: --language ja|en|both, or where that is not
// given the environment's MARUTEBO_LANGUAGE (for a player who always wants it); Japanese,
// exactly as the game writes it, otherwise. The English comes from the catalog compiled from
// po/en.po into the program.
#pragma once

#include <string_view>

#include "text/dialogue_language.h"

// Sets the translation for a value ("ja", "en", "both"); false, leaving it Japanese, for any
// other.
bool choose_dialogue_language(std::string_view value, dialogue_translation& translation);
