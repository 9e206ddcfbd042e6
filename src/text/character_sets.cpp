#include "text/character_sets.h"

#include <algorithm>

namespace {

bool same_name(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

std::string usable_character_set(std::string_view codeset) {
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return "UTF-8";
    if (same_name(codeset, "UTF-8") || same_name(codeset, "UTF8")) return "UTF-8";
    for (std::string_view cp932 : {"CP932", "SHIFT_JIS", "SHIFT-JIS", "SJIS", "WINDOWS-31J"}) {
        if (same_name(codeset, cp932)) return "CP932";
    }
    // The C library's EUC-JP takes six characters (〜 − ‖ ¢ £ ¬) to other Unicode characters
    // than CP932 does, so 〜 typed would come back as JIS X 0212's ～ and the others as ?.
    // EUC-JP-MS is the same set with CP932's mapping.
    if (same_name(codeset, "EUC-JP") || same_name(codeset, "EUCJP")) return "EUC-JP-MS";
    return std::string(codeset);
}
