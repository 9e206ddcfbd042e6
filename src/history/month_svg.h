// A game's funds and debt over its months as an SVG picture: two lines on labelled axes, a
// white card with its own title and description, readable on a phone's width and kept as it
// is when saved.
#pragma once

#include <string>
#include <vector>

#include "history/history_text.h"
#include "journal/journal_format.h"

std::string month_svg(const std::vector<month_numbers>& months, history_language language);
