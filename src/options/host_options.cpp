/*
 * Reads a host's command line into one action with its operands, and builds the usage text.
 * Reading goes in two passes: the first pulls the language pairs out wherever they stand, so the
 * second finds the option at the front of what is left and its values behind it. That option is
 * looked up in a table that bounds how many values may follow. The action, URL and file are set
 * only once every check has passed, while a refused command line may already have set the
 * language. Nothing is kept between calls.
 */
#include "options/host_options.h"

#include <algorithm>
#include <iterator>

namespace {

// Each option, what it asks for, and how many values it takes after it.
struct option_row {
    std::string_view name;
    host_action action;
    // Both bounds are inclusive: 0, 1 is an optional value, and 1, 2 a required one with an
    // optional second.
    std::size_t least_values, most_values;
};

// --rebuild has no row, since it counts only as the value of --scores; given first, it is refused
// as unknown.
constexpr option_row option_table[] = {
    {"-h", host_action::help, 0, 0},         {"--help", host_action::help, 0, 0},
    {"--version", host_action::version, 0, 0}, {"--daily", host_action::daily, 0, 0},
    {"--games", host_action::games, 0, 0},   {"--resume", host_action::resume, 0, 1},
    {"--replay", host_action::replay, 0, 1}, {"--history", host_action::history, 0, 1},
    {"--scores", host_action::scores, 0, 1}, {"--submit", host_action::submit, 1, 2},
};

// The arguments with every "--language VALUE" taken out, its last value kept.
bool take_language(const std::vector<std::string_view>& arguments, std::vector<std::string_view>& rest,
                   host_options& options, options_refusal& refusal) {
    for (auto at = arguments.begin(); at != arguments.end(); ++at) {
        // Only the exact word matches. For "--language ja --daily --language en", rest ends as
        // "--daily" alone and the language as "en".
        if (*at != "--language") {
            rest.push_back(*at);
            continue;
        }
        // Checked before the iterator moves on, as there would be nothing to read past the last
        // argument.
        if (std::next(at) == arguments.end()) {
            refusal.language_missing = true;
            return false;
        }
        // Whatever comes next is the value, unchecked here. The increment here and the loop's own
        // step past the pair.
        options.language = *++at;
    }
    return true;
}

}  // namespace

bool read_host_options(const std::vector<std::string_view>& arguments, host_options& options,
                       options_refusal& refusal) {
    options = {};
    refusal = {};
    std::vector<std::string_view> rest;
    if (!take_language(arguments, rest, options, refusal)) return false;
    // The default action, play, stands, with any language given. The return also keeps
    // rest.front() below from reading an empty vector.
    if (rest.empty()) return true;
    const auto row = std::find_if(std::begin(option_table), std::end(option_table),
                                  [&](const option_row& known) { return known.name == rest.front(); });
    if (row == std::end(option_table)) {
        refusal.unknown = rest.front();
        return false;
    }
    const std::size_t values = rest.size() - 1;
    // --scores takes one value only: --rebuild.
    const bool value_taken = row->action != host_action::scores || values == 0 || rest[1] == "--rebuild";
    // rest[0] is the option, so the first value too many is at most_values + 1: "--resume a b" has
    // 2 values where 1 is allowed, and rest[2], "b", is named.
    if (values > row->most_values) {
        refusal.unknown = rest[row->most_values + 1];
        return false;
    }
    // A wrong value of --scores is refused under the option's name, not its own.
    if (values < row->least_values || !value_taken) {
        refusal.unknown = rest.front();
        return false;
    }
    options.action = row->action;
    // A single value can only be --rebuild by now, as any other was refused above.
    if (row->action == host_action::scores && values == 1) options.action = host_action::rebuild_scores;
    if (row->action == host_action::submit) {
        // At least one value is certain here, by the table's lower bound for --submit.
        options.url = rest[1];
        if (values == 2) options.file = rest[2];
    } else if (row->action != host_action::scores && values == 1) {
        // Reached only for --resume, --replay and --history: the remaining options allow no value.
        options.file = rest[1];
    }
    return true;
}

