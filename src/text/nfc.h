// Combining marks composed as Unicode's NFC composes them: か followed by U+3099 (how macOS and
// many input methods write が) is が, which CP932 has. Characters are never decomposed: a
// character CP932 has keeps its own code (NFC would turn CP932's Å, U+212B, into U+00C5,
// which CP932 lacks).
#pragma once

#include <cstddef>
#include <string>

// The canonical combining class: 0 for a starter, more for a combining mark.
unsigned char combining_class(char32_t character);

// The character that base and mark compose into, or 0 when they do not.
char32_t compose(char32_t base, char32_t mark);

// Composes each run of a starter and its combining marks in place, as NFC does: the marks in
// canonical order, each joined to the starter unless a mark of the same or a higher class
// stands between them. A run is taken in pieces of longest_mark_run marks, as Unicode's
// stream-safe text is: no real text has more on one character.
constexpr std::size_t longest_mark_run = 30;
void compose_marks(std::u32string& text);

// True when a mark arriving later could still join the character (it starts a composition).
bool may_take_a_mark(char32_t character);
