/*
 * Loads a gettext MO catalogue and uses it to replace pieces of the game's text, line by line.
 * Game bytes first become UTF-8, then wait in the translation's pending text until their line is
 * complete, because a store name is recognised by how its line ends. Finished lines are looked up
 * in a cache before being translated piece by piece. The catalogue must be read before any text is
 * translated with it.
 */
#include "text/dialogue_language.h"

#include <algorithm>
#include <cstdint>

#include "text/utf8.h"

namespace {

// A 32-bit number of the file, in its byte order.
std::uint32_t number_at(std::string_view mo, std::size_t at, bool big_endian) {
    // The most significant byte is taken first, so a little-endian number is read from its last
    // byte back: DE 12 04 95 gives 0x950412DE. The caller must have checked that four bytes
    // remain.
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(mo[at + static_cast<std::size_t>(big_endian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

// An entry is eight bytes, the length and then the offset of the string: with the table at 28,
// entry 2 has its length at 44 and its offset at 48. False when the entry or its string runs past
// the file.
bool string_at(std::string_view mo, std::size_t table, std::uint32_t index, bool big_endian, std::string& text) {
    const std::size_t entry = table + std::size_t{index} * 8;
    if (entry + 8 > mo.size()) return false;
    const std::uint32_t length = number_at(mo, entry, big_endian), offset = number_at(mo, entry + 4, big_endian);
    // Comparing length with what is left after offset avoids a sum that could wrap where size_t
    // has 32 bits.
    if (offset > mo.size() || length > mo.size() - offset) return false;
    text.assign(mo.substr(offset, length));
    return true;
}

}  // namespace

bool read_catalog(std::string_view mo, dialogue_catalog& catalog) {
    catalog = {};
    // The last header number read below starts at byte 16, so 20 bytes must be there.
    if (mo.size() < 20) return false;
    const bool big_endian = number_at(mo, 0, true) == 0x950412de;
    if (!big_endian && number_at(mo, 0, false) != 0x950412de) return false;
    const std::uint32_t count = number_at(mo, 8, big_endian);
    const std::size_t originals = number_at(mo, 12, big_endian), translations = number_at(mo, 16, big_endian);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string original, translation;
        if (!string_at(mo, originals, i, big_endian, original) ||
            !string_at(mo, translations, i, big_endian, translation)) {
            // A damaged entry empties the whole catalogue, so a failed read never leaves half of
            // one.
            catalog = {};
            return false;
        }
        // An empty original is left out: matching it would not advance the position in
        // translated_pieces, which could then loop forever.
        if (!original.empty()) catalog.pieces.emplace_back(std::move(original), std::move(translation));
    }
    for (std::size_t i = 0; i < catalog.pieces.size(); ++i) {
        catalog.by_first_character[decode_utf8(catalog.pieces[i].first).code].push_back(i);
    }
    for (auto& [character, pieces] : catalog.by_first_character) {
        // Longest first, because the search takes the first piece that fits: with both 人 and 人数 in
        // the catalogue, the shorter would otherwise hide the longer. Equal lengths keep the
        // file's order.
        std::stable_sort(pieces.begin(), pieces.end(), [&](std::size_t a, std::size_t b) {
            return catalog.pieces[a].first.size() > catalog.pieces[b].first.size();
        });
    }
    return true;
}

namespace {

// What follows the store's name to the end of each line that begins with it (the status
// report's title, and the name's confirmation). The name is kept whole, whatever it holds: a
// name may be written with the game's own words (人, 決算).
constexpr std::string_view after_the_store_name[] = {"店舗のステータス", "店舗この名前ではじめます。"};

// Goes from left to right and never looks again at what it has put in, so a translation is not
// itself translated.
std::string translated_pieces(std::string_view line, const dialogue_catalog& catalog) {
    std::string translated;
    for (std::size_t at = 0; at < line.size();) {
        const std::string_view rest = line.substr(at);
        const utf8_character first = decode_utf8(rest);
        // At least one byte, so that a decoded length of 0 still moves on, and at most what is
        // left of the line.
        const std::size_t length = std::clamp<std::size_t>(first.length, 1, rest.size());
        const auto candidates = catalog.by_first_character.find(first.code);
        if (first.length > 0 && candidates != catalog.by_first_character.end()) {
            const auto piece = std::find_if(candidates->second.begin(), candidates->second.end(),
                                            [&](std::size_t i) { return rest.starts_with(catalog.pieces[i].first); });
            if (piece != candidates->second.end()) {
                translated += catalog.pieces[*piece].second;
                at += catalog.pieces[*piece].first.size();
                continue;
            }
        }
        translated += rest.substr(0, length);  // kept as it is, a character at a time
        at += length;
    }
    return translated;
}

}  // namespace

std::string translated_line(std::string_view line, const dialogue_catalog& catalog) {
    for (const std::string_view after : after_the_store_name) {
        // The line must be longer than the ending, or there is no name to keep. For 人店舗のステータス, 27
        // bytes less the ending's 24 leaves the first 3 untouched.
        if (line.size() > after.size() && line.ends_with(after)) {
            const std::size_t name = line.size() - after.size();
            return std::string(line.substr(0, name)) + translated_pieces(line.substr(name), catalog);
        }
    }
    return translated_pieces(line, catalog);
}

namespace {

// A line's translation, from the lines translated lately where it is one of them: a game says
// its menu, its questions and most of its reports again and again.
const std::string& translated_again(dialogue_translation& translation, std::string_view line) {
    constexpr std::size_t lines_kept = 1024;
    const auto kept = translation.translated.find(std::string(line));
    if (kept != translation.translated.end()) return kept->second;
    // The cache is emptied whole when full, which ends the life of references returned earlier;
    // the caller must finish with one before asking for the next line.
    if (translation.translated.size() >= lines_kept) translation.translated.clear();
    return translation.translated.emplace(std::string(line), translated_line(line, *translation.catalog)).first->second;
}

}  // namespace

void translate_shown_text(dialogue_translation& translation, std::string_view shown_text, bool at_end,
                          std::string& utf8) {
    translation.pending += shown_text;
    std::size_t start = 0;
    // This view points into pending, which must stay unchanged until the erase after the loop.
    const std::string_view shown = translation.pending;
    while (start < shown.size()) {
        const std::size_t end = shown.find('\n', start);
        if (end == std::string_view::npos && !at_end) break;
        const std::size_t line_end = end == std::string_view::npos ? shown.size() : end;
        const std::string_view line = shown.substr(start, line_end - start);
        const std::string& english = translated_again(translation, line);
        const bool both = translation.language == dialogue_language::both;
        if (both) utf8 += line;
        if (both && end != std::string_view::npos) utf8 += '\n';
        // When both languages are shown, a line that translation leaves unchanged, such as a blank
        // one, appears only once.
        if (!both || english != line) {
            utf8 += english;
            if (end != std::string_view::npos) utf8 += '\n';
        }
        start = end == std::string_view::npos ? shown.size() : end + 1;
    }
    // Only an unfinished line stays: after "ab\ncd" start is 3, and "cd" waits for the next call.
    translation.pending.erase(0, start);
}

void show_game_dialogue(text_session& session, dialogue_translation& translation, std::string_view bytes,
                        bool at_end, std::string& utf8) {
    // With nothing to translate, bytes go straight through and a prompt without a line end is not
    // held back.
    if (translation.language == dialogue_language::japanese || translation.catalog == nullptr) {
        show_game_bytes(session, bytes, at_end, utf8);
        return;
    }
    std::string shown;
    show_game_bytes(session, bytes, at_end, shown);
    translate_shown_text(translation, shown, at_end, utf8);
}
