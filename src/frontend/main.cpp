// The command players type: the game on any terminal. The game speaks CP932 only; this small
// filter runs it with pipes on both sides, converts between CP932 and the terminal's character
// set, edits the typed line itself on a terminal, then ends the way the game ended.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "options/host_options.h"
#include "platform/posix/environment_locale.h"
#include "platform/posix/standard_streams.h"

namespace {

// Where the front end keeps its journals, as the usage says it.
constexpr std::string_view journals_shown = "~/.local/state/marutebo/";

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
    return std::to_string(first_second_of_day(now));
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
    if (folder.fd < 0 || journal.fd < 0) {  // said before the game starts, on a terminal or through a pipe
        const std::string where = folder.fd < 0 ? folder.path : folder.path + "/";
        write_text(c, "marutebo: " + where + ": " + (folder.fd < 0 ? folder.problem : journal.problem) + " " +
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

// Sets the dialogue's language by --language (the option's value, which may stand anywhere),
// or by MARUTEBO_LANGUAGE where it is not given, or by LANGUAGE where neither is. The front
// end's own lines follow the same choice, and stand in both languages while there is none.
// False, with the line said, for an option's value that is no language.
bool take_language(converters& c, const std::string& option, dialogue_translation& translation) {
    const char* chosen = std::getenv("MARUTEBO_LANGUAGE");
    if (chosen == nullptr || chosen[0] == '\0') chosen = language_of_environment();
    if (!option.empty()) chosen = option.c_str();
    if (chosen == nullptr || chosen[0] == '\0') return true;
    if (choose_dialogue_language(chosen, translation)) {
        c.words = translation.language;  // the front end's notices and hints in the language chosen
        return true;
    }
    write_text(c, std::string("marutebo: ") + (!option.empty() ? "--language" : "MARUTEBO_LANGUAGE") + ": " + chosen +
                      ": この言語はありません (no such language: ja, en or both)\n",
               stderr);
    return option.empty();  // the environment's is passed over; an option's is an error
}

// The refusal of the command line: the argument named, and the usage.
int refuse_arguments(converters& c, const options_refusal& refusal) {
    if (refusal.language_missing) {
        write_text(c, "marutebo: --language: 言語がありません (ja, en, both: no language given)\n", stderr);
        return 2;
    }
    std::fprintf(stderr, "marutebo: ");
    std::fwrite(refusal.unknown.data(), 1, refusal.unknown.size(), stderr);
    write_text(c, ": この引数は使えません (unknown argument)\n", stderr);
    write_text(c, host_usage(journals_shown), stderr);
    return 2;
}

int main(int argc, char** argv) {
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
    host_options options;
    options_refusal refusal;
    const bool read = read_host_options(std::vector<std::string_view>(argv + std::min(argc, 1), argv + argc),
                                        options, refusal);
    dialogue_translation translation;
    if (!read && refusal.language_missing) {
        const int status = refuse_arguments(c, refusal);
        close_converters(c);
        return status;
    }
    if (!take_language(c, read ? options.language : "", translation)) {
        close_converters(c);
        return 2;
    }
    c.dialogue = &translation;
    const char* file = options.file.empty() ? nullptr : options.file.c_str();
    int status = 0;
    std::string game;
    const bool plays = options.action == host_action::play || options.action == host_action::daily ||
                       options.action == host_action::resume || options.action == host_action::replay;
    if (!read) {
        status = refuse_arguments(c, refusal);
    } else if (options.action == host_action::help) {
        status = write_text(c, host_usage(journals_shown), stdout);
    } else if (options.action == host_action::version) {
        status = std::puts("marutebo " MARUTEBO_VERSION " (terminal front end)") == EOF ? 1 : 0;
    } else if (options.action == host_action::rebuild_scores) {
        status = rebuild_scores(c);
    } else if (options.action == host_action::scores) {
        status = show_scores(c);
    } else if (options.action == host_action::history) {
        status = show_history(c, file);
    } else if (options.action == host_action::games) {
        status = list_unfinished_games(c);
    } else if (options.action == host_action::submit) {
        status = submit_to_board(c, options.url.c_str(), file);
    } else if (plays && (game = find_game(argv[0])).empty()) {
        write_text(c, "marutebo: ゲーム本体が見つかりません (the game program is not installed)\n",
                   stderr);
        status = 127;
    } else if (options.action == host_action::replay) {
        status = replay(game, c, file);
    } else {
        status = play_with_journal(game, c, options.action == host_action::resume,
                                   options.action == host_action::daily, file);
    }
    close_converters(c);
    return status;
}
