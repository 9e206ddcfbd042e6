// What the game's command line asks for, read by one table for every host that takes options:
// the terminal front end on POSIX and the Windows program read the same options the same way,
// and say the same usage.
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class host_action {
    play,            // no option: a game (an unfinished one offered first, where the host keeps journals)
    daily,           // --daily: today's game
    resume,          // --resume [FILE]
    games,           // --games: the unfinished games
    replay,          // --replay [FILE]
    history,         // --history [FILE]
    scores,          // --scores
    rebuild_scores,  // --scores --rebuild
    submit,          // --submit URL [FILE]
    help,            // -h, --help
    version,         // --version
};

struct host_options {
    host_action action = host_action::play;
    std::string url;       // --submit's
    std::string file;      // the FILE of --resume, --replay, --history and --submit; empty without
    std::string language;  // the last --language's value, which may stand anywhere; empty without
};

struct options_refusal {
    std::string unknown;            // the first argument that cannot be taken (empty: none)
    bool language_missing = false;  // --language came last, with no value
};

// Reads the arguments after the program's name. False, with what is wrong, when one cannot be
// taken: an option no host knows, a value too many (the first of them is named), or a value
// missing (the option is named).
bool read_host_options(const std::vector<std::string_view>& arguments, host_options& options,
                       options_refusal& refusal);

// The usage (UTF-8), in Japanese and then in English, for --help and after a refused argument;
// journal_folder is where the host keeps its journals, as its players' systems spell it.
std::string host_usage(std::string_view journal_folder);
