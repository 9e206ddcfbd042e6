/*
 * Builds an SVG picture of funds and debt as one string, piece by piece in painting order:
 * background, labels, axes, then the two lines. Both series are thinned to a bounded number of
 * points and drawn on one common scale, so unlike the bars of the text chart they can be compared
 * with each other. The texts put in are numbers and fixed words in the chosen language.
 */
#include "history/month_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The picture's own units: as wide as a phone's screen in CSS pixels, so its text reads at
// 360 px; larger screens scale it up.
constexpr int picture_width = 360, picture_height = 240;
// The margins leave a plot from x 74 to 350 and from y 30 to 200; the wide left one holds the
// value labels.
constexpr int left = 74, right = 10, top = 30, bottom = 40;
constexpr std::size_t most_points = 320;  // one a unit of the plot's width, at most

// A coordinate to the nearest unit: finer would only lengthen the text.
std::string number(double value) { return std::to_string(std::lround(value)); }

// The values, at most most_points of them: the last of each run of months.
std::vector<std::int64_t> sampled(const std::vector<std::int64_t>& values) {
    // No more points than values, so the quotient below is at least 1 and the index does not wrap:
    // 640 months keep index 1 first and 639 last. Up to 320 months are all kept.
    const std::size_t points = std::min(values.size(), most_points);
    std::vector<std::int64_t> kept;
    for (std::size_t point = 0; point < points; ++point) kept.push_back(values[(point + 1) * values.size() / points - 1]);
    return kept;
}

std::string polyline(const std::vector<std::int64_t>& values, std::int64_t low, std::int64_t high,
                     const char* colour) {
    const double plot_width = picture_width - left - right, plot_height = picture_height - top - bottom;
    std::string points;
    // At least 1, so that a single value does not divide by zero; it lands on the left edge.
    const std::size_t last = std::max<std::size_t>(values.size() - 1, 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double x = left + plot_width * static_cast<double>(i) / static_cast<double>(last);
        // SVG counts y downwards, hence the 1 minus: between 0 and 200, a value of 50 lies at 30 +
        // 170 * 0.75 = 157.5, written as 158. high must be above low.
        const double y = top + plot_height * (1 - static_cast<double>(values[i] - low) / static_cast<double>(high - low));
        if (i > 0) points += ' ';
        points += number(x);
        points += ',';
        points += number(y);
    }
    return "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"2\" points=\"" + points +
           "\"/>";
}

// The content goes in unescaped, so it must hold no markup characters.
std::string text(int x, int y, const std::string& anchor, const std::string& content) {
    return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" text-anchor=\"" + anchor + "\">" +
           content + "</text>";
}

}  // namespace

std::string month_svg(const std::vector<month_numbers>& months, history_language language) {
    const bool japanese = language == history_language::japanese;
    std::vector<std::int64_t> funds, debt;
    for (const month_numbers& m : months) {
        funds.push_back(m.funds);
        debt.push_back(m.debt);
    }
    // One zero in each series gives the search for the lowest and highest something to read.
    if (months.empty()) funds = debt = {0};
    const std::vector<std::int64_t> shown_funds = sampled(funds), shown_debt = sampled(debt);
    // Starting from 0 and 1 keeps zero on the scale and high above low, as polyline needs. Only
    // the sampled values widen the range, so the axis labels describe what is drawn.
    std::int64_t low = 0, high = 1;
    for (const auto& values : {shown_funds, shown_debt}) {
        low = std::min(low, *std::min_element(values.begin(), values.end()));
        high = std::max(high, *std::max_element(values.begin(), values.end()));
    }
    const std::string first = months.empty() ? "-" : std::to_string(months.front().month);
    const std::string last = months.empty() ? "-" : std::to_string(months.back().month);
    const std::string title = japanese ? "資金と借金の移り変わり" : "Funds and debt by month";
    const std::string description =
        japanese ? std::to_string(months.size()) + " か月。資金 (緑) と借金 (赤)、縦は万円、横は月 (" + first + "月から" + last + "月)。"
                 : std::to_string(months.size()) + " months: funds (green) and debt (red); up, 10k yen; across, the month (" +
                       first + " to " + last + ").";
    const int plot_bottom = picture_height - bottom;
    // Ids of each language's own: a page may show the chart in both.
    const std::string ids = japanese ? "" : "-en";
    // With a viewBox and no width or height, the picture scales to its place. The ids named here
    // must match those on the title and desc below.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(picture_width) + " " +
                      std::to_string(picture_height) + "\" role=\"img\" aria-labelledby=\"chart-title" + ids +
                      " chart-description" + ids + "\" font-family=\"sans-serif\" font-size=\"12\">";
    svg += "<title id=\"chart-title" + ids + "\">" + title + "</title><desc id=\"chart-description" + ids + "\">" +
           description + "</desc>";
    // Painted first, the white lies behind all the rest. The group gives the labels their dark
    // fill and closes after the legend.
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><g fill=\"#222\">";
    svg += text(left, 18, "start", title);
    svg += text(left - 6, top + 4, "end", std::to_string(high));
    svg += text(left - 6, plot_bottom + 4, "end", std::to_string(low));
    svg += text(left, plot_bottom + 16, "start", first);
    svg += text(picture_width - right, plot_bottom + 16, "end", last);
    svg += text((left + picture_width - right) / 2, plot_bottom + 32, "middle", japanese ? "月" : "month");
    // The rotation turns the text about the point it was moved to, halfway down the axis at y 115,
    // so it reads upwards.
    svg += "<text transform=\"translate(14 " + std::to_string((top + plot_bottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + std::string(japanese ? "万円" : "10k yen") + "</text>";
    // These two colours must agree with the polylines' and with the colour words in the
    // description.
    svg += "<text x=\"" + std::to_string(picture_width - right) + "\" y=\"18\" text-anchor=\"end\">"
           "<tspan fill=\"#1b7f2a\">" + std::string(japanese ? "― 資金" : "― funds") + "</tspan> "
           "<tspan fill=\"#c62828\">" + std::string(japanese ? "― 借金" : "― debt") + "</tspan></text></g>";
    // One stroke draws both axes: down from the top left corner to the plot's bottom, then right
    // to its edge.
    svg += "<path fill=\"none\" stroke=\"#666\" d=\"M" + std::to_string(left) + " " + std::to_string(top) + "V" +
           std::to_string(plot_bottom) + "H" + std::to_string(picture_width - right) + "\"/>";
    // Debt comes second and so covers funds where the lines meet.
    svg += polyline(shown_funds, low, high, "#1b7f2a");
    svg += polyline(shown_debt, low, high, "#c62828");
    svg += "</svg>";
    return svg;
}
