// How the host that started the game wants the game's journal kept, behind one seam: the
// terminal front end hands the game a descriptor and says so in the private program's
// arguments, the page says so through its own object, and a game started alone keeps none.
// The build picks posix/, windows/ or web/journal_host.cpp beside this header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal/game_journal.h"

enum class journal_request { none, record, resume, replay };

struct journal_setup {
    journal_request request = journal_request::none;
    std::string recorded;             // a resume's or a replay's journal, as the host had it
    bool input_end_finishes = false;  // the host marks the end of its player's input itself
                                      // unless this is set
    bool each_answer = false;         // each answer is kept before the game acts on it
    std::optional<std::int64_t> daily_first_second;  // a new game of the day: its first second
    std::size_t watched_piece_bytes = 0;  // a replay's output handed on in pieces of about this
                                          // many bytes; 0: each write as the game makes it
    resumed_part_shown resumed_shown = resumed_part_shown::at_once;  // how a resume's replayed part
                                                                      // reaches the host
};

// What the host asked for. Arguments that ask for nothing the game knows leave it as a game
// started alone: it reads no arguments.
journal_setup journal_from_host(int argc, char** argv);

// Hands records to the host's journal. A journal that cannot be written is said so once on
// standard error and then left; the game goes on.
void write_to_host_journal(std::string_view records);

// Hands the host the status reports a watched replay showed, as a journal's first line and
// its status records: the page charts a shared link's game by them, its journal holding none.
// The other hosts take none.
void show_replayed_reports(std::string_view records);

// Hands the host, where a watched record was cut after its player typed a file's name (its
// record running out at the save or the load), the journal to play on from instead: cut before
// that line, so that whoever plays on answers the question again. The page plays on from it;
// the other hosts take none.
void offer_play_on_journal(std::string_view journal);
