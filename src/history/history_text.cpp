/*
 * Turns a game's monthly numbers, its summary and the hall of fame into UTF-8 lines for a
 * terminal, in Japanese or in English. What has to line up is measured in screen cells and not in
 * bytes, so the table and the hall's lists go through one aligner that pads columns to their
 * widest cell. The chart fits each series to a number of columns, scales it to four rows and
 * builds those from the top down. The end report is the summary's lines followed by that chart. No
 * state is kept between calls.
 */
#include "history/history_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "text/cell_width.h"
#include "text/utf8.h"

namespace {

// The width on the screen, summed character by character, since the byte count would not give it:
// "月" alone is three bytes.
int cells(std::string_view text) {
    int width = 0;
    while (!text.empty()) {
        const utf8_character character = decode_utf8(text);
        // A length of 0 counts as 1, or nothing would be removed below and the loop would not end.
        const std::size_t length = std::max<std::size_t>(character.length, 1);
        width += cp932_cell_width(character.code);
        // Cut to what is left, because remove_prefix past the end is undefined.
        text.remove_prefix(std::min(length, text.size()));
    }
    return width;
}

// Fills up on the left: "12" in a width of 5 gets three spaces. A text as wide or wider comes back
// whole, the negative difference being raised to 0 before the cast to an unsigned size.
std::string padded(const std::string& text, int width) {
    return std::string(static_cast<std::size_t>(std::max(0, width - cells(text))), ' ') + text;
}

// Lines of cells, each column as wide as its widest, right-aligned, two spaces apart; the last
// column, with last_left, as it is (a name).
std::vector<std::string> aligned(const std::vector<std::vector<std::string>>& rows, bool last_left = false) {
    std::vector<int> widths;
    for (const auto& row : rows) {
        // Rows may differ in length: the widths grow to the longest row so far, a new column
        // starting at 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], cells(row[i]));
    }
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The last cell is the row's own last, whatever its column; nothing follows it, so it
            // needs no padding.
            const bool as_it_is = last_left && i + 1 == row.size();
            line += (i > 0 ? "  " : "") + (as_it_is ? row[i] : padded(row[i], widths[i]));
        }
        lines.push_back(line);
    }
    return lines;
}

