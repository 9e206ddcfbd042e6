// The languages the game's dialogue, and the words the hosts say beside it (a notice, a hint),
// are shown in. The dialogue is Japanese, as the game writes it, until the player chooses;
// the hosts' words are in both until then, so that a player who reads no Japanese is never
// left with Japanese alone.
#pragma once

#include <string>
#include <string_view>

enum class dialogue_language { japanese, english, both };

// The words in the language: "日本語 (English)" for both.
inline std::string said(dialogue_language language, std::string_view japanese, std::string_view english) {
    if (language == dialogue_language::japanese) return std::string(japanese);
    if (language == dialogue_language::english) return std::string(english);
    return std::string(japanese) + " (" + std::string(english) + ")";
}
