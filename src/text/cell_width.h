// How many cells a character takes where the game's text is shown as a CP932 console shows
// it: two for a character of two CP932 bytes, one for ASCII and half-width katakana, so the
// game's columns line up as it laid them out. Characters CP932 lacks take the usual East
// Asian widths; controls, combining marks and invisible formatting characters take none.
#pragma once

int cp932_cell_width(char32_t character);

// True for a character that draws nothing of its own: a control, a combining mark, a
// zero-width or direction-changing formatting character.
bool draws_nothing(char32_t character);
