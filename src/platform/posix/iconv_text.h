// Text through the C library's iconv, with '?' for what the other set lacks: the one loop the
// terminal front end (the terminal's set) and the game's file names (the locale's set) share.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

// Converts bytes, appending to out; '?' stands for each character the target set lacks (one
// whole character of strict UTF-8 when from_utf8, else one byte) and for each byte that is
// no character. Gives how many bytes were used: the start of a character whose rest is still
// to come waits, unless at_end. missing, when given, counts the '?'s put.
std::size_t convert_or_question_mark(iconv_t converter, std::string_view bytes, bool from_utf8,
                                     bool at_end, std::string& out,
                                     std::size_t* missing = nullptr);

// Text whole from one set to another, the converter's shift state ended; false when iconv
// has no such converter or a character is missing (each then a '?' in converted).
bool convert_whole(const std::string& to, const std::string& from, std::string_view text,
                   std::string& converted);