// A number in decimal (std::to_string goes through the C library's printf where the page's
// C++ library is built, many times slower for a long game's eighty thousand cells).
std::string decimal(int number) {
    // Room enough for a 32-bit int, whose longest form, -2147483648, has 11 characters. to_chars
    // writes no closing zero, so the string runs from the start to the end pointer it returns.
    char digits[16];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

std::string month_name(int month, history_language language) {
    return language == history_language::japanese ? decimal(month) + "月" : decimal(month);
}

// The index is the number of eighths filled, from 0 (blank) to 8 (full), which ties these nine
// entries to the 8 steps a row in bars().
const char* const eighths[] = {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
constexpr int chart_rows = 4;

// The chart's columns for so many months in so many columns: all of them, each month as many
// columns as fit; or, for more months than columns, one column each.
std::size_t chart_columns(std::size_t months, int width) {
    // A width of zero or less counts as one column. In 72 columns, 30 months get 72 / 30 = 2 each,
    // 60 in all, while 100 months take all 72. months must not be 0, as it is divided by below;
    // month_chart returns before that.
    const auto most = static_cast<std::size_t>(std::max(width, 1));
    return months >= most ? most : months * (most / months);
}

// One series as bars: the value at the end of each column's months (a month stretched over
// several columns where there are few), from the lowest of zero and the values up to the
// highest.
std::vector<std::string> bars(const std::vector<std::int64_t>& values, int width, bool blocks) {
    const std::size_t columns = chart_columns(values.size(), width);
    std::vector<std::int64_t> shown;
    for (std::size_t column = 0; column < columns; ++column) {
        // The quotient counts the months up to the column's end, and one less is the index: with
        // 144 months in 72 columns the first column shows index 1 and the last 143, so the final
        // month is shown. With fewer months than columns the quotient can be 0, and the max keeps
        // the index from wrapping.
        shown.push_back(values[std::max<std::size_t>((column + 1) * values.size() / columns, 1) - 1]);
    }
    const std::int64_t low = std::min<std::int64_t>(0, *std::min_element(shown.begin(), shown.end()));
    // At least one above low, so that the range divided by below is not 0 even when every value is
    // 0.
    const std::int64_t high = std::max(low + 1, *std::max_element(shown.begin(), shown.end()));
    const int steps = blocks ? 8 : 1;
    std::vector<std::string> rows(chart_rows);
    for (const std::int64_t value : shown) {
        // Heights in steps, from 0 to all the rows' steps; a value above the lowest shows at least one.
        const auto range = static_cast<double>(high - low);
        // Adding 0.5 before the cut to int rounds to the nearest step. With blocks there are 4 * 8
        // = 32 steps: a value of 30 between 0 and 100 gives 9.6 + 0.5, so 10.
        int height = static_cast<int>(static_cast<double>(value - low) / range * chart_rows * steps + 0.5);
        if (value > low) height = std::max(height, 1);
        for (int row = 0; row < chart_rows; ++row) {
            // Row 0 is the top one, and each row shows what the height has left above the rows
            // beneath it. A height of 10 fills the bottom row with 8, the next with 2, and the
            // upper two clamp to 0.
            const int filled = std::clamp(height - (chart_rows - 1 - row) * steps, 0, steps);
            rows[static_cast<std::size_t>(row)] += blocks ? eighths[filled] : filled > 0 ? "#" : " ";
        }
    }
    return rows;
}

std::vector<std::string> series_chart(const std::string& title, const std::vector<std::int64_t>& values,
                                      int width, bool blocks) {
    // Taken from all the months and not from the columns shown, so the title names a peak that the
    // bars pass over. The values must not be empty, since both iterators are read.
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::vector<std::string> lines{title + " " + std::to_string(*low) + " .. " + std::to_string(*high)};
    for (std::string& row : bars(values, width, blocks)) lines.push_back(std::move(row));
    return lines;
}

}  // namespace

// The heading and the month rows hold the same eight cells in the same order; a column added to
// one belongs in the other and in both languages. Without months the heading stands alone.
std::vector<std::vector<std::string>> month_table_cells(const std::vector<month_numbers>& months,
                                                       history_language language) {
    const bool japanese = language == history_language::japanese;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(months.size() + 1);
    rows.push_back(japanese ? std::vector<std::string>{"月", "資金(万円)", "社員", "商品", "店", "借金(万円)", "株",
                                                       "株価(万円)"}
                            : std::vector<std::string>{"month", "funds (10k yen)", "staff", "goods", "shops",
                                                       "debt (10k yen)", "shares", "price (10k yen)"});
    for (const month_numbers& m : months) {
        rows.push_back({month_name(m.month, language), decimal(m.funds),
                        decimal(m.staff_usable) + "/" + decimal(m.staff_total),
                        decimal(m.goods) + " / " + decimal(m.warehouse_capacity), decimal(m.shop_count),
                        decimal(m.debt), decimal(m.shares_held), decimal(m.share_price)});
    }
    return rows;
}

std::vector<std::string> month_table(const std::vector<month_numbers>& months, history_language language) {
    return aligned(month_table_cells(months, language));
}

// Each series is scaled to its own range, so a bar of funds and a bar of debt of equal height are
// not equal sums; the titles give the ranges. The result is eleven lines: a title and four rows
// for each series, then the months.
std::vector<std::string> month_chart(const std::vector<month_numbers>& months, int width, bool blocks,
                                     history_language language) {
    // The steps below need at least one month, for the lowest and highest values, the division in
    // chart_columns and the first and last labels.
    if (months.empty()) return {};
    const bool japanese = language == history_language::japanese;
    std::vector<std::int64_t> funds, debt;
    for (const month_numbers& m : months) {
        funds.push_back(m.funds);
        debt.push_back(m.debt);
    }
    std::vector<std::string> lines = series_chart(japanese ? "資金 (万円)" : "funds (10k yen)", funds, width, blocks);
    for (std::string& line : series_chart(japanese ? "借金 (万円)" : "debt (10k yen)", debt, width, blocks)) {
        lines.push_back(std::move(line));
    }
    const std::string first = month_name(months.front().month, language);
    const std::string last = month_name(months.back().month, language);
    // The bars' own count and not width, so that the last label ends under the last bar: 30 months
    // in a width of 72 make 60 columns, and "1" and "30" leave a gap of 57.
    const int columns = static_cast<int>(chart_columns(months.size(), width));
    const int gap = columns - cells(first) - cells(last);
    // Without room for one space between them the labels are joined, as in "1 - 12", which may be
    // wider than the bars.
    lines.push_back(gap >= 1 ? first + std::string(static_cast<std::size_t>(gap), ' ') + last : first + " - " + last);
    return lines;
}

// How a game ended, in its month: a player reads a game over as what it was, never as a win.
std::string ending_words(std::optional<game_ending> how, int month, history_language language) {
    const bool japanese = language == history_language::japanese;
    const std::string in_month = japanese ? std::to_string(month) + "月に" : " in month " + std::to_string(month);
    // An empty how equals none of the three endings and falls through to the empty text. Quitting
    // in month 7 reads "quit in month 7" or "7月に終了".
    if (how == game_ending::quit) return japanese ? in_month + "終了" : "quit" + in_month;
    if (how == game_ending::over) return japanese ? in_month + "ゲームオーバー (資金切れ)" : "game over" + in_month + " (out of funds)";
    if (how == game_ending::input) return japanese ? in_month + "入力の終わり" : "input ended" + in_month;
    return "";
}

std::vector<std::string> report_lines(const game_summary& summary, std::size_t place, const shown_name& name,
                                      history_language language) {
    const month_numbers& last = summary.last;
    const std::string score = std::to_string(summary.score);
    std::vector<std::string> lines;
    if (language == history_language::japanese) {
        // Both languages give the same seven lines in the same order. The score is printed as the
        // summary holds it; the formula beside it is only a label.
        lines = {"== " + name(last.store_name) + "店舗の" + (summary.daily_date.empty() ? "成績" : summary.daily_date + " の今日のゲームの成績") + " ==",
                 "遊んだ月 " + std::to_string(summary.months) + " か月  最後の月 " + month_name(last.month, language),
                 "終わり方 " + ending_words(summary.ended, last.month, language),
                 "資金 最高 " + std::to_string(summary.best_funds) + " 万円  最後 " + std::to_string(last.funds) + " 万円",
                 "借金 " + std::to_string(last.debt) + " 万円  店の数 " + std::to_string(last.shop_count) + " 店",
                 "点数 (資金 - 借金 + 株の値打ち) " + score + " 万円",
                 place > 0 ? "殿堂入り: " + std::to_string(place) + " 位" : "殿堂には入りませんでした"};
    } else {
        lines = {"== " + name(last.store_name) + (summary.daily_date.empty() ? "" : ", game of the day " + summary.daily_date) + " ==",
                 "months played " + std::to_string(summary.months) + ", the last month " + month_name(last.month, language),
                 "ended: " + ending_words(summary.ended, last.month, language),
                 "funds: best " + std::to_string(summary.best_funds) + ", last " + std::to_string(last.funds) + " (10k yen)",
                 "debt " + std::to_string(last.debt) + " (10k yen), shops " + std::to_string(last.shop_count),
                 "score (funds - debt + shares at the price) " + score + " (10k yen)",
                 place > 0 ? "hall of fame: place " + std::to_string(place) : "not in the hall of fame"};
    }
    return lines;
}

std::vector<std::string> end_report(const game_summary& summary, const std::vector<month_numbers>& months,
                                    std::size_t place, const shown_name& name, int width, bool blocks,
                                    history_language language) {
    std::vector<std::string> lines = report_lines(summary, place, name, language);
    for (std::string& line : month_chart(months, width, blocks, language)) lines.push_back(std::move(line));
    return lines;
}

std::vector<std::string> hall_listing(const hall_of_fame& hall, const shown_name& name, history_language language) {
    const bool japanese = language == history_language::japanese;
    // Places are counted here from the order in which the games come, so the lists must arrive
    // already ranked and, by day, with each day's games together.
    const auto listed = [&](const std::vector<hall_entry>& games, bool by_day) {
        std::vector<std::vector<std::string>> rows;
        std::string day;
        std::size_t place = 0;
        for (const hall_entry& game : games) {
            // Counting starts again with each new day: two games of one day and then one of
            // another are numbered 1, 2, 1.
            if (by_day && game.daily_date != day) place = 0;
            day = game.daily_date;
            rows.push_back({std::to_string(++place) + ".", std::to_string(game.score),
                            std::to_string(game.months) + (japanese ? "か月" : game.months == 1 ? " month" : " months"),
                            by_day ? game.daily_date : game.ended,
                            !game.how ? "-" : ending_words(game.how, game.last_month, language),
                            name(game.store_name)});
        }
        return aligned(rows, true);
    };
    // Within 80 columns: a game over ranks after every other game, whatever its score.
    std::vector<std::string> lines{japanese ? "殿堂 (点数: 資金 - 借金 + 株の値打ち、万円。ゲームオーバーは最後)"
                                            : "Hall of fame (score: funds - debt + shares at the price, in 10k yen; game overs last)"};
    const std::vector<hall_entry> ordinary = ordinary_games(hall), daily = daily_games(hall);
    // This speaks of the ordinary games alone; games of the day may still follow, and their
    // heading is left out when there are none.
    if (ordinary.empty()) lines.push_back(japanese ? "まだありません。" : "none yet.");
    for (std::string& line : listed(ordinary, false)) lines.push_back(std::move(line));
    if (!daily.empty()) {
        lines.push_back(japanese ? "今日のゲーム (日付ごと)" : "Games of the day, by date");
        for (std::string& line : listed(daily, true)) lines.push_back(std::move(line));
    }
    return lines;
}
