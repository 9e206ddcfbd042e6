#include "text/dialogue_language.h"

#include <algorithm>
#include <cstdint>

namespace {

// A 32-bit number of the file, in its byte order.
std::uint32_t number_at(std::string_view mo, std::size_t at, bool big_endian) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(mo[at + static_cast<std::size_t>(big_endian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

bool string_at(std::string_view mo, std::size_t table, std::uint32_t index, bool big_endian, std::string& text) {
    const std::size_t entry = table + std::size_t{index} * 8;
    if (entry + 8 > mo.size()) return false;
    const std::uint32_t length = number_at(mo, entry, big_endian), offset = number_at(mo, entry + 4, big_endian);
    if (offset > mo.size() || length > mo.size() - offset) return false;
    text.assign(mo.substr(offset, length));
    return true;
}

}  // namespace

bool read_catalog(std::string_view mo, dialogue_catalog& catalog) {
    catalog = {};
    if (mo.size() < 20) return false;
    const bool big_endian = number_at(mo, 0, true) == 0x950412de;
    if (!big_endian && number_at(mo, 0, false) != 0x950412de) return false;
    const std::uint32_t count = number_at(mo, 8, big_endian);
    const std::size_t originals = number_at(mo, 12, big_endian), translations = number_at(mo, 16, big_endian);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string original, translation;
        if (!string_at(mo, originals, i, big_endian, original) ||
            !string_at(mo, translations, i, big_endian, translation)) {
            catalog = {};
            return false;
        }
        if (!original.empty()) catalog.pieces.emplace_back(std::move(original), std::move(translation));
    }
    for (std::size_t i = 0; i < catalog.pieces.size(); ++i) {
        catalog.by_first_byte[static_cast<unsigned char>(catalog.pieces[i].first[0])].push_back(i);
    }
    for (std::vector<std::size_t>& pieces : catalog.by_first_byte) {
        std::stable_sort(pieces.begin(), pieces.end(), [&](std::size_t a, std::size_t b) {
            return catalog.pieces[a].first.size() > catalog.pieces[b].first.size();
        });
    }
    return true;
}

std::string translated_line(std::string_view line, const dialogue_catalog& catalog) {
    std::string translated;
    for (std::size_t at = 0; at < line.size();) {
        const std::string_view rest = line.substr(at);
        const std::vector<std::size_t>& candidates = catalog.by_first_byte[static_cast<unsigned char>(rest[0])];
        const auto piece = std::find_if(candidates.begin(), candidates.end(), [&](std::size_t i) {
            return rest.starts_with(catalog.pieces[i].first);
        });
        if (piece != candidates.end()) {
            translated += catalog.pieces[*piece].second;
            at += catalog.pieces[*piece].first.size();
            continue;
        }
        // Kept as it is, a whole UTF-8 character at a time (its lead byte and what follows).
        std::size_t end = at + 1;
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
        translated += line.substr(at, end - at);
        at = end;
    }
    return translated;
}

void show_game_dialogue(text_session& session, dialogue_translation& translation, std::string_view bytes,
                        bool at_end, std::string& utf8) {
    if (translation.language == dialogue_language::japanese || translation.catalog == nullptr) {
        show_game_bytes(session, bytes, at_end, utf8);
        return;
    }
    translation.pending += bytes;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = translation.pending.find('\n', start);
        const bool whole = end != std::string::npos;
        if (!whole && !(at_end && start < translation.pending.size())) break;
        end = whole ? end + 1 : translation.pending.size();
        std::string shown;
        show_game_bytes(session, std::string_view(translation.pending).substr(start, end - start), at_end && !whole,
                        shown);
        const bool ends_line = !shown.empty() && shown.back() == '\n';
        const std::string_view text = std::string_view(shown).substr(0, shown.size() - (ends_line ? 1 : 0));
        const std::string english = translated_line(text, *translation.catalog);
        if (translation.language == dialogue_language::both) {
            utf8 += shown;
            if (english != text) utf8 += english + (ends_line ? "\n" : "");
        } else {
            utf8 += english + (ends_line ? "\n" : "");
        }
        start = end;
    }
    translation.pending.erase(0, start);
    if (at_end) show_game_bytes(session, "", true, utf8);
}
