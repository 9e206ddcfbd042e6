/*
 * Recognizes a question of the game by comparing its whole text, turned from CP932 into UTF-8,
 * with the wordings listed here, and words the hints for the player. Hints come out as UTF-8 in
 * the chosen language, each ending in a line feed. Nothing is kept between calls, so showing a
 * hint only once is up to the caller.
 */
#include "text/question_hints.h"

#include <cstddef>

#include "text/game_text.h"

namespace {

// The game's two pauses for a key, as its dialogue words them: the month's end, and the end
// of the game.
constexpr std::string_view one_character_questions[] = {
    "何か1文字を入力し、エンターキーを押してください。",
    "なにか1文字を入力し、エンターを押してください。",
};

// Its two questions for a file's name: to save, and to load.
constexpr std::string_view file_name_questions[] = {
    "保存するファイル名を入れてください。(例 save.sav)",
    "開くファイル名を入れてください。(例 save.sav)",
};

constexpr std::string_view store_name_questions[] = {"はじめる店の名前を入力してください"};

template <std::size_t count>
bool is_one_of(std::string_view question_cp932, const std::string_view (&questions)[count]) {
    std::string question;
    // Bytes that do not convert match no question.
    if (!cp932_to_utf8(question_cp932, question)) return false;
    for (std::string_view wanted : questions) {
        // The match is exact: one character more or less, even a space, and the question is not
        // known.
        if (question == wanted) return true;
    }
    return false;
}

}  // namespace

bool wants_one_character(std::string_view question_cp932) {
    return is_one_of(question_cp932, one_character_questions);
}

bool wants_store_name(std::string_view question_cp932) {
    return is_one_of(question_cp932, store_name_questions);
}

// Three scans find where the first word starts, where it ends and where the next begins: in "Bob's
// Shop" these are 0, 5 and 6, and 6 is short of the size 10, so the hint names Bob's.
std::string store_name_hint(std::string_view line_cp932, dialogue_language words) {
    std::size_t start = 0;
    while (start < line_cp932.size() && ends_a_word(static_cast<unsigned char>(line_cp932[start]))) ++start;
    std::size_t end = start;
    while (end < line_cp932.size() && !ends_a_word(static_cast<unsigned char>(line_cp932[end]))) ++end;
    std::size_t rest = end;
    while (rest < line_cp932.size() && ends_a_word(static_cast<unsigned char>(line_cp932[rest]))) ++rest;
    // No word at all, or nothing but blanks after the first one: no part of a name is lost.
    if (start == end || rest == line_cp932.size()) return "";
    std::string word;
    show_cp932(line_cp932.substr(start, end - start), true, word);
    return "marutebo: " + said(words, "名前は空白のところで終わります。店の名前は " + word + " になります",
                               "a blank ends the name: the store is named " + word) + "\n";
}

bool wants_file_name(std::string_view question_cp932) {
    return is_one_of(question_cp932, file_name_questions);
}

std::string one_character_hint(dialogue_language words) {
    return "marutebo: " + said(words, "文字をひとつ (x など) 入れてから Enter を押してください",
                               "type one character, x say, then Enter") + "\n";
}
