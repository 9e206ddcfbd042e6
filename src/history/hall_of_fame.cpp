/*
 * Keeps the ranked list of finished games and converts it to and from its text form. Ordinary
 * games and games of the day share one vector but are ranked and bounded apart, told from each
 * other by whether daily_date is empty. Reading and adding both end by sorting and trimming, so
 * the ranking does not depend on the order in which games arrived.
 */
#include "history/hall_of_fame.h"

#include <algorithm>

#include "journal/journal_format.h"

namespace {

// The line written at the top of the text; read_hall accepts the older one below as well.
constexpr std::string_view first_line = "marutebo-scores 2";
constexpr std::string_view first_version_line = "marutebo-scores 1";

// Better first: a game that did not go bankrupt, then the higher score, then the longer game,
// then the earlier one.
bool better(const hall_entry& a, const hall_entry& b) {
    const bool a_over = a.how == game_ending::over, b_over = b.how == game_ending::over;
    // When just one of the two went bankrupt, a is the better exactly when b is that one. A game
    // with no recorded ending counts as not bankrupt.
    if (a_over != b_over) return b_over;
    if (a.score != b.score) return a.score > b.score;
    if (a.months != b.months) return a.months > b.months;
    if (a.ended != b.ended) return a.ended < b.ended;
    return a.id < b.id;
}

// Dates have the year first and are padded with zeros, so comparing them as text puts the newest
// day first.
bool newer_day_or_better(const hall_entry& a, const hall_entry& b) {
    if (a.daily_date != b.daily_date) return a.daily_date > b.daily_date;
    return better(a, b);
}

bool read_game(std::string_view line, hall_entry& game) {
    const std::vector<std::string_view> fields = split_fields(line);
    // The count is tested before the fields are indexed. A line of seven fields is complete
    // without an ending and a last month; one of nine carries both.
    const bool read = (fields.size() == 7 || fields.size() == 9) && fields[0] == "g" &&
                      read_number(fields[1], game.score) && read_number(fields[2], game.months) &&
                      read_field(fields[3], game.ended) && read_field(fields[4], game.id) &&
                      !game.id.empty() && read_field(fields[5], game.store_name) &&
                      read_field(fields[6], game.daily_date);
    if (!read || fields.size() == 7) return read;
    std::string how;
    game.how = read_field(fields[7], how) ? ending_named(how) : std::nullopt;
    return game.how && read_number(fields[8], game.last_month);
}

// Each list in its order, within its bound.
void keep_in_order(hall_of_fame& hall) {
    // Both lists are copied out before hall.games is replaced. Each has its own bound, so a run of
    // daily games cannot push out ordinary ones; among the daily games the oldest days go first.
    std::vector<hall_entry> ordinary = ordinary_games(hall), daily = daily_games(hall);
    if (ordinary.size() > hall_games_kept) ordinary.resize(hall_games_kept);
    if (daily.size() > hall_games_kept) daily.resize(hall_games_kept);
    hall.games = std::move(ordinary);
    hall.games.insert(hall.games.end(), daily.begin(), daily.end());
}

}  // namespace

bool read_hall(std::string_view text, hall_of_fame& hall, std::string& problem,
               std::vector<std::size_t>& damaged_lines) {
    hall = {};
    damaged_lines.clear();
    // Empty text is a hall with no games yet, not an error.
    if (text.empty()) return true;
    std::size_t at = text.find('\n');
    const std::string_view first = text.substr(0, at);
    if (first != first_line && first != first_version_line) {
        problem = first.starts_with("marutebo-scores ") ? "from a newer marutebo" : "not a marutebo hall of fame";
        return false;
    }
    // A damaged line costs that line alone (a line cut off at the end is one).
    for (std::size_t line_number = 2; at != text.npos && ++at < text.size(); ++line_number) {
        const std::size_t end = text.find('\n', at);
        hall_entry game;
        // A last line without its line break is refused even if it parses: a final 12 cut down to
        // 1 would still read as a number.
        if (end != text.npos && read_game(text.substr(at, end - at), game)) {
            hall.games.push_back(std::move(game));
        } else {
            damaged_lines.push_back(line_number);
        }
        at = end;
    }
    keep_in_order(hall);
    return true;
}

std::string hall_text(const hall_of_fame& hall) {
    std::string text(first_line);
    text += '\n';
    for (const hall_entry& game : hall.games) {
        text += "g " + std::to_string(game.score) + ' ' + std::to_string(game.months);
        append_field(text, game.ended);
        append_field(text, game.id);
        append_field(text, game.store_name);
        append_field(text, game.daily_date);
        append_field(text, game.how ? ending_name(*game.how) : "");
        text += ' ' + std::to_string(game.last_month) + '\n';
    }
    return text;
}

std::size_t add_to_hall(hall_of_fame& hall, const hall_entry& game) {
    // Removing the same id first means that adding a game again replaces its entry instead of
    // doubling it.
    std::erase_if(hall.games, [&](const hall_entry& kept) { return kept.id == game.id; });
    hall.games.push_back(game);
    keep_in_order(hall);
    std::size_t place = 0;
    for (const hall_entry& kept : hall.games) {
        // The place is counted among games with the same daily_date: the best of an older day is
        // 1, however many newer games stand before it. Ordinary games share the empty date and so
        // are ranked together. 0 means the game fell outside the bound.
        if (kept.daily_date != game.daily_date) continue;
        ++place;
        if (kept.id == game.id) return place;
    }
    return 0;
}

std::vector<hall_entry> ordinary_games(const hall_of_fame& hall) {
    std::vector<hall_entry> games;
    for (const hall_entry& game : hall.games) {
        if (game.daily_date.empty()) games.push_back(game);
    }
    std::stable_sort(games.begin(), games.end(), better);
    return games;
}

std::vector<hall_entry> daily_games(const hall_of_fame& hall) {
    std::vector<hall_entry> games;
    for (const hall_entry& game : hall.games) {
        if (!game.daily_date.empty()) games.push_back(game);
    }
    std::stable_sort(games.begin(), games.end(), newer_day_or_better);
    return games;
}
