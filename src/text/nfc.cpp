/*
 * Looks up combining classes and pair compositions by binary search in sorted tables, and uses
 * them to compose text in place. compose_marks makes two passes: the first sorts each run of marks
 * by class, and the second folds characters into the last starter through compose. The second
 * relies on the first, since it judges whether a mark is blocked only by the last one kept.
 */
#include "text/nfc.h"

#include <algorithm>
#include <iterator>

#include "text/nfc_table.h"

unsigned char combining_class(char32_t character) {
    if (character > 0xFFFF) return 0;
    // Finds the first range that begins past the character, so the range before it is the only one
    // that can hold it; this needs ranges sorted and not overlapping.
    const auto after = std::upper_bound(
        std::begin(combining_classes), std::end(combining_classes), character,
        [](char32_t code, const combining_class_range& range) { return code < char32_t{range.first}; });
    if (after == std::begin(combining_classes)) return 0;
    const combining_class_range& range = *std::prev(after);
    return character <= range.last ? range.value : 0;
}

char32_t compose(char32_t base, char32_t mark) {
    // Must come before the casts below: U+1F600 cut to 16 bits would be looked up as U+F600.
    if (base > 0xFFFF || mark > 0xFFFF) return 0;
    const composition wanted{static_cast<char16_t>(base), static_cast<char16_t>(mark), 0};
    const auto found = std::lower_bound(
        std::begin(compositions), std::end(compositions), wanted,
        [](const composition& a, const composition& b) {
            return a.first != b.first ? a.first < b.first : a.second < b.second;
        });
    const bool composes = found != std::end(compositions) && found->first == base &&
                          found->second == mark;
    return composes ? found->composed : 0;
}

bool may_take_a_mark(char32_t character) {
    if (character > 0xFFFF) return false;
    // Searching by first alone works because compositions are ordered by first, then second.
    const auto found = std::lower_bound(
        std::begin(compositions), std::end(compositions), character,
        [](const composition& a, char32_t code) { return char32_t{a.first} < code; });
    return found != std::end(compositions) && found->first == character;
}

void compose_marks(std::u32string& text) {
    // Canonical order first: each run of marks sorted by class, stably, in segments of
    // longest_mark_run (Unicode's stream-safe limit): text split anywhere is composed alike.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = at;
        while (end < text.size() && end - at < longest_mark_run && combining_class(text[end]) != 0) {
            ++end;
        }
        // Stable because marks of equal class must keep their typed order: the earlier one, if
        // kept, blocks the later.
        std::stable_sort(text.begin() + static_cast<std::ptrdiff_t>(at),
                         text.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
        // A starter gives an empty run, so step over it or the loop would never advance.
        at = end == at ? at + 1 : end;
    }
    // Then each mark, or starter, joins the last starter when nothing blocks it.
    std::u32string composed;
    std::size_t starter = std::u32string::npos;
    int last_class = -1;       // of the last character kept after the starter; -1: none
    std::size_t marks = 0;     // marks since the starter: past the limit, none joins it
    for (char32_t character : text) {
        const int mark_class = combining_class(character);
        const bool blocked = marks >= longest_mark_run ||
                             (last_class != -1 && (last_class == 0 || last_class >= mark_class));
        if (starter != std::u32string::npos && !blocked) {
            if (const char32_t joined = compose(composed[starter], character)) {
                composed[starter] = joined;
                // A joined mark counts towards the limit but leaves last_class alone: it no longer
                // stands in the way, so another mark of its class may still join.
                if (mark_class != 0) ++marks;
                continue;
            }
        }
        if (mark_class == 0) {
            starter = composed.size();
            last_class = -1;
            marks = 0;
        } else {
            last_class = mark_class;
            ++marks;
        }
        composed += character;
    }
    text = std::move(composed);
}