std::string host_usage(std::string_view journal_folder) {
    // A std::string, because + does not join a literal to a string_view. The folder is spliced in
    // twice, once for each language.
    const std::string journals(journal_folder);
    return std::string(
    "使い方: marutebo [--language ja|en|both] [--resume [ファイル] | --games | --daily |\n"
    "                  --replay [ファイル] | --history [ファイル] | --scores [--rebuild] |\n"
    "                  --submit URL [ファイル] | -h | --help | --version]\n"
    "  マルテボを端末の文字コードで遊びます (ゲームは CP932 で話し、ここで変換します)。\n"
    "  遊んだゲームはすべて記録され (" + journals + ")、途中で終わったゲームは\n"
    "  次に起動したとき続けられます。--resume はそれを尋ねずに続け (ファイルを付けると\n"
    "  そのゲームを。--games が途中のゲームを最後に遊んだものから並べます)、--replay は\n"
    "  記録したゲームをもう一度見せます (スペース 一時停止、+ - 速さ、Enter 最後まで、\n"
    "  q やめる)。\n"
    "  終わったゲームは殿堂に入ります (--scores で一覧、--rebuild で記録から作り直し)。\n"
    "  --history はゲームの月ごとの数字を、\n"
    "  --daily は今日のゲーム (その日はだれでも同じ株価や売れ行き) を始めます。\n"
    "  --submit は終えた今日のゲーム (か、そのファイル) を URL の今日のボードに送ります。\n"
    "  --language en はゲームの文章を英語で、both は日本語の各行のあとに英語で見せます\n"
    "  (環境変数 MARUTEBO_LANGUAGE でも)。\n"
    "  セーブファイルは、フォルダーを付けない名前なら、いまのフォルダーに書かれます。\n"
    "  行の編集: ← → Home End、Backspace、Delete、Ctrl-U、Ctrl-W、Ctrl-K、↑ ↓ (履歴)。\n"
    "  Ctrl-D (空の行で) で入力を終えるとゲームも終わり、Ctrl-C で中断します。\n"
    "  個数や金額の問いに 0 と答えると、その行動を取り消します。\n"
    "  パイプにも使えます: printf '1\\n丸亀屋\\n0\\n' | marutebo\n"
    "  詳しくは man marutebo を見てください。\n"
    "Usage: marutebo [--language ja|en|both] [--resume [FILE] | --games | --daily |\n"
    "                 --replay [FILE] | --history [FILE] | --scores [--rebuild] |\n"
    "                 --submit URL [FILE] | -h | --help | --version]\n"
    "  Plays marutebo in the terminal's character set (the game speaks CP932; this converts).\n"
    "  Every game is recorded (" + journals + "), and a game that was cut off can be\n"
    "  continued the next time. --resume continues it without asking (or the game of FILE;\n"
    "  --games lists the unfinished games, the one played last first); --replay shows a\n"
    "  recorded game again (space pauses, + and - change the pace, Enter shows the rest, q stops).\n"
    "  A finished game goes into the hall of fame (listed by --scores; --rebuild makes it again\n"
    "  from the journals); --history shows a game's\n"
    "  months, and --daily starts today's game (the same draws for everyone that day).\n"
    "  --submit sends the finished game of the day (or FILE) to the board of the day at URL.\n"
    "  --language en shows the game's every line in English, both each Japanese line and then\n"
    "  its English (MARUTEBO_LANGUAGE sets the same).\n"
    "  A save file named without a folder is written in the current folder.\n"
    "  Line editing: Left, Right, Home, End, Backspace, Delete, Ctrl-U, Ctrl-W, Ctrl-K,\n"
    "  Up and Down (history).\n"
    "  Ctrl-D on an empty line ends the input, and the game with it; Ctrl-C stops the game.\n"
    "  Answering 0 to a count or an amount cancels that action.\n"
    "  Works through pipes too: printf '1\\nMaruteya\\n0\\n' | marutebo\n"
    "  More in man marutebo.\n");
}
