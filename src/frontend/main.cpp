// The command players type: the game on any terminal. The game speaks CP932 only; this small
// filter runs it with pipes on both sides, converts between CP932 and the terminal's character
// set, edits the typed line itself on a terminal, then ends the way the game ended.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/convert.h"
#include "frontend/history.h"
#include "frontend/journal_folder.h"
#include "frontend/language.h"
#include "frontend/locale_characters.h"
#include "frontend/relay.h"
#include "frontend/replay.h"
#include "frontend/submit.h"
#include "platform/posix/environment_locale.h"
#include "platform/posix/standard_streams.h"

namespace {

constexpr const char* usage =
    "使い方: marutebo [--language ja|en|both] [--resume [ファイル] | --games | --daily |\n"
    "                  --replay [ファイル] | --history [ファイル] | --scores [--rebuild] |\n"
    "                  --submit URL [ファイル] | -h | --help | --version]\n"
    "  マルテボを端末の文字コードで遊びます (ゲームは CP932 で話し、ここで変換します)。\n"
    "  遊んだゲームはすべて記録され (~/.local/state/marutebo/)、途中で終わったゲームは\n"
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
    "  Every game is recorded (~/.local/state/marutebo/), and a game that was cut off can be\n"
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
    "  More in man marutebo.\n";

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool is_program(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool same_file(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// This program's own resolved path, so that a link to the front end finds the game too: from
// /proc, or where there is none from an absolute argv[0]. Empty when neither says.
std::string own_path(const char* argv0) {
    char self[PATH_MAX];
    if (realpath("/proc/self/exe", self) != nullptr) return self;
    if (argv0 != nullptr && argv0[0] == '/' && realpath(argv0, self) != nullptr) return self;
    return "";
}

// The game, by an absolute path only, never by a bare name (which the system would look for in
// the current folder, where anyone may have put a program of that name) and never the front
// end itself. Installed, it is a private program of the package (MARUTEBO_GAME_FROM_FRONT_END,
// a path relative to the front end's folder); in the build folder it lies beside the front
// end; where the front end cannot tell where it is, it is the installed path the build knows.
// Empty when none of these is a program.
std::string find_game(const char* argv0) {
    const std::string self = own_path(argv0);
    if (!self.empty()) {
        const std::string folder = folder_of(self);
        const std::string installed = folder + MARUTEBO_GAME_FROM_FRONT_END;
        if (is_program(installed)) return installed;
        const std::string beside = folder + "marutebo";
        if (is_program(beside) && !same_file(beside, self)) return beside;
    }
    if (is_program(MARUTEBO_INSTALLED_GAME) && (self.empty() || !same_file(MARUTEBO_INSTALLED_GAME, self))) {
        return MARUTEBO_INSTALLED_GAME;
    }
    return "";
}

// The terminal's character set, by the locale rule both programs keep (LC_CTYPE's alone; a
// missing locale is unset; plain ASCII is UTF-8), made this process's own: the line editor
// reads and measures the terminal's characters by it. When LC_CTYPE's own locale is missing,
// UTF-8 is taken, and said.
std::string terminal_set(std::string& said) {
    const environment_locale& environment = the_environment_locale();
    uselocale(environment.locale);
    if (!environment.missing_ctype.empty()) {
        said = "marutebo: ロケール " + environment.missing_ctype +
               " がないため UTF-8 とみなします (locale not installed; taking UTF-8)\n";
    }
    return environment.set;
}

// The first argument the front end cannot take.
std::string_view unknown_argument(int argc, char** argv) {
    const std::string_view first = argv[1];
    const bool known = first == "-h" || first == "--help" || first == "--version" ||
                       first == "--resume" || first == "--replay" || first == "--history" ||
                       first == "--scores" || first == "--daily" || first == "--submit" || first == "--games";
    const int takes = first == "--submit" ? 4
                      : first == "--replay" || first == "--history" || first == "--scores" || first == "--resume" ? 3 : 2;
    return known && argc > takes ? argv[takes] : first;
}

// A store's name (the game's CP932) as the terminal shows it.
std::string shown_store_name(converters& c, const month_numbers& report) {
    text_session session;
    std::string name;
    show_game_bytes(c, session, report.store_name, true, name);
    return name;
}

// What the player is told of an unfinished game: its store's name and the month it had reached.
std::string unfinished_game_line(converters& c, const journal_contents& journal) {
    if (journal.months.empty()) {
        return "marutebo: " + said(c.words, "始めたばかりの途中のゲームがあります。", "there is an unfinished game, just begun.") +
               "\n";
    }
    const month_numbers& last = journal.months.back();
    const std::string name = shown_store_name(c, last), month = std::to_string(last.month);
    return "marutebo: " +
           said(c.words, "途中のゲームがあります: " + name + " " + month + "月",
                "there is an unfinished game: " + name + ", month " + month) +
           "\n";
}

std::string no_unfinished_game_line(converters& c) {
    return "marutebo: " + said(c.words, "続けられるゲームがありません", "there is no unfinished game to continue") + "\n";
}

enum class unfinished_choice { resume, new_game, neither };

// Asks on the terminal whether to continue the unfinished game; the end of the input chooses
// neither, and the game stays unfinished.
unfinished_choice ask_about_unfinished(converters& c, const journal_contents& journal) {
    write_text(c, unfinished_game_line(c, journal), stdout);
    for (;;) {
        write_text(c, said(c.words, "続けますか? (続ける→1 新しく始める→2)", "Continue it? 1 = continue, 2 = start a new game") + " ",
                   stdout);
        std::fflush(stdout);
        std::string answer;
        int byte = 0;
        while ((byte = std::getchar()) != EOF && byte != '\n') answer += static_cast<char>(byte);
        if (byte == EOF && answer.empty()) return unfinished_choice::neither;
        if (answer == "1") return unfinished_choice::resume;
        if (answer == "2") return unfinished_choice::new_game;
    }
}

// The first second of today (UTC), the same for every player today: a game of the day's
// clock begins there.
std::string todays_first_second() {
    const std::time_t now = std::time(nullptr);
    return std::to_string(static_cast<long long>(now) / 86400 * 86400);
}

// A game with its journal: a new one, or the unfinished one resumed. Without a folder to
// keep journals in, the game is played without one, said in one line before it starts.
// Today's game (daily) is a new game whatever is unfinished, which stays as it is.
int play_with_journal(const std::string& game, converters& c, bool resume_without_asking, bool daily,
                      const char* chosen = nullptr) {
    journal_folder folder = open_journal_folder();
    const std::string name = chosen == nullptr ? "" : journal_name_of(folder, chosen);
    open_journal unfinished = daily     ? open_journal{}
                              : chosen  ? (name.empty() ? open_journal{} : open_unfinished_journal(folder, name))
                                        : newest_unfinished_journal(folder);
    if (chosen != nullptr && unfinished.fd < 0) {
        write_text(c, std::string("marutebo: ") + chosen + ": " +
                          said(c.words, "続けられる途中のゲームではありません。一覧は marutebo --games で",
                               "not an unfinished game to continue; marutebo --games lists them") + "\n",
                   stderr);
        if (folder.fd >= 0) close(folder.fd);
        return 1;
    }
    if (resume_without_asking && unfinished.fd < 0) {
        write_text(c, no_unfinished_game_line(c), stderr);
        return 1;
    }
    bool resume = resume_without_asking;
    if (!resume && unfinished.fd >= 0 && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        const unfinished_choice choice = ask_about_unfinished(c, unfinished.contents);
        if (choice == unfinished_choice::neither) return 0;
        resume = choice == unfinished_choice::resume;
        if (!resume) mark_finished(unfinished, game_ending::set_aside);
    }
    open_journal journal = resume ? unfinished : create_journal(folder);
    if (!resume && unfinished.fd >= 0) close(unfinished.fd);
    if (folder.fd < 0) {  // said before the game starts, on a terminal or through a pipe
        write_text(c, "marutebo: " + folder.path + ": " + folder.problem + " " +
                          said(c.words, "このゲームは記録されません", "this game is not recorded") + "\n", stderr);
    }
    // The game's descriptor 3 is made from this one: it must be another.
    if (journal.fd >= 0 && journal.fd <= 3) {
        const int moved = fcntl(journal.fd, F_DUPFD_CLOEXEC, 4);
        close(journal.fd);
        journal.fd = moved;
    }
    bool player_ended_input = false;
    const int status = relay_game(game, c, {journal.fd, resume, daily ? todays_first_second() : ""},
                                  player_ended_input);
    // A game that refused its journal (status 2: it would not play again as recorded) went on
    // from nothing: the journal is not ranked, and is set aside, kept as it was but offered no
    // more, so that the next start is a new game.
    if (status != 2) {
        if (player_ended_input) mark_finished(journal, game_ending::input);
        after_the_game(c, folder, journal);
    } else if (resume) {
        mark_finished(journal, game_ending::set_aside);
        write_text(c, "marutebo: " +
                          said(c.words, "途中のゲームを続けられないため、別にしておきました",
                               "the unfinished game cannot be continued, and is set aside") +
                          ": " + folder.path + "/" + journal.name + "\n",
                   stderr);
    }
    if (journal.fd >= 0) close(journal.fd);
    remove_old_journals(folder);
    if (folder.fd >= 0) close(folder.fd);
    return status;
}

// The unfinished games of the state folder, the one played last first, each as the offer to
// continue it says it, with its journal's name for --resume.
int list_unfinished_games(converters& c) {
    journal_folder folder = open_journal_folder();
    const std::vector<unfinished_game> games = unfinished_games(folder);
    if (folder.fd >= 0) close(folder.fd);
    if (games.empty()) {
        write_text(c, no_unfinished_game_line(c), stdout);
        return 0;
    }
    write_text(c, said(c.words, "途中のゲーム、最後に遊んだものから", "unfinished games, the one played last first") + ": " +
                      folder.path + "\n", stdout);
    for (const unfinished_game& listed : games) {
        std::string store = said(c.words, "始めたばかり", "just begun");
        if (listed.last_month) {
            const std::string month = std::to_string(listed.last_month->month);
            store = shown_store_name(c, *listed.last_month) + " " + said(c.words, month + "月", "month " + month);
        }
        char played[32];
        const std::time_t at = static_cast<std::time_t>(listed.played);
        std::tm local {};
        std::strftime(played, sizeof played, "%Y-%m-%d %H:%M", localtime_r(&at, &local));
        write_text(c, "  " + listed.name + "  " + played + "  " + store + "\n", stdout);
    }
    write_text(c, said(c.words, "続けるには", "to continue one") + ": marutebo --resume " + games.front().name + "\n",
               stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

// The journal to watch again: the one named, or the newest of the state folder.
int replay(const std::string& game, converters& c, const char* named) {
    if (named != nullptr) return replay_journal(game, named, c);
    journal_folder folder = open_journal_folder();
    const std::string newest = newest_journal_name(folder);
    if (folder.fd >= 0) close(folder.fd);
    if (newest.empty()) {
        write_text(c, "marutebo: " + said(c.words, "記録されたゲームがありません", "there is no recorded game") + "\n",
                   stderr);
        return 2;
    }
    return replay_journal(game, folder.path + "/" + newest, c);
}

}  // namespace

// The player's language as gettext reads LANGUAGE: its first entry, en or ja (en_GB, ja_JP
// and the like too), and only outside the C and POSIX locales, so that a script piped under
// LANG=C.UTF-8 stays in Japanese whatever LANGUAGE says. nullptr where it names neither.
const char* language_of_environment() {
    const char* messages = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messages = std::getenv(name);
        if (messages != nullptr && messages[0] != '\0') break;
    }
    const std::string_view locale = messages == nullptr ? "" : messages;
    const char* language = std::getenv("LANGUAGE");
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.") || language == nullptr) {
        return nullptr;
    }
    const std::string_view first = std::string_view(language).substr(0, std::string_view(language).find(':'));
    const std::string_view code = first.substr(0, first.find_first_of("_.@"));
    return code == "en" ? "en" : code == "ja" ? "ja" : nullptr;
}

// Takes --language VALUE out of the arguments (it may stand anywhere among them) and sets the
// dialogue's language by it, or by MARUTEBO_LANGUAGE where it is not given, or by LANGUAGE
// where neither is. The front end's own lines follow the same choice, and stand in both
// languages while there is none. False, with the line said, for a value that is no language.
bool take_language(converters& c, std::vector<char*>& arguments, dialogue_translation& translation) {
    const char* chosen = std::getenv("MARUTEBO_LANGUAGE");
    if (chosen == nullptr || chosen[0] == '\0') chosen = language_of_environment();
    bool from_option = false;
    for (auto at = arguments.begin() + 1; at != arguments.end();) {
        if (std::string_view(*at) != "--language") {
            ++at;
            continue;
        }
        if (at + 1 == arguments.end()) {
            write_text(c, "marutebo: --language: 言語がありません (ja, en, both: no language given)\n", stderr);
            return false;
        }
        chosen = *(at + 1);
        from_option = true;
        at = arguments.erase(at, at + 2);
    }
    if (chosen == nullptr || chosen[0] == '\0') return true;
    if (choose_dialogue_language(chosen, translation)) {
        c.words = translation.language;  // the front end's notices and hints in the language chosen
        return true;
    }
    write_text(c, std::string("marutebo: ") + (from_option ? "--language" : "MARUTEBO_LANGUAGE") + ": " + chosen +
                      ": この言語はありません (no such language: ja, en or both)\n",
               stderr);
    return !from_option;  // the environment's is passed over; an option's is an error
}

int main(int argc_given, char** argv_given) {
    open_closed_standard_streams();
    std::string said;
    const std::string set = terminal_set(said);
    converters c{};
    if (!open_converters(set.c_str(), c)) {
        std::fprintf(stderr, "marutebo: %s と CP932 の変換ができません (no converter)\n",
                     set.c_str());
        return 1;
    }
    if (!said.empty()) write_text(c, said, stderr);
    dialogue_translation translation;
    std::vector<char*> arguments(argv_given, argv_given + argc_given);
    if (!take_language(c, arguments, translation)) {
        close_converters(c);
        return 2;
    }
    c.dialogue = &translation;
    const int argc = static_cast<int>(arguments.size());
    char** argv = arguments.data();
    int status = 0;
    const std::string_view option = argc > 1 ? argv[1] : "";
    const bool plays = argc == 1 || (argc == 2 && option == "--daily") || (option == "--resume" && argc <= 3) ||
                       (option == "--replay" && argc <= 3);
    const bool rebuilds = argc == 3 && option == "--scores" && std::string_view(argv[2]) == "--rebuild";
    const bool shows = (option == "--history" && argc <= 3) || (argc == 2 && option == "--scores") || rebuilds;
    const bool submits = option == "--submit" && (argc == 3 || argc == 4);
    std::string game;
    if (argc == 2 && (option == "-h" || option == "--help")) {
        status = write_text(c, usage, stdout);
    } else if (argc == 2 && option == "--version") {
        status = std::puts("marutebo " MARUTEBO_VERSION " (terminal front end)") == EOF ? 1 : 0;
    } else if (rebuilds) {
        status = rebuild_scores(c);
    } else if (shows && option == "--scores") {
        status = show_scores(c);
    } else if (shows && option == "--history") {
        status = show_history(c, argc == 3 ? argv[2] : nullptr);
    } else if (argc == 2 && option == "--games") {
        status = list_unfinished_games(c);
    } else if (submits) {
        status = submit_to_board(c, argv[2], argc == 4 ? argv[3] : nullptr);
    } else if (!plays && !shows) {
        const std::string_view unknown = unknown_argument(argc, argv);
        std::fprintf(stderr, "marutebo: ");
        std::fwrite(unknown.data(), 1, unknown.size(), stderr);
        write_text(c, ": この引数は使えません (unknown argument)\n", stderr);
        write_text(c, usage, stderr);
        status = 2;
    } else if (game = find_game(argv[0]); game.empty()) {
        write_text(c, "marutebo: ゲーム本体が見つかりません (the game program is not installed)\n",
                   stderr);
        status = 127;
    } else if (option == "--replay") {
        status = replay(game, c, argc == 3 ? argv[2] : nullptr);
    } else {
        status = play_with_journal(game, c, option == "--resume", option == "--daily",
                                   option == "--resume" && argc == 3 ? argv[2] : nullptr);
    }
    close_converters(c);
    return status;
}
