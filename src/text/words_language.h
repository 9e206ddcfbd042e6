// The language of the words the hosts say beside the game's dialogue (a notice, a hint): the
// one the player chose, or both until a choice is made, so that a player who reads no
// Japanese is never left with Japanese alone.
#pragma once

#include <string>
#include <string_view>

enum class words_language { both, japanese, english };

// The words in the language: "日本語 (English)" for both.
inline std::string said(words_language language, std::string_view japanese, std::string_view english) {
    if (language == words_language::japanese) return std::string(japanese);
    if (language == words_language::english) return std::string(english);
    return std::string(japanese) + " (" + std::string(english) + ")";
}
