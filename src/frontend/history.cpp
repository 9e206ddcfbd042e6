/*
 * Turns game journals into the report at a game's end, the month table and chart, and the hall
 * listing. after_the_game trusts the records in the journal just written, while show_history and
 * rebuild_scores replay a journal and use what the replay gives. Whatever is printed passes
 * through write_text into the terminal's character set, with results on stdout and problems on
 * stderr. Both functions that change the hall read, add and write it between lock_hall and
 * unlock_hall.
 */
#include "frontend/history.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "frontend/hall_file.h"
#include "frontend/locale_characters.h"
#include "frontend/replay.h"
#include "history/game_summary.h"
#include "history/history_text.h"
#include "text/text_session.h"
#include "verdict/replayed_game.h"

namespace {

// The languages the front end's own lines are in: the one chosen, or both, Japanese first.
std::vector<history_language> languages(const converters& c) {
    if (c.words == dialogue_language::japanese) return {history_language::japanese};
    if (c.words == dialogue_language::english) return {history_language::english};
    return {history_language::japanese, history_language::english};
}

// The chart's width: the terminal's, less its last column (where a full row would wrap).
int chart_width() {
    winsize size {};
    // A terminal of 80 columns gives 79. A pipe, or a terminal that reports zero columns, counts
    // as 80, and a very narrow one still gets 10.
    const int columns = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    return std::max(columns - 1, 10);
}

// Block elements where the terminal's set spells them in one column each, else ASCII.
bool terminal_has_blocks() {
    const character_set set = locale_characters();
    std::string bytes;
    // Being able to encode the blocks is not enough: a set that draws them two columns wide would
    // throw off a chart counted in columns.
    return set.encode(U'█', bytes) && set.encode(U'▁', bytes) && set.width(U'█') == 1 && set.width(U'▁') == 1;
}

// The function returned holds c by reference, so c must outlive it. Each name gets a fresh
// session, so a character cut off at the end of one cannot run into the next.
shown_name name_on(const converters& c) {
    return [&c](std::string_view cp932) {
        text_session session;
        std::string shown;
        show_game_bytes(c, session, cp932, true, shown);
        return shown;
    };
}

// A list of one empty string writes a blank line, which callers use as a separator. The result of
// write_text is dropped here; the commands with an exit status look at ferror(stdout) at their end
// instead.
void write_lines(const converters& c, const std::vector<std::string>& lines, std::FILE* stream) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write_text(c, text, stream);
}

// An empty line prints nothing, so read_hall_file's message can be passed on without a check.
void say(const converters& c, const std::string& line) {
    if (!line.empty()) write_text(c, "marutebo: " + line + "\n", stderr);
}

// UTC, like the stamp in a journal's name, so that dates from here and from began_on are in the
// same zone.
std::string today() {
    const std::time_t now = std::time(nullptr);
    return utc_date(static_cast<std::int64_t>(now));
}

}  // namespace

void after_the_game(const converters& c, const journal_folder& folder, const open_journal& journal) {
    std::string text, problem;
    journal_contents contents;
    game_summary summary;
    // A journal past the bound is no journal to read back (over seventy thousand months, a
    // load in each): it is not read at all, so that the front end's memory stays as it was.
    struct stat status {};
    // The tests run in order, each needing the one before: the size is known before the text is
    // read, and the text is parsed before it is summed up. The first that fails ends the function
    // with the hall untouched and nothing printed.
    if (journal.fd < 0 || fstat(journal.fd, &status) != 0 ||
        static_cast<std::uint64_t>(status.st_size) > longest_journal_bytes || !read_journal_file(journal.fd, text) ||
        !read_journal(text, contents, problem) || !summarize(contents, summary) || !enters_hall(summary)) {
        return;
    }
    std::string said;
    const bool locked = lock_hall(folder);
    hall_of_fame hall = read_hall_file(folder, said);
    say(c, said);
    // The journal's name becomes the entry's id, by which rebuild_scores finds the entry again.
    // The place returned goes into the report below.
    const std::size_t place = add_to_hall(hall, hall_entry_of(summary, today(), journal.name));
    if (!write_hall_file(folder, hall, problem)) say(c, folder.path + "/" + hall_file_name + ": " + problem);
    if (locked) unlock_hall(folder);
    if (isatty(STDOUT_FILENO) == 0) return;
    std::fflush(stdout);
    for (const history_language language : languages(c)) {
        write_lines(c, {""}, stdout);
        write_lines(c, end_report(summary, month_openings(contents.months), place, name_on(c), chart_width(),
                                  terminal_has_blocks(), language),
                    stdout);
    }
}

