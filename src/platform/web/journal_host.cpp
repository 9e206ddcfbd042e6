// On the page the journal lives in the browser's storage, which the page keeps: the page says
// through Module.marutebo.journal whether this game is new (and whether it is the day's),
// resumed or watched, hands over a recorded journal, and keeps each record. A record is kept
// before the game goes on, so that an answer is in the storage before the game acts on it.
// The page ends the input only when its player does, so the end of the input finishes it.
#include "platform/journal_host.h"

#include <emscripten.h>

#include <string>

#include "journal/game_journal.h"

namespace {

// 0 none, 1 record, 2 resume, 3 replay.
EM_JS(int, journal_request_of_page, (), {
    const journal = Module.marutebo.journal;
    return journal ? journal.request : 0;
});

// A new game of the day: its first second (whole seconds since 1970), or -1.
EM_JS(double, daily_first_second_of_page, (), {
    const daily = Module.marutebo.journal.daily;
    return typeof daily === 'number' ? daily : -1;
});

EM_JS(int, recorded_journal_size, (), {
    return Module.marutebo.journal.recorded.length;
});

EM_JS(void, take_recorded_journal, (char* buffer), {
    HEAPU8.set(Module.marutebo.journal.recorded, buffer);
});

EM_ASYNC_JS(void, keep_on_page, (const char* bytes, std::size_t size), {
    await Module.marutebo.journal.keep(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, play_on_to_page, (const char* bytes, std::size_t size), {
    const journal = Module.marutebo.journal;
    if (journal.playOn) journal.playOn(HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, replayed_to_page, (const char* bytes, std::size_t size), {
    const journal = Module.marutebo.journal;
    if (journal.replayed) journal.replayed(HEAPU8.slice(bytes, bytes + size));
});

}  // namespace

journal_setup journal_from_host(int, char**) {
    journal_setup setup;
    const int request = journal_request_of_page();
    if (request < 1 || request > 3) return setup;
    setup.request = static_cast<journal_request>(request);
    setup.input_end_finishes = true;
    setup.each_answer = true;
    setup.resumed_shown = resumed_part_shown::answer_by_answer;  // the page shows it with its answers
    const double daily = daily_first_second_of_page();
    if (setup.request == journal_request::record && daily >= 0) {
        setup.daily_first_second = static_cast<std::int64_t>(daily);
    }
    if (setup.request != journal_request::record) {
        setup.recorded.assign(static_cast<std::size_t>(recorded_journal_size()), '\0');
        take_recorded_journal(setup.recorded.data());
    }
    return setup;
}

void write_to_host_journal(std::string_view records) { keep_on_page(records.data(), records.size()); }

// Where a replay has come, asked by the page as the dialogue comes: whether the record is still
// being played, the record's input taken so far, and the month of the last status report shown
// (0 before the first).
extern "C" EMSCRIPTEN_KEEPALIVE double watched_input_taken() { return static_cast<double>(replayed_input_taken()); }
extern "C" EMSCRIPTEN_KEEPALIVE int replaying_record() { return journal_replaying() ? 1 : 0; }
extern "C" EMSCRIPTEN_KEEPALIVE int watched_month() {
    const std::vector<month_numbers>& shown = replayed_status_reports();
    return shown.empty() ? 0 : shown.back().month;
}

void show_replayed_reports(std::string_view records) { replayed_to_page(records.data(), records.size()); }
void offer_play_on_journal(std::string_view journal) { play_on_to_page(journal.data(), journal.size()); }
