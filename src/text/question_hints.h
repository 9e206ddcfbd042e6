// What a question of the game wants, where a player who reads no Japanese may not see it: the
// pause that waits for one character (after each month's settlement, and after the game is
// over) takes any character and Enter, and Enter alone only goes on waiting.
#pragma once

#include <string>
#include <string_view>

#include "text/languages.h"

// Whether the game's question (its last line, CP932) waits for one character.
bool wants_one_character(std::string_view question_cp932);

// The line (UTF-8) that tells what that question wants, for a player who pressed Enter alone
// there.
std::string one_character_hint(dialogue_language words);

// Whether the game's question asks for the store's name (one word: a blank ends it).
bool wants_store_name(std::string_view question_cp932);

// The line (UTF-8) that tells a player whose name holds a blank (Bob's Shop) what the game
// takes of it (Bob's), or "" when the line is one word; line_cp932 is the line sent.
std::string store_name_hint(std::string_view line_cp932, dialogue_language words);

// Whether the game's question asks for the name of a file to save or to load (the page then
// lets a save's name in its list be tapped to answer it).
bool wants_file_name(std::string_view question_cp932);
