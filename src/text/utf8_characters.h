// UTF-8 on a screen that gives each character the cells a CP932 console gives it: the set the
// page's line editor works in (the terminal widget hands it UTF-8 and draws with these widths).
#pragma once

#include "text/line_editor.h"

character_set utf8_characters();