int show_history(const converters& c, const char* named) {
    std::string path = named != nullptr ? named : "";
    if (named == nullptr) {
        journal_folder folder = open_journal_folder();
        // Newest by name, thus the game begun last, finished or not. A folder that could not be
        // opened gives an empty name too, and so the same message.
        const std::string newest = newest_journal_name(folder);
        if (folder.fd >= 0) close(folder.fd);
        if (newest.empty()) {
            write_text(c, "marutebo: " + said(c.words, "記録されたゲームがありません", "there is no recorded game") + "\n",
                       stderr);
            return 2;
        }
        path = folder.path + "/" + newest;
    }
    std::string text, problem;
    replayed_game replayed;
    // Whichever step fails leaves its reason in problem. The table waits for the whole replay, so
    // a refused journal prints no part of one.
    if (!read_journal_at(path, text, problem) || !replay_game(text, replayed, problem)) {
        say(c, path + ": " + problem);
        return 2;
    }
    const std::vector<month_numbers> months = month_openings(replayed.journal.months);
    if (months.empty()) {
        say(c, path + ": " + said(c.words, "月の記録がありません", "no month is recorded in it"));
        return 2;
    }
    const std::vector<history_language> shown = languages(c);
    for (const history_language language : shown) {
        // A blank line goes between the languages, not before the first.
        if (language != shown.front()) write_lines(c, {""}, stdout);
        write_lines(c, month_table(months, language), stdout);
        if (isatty(STDOUT_FILENO) != 0) {
            write_lines(c, {""}, stdout);
            write_lines(c, month_chart(months, chart_width(), terminal_has_blocks(), language), stdout);
        }
    }
    // Flushing first brings out errors still hidden in the buffer, such as a full disk; ferror
    // remembers those of earlier writes.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

int show_scores(const converters& c) {
    journal_folder folder = open_journal_folder();
    std::string said;
    // Read without the lock: write_hall_file replaces the file by a rename, so this opens either
    // the old hall or the new one, not a half-written one.
    const hall_of_fame hall = read_hall_file(folder, said);
    if (folder.fd >= 0) close(folder.fd);
    say(c, said);
    for (const history_language language : languages(c)) write_lines(c, hall_listing(hall, name_on(c), language), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

namespace {

// The date a journal's game began, from its name (YYYYMMDDTHHMMSSZ-PID.journal), as the hall
// writes dates: a game taken in again from its journal alone is dated by it.
std::string began_on(const std::string& name) {
    // Shorter names hold no full date, and substr throws when its start lies past the end.
    if (name.size() < 8) return "-";
    return name.substr(0, 4) + "-" + name.substr(4, 2) + "-" + name.substr(6, 2);
}

}  // namespace

int rebuild_scores(const converters& c) {
    journal_folder folder = open_journal_folder();
    if (folder.fd < 0) {
        say(c, folder.path + ": " + folder.problem);
        return 2;
    }
    // Held through all the replays, so a game that ends meanwhile waits in lock_hall and then adds
    // itself to the rebuilt hall.
    const bool locked = lock_hall(folder);
    std::string read_said;
    hall_of_fame hall = read_hall_file(folder, read_said);
    say(c, read_said);
    std::size_t taken = 0;
    for_each_finished_journal(folder, [&](const std::string& name, const std::string& text) {
        replayed_game replayed;
        std::string problem;
        if (!replay_game(text, replayed, problem)) {
            say(c, folder.path + "/" + name + ": " + problem);
            // Skips this journal only: an entry the hall already has for it stays, and the next
            // journal is taken.
            return;
        }
        if (!enters_hall(replayed.summary)) return;
        // The name tells only when the game began. A game played past midnight keeps its later day
        // if the hall has it, which must be looked up before add_to_hall changes the list.
        std::string ended = began_on(name);
        for (const hall_entry& kept : hall.games) {
            if (kept.id == name) ended = kept.ended;  // the day it ended, as the hall had it
        }
        add_to_hall(hall, hall_entry_of(replayed.summary, ended, name));
        ++taken;
    });
    std::string problem;
    const bool written = write_hall_file(folder, hall, problem);
    // Released before the listing, so that slow output does not keep other games waiting.
    if (locked) unlock_hall(folder);
    if (!written) say(c, folder.path + "/" + hall_file_name + ": " + problem);
    say(c, said(c.words, "殿堂を " + std::to_string(taken) + " ゲームの記録から作り直しました",
                "the hall of fame is made again from " + std::to_string(taken) + " games' journals"));
    close(folder.fd);
    for (const history_language language : languages(c)) write_lines(c, hall_listing(hall, name_on(c), language), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) return 1;
    // The listing comes from memory and is shown even when the file could not be written; the
    // status still tells of that failure.
    return written ? 0 : 1;
}
