// The terminal's characters as the line editor needs them: spelled and measured by the C
// library in the process's locale (LC_CTYPE, set by main from the environment).
#pragma once

#include "text/line_editor.h"

character_set locale_characters();

// The front end's own lines are in the language of the player's locale: Japanese where the
// messages' locale is Japanese, English elsewhere, or English wherever the player asked for
// the game's dialogue in English (speak_english).
bool speaks_japanese();
void speak_english();
