// The page's English module: the game's dialogue in English or in both languages, by the text
// core's rule (text/dialogue_language.h), a small WebAssembly module of its own fetched only
// when a player chooses English, with the catalog (marutebo-en.mo, compiled from po/en.po).
// The text module shows the game's text; this takes it on from there, a line at a time.
// Packets as the text module's (web/packet.h): 'T' the text.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>

#include "packet.h"
#include "text/dialogue_language.h"

namespace {

std::string packet;
dialogue_catalog catalog;
dialogue_translation translation;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int packet_size() { return static_cast<int>(packet.size()); }

// The catalog's bytes; 0 when they are no catalog.
EMSCRIPTEN_KEEPALIVE int read_english(const char* mo, int size) {
    if (!read_catalog(bytes_at(mo, size), catalog)) return 0;
    translation.catalog = &catalog;
    return 1;
}

// 1 English, 2 both; and a new game begins with no line left over.
EMSCRIPTEN_KEEPALIVE void choose_language(int language) {
    translation.language = language == 2 ? dialogue_language::both : dialogue_language::english;
}
EMSCRIPTEN_KEEPALIVE void start_game() { translation.pending.clear(); }

// The game's text as shown (UTF-8) in the language chosen ('T'); with at_end, a last line
// without its line end too.
EMSCRIPTEN_KEEPALIVE const char* in_language(const char* shown, int size, int at_end) {
    packet.clear();
    std::string text;
    translate_shown_text(translation, bytes_at(shown, size), at_end != 0, text);
    add_record(packet, 'T', text);
    return packet.data();
}

}  // extern "C"
