// The character set of a locale as this project takes it, from the name the C library gives
// (nl_langinfo(CODESET)): plain ASCII (the C locale, no LANG at all) is taken as UTF-8, as
// modern runtimes do, since such a terminal or system is almost always a UTF-8 one; every
// name of CP932 and Shift_JIS is CP932, whose bytes are the game's own; EUC-JP is EUC-JP-MS,
// which maps to Unicode as CP932 does.
#pragma once

#include <string>
#include <string_view>

std::string usable_character_set(std::string_view codeset);

inline bool is_cp932(std::string_view usable_set) { return usable_set == "CP932"; }
inline bool is_utf8(std::string_view usable_set) { return usable_set == "UTF-8"; }
