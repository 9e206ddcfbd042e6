/*
 * Turns the command line into either an exit status or an empty optional, which sends main on to
 * the game. Parsing comes first, then the refusal of a language, then a switch on the action.
 * Status 0 means the answer was written whole, 1 that standard output took less than all of it,
 * and 2 that the request was refused or the recorded game could not be shown. Messages pass
 * through one CP932 conversion, while a replay's screen is written as it was gathered.
 */
#include "program/host_answers.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "options/host_options.h"
#include "platform/console_setup.h"
#include "platform/windows/journal_files.h"
#include "text/game_text.h"
#include "verdict/replayed_screen.h"

namespace {

constexpr std::string_view journals_shown = "%LOCALAPPDATA%\\marutebo\\journals\\";

// What the usage names that this program does not do yet, said after it.
constexpr std::string_view not_yet_here =
    "Windows 版では --language、--history、--scores、--games、--submit はまだ使えません。\n"
    "Not in the Windows program yet: --language, --history, --scores, --games, --submit.\n";

// Text of the program's own (UTF-8) on standard output or standard error, in the console's
// CP932 as the game's lines are.
bool say(std::string_view utf8, std::FILE* stream) {
    std::string cp932, notices;
    typed_text_to_cp932(utf8, true, cp932, notices);
    if (stream == stdout) return write_standard_output(cp932.data(), cp932.size()) == cp932.size();
    return std::fwrite(cp932.data(), 1, cp932.size(), stream) == cp932.size();
}

// A recorded game as its player saw it, each answer under its question, all at once.
int replay(const std::string& file) {
    std::string text, problem, screen;
    // The screen is gathered in memory first, so a replay that fails partway puts nothing on
    // standard output, only its problem on standard error.
    const screen_writer writer{[&](std::string_view dialogue) { screen += dialogue; },
                               [&](std::string_view line) {
                                   screen += line;
                                   screen += '\n';
                               }};
    // The journal is replayed only once it has been read; whichever step fails leaves its reason
    // in problem.
    if (!read_journal_to_watch(file, text, problem) || !replay_screen(text, writer, problem)) {
        say("marutebo: " + (file.empty() ? std::string() : file + ": ") + problem + "\n", stderr);
        return 2;
    }
    return write_standard_output(screen.data(), screen.size()) == screen.size() ? 0 : 1;
}

}  // namespace

std::optional<int> answer_host_options(int argc, char** argv) {
    host_options options;
    options_refusal refusal;
    // Skips the program name. With argc 0 the range must start at argv itself, or its start would
    // lie past its end.
    if (!read_host_options(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc), options, refusal)) {
        // The + binds tighter than the ?:, so the usage follows only an unknown argument.
        say(refusal.language_missing ? "marutebo: --language: 言語がありません (ja, en, both: no language given)\n"
                                     : "marutebo: " + refusal.unknown + ": この引数は使えません (unknown argument)\n" +
                                           host_usage(journals_shown),
            stderr);
        return 2;
    }
    if (!options.language.empty()) {
        say("marutebo: --language: Windows 版ではまだ使えません (not in the Windows program yet)\n", stderr);
        return 2;
    }
    switch (options.action) {
    case host_action::play:
    case host_action::daily:
    case host_action::resume: return std::nullopt;
    case host_action::help: return say(host_usage(journals_shown) + std::string(not_yet_here), stdout) ? 0 : 1;
    // MARUTEBO_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    case host_action::version: return say("marutebo " MARUTEBO_VERSION " (Windows)\n", stdout) ? 0 : 1;
    case host_action::replay: return replay(options.file);
    // These leave the switch for the shared refusal below it, with status 2.
    case host_action::games:
    case host_action::history:
    case host_action::scores:
    case host_action::rebuild_scores:
    case host_action::submit: break;
    }
    say("marutebo: " + std::string(argv[1]) + ": Windows 版ではまだ使えません (not in the Windows program yet)\n", stderr);
    return 2;
}
