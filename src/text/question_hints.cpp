#include "text/question_hints.h"

#include "text/game_text.h"

namespace {

// The game's two pauses for a key, as its dialogue words them: the month's end, and the end
// of the game.
constexpr std::string_view one_character_questions[] = {
    "何か1文字を入力し、エンターキーを押してください。",
    "なにか1文字を入力し、エンターを押してください。",
};

}  // namespace

bool wants_one_character(std::string_view question_cp932) {
    std::string question;
    if (!cp932_to_utf8(question_cp932, question)) return false;
    for (std::string_view wanted : one_character_questions) {
        if (question == wanted) return true;
    }
    return false;
}

std::string one_character_hint() {
    return "marutebo: 文字をひとつ (x など) 入れてから Enter を押してください "
           "(type one character, x say, then Enter)\n";
}
