// A game's history as lines of text (UTF-8, without their line ends) for a terminal: its
// months as a table, a chart of its funds and debt, the report at its end, and the hall of
// fame. In Japanese or in English, as the player's locale reads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/game_summary.h"
#include "history/hall_of_fame.h"
#include "journal/journal_format.h"

enum class history_language { japanese, english };

// A store's name (the game's CP932) as the screen shows it.
using shown_name = std::function<std::string(std::string_view cp932)>;

// A heading, then one line a status report, its numbers as the report showed them; as cells
// (a row a line), or as lines of text, the columns aligned.
std::vector<std::vector<std::string>> month_table_cells(const std::vector<month_numbers>& months,
                                                       history_language language);
std::vector<std::string> month_table(const std::vector<month_numbers>& months, history_language language);

// The funds and the debt over the months, each in bars no wider than width columns: block
// elements (eighths of a cell), or with blocks false plain ASCII.
std::vector<std::string> month_chart(const std::vector<month_numbers>& months, int width, bool blocks,
                                     history_language language);

// What a game came to: months played, best and final funds, debt, shops, its score and its
// place in the hall of fame (0: not among the kept).
std::vector<std::string> report_lines(const game_summary& summary, std::size_t place, const shown_name& name,
                                      history_language language);

// The report after a game: months played, best and final funds, debt, shops, its score and its
// place in the hall of fame (0: not among the kept), then the chart.
std::vector<std::string> end_report(const game_summary& summary, const std::vector<month_numbers>& months,
                                    std::size_t place, const shown_name& name, int width, bool blocks,
                                    history_language language);

// The hall of fame, best first, then the games of the day by date.
std::vector<std::string> hall_listing(const hall_of_fame& hall, const shown_name& name, history_language language);
