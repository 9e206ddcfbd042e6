// The terminal's characters as the line editor needs them: spelled and measured by the C
// library in the process's locale (LC_CTYPE, set by main from the environment).
#pragma once

#include "text/line_editor.h"

character_set locale_characters();

