// The text rules every host keeps (the game, the terminal front end, the page, the platforms),
// each written once here.
#pragma once

#include <cstddef>

// The longest line the game is given, counted in its bytes: a store name may be as long, and
// so may a save file's line. Longer than any line a player types; a paste beyond it is cut.
inline constexpr std::size_t longest_line_bytes = 65536;

// The width of a terminal that does not say.
inline constexpr int default_columns = 80;

// A control character (below space, or DEL): it acts on a terminal rather than shows, so
// no name shows one and no typed line keeps one.
constexpr bool is_control_code(char32_t code) { return code < 0x20 || code == 0x7F; }

// Why a name whose bytes are no CP932 text names no file.
inline constexpr const char* not_cp932_text = "the name is not CP932 text";
